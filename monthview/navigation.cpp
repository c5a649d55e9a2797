#include "monthview/navigation.h"

#include "calendar/dates.h"
#include "calendar/month_model.h"
#include "monthview/day_pane.h"
#include "monthview/month_grid.h"
#include "platform/base/kernel.h"
#include "views/surfaces.h"

// Day number of cell index as it is now; 0 for a cell outside the month or
// no cell at all.
static int DayOfCell(int index)
{
    return index >= 0 && index < MonthCellCount ? MonthModel.cells[index].day : 0;
}

static int KindOfCell(int p)
{
    return MonthModel.cells[p].kind;
}

// Day 1 of month (1..12) of year at 00:00:00.000 with its weekday.
static SYSTEMTIME FirstOfMonth(int year, int month)
{
    SYSTEMTIME t = {};
    t.wYear = (WORD)year;
    t.wMonth = (WORD)month;
    t.wDay = 1;
    t.wDayOfWeek = WeekdayOf(&t);
    return t;
}

static bool YearShown(int year)
{
    return year >= FirstShownYear && year <= LastShownYear;
}

static void Redraw(void)
{
    RenderMonthGrid();
    RenderDayPane();
}

// Rebuilds for first and places the selection after a step of kind; next
// is true for a step forward.
static void StepMonth(int index, int kind, const SYSTEMTIME *first, bool next)
{
    const int day = kind != StepByArrow ? DayOfCell(index) : 1;
    BuildMonthModel(first);
    int p = MonthModel.selection;
    if (kind == StepByArrow) {
        if (!next) {
            if (p < 0)
                p += 42;
            else if (p < 7)
                p += 35;
            p = p < 0 ? 0 : p >= MonthCellCount ? MonthCellCount - 1 : p;
            if (KindOfCell(p) == CellAfterMonth) {
                p -= 7;
                if (KindOfCell(p) == CellAfterMonth)
                    p -= 7;
            } else if (KindOfCell(p) == CellBeforeMonth) {
                p += 7;
            }
        } else {
            if (p > 41)
                p -= 42;
            else if (p > 34)
                p -= 35;
            else if (p > 27)
                p -= 28;
            p = p < 0 ? 0 : p;
            if (KindOfCell(p) == CellBeforeMonth) {
                p += 7;
                if (KindOfCell(p) == CellBeforeMonth)
                    p += 7;
            }
        }
    } else if (kind == StepToEnd) {
        p = CellOfDay(next ? 1 : 0);
    } else {
        p = CellOfDay(day);
    }
    MonthModel.selection = (SHORT)p;
    Redraw();
    if (kind != StepToEnd && kind != StepKeepDayNoCursor)
        DrawCursor(index);
}

void GoPrevMonth(int index, int kind)
{
    int year = MonthModel.first.wYear, month = MonthModel.first.wMonth - 1;
    if (month < 1)
        month = 12, year--;
    if (!YearShown(year)) {
        MonthModel.selection = (SHORT)index;
        return;
    }
    const SYSTEMTIME first = FirstOfMonth(year, month);
    StepMonth(index, kind, &first, false);
}

void GoNextMonth(int index, int kind)
{
    int year = MonthModel.first.wYear, month = MonthModel.first.wMonth + 1;
    if (month > 12)
        month = 1, year++;
    if (!YearShown(year)) {
        MonthModel.selection = (SHORT)index;
        return;
    }
    const SYSTEMTIME first = FirstOfMonth(year, month);
    StepMonth(index, kind, &first, true);
}

void MoveSelection(int previous)
{
    const int s = MonthModel.selection;
    if (s == previous)
        return;
    if (s < 0) {
        GoPrevMonth(previous, StepByArrow);
        return;
    }
    if (s > 41) {
        GoNextMonth(previous, StepByArrow);
        return;
    }
    switch (KindOfCell(s)) {
    case CellBeforeMonth:
        GoPrevMonth(previous, StepByArrow);
        break;
    case CellInMonth:
        RenderDayPane();
        DrawCursor(previous);
        break;
    default:
        GoNextMonth(previous, StepByArrow);
        break;
    }
}

void ShowDate(int index, const SYSTEMTIME *date, int noCursor, int day)
{
    if (!YearShown(date->wYear) || date->wMonth < 1 || date->wMonth > 12)
        return;
    const bool wasNone = MonthModel.selection == NoSelection;
    const int d0 = DayOfCell(index);
    const SYSTEMTIME first = FirstOfMonth(date->wYear, date->wMonth);
    BuildMonthModel(&first);
    if (!wasNone)
        MonthModel.selection = (SHORT)CellOfDay(day != 0 ? day : d0);
    Redraw();
    if (noCursor == 0)
        DrawCursor(index);
}

void RefreshMonth(void)
{
    const SYSTEMTIME first = MonthModel.first;
    BuildMonthModel(&first);
    Redraw();
    DrawCursor(NoSelection);
}

void RefreshKeepDay(int day)
{
    const SYSTEMTIME first = MonthModel.first;
    BuildMonthModel(&first);
    if (DayOfCell(MonthModel.selection) != day) {
        for (int i = 0; i < MonthCellCount; i++) {
            if (MonthModel.cells[i].day == day) {
                MonthModel.selection = (SHORT)i;
                break;
            }
        }
    }
    Redraw();
    DrawCursor(NoSelection);
}

void StepMonthBack(HWND window, int kind)
{
    GoPrevMonth(MonthModel.selection, kind);
    SetFocus(window);
}

void StepMonthForward(HWND window, int kind)
{
    GoNextMonth(MonthModel.selection, kind);
    SetFocus(window);
}

void GoToday(HWND window, int noCursor)
{
    SYSTEMTIME today;
    GetLocalTime(&today);
    const int previous = MonthModel.selection;
    MonthModel.selection = NoSelection;
    ShowDate(previous, &today, noCursor, 0);
    SetFocus(window);
}

// The same month `years` years away with the selected day number.
static void ShiftYear(HWND window, int noCursor, int years)
{
    SYSTEMTIME date = {};
    date.wYear = (WORD)(MonthModel.first.wYear + years);
    date.wMonth = MonthModel.first.wMonth;
    date.wDay = (WORD)DayOfCell(MonthModel.selection);
    if (YearShown(MonthModel.first.wYear + years))
        ShowDate(MonthModel.selection, &date, noCursor, 0);
    SetFocus(window);
}

void GoPrevYear(HWND window, int noCursor)
{
    ShiftYear(window, noCursor, -1);
}

void GoNextYear(HWND window, int noCursor)
{
    ShiftYear(window, noCursor, 1);
}

void JumpToDate(HWND window, const SYSTEMTIME *date, int noCursor)
{
    ShowDate(MonthModel.selection, date, noCursor, date->wDay);
    SetFocus(window);
}
