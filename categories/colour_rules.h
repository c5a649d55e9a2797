// The appointment colour rules: by category (kept in the CategoryList
// entries), by busy status, by sensitivity and by calendar; their files
// beside the executable, and the colour lookups of the month query.
//
// File format, one record a line in the ANSI code page:
//   catcol.config    name,red,green,blue,forDate;
//   busycol.config   value,red,green,blue;
//   sensicol.config  value,red,green,blue;
//   calcol.config    calendar name,red,green,blue;
// Records are written with CR LF line ends; lines ending in LF alone read
// the same, and line ends are dropped wherever they occur, so a record may
// span lines. A number field keeps its first three characters (1000 reads
// as 100); each colour component keeps its low 8 bits (300 reads as 44).
#pragma once

#include <cstdio>

#include <vector>

#include "categories/categories.h"
#include "platform/pim/calendars.h"
#include "platform/base/wintypes.h"

struct ColourRule {
    LONG value;       // busy status or sensitivity, 0..3
    WCHAR *name;      // owned; the label of the settings page
    COLORREF colour;
    ColourRule *prev, *next;
};

// The busy-status and sensitivity rules, values 0..3 in order; each owns
// its rules and names. Null until LoadColourRules.
extern ColourRule *BusyRules;
extern ColourRule *SensitivityRules;

// The calendars' rules: value is the calendar's number in the store, name
// its name; null until LoadCalendarRules.
extern ColourRule *CalendarRules;

// The label and built-in colour of rule `value` (0..3) of each list.
extern const WCHAR *const BusyRuleNames[4];
extern const WCHAR *const SensitivityRuleNames[4];
extern const COLORREF BuiltInRuleColours[4];

// Appends a rule to *list with a copy of name. Returns it, or null when
// memory runs out (the list is unchanged).
ColourRule *AppendColourRule(ColourRule **list, LONG value, const WCHAR *name, COLORREF colour);

// Frees every rule of *list with its name and empties it. This function
// can't fail.
void FreeColourRules(ColourRule **list);

// Rebuilds both rule lists with their built-in colours, then applies
// "busycol.config" and "sensicol.config". Returns 0, or 3 when memory runs
// out (the lists then hold what was built so far).
int LoadColourRules(void);

// Rebuilds CalendarRules from the store's calendars, each in its server's
// colour ("#RRGGBB") or YoteiDefFg, then applies "calcol.config" by
// calendar name. Returns 0, or 3 when memory runs out.
int LoadCalendarRules(const std::vector<PimCalendar> &calendars);

// Free one rule list. These functions can't fail.
void FreeBusyRules(void);
void FreeSensitivityRules(void);
void FreeCalendarRules(void);

// Read one rule file and change the matching entries of CategoryList,
// BusyRules or SensitivityRules. A missing or unreadable file changes
// nothing; malformed records are read as far as they go. These functions
// can't fail.
void ApplyCategoryRules(void);
void ApplyBusyRules(void);
void ApplySensitivityRules(void);

// The same readers over an open stream (read to its end, not closed), for
// the fuzz target and the tests.
void ApplyCategoryRulesFrom(FILE *in);
void ApplyBusyRulesFrom(FILE *in);
void ApplySensitivityRulesFrom(FILE *in);
void ApplyCalendarRulesFrom(FILE *in);

// Write CategoryList, BusyRules or SensitivityRules to their file,
// replacing it whole through a temporary file. Return 1 when the file was
// written, 0 when it was not (no path, the file cannot be made, a record
// that does not fit the code page's buffer, a failed write): the old file is
// then left whole.
int SaveCategoryRules(void);
int SaveBusyRules(void);
int SaveSensitivityRules(void);
// calcol.config keeps only the calendars whose colour is not their
// server's (or the default's), so that a colour changed on the server shows.
int SaveCalendarRules(void);

// Colour lookups over an appointment's category text (names separated by a
// comma and a space; null reads as empty). These functions can't fail.
// CategoryColour: the colour of the first named category whose entry is
// an appointment colour (forDate 0); YoteiDefFg if none.
COLORREF CategoryColour(const WCHAR *categories);
// CategoryHasDateColour: 1 when a named category's entry is a date colour.
BYTE CategoryHasDateColour(const WCHAR *categories);
// CategoryDateColour: the first such date colour; 0 if none.
COLORREF CategoryDateColour(const WCHAR *categories);
// The colour of the first rule of the list with that value; YoteiDefFg if
// none.
COLORREF BusyStatusColour(LONG value);
COLORREF SensitivityColour(LONG value);
COLORREF CalendarColour(LONG calendar);
