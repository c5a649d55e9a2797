// The month view's commands.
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
