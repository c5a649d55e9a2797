// The settings sheet's working copy of the settings and colour lists: the
// pages edit it, and a confirmed sheet that recorded a change commits it.
// It exists only while the sheet is open.
#pragma once

#include "platform/base/wintypes.h"

// One category of the working category list: a copy of a CategoryEntry.
struct WorkingCategory {
    DWORD id;
    WCHAR *name;  // owned; null when the live entry has no name
    COLORREF colour;
    BYTE forDate;  // the "日付用" mark: 1 marked, 0 not
    WorkingCategory *next;
    WorkingCategory *last;  // the first entry only: the list's last entry
};

// One busy-status, sensitivity or calendar rule: a copy of a ColourRule.
struct WorkingRule {
    LONG value;
    WCHAR *name;  // owned
    COLORREF colour;
    WorkingRule *next;
    WorkingRule *last;  // the first entry only: the list's last entry
};

struct WorkingCopy {
    COLORREF BaseBg, DayBgTop, DayBgBtm, WeekBgTop, WeekBgBtm, TodayBgTop, TodayBgBtm;
    COLORREF MondayFg, TuedayFg, WeddayFg, ThudayFg, FridayFg, SatdayFg, SundayFg, HolidayFg, DayInfFg, Cursor,
        YMHeadFg;
    COLORREF YoteiDefFg;
    BYTE FirstDayWeek;
    BYTE BarStartTime;
    BYTE BarEndTime;
    BYTE YColKbn;
    BYTE WeekNumbers;
    BYTE AlarmDefault;
    BYTE AlarmAllDay;
    BYTE SyncInterval;
    BYTE BaseColKbn;
    COLORREF TaianFg, ButsumetsuFg;
    BYTE RokuyoInCells;
    // Singly linked, in the order of their live lists; each owns its entries.
    WorkingCategory *categories;
    WorkingRule *busyRules;
    WorkingRule *sensitivityRules;
    WorkingRule *calendarRules;
    // 1 once a page has seen a difference from the live settings.
    BYTE changed;
};

extern WorkingCopy WorkingSettings;

// Copies AppSettings and the four live colour lists into WorkingSettings
// (changed is left as it is). Returns TRUE, or FALSE when memory ran out:
// the copying then stopped there, and the lists hold what was copied.
BOOL TakeWorkingCopy(void);

// Copies every field back into AppSettings, and walks each working list in
// step with its live list giving back colours (and the categories' marks);
// names, identifiers and values stay. A live entry beyond the end of its
// working list keeps its values. This function can't fail.
void CommitWorkingCopy(void);

// Empties WorkingSettings and frees its lists with their names. This
// function can't fail.
void FreeWorkingCopy(void);
