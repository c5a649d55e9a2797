#include "views/menu_state.h"

#include "resources/resources.h"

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
