// Week numbers of dates, in the two countings the views can show:
//   ISO 8601   weeks run Monday to Sunday; week 1 holds the year's first
//              Thursday, so 1 to 3 January may lie in the last week (52 or
//              53) of the year before, and 29 to 31 December in week 1 of
//              the next.
//   Sunday     weeks run Sunday to Saturday; week 1 is the week that holds
//              1 January, so the last days of December may lie in week 1
//              of the next year.
// Both are exact over the years the calendar shows (1601..9999).
#pragma once

#include "platform/base/wintypes.h"

// The countings, as the setting WeekNumbers stores them.
enum WeekNumbering { WeekNumbersNone = 0, WeekNumbersIso = 1, WeekNumbersSunday = 2 };

// The number (1..53) of the week holding date->wYear / wMonth / wDay
// under numbering, and in *weekYear (may be null) the year that week
// belongs to. 0 (and *weekYear untouched) for WeekNumbersNone or an
// unknown numbering. This function can't fail.
int WeekNumberOf(const SYSTEMTIME *date, int numbering, int *weekYear);

// The week number of row 0..5 of the month model in the counting the
// settings choose (WeekNumbers): the week of the row's fourth day, so that
// a row across two weeks of the counting shows the one holding most of its
// days. 0 while the settings show none. This function can't fail.
int MonthRowWeekNumber(int row);

// The text of a week number for the views' titles: "W53" (ISO 8601) or
// "第1週" (from Sunday) in a buffer of size characters; "" for none.
// This function can't fail.
void WeekNumberTitle(int week, int numbering, WCHAR *buffer, int size);
