#include "monthview/commands.h"

#include "calendar/month_model.h"
#include "monthview/main_window.h"
#include "monthview/navigation.h"
#include "resources/resources.h"
#include "settingsui/settings_sheet.h"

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

int OpenDayListRow(HWND, DayApptLink *)
{
    // Showing and creating appointments belong to the appointment store's
    // commands; without them there is nothing to open.
    return 0;
}

// Paints the main window now, with the month image and the list.
static void RepaintNow(HWND hwnd)
{
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
}

BOOL RunMonthCommand(HWND hwnd, WPARAM wParam)
{
    switch (LOWORD(wParam)) {
    case IDC_PREV_MONTH:
        StepMonthBack(hwnd, StepKeepDay);
        break;
    case IDC_NEXT_MONTH:
        StepMonthForward(hwnd, StepKeepDay);
        break;
    case IDM_WEEK_VIEW:
        ShowWeekView(hwnd);
        return TRUE;
    case IDM_GO_TODAY:
        GoToday(hwnd, 0);
        break;
    case IDM_GO_PREV_YEAR:
        GoPrevYear(hwnd, 0);
        break;
    case IDM_GO_NEXT_YEAR:
        GoNextYear(hwnd, 0);
        break;
    case IDM_EXIT:
        SendMessage(hwnd, WM_CLOSE, 0, 0);
        return TRUE;
    case IDM_SETTINGS: {
        // The settings may move the selected day to another cell.
        const int day = MonthModel.selection != NoSelection ? MonthModel.cells[MonthModel.selection].day : 1;
        OpenSettingsSheet(hwnd, (HINSTANCE)GetWindowLong(hwnd, GWL_HINSTANCE));
        RefreshKeepDay(day);
        break;
    }
    // The appointment commands (copy, cut, paste, new, edit, delete), the
    // settings sheet and the jump to a picked date are handled by the
    // appointment store's front ends once they are part of the program;
    // until then they reach the default window procedure.
    default:
        return FALSE;
    }
    RepaintNow(hwnd);
    return TRUE;
}
