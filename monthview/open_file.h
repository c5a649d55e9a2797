// An iCalendar file opened with the program: from the desktop's "open with",
// on the command line, or handed over by a second start.
#pragma once

#include "platform/ui/ui.h"

// WM_COPYDATA's dwData for a file to open: lpData holds its full path in
// wide characters, cbData bytes with the terminator.
#define COPYDATA_OPEN_FILE 0x4D42

// Asks whether to import the file at path, telling how many appointments
// it holds and which days they cover; on yes imports it and shows the first
// imported day in the month view of window. What goes wrong is told in a
// message box. This function can't fail.
void OpenCalendarFile(HWND window, LPCWSTR path);

// The path a WM_COPYDATA of COPYDATA_OPEN_FILE carries, or NULL when the
// data is not one (wrong kind, no terminator).
LPCWSTR OpenFileOfCopyData(const COPYDATASTRUCT *data);

// What a second start hands over (WM_COPYDATA): a file to open, or what
// the handler set below takes. Returns TRUE for data that was taken.
BOOL TakeCopyData(HWND window, const COPYDATASTRUCT *data);

// A folder above the month view takes the other data a second start hands
// over (an alarm's 開く): handler returns TRUE for data it took. Null
// takes none. This function can't fail.
void SetCopyDataHandler(BOOL (*handler)(HWND window, const COPYDATASTRUCT *data));
