// The commands of the month view, and those it shares with the week view:
// one table of command and handler, run for the view given.
#pragma once

#include "platform/ui/ui.h"

struct DayApptLink;

// Opens the appointment of a DayList row (link), or a new appointment on the
// selected day for the empty last row (link NULL). Returns 0, or the number
// of the message to show.
int OpenDayListRow(HWND hwnd, DayApptLink *link);

// Runs the month view's command of WM_COMMAND's word parameter for the main
// window and repaints it as the command requires. Returns FALSE for a
// command the month view does not handle (the caller gives it to the
// default window procedure).
BOOL RunMonthCommand(HWND hwnd, WPARAM wParam);

// What a view is to the commands it shares: its window, the list of the
// selected day's appointments (byItem 0: its rows hold DayApptLinks, 1:
// ApptItems), its soft-key bar, whether moving the day leaves the month's
// cursor off (noCursor 1, the week view), its month-step buttons, and how it
// shows itself afresh after a command.
struct ViewPanel {
    HWND window;
    HWND list;
    HWND menuBar;
    int byItem;
    int noCursor;
    UINT prevButton;
    UINT nextButton;
    void (*refresh)(void);
};

// Runs command (a WM_COMMAND's word) for view and refreshes the view as the
// command requires. Returns FALSE for a command the views do not share.
BOOL RunViewCommand(const ViewPanel &view, UINT command);

// Adds a command that a folder above the views runs for both (the search):
// run gets the view's window and redraws what it changes. Adding a command
// again replaces its handler. This function can't fail.
void AddViewCommand(UINT command, void (*run)(HWND window));
