// The settings record: every user setting of the program, each field named
// by its key in the settings file.
#pragma once

#include "platform/base/wintypes.h"

struct Settings {
    COLORREF BaseBg;
    COLORREF DayBgTop;
    COLORREF DayBgBtm;
    COLORREF WeekBgTop;
    COLORREF WeekBgBtm;
    COLORREF TodayBgTop;
    COLORREF TodayBgBtm;
    COLORREF WeekDayFg;
    COLORREF MondayFg;
    COLORREF TuedayFg;
    COLORREF WeddayFg;
    COLORREF ThudayFg;
    COLORREF FridayFg;
    COLORREF SundayFg;
    COLORREF SatdayFg;
    COLORREF HolidayFg;
    COLORREF DayInfFg;
    COLORREF TimeBarBg;
    COLORREF Cursor;
    COLORREF YMHeadFg;
    COLORREF YoteiDefFg;
    BYTE FirstDayWeek;
    BYTE BarStartTime;
    BYTE BarEndTime;
    BYTE MDayCellWidth;
    BYTE MDayCellHeight;
    BYTE MHeadCellHeight;
    BYTE TimeBarHeight;
    BYTE FSHead;
    BYTE FSMonDay;
    BYTE FSTimeBar;
    BYTE FSDayInfL;
    BYTE FSDayInfS;
    BYTE FSYotei;
    BYTE YColKbn;
    BYTE BaseColKbn;
    BYTE WeekNumbers;  // WeekNumbering: none, ISO 8601 or weeks from Sunday
    BYTE AlarmDefault;  // a new appointment's 通知: the editor's choice number, 0 for なし
    BYTE AlarmAllDay;   // 1: a new all-day one reminds the day before at 9:00 (when AlarmDefault is on)
    BYTE SyncInterval;  // minutes between the program's syncs with the accounts: 0 (never), 5, 15 or 60
    // Either DefaultFontName itself or a heap string owned by the record.
    const WCHAR *BaseFontName;
    // Keys the first settings files did not have (the options element).
    COLORREF TaianFg;       // the 六曜 mark of 大安 days in the cells
    COLORREF ButsumetsuFg;  // the 六曜 mark of 仏滅 days
    BYTE RokuyoInCells;     // 1: each cell shows its 六曜's first character
};

extern Settings AppSettings;

// The built-in face name "Tahoma".
extern const WCHAR DefaultFontName[];

// Sets every field to its built-in default. BaseFontName becomes
// DefaultFontName itself, not a copy; a name the record owned is freed.
// This function can't fail.
void ResetSettingsToDefaults(void);

// Replaces BaseFontName by name, which the record takes over (a heap string
// from ReadStringAttribute or wcsdup). The old name is freed unless it is
// DefaultFontName. This function can't fail.
void SetBaseFontName(WCHAR *name);
