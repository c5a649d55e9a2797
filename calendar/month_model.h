// The displayed month: 42 day cells in six week rows, with today, the
// holidays and each day's appointments, and the selected cell.
#pragma once

#include "calendar/almanac.h"
#include "calendar/holidays.h"
#include "platform/base/wintypes.h"

// One entry of a day cell's appointment list; defined by the appointment
// store.
struct DayApptLink;

enum { MonthCellCount = 42 };

// The selection value while no cell is selected.
enum { NoSelection = 255 };

// DayCell.kind
enum { CellBeforeMonth = 0, CellInMonth = 1, CellAfterMonth = 2 };

struct DayCell {
    BYTE day;            // 1..31 in the displayed month, else 0
    BYTE kind;           // CellBeforeMonth, CellInMonth, CellAfterMonth
    BYTE holiday;        // 1 on a public holiday
    BYTE today;          // 1 on the device's current date
    BYTE hasDateColour;  // 1 when an appointment gives the day a date colour
    COLORREF dateColour; // valid when hasDateColour is 1
    const WCHAR *holidayName;  // into HolidayNames, or null
    KoyomiDay koyomi;    // the day's almanac; lunarMonth 0 outside its years
    SHORT apptCount;     // number of links in appts
    DayApptLink *appts;  // the cell's links, owned by the cell; null if none
};

struct MonthModelRecord {
    SYSTEMTIME first;    // day 1 of the displayed month, 00:00, weekday set
    SHORT selection;     // selected cell 0..41, or NoSelection
    DayCell cells[MonthCellCount];  // index = row * 7 + column
};

// The one month model of the program. selection starts as NoSelection.
extern MonthModelRecord MonthModel;

// Hooks through which the appointment store fills and frees the cells'
// appointment lists; both are null until it installs its functions, and
// while null the cells carry no appointments.
// MonthQueryHook (first day of the month): reads the month's appointments
// into the cells; returns 0 or a string number, which the builder ignores.
// FreeDayApptsHook (cell index): frees that cell's links and clears appts.
typedef int (*MonthQueryFunction)(const SYSTEMTIME *first);
typedef void (*FreeDayApptsFunction)(int cell);
extern MonthQueryFunction MonthQueryHook;
extern FreeDayApptsFunction FreeDayApptsHook;

// Rebuilds the whole model for date->wYear / date->wMonth (other fields are
// ignored): layout by FirstDayWeek, today, holidays, the almanac, then the month's
// appointments through MonthQueryHook. The selection is kept, except that
// NoSelection becomes today's cell when the month holds today.
// This function can't fail; a failing appointment query leaves what it read.
void BuildMonthModel(const SYSTEMTIME *date);

// Frees every cell's appointment links (through FreeDayApptsHook) and zeroes
// all 42 cells. This function can't fail.
void ClearMonthCells(void);

// Index of the displayed month's cell of day; a day past the month's end
// gives the cell of its last day. Returns 0 before the first build.
// This function can't fail.
int CellOfDay(int day);

// The text colour of weekday 0..6 from AppSettings; WeekDayFg for any other
// value. This function can't fail.
COLORREF WeekdayColour(int weekday);

// The colour of a 六曜 mark: TaianFg for 大安, ButsumetsuFg for 仏滅, else
// WeekDayFg. This function can't fail.
COLORREF RokuyoColour(int rokuyo);

// Colour of the date of cell (0..41) whose column shows weekday: the
// appointments' date colour, else HolidayFg on a holiday, else the weekday's
// colour. This function can't fail.
COLORREF CellDateColour(int cell, int weekday);
