// The week view: the program's second top-level window. It shows the week
// row of the month model that holds the selection as a strip, lists that
// week's appointments as bars across its days, and moves the same
// selection with the month view's navigation and commands.
#pragma once

#include "platform/ui/ui.h"

// Child control identifiers.
enum {
    IDC_WEEK_PREV = 1004,
    IDC_WEEK_NEXT = 1005,
    IDC_WEEK_LIST = 1006,
    IDC_WEEK_STRIP = 1008,
};

// Window state of the week view while it is open (all NULL otherwise).
extern HWND WeekWindow;
extern HMENU WeekMenu;     // menu 137 loaded for the window
extern HWND WeekMenuBar;   // its soft-key bar; NULL if the platform refused it
extern SHACTIVATEINFO WeekActivateInfo;
extern HWND WeekPrevButton;
extern HWND WeekNextButton;
extern HWND WeekStripPicture;
extern HWND WeekList;
extern WNDPROC WeekListOwnProc;  // the list box's own procedure, kept by WeekListProc

// The window procedure of the week view's class (string 18, "週一覧").
LRESULT WeekWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// WeekList's window procedure: passes the appointment pop-up's commands on
// to the week window and recognises a tap-and-hold on an appointment row.
LRESULT WeekListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Creates the two month-step buttons, the strip picture and the list, whose
// procedure WeekListProc replaces. A control the platform refuses stays
// NULL. This function can't fail.
void CreateWeekControls(HWND hwnd);

// Refills WeekList for the selected week: one row per appointment linked to
// a day of the week, in the order of MonthAppointments, each row's data the
// ApptItem; then the empty row (data 0) that stands for a new appointment.
// Without a selection the list holds only the empty row. This function
// can't fail.
void FillWeekList(HWND hwnd);

// Follows up a change of the selection from previous: across the month's
// border to the neighbouring month's last day or 1st, or from a cell
// outside the month to the first day of the month in its row; then redraws
// the strip and refills the list. This function can't fail.
void SettleWeekSelection(int previous, HWND hwnd);

// 1 when a tap at window pixel (x, y) lies on a day column of the strip
// that now holds the selection (moving it there when the column is another
// day of the month), else 0. This function can't fail.
int HitWeekStrip(HWND hwnd, int x, int y);

// Makes the left soft key of menuBar (command 32785) read "月表示". Nothing
// happens without a bar. This function can't fail.
void SetMonthSoftKey(HWND menuBar);

// The paint handler: the base background, the year-and-month title and the
// strip picture for the screen's orientation.
void PaintWeekHeader(HWND hwnd);

// Redraws the strip and the list and repaints the week window at once.
// Nothing happens while the week view is closed. This function can't fail.
void RefreshWeek(void);
