#include "calendar/month_model.h"

#include <cstring>

#include "calendar/dates.h"
#include "platform/base/kernel.h"
#include "settings/settings.h"

MonthModelRecord MonthModel = {{}, NoSelection, {}};
MonthQueryFunction MonthQueryHook = nullptr;
FreeDayApptsFunction FreeDayApptsHook = nullptr;

void ClearMonthCells(void)
{
    for (int i = 0; i < MonthCellCount; i++) {
        if (FreeDayApptsHook)
            FreeDayApptsHook(i);
    }
    memset(MonthModel.cells, 0, sizeof MonthModel.cells);
}

// Marks the cell's holiday from the month's entries, which end at the first
// empty one.
static void MarkHoliday(DayCell *cell, const HolidayEntry *entries)
{
    for (int i = 0; i < HolidayEntryCount && entries[i].day != 0; i++) {
        if (entries[i].day == cell->day) {
            cell->holiday = 1;
            cell->holidayName = entries[i].name;
            return;
        }
    }
}

void BuildMonthModel(const SYSTEMTIME *date)
{
    const int length = DaysInMonth(date);
    SYSTEMTIME first = {};
    first.wYear = date->wYear;
    first.wMonth = date->wMonth;
    first.wDay = 1;
    first.wDayOfWeek = WeekdayOf(&first);
    MonthModel.first = first;

    // FirstDayWeek is taken modulo 7 as in ColumnWeekday, so a value above 6
    // from the settings file still lays out 0..6 leading cells.
    const int lead = (first.wDayOfWeek - AppSettings.FirstDayWeek % 7 + 7) % 7;

    SYSTEMTIME now;
    GetLocalTime(&now);
    const int todayDay = now.wYear == first.wYear && now.wMonth == first.wMonth ? now.wDay : 0;

    ClearMonthCells();
    HolidayEntry entries[HolidayEntryCount];
    HolidaysOfMonth(&first, entries);
    KoyomiDay almanac[31];
    const int almanacDays = KoyomiOfMonth(first.wYear, first.wMonth, almanac);

    for (int i = 0; i < MonthCellCount; i++) {
        DayCell *cell = &MonthModel.cells[i];
        if (i < lead) {
            cell->kind = CellBeforeMonth;
            continue;
        }
        if (i >= lead + length) {
            cell->kind = CellAfterMonth;
            continue;
        }
        cell->kind = CellInMonth;
        cell->day = (BYTE)(i - lead + 1);
        if (cell->day == todayDay) {
            cell->today = 1;
            if (MonthModel.selection == NoSelection)
                MonthModel.selection = (SHORT)i;
        }
        MarkHoliday(cell, entries);
        if (cell->day <= almanacDays)
            cell->koyomi = almanac[cell->day - 1];
    }

    if (MonthQueryHook)
        MonthQueryHook(&MonthModel.first);
}

int CellOfDay(int day)
{
    int last = 0;
    for (int i = 0; i < MonthCellCount; i++) {
        const DayCell *cell = &MonthModel.cells[i];
        if (cell->kind != CellInMonth)
            continue;
        if (cell->day == day)
            return i;
        last = i;
    }
    return last;
}

COLORREF WeekdayColour(int weekday)
{
    switch (weekday) {
    case 0: return AppSettings.SundayFg;
    case 1: return AppSettings.MondayFg;
    case 2: return AppSettings.TuedayFg;
    case 3: return AppSettings.WeddayFg;
    case 4: return AppSettings.ThudayFg;
    case 5: return AppSettings.FridayFg;
    case 6: return AppSettings.SatdayFg;
    default: return AppSettings.WeekDayFg;
    }
}

COLORREF CellDateColour(int cell, int weekday)
{
    const DayCell *c = &MonthModel.cells[cell];
    if (c->hasDateColour == 1)
        return c->dateColour;
    if (c->holiday == 1)
        return AppSettings.HolidayFg;
    return WeekdayColour(weekday);
}

COLORREF RokuyoColour(int rokuyo)
{
    if (rokuyo == Taian)
        return AppSettings.TaianFg;
    if (rokuyo == Butsumetsu)
        return AppSettings.ButsumetsuFg;
    return AppSettings.WeekDayFg;
}
