// Moving between months and days: the month-step buttons, the arrow keys
// across month borders, today, previous and next year, a given date, and the
// refreshes after commands and settings changes. Every move rebuilds the
// month model and redraws MonthBitmap; the caller repaints the window.
#pragma once

#include "platform/ui/ui.h"

// The years the month view shows: the calendar store's dates and the date
// functions hold 1601 to 9999, so every move stops at these ends (a step
// beyond them leaves the month and the selection as they are).
enum { FirstShownYear = 1601, LastShownYear = 9999 };

// How GoPrevMonth and GoNextMonth place the selection in the new month.
enum MonthStepKind {
    StepByArrow = 0,        // the arrow-key rule; cursor drawn
    StepKeepDay = 1,        // the same day number (or the month's last day); cursor drawn
    StepToEnd = 3,          // the previous month's last day / the next month's 1st; no cursor
    StepKeepDayNoCursor = 4 // as StepKeepDay without the cursor
};

// Shows the previous (next) month, index being the selection before the
// move. This function can't fail.
void GoPrevMonth(int index, int kind);
void GoNextMonth(int index, int kind);

// Shows the month of date and selects day (0: the day number of cell index)
// unless nothing was selected, when the build selects today. Only the year
// and month of date matter, so a day that does not exist keeps its month.
// A date outside FirstShownYear..LastShownYear changes nothing. The cursor
// is drawn when noCursor is 0. This function can't fail.
void ShowDate(int index, const SYSTEMTIME *date, int noCursor, int day);

// Follows up an arrow key's change of the selection (by -1, -7, +1 or +7
// from previous): across the month's border to the neighbouring month, or
// inside it by redrawing only the day pane and the cursor. This function
// can't fail.
void MoveSelection(int previous);

// Rebuilds and redraws the displayed month, the selection index unchanged.
void RefreshMonth(void);
// Rebuilds and redraws the displayed month with day number day selected
// (the settings may have moved the days to other cells).
void RefreshKeepDay(int day);

// GoPrevMonth / GoNextMonth (selection, kind), then the focus to window.
void StepMonthBack(HWND window, int kind);
void StepMonthForward(HWND window, int kind);
// The current month with today selected, then the focus to window.
void GoToday(HWND window, int noCursor);
// The same month one year earlier / later, the selected day number kept (or
// the month's last day when it is shorter), then the focus to window.
void GoPrevYear(HWND window, int noCursor);
void GoNextYear(HWND window, int noCursor);
// The month of date with date's day selected, then the focus to window.
void JumpToDate(HWND window, const SYSTEMTIME *date, int noCursor);
