// The program's entry and spine: start-up, the message loop and the
// shutdown sequence.
#pragma once

#include "platform/ui/ui.h"
#include "views/program.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show);

// TRUE when the main window is up and shown; FALSE when the program is to
// end at once (another instance runs, or a start-up step failed). file, when
// not empty, is an iCalendar file to offer for import once the month is
// shown, or to hand to the instance that runs already.
BOOL InitInstance(HINSTANCE instance, int show, LPCWSTR file);

// Class atoms, 0 on failure.
ATOM RegisterMainWindowClass(HINSTANCE instance, LPCWSTR className);
ATOM RegisterWeekWindowClass(HINSTANCE instance, LPCWSTR className);

// Loads what the first screen needs. Returns 0, or the number of the string
// that describes the first step that failed (later steps are not run).
int LoadStartupData(HWND mainWindow);

// Tells the user, once, which settings files could not be read (they are
// kept as NAME.broken when the next save replaces them).
void ReportBrokenSettings(HWND owner);
