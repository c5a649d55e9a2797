#include "views/menu_state.h"

#include "resources/resources.h"

#include <algorithm>
#include <cstdlib>

// The menu bar's pop-up menu ("メニュー"), or NULL.
static HMENU MenuBarPopup(HWND menuBar)
{
    return menuBar ? (HMENU)SendMessage(menuBar, SHCMBM_GETSUBMENU, 0, 1) : nullptr;
}

static const UINT ItemCommands[] = {IDM_COPY, IDM_CUT, IDM_EDIT, IDM_DELETE};

static void SetItemCommands(HWND menuBar, UINT state)
{
    HMENU popup = MenuBarPopup(menuBar);
    if (popup == nullptr)
        return;
    for (UINT command : ItemCommands)
        EnableMenuItem(popup, command, MF_BYCOMMAND | state);
}

static void SetPasteCommand(HWND menuBar, UINT state)
{
    if (HMENU popup = MenuBarPopup(menuBar))
        EnableMenuItem(popup, IDM_PASTE, MF_BYCOMMAND | state);
}

void EnableItemCommands(HWND menuBar)
{
    SetItemCommands(menuBar, MF_ENABLED);
}

void DisableItemCommands(HWND menuBar)
{
    SetItemCommands(menuBar, MF_GRAYED);
}

void EnablePasteCommand(HWND menuBar)
{
    SetPasteCommand(menuBar, MF_ENABLED);
}

void DisablePasteCommand(HWND menuBar)
{
    SetPasteCommand(menuBar, MF_GRAYED);
}

BOOL IsViewWindowCommand(WORD command)
{
    switch (command) {
    case IDM_POP_COPY:
    case IDM_POP_CUT:
    case IDM_POP_EDIT:
    case IDM_POP_DELETE:
    case IDM_SEARCH:
    case IDM_NEW:
    case IDM_GO_DATE:
    case IDM_COPY:
    case IDM_CUT:
    case IDM_PASTE:
    case IDM_DELETE:
    case IDM_GO_TODAY:
    case IDM_PAGE_BACK:
    case IDM_PAGE_FORWARD:
    case IDM_REFRESH:
        return TRUE;
    }
    return FALSE;
}

int ListSelection(HWND list)
{
    return (int)SendMessage(list, LB_GETCURSEL, 0, 0);
}

void RestoreListSelection(HWND list, int row)
{
    const int count = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
    if (row >= 0 && count > 0)
        SendMessage(list, LB_SETCURSEL, (WPARAM)(row < count ? row : count - 1), 0);
}

void StepByWheel(HWND window, int delta)
{
    const int notches = std::max(1, std::abs(delta) / WHEEL_DELTA);
    for (int i = 0; i < notches; i++)
        SendMessage(window, WM_COMMAND, delta > 0 ? IDM_PAGE_BACK : IDM_PAGE_FORWARD, 0);
}
