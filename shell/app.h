// The program's entry and spine: start-up, the message loop and the
// shutdown sequence.
#pragma once

#include "platform/ui/ui.h"

// Process-wide state of the shell.
extern HINSTANCE AppInstance;
extern HWND MainWindow;
extern HIMAGELIST PrevMonthImages;
extern HIMAGELIST NextMonthImages;

// Start-up failures are string numbers; strings load into buffers of this
// many characters.
enum { StringBufferSize = 100 };

int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show);

// TRUE when the main window is up and shown; FALSE when the program is to
// end at once (another instance runs, or a start-up step failed).
BOOL InitInstance(HINSTANCE instance, int show);

// Class atoms, 0 on failure.
ATOM RegisterMainWindowClass(HINSTANCE instance, LPCWSTR className);
ATOM RegisterWeekWindowClass(HINSTANCE instance, LPCWSTR className);

// Loads what the first screen needs. Returns 0, or the number of the string
// that describes the first step that failed (later steps are not run).
int LoadStartupData(HWND mainWindow);

// Shortens a top-level window by the height of its menu bar (nothing
// without a bar). This function can't fail.
void FitAboveMenuBar(HWND window, HWND menuBar);

// Shows string number error in a box titled "エラー" owned by owner.
void ShowErrorString(HWND owner, int error);
