// Date arithmetic shared by the calendar engine, the appointment store and
// the views. Dates are local SYSTEMTIMEs in the proleptic Gregorian
// calendar; weekdays are 0 = Sunday ... 6 = Saturday.
#pragma once

#include "platform/base/wintypes.h"

// Number of days (28..31) of the month of date->wYear / date->wMonth.
// Callers pass months 1..12. This function can't fail.
BYTE DaysInMonth(const SYSTEMTIME *date);

// Weekday of date->wYear / wMonth / wDay; date->wDayOfWeek is ignored.
// This function can't fail.
BYTE WeekdayOf(const SYSTEMTIME *date);

// Weekday shown in column 0..6 of a week row: (column + FirstDayWeek) mod 7.
// This function can't fail.
BYTE ColumnWeekday(int column);

// Compares two dates by day, ignoring the time fields: 1 if a is the
// earlier day, -1 if a is the later day, 0 for the same day.
// This function can't fail.
int CompareDates(const SYSTEMTIME *a, const SYSTEMTIME *b);
