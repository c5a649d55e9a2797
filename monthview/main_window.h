// The month view: the program's main window, its child controls and their
// layout, and the handling of every message.
#pragma once

#include "platform/ui/ui.h"

// Child control identifiers.
enum {
    IDC_PREV_MONTH = 1009,
    IDC_NEXT_MONTH = 1010,
    IDC_MONTH_IMAGE = 1012,
    IDC_DAY_LIST = 1013,
};

// Window state of the month view, for the whole run.
extern HWND MainMenuBar;  // the soft-key bar; NULL if the platform refused it
extern HMENU MainMenu;    // menu 137 behind the bar; destroyed with the window
extern SHACTIVATEINFO ShellActivateInfo;
extern HWND PrevMonthButton;
extern HWND NextMonthButton;
extern HWND MonthImage;
extern HWND DayList;
extern WNDPROC DayListOwnProc;  // the list box's own procedure, kept by DayListProc
extern HWND WeekViewWindow;     // the week view while it is open, else NULL

LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// True when no modal window (an editor, a summary, a message, the settings)
// is open over the views: the active window is the month or the week view,
// or none, and it takes input. What rebuilds the month's appointments waits
// for this, for such a window may be showing one of them.
bool ViewsTakeInput(void);

// Creates the two month-step buttons, the picture control of the month
// image and the day list, whose procedure DayListProc replaces. A control
// the platform refuses stays NULL. This function can't fail.
void CreateMainChildren(HWND hwnd);

// The paint handler: the base background, the year-and-month title, and the
// current MonthBitmap handed to the picture control.
void PaintMainWindow(HWND hwnd);

// What a tap at client pixel (x, y) hit: 0 nothing, 1 a day of the
// displayed month (the selection has moved there and the day pane and
// cursor are redrawn; the caller repaints), 2 the list area below the grid.
int HitTestMainTap(HWND hwnd, int x, int y);

// DayList's window procedure: passes the appointment pop-up's commands on
// to the main window and recognises a tap-and-hold on an appointment row.
LRESULT DayListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Opens the week view over the month view (the 週表示 soft key) and hides the
// main window; the week view brings it back. Nothing happens when the week
// window cannot be created.
void ShowWeekView(HWND hwnd);
