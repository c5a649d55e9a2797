#include "search/find.h"

#include "appointments/appt_lists.h"
#include "appointments/session.h"
#include "monthview/commands.h"
#include "monthview/main_window.h"
#include "monthview/navigation.h"
#include "platform/apptscreens/search_screen.h"
#include "platform/base/kernel.h"
#include "resources/resources.h"
#include "views/menu_state.h"
#include "views/program.h"

// The row of DayList showing appointment id, the one starting at start
// when the day holds several of its occurrences; -1 when none does.
static int DayListRowOf(int64_t id, PimTime start)
{
    const int rows = (int)SendMessage(DayList, LB_GETCOUNT, 0, 0);
    int found = -1;
    for (int row = 0; row < rows; row++) {
        const auto *link = (const DayApptLink *)SendMessage(DayList, LB_GETITEMDATA, (WPARAM)row, 0);
        if (link == nullptr || link->appt == nullptr || link->appt->oid != (LONG)id)
            continue;
        PimTime rowStart = 0;
        PimTimeFromSystemTime(&link->appt->start, &rowStart);
        if (found < 0 || rowStart == start)
            found = row;
    }
    return found;
}

// Selects the row as Enter on the grid would: the list takes the focus and
// the item commands are enabled.
static void SelectDayListRow(int row)
{
    SetFocus(DayList);
    SendMessage(DayList, LB_SETCURSEL, (WPARAM)row, 0);
    EnableItemCommands(MainMenuBar);
    DrawMenuBar(MainMenuBar);
}

void FindAppointment(HWND window)
{
    SYSTEMTIME clock;
    GetLocalTime(&clock);
    PimTime now = 0;
    PimTimeFromSystemTime(&clock, &now);
    PimOccurrence chosen;
    if (!RunSearchScreen(window, PoomStoreOf(PoomApp), now, &chosen))
        return;
    if (WeekViewWindow)
        SendMessage(WeekViewWindow, WM_COMMAND, IDM_MONTH_VIEW, 0);
    SYSTEMTIME day;
    if (!PimTimeToSystemTime(chosen.start, &day))
        return;
    JumpToDate(MainWindow, &day, 0);
    InvalidateRect(MainWindow, nullptr, TRUE);
    UpdateWindow(MainWindow);
    const int row = DayListRowOf(chosen.id, chosen.start);
    if (row >= 0)
        SelectDayListRow(row);
}

void InstallFindCommand(void)
{
    AddViewCommand(IDM_SEARCH, FindAppointment);
}
