// The year view: twelve small months of one year over the whole screen (3
// columns in portrait, 4 in landscape), holidays in their colour and a dot
// under each day with appointments. The arrow keys and taps select a day,
// Enter or the soft key "月表示" opens its month in the month view, and the
// menu's 前年 / 翌年 step the year.
#pragma once

#include "platform/ui/ui.h"

// The year view while it is open, else NULL.
extern HWND YearWindow;

// Prints the year of day (印刷 of the year view's menu); set by the printing
// folder above, null until then (the item then does nothing).
extern void (*YearPrintHook)(HWND window, const SYSTEMTIME *day);

// Opens the year view on the views' selected day (today when none) and
// hides from, the view it was opened from, which comes back when the year
// view is left (Escape, or the window closed; the week view on the selected
// day's week), while Enter and 月表示 open the selected month in the month
// view. Nothing happens when the window cannot be made. This function can't
// fail.
void ShowYearView(HWND from);

// Makes the year view the views' 年表示 (IDM_YEAR_VIEW). This function
// can't fail.
void InstallYearViewCommand(void);

// The selected day of the open year view (for tests): year, month, day;
// all 0 while it is closed. This function can't fail.
void YearViewSelection(int *year, int *month, int *day);
