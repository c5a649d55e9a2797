#include "calendar/dates.h"

#include "platform/base/kernel.h"
#include "settings/settings.h"

static bool IsLeapYear(unsigned year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

BYTE DaysInMonth(const SYSTEMTIME *date)
{
    static const BYTE lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (date->wMonth == 2 && IsLeapYear(date->wYear))
        return 29;
    return lengths[(date->wMonth - 1) % 12];
}

BYTE WeekdayOf(const SYSTEMTIME *date)
{
    // 1 January 1970 was a Thursday (4); the day count is negative before it.
    const long w = (DaysFromCivil(date->wYear, date->wMonth, date->wDay) + 4) % 7;
    return (BYTE)(w < 0 ? w + 7 : w);
}

BYTE ColumnWeekday(int column)
{
    return (BYTE)((column + AppSettings.FirstDayWeek) % 7);
}

int CompareDates(const SYSTEMTIME *a, const SYSTEMTIME *b)
{
    const WORD fa[3] = {a->wYear, a->wMonth, a->wDay};
    const WORD fb[3] = {b->wYear, b->wMonth, b->wDay};
    for (int i = 0; i < 3; i++) {
        if (fa[i] != fb[i])
            return fa[i] < fb[i] ? 1 : -1;
    }
    return 0;
}
