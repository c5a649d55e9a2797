#include "appointments/month_query.h"

#include "calendar/dates.h"
#include "calendar/month_model.h"
#include "categories/colour_rules.h"
#include "platform/base/kernel.h"

// Day number (days since 1970-01-01) of a date's day.
static long DayNumber(const SYSTEMTIME *t)
{
    return DaysFromCivil(t->wYear, t->wMonth, t->wDay);
}

// Seconds since 1970-01-01 00:00 of a local date and time, for ordering.
static long long SecondsOf(const SYSTEMTIME *t)
{
    return (long long)DayNumber(t) * 86400 + t->wHour * 3600 + t->wMinute * 60 + t->wSecond;
}

static bool IsMidnight(const SYSTEMTIME *t)
{
    return t->wHour == 0 && t->wMinute == 0 && t->wSecond == 0;
}

// Day numbers of the displayed month's first and last days.
static void DisplayedDays(long *firstDay, long *lastDay)
{
    const SYSTEMTIME *first = &MonthModel.first;
    *firstDay = DaysFromCivil(first->wYear, first->wMonth, 1);
    *lastDay = *firstDay + DaysInMonth(first) - 1;
}

bool OccurrenceOutsideMonth(const SYSTEMTIME *start, const SYSTEMTIME *end)
{
    long firstDay, lastDay;
    DisplayedDays(&firstDay, &lastDay);
    const long long monthStart = (long long)firstDay * 86400;
    const long long nextMonthStart = (long long)(lastDay + 1) * 86400;
    const long long s = SecondsOf(start), e = SecondsOf(end);
    if (s >= nextMonthStart)
        return true;
    return s < monthStart && e <= monthStart;
}

// The day number of the item's last day (see LinkApptToCells).
static long LastDayOf(const ApptItem *item)
{
    const long day = DayNumber(&item->end);
    const bool later = SecondsOf(&item->end) > SecondsOf(&item->start);
    if (later && (item->allDay || IsMidnight(&item->end)))
        return day - 1;
    return day;
}

int LinkApptToCells(ApptItem *item)
{
    long monthFirst, monthLast;
    DisplayedDays(&monthFirst, &monthLast);
    const long startDay = DayNumber(&item->start);
    const long endDay = LastDayOf(item);
    const long from = startDay > monthFirst ? startDay : monthFirst;
    const long to = endDay < monthLast ? endDay : monthLast;
    if (from > to)
        return 0;

    const BYTE hasDateColour = CategoryHasDateColour(item->categories);
    const COLORREF dateColour = hasDateColour ? CategoryDateColour(item->categories) : 0;
    const int firstCell = CellOfDay((int)(from - monthFirst + 1));
    const int lastCell = CellOfDay((int)(to - monthFirst + 1));
    for (int cell = firstCell; cell <= lastCell; cell++) {
        DayApptLink *link = AppendDayApptLink(cell, item);
        if (link == nullptr)
            return 3;
        link->startsBefore = cell == firstCell && startDay >= monthFirst ? 0 : 1;
        link->continuesAfter = cell == lastCell && endDay <= monthLast ? 0 : 1;
        DayCell *c = &MonthModel.cells[cell];
        if (hasDateColour && !c->hasDateColour) {
            c->hasDateColour = 1;
            c->dateColour = dateColour;
        }
    }
    return 0;
}
