#include "monthview/commands.h"

#include "appointments/appt_commands.h"
#include "calendar/month_model.h"
#include "monthview/front_ends.h"
#include "monthview/main_window.h"
#include "monthview/navigation.h"
#include "resources/resources.h"
#include "search/find.h"
#include "yearview/year_window.h"
#include "settingsui/settings_sheet.h"
#include "views/menu_state.h"

int OpenDayListRow(HWND hwnd, DayApptLink *link)
{
    return link ? ShowAppointment(hwnd, link->appt) : NewAppointment(hwnd);
}

// After a copy or cut: the grid is active again and paste is possible.
static void AfterClipboardCommand(HWND hwnd)
{
    SendMessage(DayList, LB_SETCURSEL, (WPARAM)-1, 0);
    SetFocus(hwnd);
    EnablePasteCommand(MainMenuBar);
    DisableItemCommands(MainMenuBar);
    DrawMenuBar(MainMenuBar);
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
        const int day = SelectedDayNumber();
        OpenSettingsSheet(hwnd, (HINSTANCE)GetWindowLong(hwnd, GWL_HINSTANCE));
        RefreshKeepDay(day);
        break;
    }
    case IDM_COPY:
    case IDM_POP_COPY:
        CopySelected(hwnd, DayList, 0);
        AfterClipboardCommand(hwnd);
        break;
    case IDM_CUT:
    case IDM_POP_CUT:
        CutSelected(hwnd, DayList, 0);
        AfterClipboardCommand(hwnd);
        break;
    case IDM_PASTE:
    case IDM_POP_PASTE:
        PasteAndUpdateMenu(hwnd, MainMenuBar);
        RefreshMonth();
        break;
    case IDM_NEW:
    case IDM_POP_NEW:
        ReportStoreResult(hwnd, NewAppointment(hwnd));
        RefreshMonth();
        break;
    case IDM_EDIT:
    case IDM_POP_EDIT:
        EditSelected(hwnd, DayList, 0);
        RefreshMonth();
        break;
    case IDM_DELETE:
    case IDM_POP_DELETE:
        DeleteSelected(hwnd, DayList, 0);
        RefreshMonth();
        break;
    case IDM_GO_DATE:
        JumpToPickedDate(hwnd, 0);
        break;
    case IDM_SEARCH:
        FindAppointment(hwnd);
        return TRUE;
    case IDM_YEAR_VIEW:
        ShowYearView(hwnd);
        return TRUE;
    default:
        return FALSE;
    }
    RepaintNow(hwnd);
    return TRUE;
}
