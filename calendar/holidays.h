// Japanese public holidays of one month under the holiday law in force on
// each day (the law of 20 July 1948 and its amendments).
#pragma once

#include "platform/base/wintypes.h"

// One holiday of a month. day 0 marks an empty entry; name points into
// HolidayNames.
struct HolidayEntry {
    BYTE day;
    const WCHAR *name;
};

// Size of the caller's array for HolidaysOfMonth. No month holds more than 7
// holidays (May 2019); the rest stay empty.
enum { HolidayEntryCount = 10 };

// Indices into HolidayNames. 0-16 are fixed; later names are appended.
enum HolidayNameIndex {
    NewYearsDay, ComingOfAgeDay, FoundationDay, VernalEquinoxDayName, ShowaDay,
    GreeneryDay, ConstitutionDay, CitizensHoliday, ChildrensDay, MarineDay,
    RespectForAgedDay, AutumnalEquinoxDayName, HealthSportsDay, CultureDay,
    LabourThanksgivingDay, EmperorsBirthday, SubstituteHoliday,
    MountainDay, SportsDay, EnthronementDay, EnthronementCeremony,
    ImperialWedding, ImperialFuneral,
    HolidayNameCount
};

// The constant holiday names, indexed by HolidayNameIndex.
extern const WCHAR *const HolidayNames[HolidayNameCount];

// Fills entries[0..HolidayEntryCount-1] with the holidays of
// date->wYear / date->wMonth (other fields are ignored): all entries are
// first emptied, then filled from index 0. Order: the month's holidays by
// date, a Sunday holiday followed by its substitute; days that are
// holidays only because they lie between two holidays ("国民の休日") come
// last, except 4 May of 1988-2006, which keeps its date order. A month
// outside 1..12 leaves all entries empty. This function can't fail and
// allocates nothing.
void HolidaysOfMonth(const SYSTEMTIME *date, HolidayEntry *entries);
