#include "monthview/commands.h"

#include "appointments/appt_commands.h"
#include "calendar/month_model.h"
#include "monthview/front_ends.h"
#include "monthview/main_window.h"
#include "monthview/navigation.h"
#include "resources/resources.h"
#include "settingsui/settings_sheet.h"
#include "views/menu_state.h"
#include "views/program.h"

#include <utility>
#include <vector>

int OpenDayListRow(HWND hwnd, DayApptLink *link)
{
    return link ? ShowAppointment(hwnd, link->appt) : NewAppointment(hwnd);
}

// After a copy or cut: the view's grid is active again and paste is
// possible.
static void AfterClipboardCommand(const ViewPanel &v)
{
    SendMessage(v.list, LB_SETCURSEL, (WPARAM)-1, 0);
    SetFocus(v.window);
    EnablePasteCommand(v.menuBar);
    DisableItemCommands(v.menuBar);
    DrawMenuBar(v.menuBar);
}

static void Copy(const ViewPanel &v)
{
    CopySelected(v.window, v.list, v.byItem);
    AfterClipboardCommand(v);
}

static void Cut(const ViewPanel &v)
{
    CutSelected(v.window, v.list, v.byItem);
    AfterClipboardCommand(v);
}

static void Paste(const ViewPanel &v)
{
    PasteAndUpdateMenu(v.window, v.menuBar);
    RefreshMonth();
}

static void New(const ViewPanel &v)
{
    ReportStoreResult(v.window, NewAppointment(v.window));
    RefreshMonth();
}

static void Edit(const ViewPanel &v)
{
    EditSelected(v.window, v.list, v.byItem);
    RefreshMonth();
}

static void Delete(const ViewPanel &v)
{
    DeleteSelected(v.window, v.list, v.byItem);
    RefreshMonth();
}

static void GoDate(const ViewPanel &v)
{
    JumpToPickedDate(v.window, v.noCursor);
}

static void GoTodayCommand(const ViewPanel &v)
{
    GoToday(v.window, v.noCursor);
}

static void GoPrevYearCommand(const ViewPanel &v)
{
    GoPrevYear(v.window, v.noCursor);
}

static void GoNextYearCommand(const ViewPanel &v)
{
    GoNextYear(v.window, v.noCursor);
}

static void Settings(const ViewPanel &v)
{
    // The settings may move the selected day to another cell.
    const int day = SelectedDayNumber();
    OpenSettingsSheet(v.window, AppInstance);
    RefreshKeepDay(day);
}

// Every command the month and the week view share, with the pop-up menu's
// item of the same command (0 for none).
struct SharedCommand {
    UINT command;
    UINT popup;
    void (*run)(const ViewPanel &v);
};
static const SharedCommand SharedCommands[] = {
    {IDM_COPY, IDM_POP_COPY, Copy},
    {IDM_CUT, IDM_POP_CUT, Cut},
    {IDM_PASTE, IDM_POP_PASTE, Paste},
    {IDM_NEW, IDM_POP_NEW, New},
    {IDM_EDIT, IDM_POP_EDIT, Edit},
    {IDM_DELETE, IDM_POP_DELETE, Delete},
    {IDM_GO_DATE, 0, GoDate},
    {IDM_GO_TODAY, 0, GoTodayCommand},
    {IDM_GO_PREV_YEAR, 0, GoPrevYearCommand},
    {IDM_GO_NEXT_YEAR, 0, GoNextYearCommand},
    {IDM_SETTINGS, 0, Settings},
};

// Commands added from above the views, by their number.
static std::vector<std::pair<UINT, void (*)(HWND)>> &AddedCommands()
{
    static std::vector<std::pair<UINT, void (*)(HWND)>> added;
    return added;
}

void AddViewCommand(UINT command, void (*run)(HWND window))
{
    for (auto &added : AddedCommands())
        if (added.first == command) {
            added.second = run;
            return;
        }
    AddedCommands().emplace_back(command, run);
}

BOOL RunViewCommand(const ViewPanel &view, UINT command)
{
    for (const auto &[number, run] : AddedCommands())
        if (number == command) {
            run(view.window);
            return TRUE;
        }
    if (command == IDM_EXIT) {
        // The program ends with the month view; the week view closes first.
        if (view.window != MainWindow)
            SendMessage(view.window, WM_CLOSE, 0, 0);
        SendMessage(MainWindow, WM_CLOSE, 0, 0);
        return TRUE;
    }
    if (command == IDM_REFRESH) {
        // The store read again; the list keeps its selected row.
        const int row = ListSelection(view.list);
        RefreshMonth();
        view.refresh();
        RestoreListSelection(view.list, row);
        return TRUE;
    }
    if (command == view.prevButton || command == view.nextButton) {
        const MonthStepKind mode = view.noCursor ? StepKeepDayNoCursor : StepKeepDay;
        if (command == view.prevButton)
            StepMonthBack(view.window, mode);
        else
            StepMonthForward(view.window, mode);
        view.refresh();
        return TRUE;
    }
    for (const SharedCommand &c : SharedCommands)
        if (command == c.command || (c.popup != 0 && command == c.popup)) {
            c.run(view);
            view.refresh();
            return TRUE;
        }
    return FALSE;
}

// Paints the main window now, with the month image and the list.
static void RepaintMonth(void)
{
    InvalidateRect(MainWindow, nullptr, TRUE);
    UpdateWindow(MainWindow);
}

BOOL RunMonthCommand(HWND hwnd, WPARAM wParam)
{
    if (LOWORD(wParam) == IDM_WEEK_VIEW) {
        ShowWeekView(hwnd);
        return TRUE;
    }
    // PageUp / PageDown and the wheel step months, as the buttons do.
    UINT command = LOWORD(wParam);
    if (command == IDM_PAGE_BACK || command == IDM_PAGE_FORWARD)
        command = command == IDM_PAGE_BACK ? (UINT)IDC_PREV_MONTH : (UINT)IDC_NEXT_MONTH;
    const ViewPanel month = {hwnd, DayList, MainMenuBar, 0, 0, IDC_PREV_MONTH, IDC_NEXT_MONTH, RepaintMonth};
    return RunViewCommand(month, command);
}
