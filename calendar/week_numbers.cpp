#include "calendar/week_numbers.h"

#include "calendar/month_model.h"
#include "platform/base/kernel.h"
#include "resources/resources.h"
#include "settings/settings.h"

#include <cwchar>

// Weekday of a day count: 0 = Sunday (1 January 1970 was a Thursday).
static int WeekdayOfDays(long days)
{
    const long w = (days + 4) % 7;
    return (int)(w < 0 ? w + 7 : w);
}

// ISO 8601: the week's Thursday decides its year; the number counts the
// Thursdays of that year up to it.
static int IsoWeek(long days, int *weekYear)
{
    const int mondayBased = (WeekdayOfDays(days) + 6) % 7;
    const long thursday = days - mondayBased + 3;
    int year;
    unsigned month, day;
    CivilFromDays(thursday, &year, &month, &day);
    *weekYear = year;
    return (int)((thursday - DaysFromCivil(year, 1, 1)) / 7) + 1;
}

// Sunday weeks: the week's Saturday decides its year (a week holding
// 1 January belongs to that January's year), and weeks count from the
// Sunday on or before 1 January of it.
static int SundayWeek(long days, int *weekYear)
{
    const long sunday = days - WeekdayOfDays(days);
    int year;
    unsigned month, day;
    CivilFromDays(sunday + 6, &year, &month, &day);
    *weekYear = year;
    const long first = DaysFromCivil(year, 1, 1);
    return (int)((sunday - (first - WeekdayOfDays(first))) / 7) + 1;
}

int WeekNumberOf(const SYSTEMTIME *date, int numbering, int *weekYear)
{
    int year = 0;
    const long days = DaysFromCivil(date->wYear, date->wMonth, date->wDay);
    int week = 0;
    if (numbering == WeekNumbersIso)
        week = IsoWeek(days, &year);
    else if (numbering == WeekNumbersSunday)
        week = SundayWeek(days, &year);
    if (week != 0 && weekYear)
        *weekYear = year;
    return week;
}

int MonthRowWeekNumber(int row)
{
    const SYSTEMTIME &first = MonthModel.first;
    const long days = DaysFromCivil(first.wYear, first.wMonth, 1) + (row * 7 + 3 - CellOfDay(1));
    SYSTEMTIME date = {};
    int year;
    unsigned month, day;
    CivilFromDays(days, &year, &month, &day);
    date.wYear = (WORD)year, date.wMonth = (WORD)month, date.wDay = (WORD)day;
    return WeekNumberOf(&date, AppSettings.WeekNumbers, nullptr);
}

void WeekNumberTitle(int week, int numbering, WCHAR *buffer, int size)
{
    if (size <= 0)
        return;
    buffer[0] = 0;
    if (week > 0 && numbering == WeekNumbersIso)
        swprintf(buffer, (size_t)size, L"W%02d", week);
    else if (week > 0 && numbering == WeekNumbersSunday)
        swprintf(buffer, (size_t)size, ProgramString(IDS_SUNDAY_WEEK_NUMBER), week);
}
