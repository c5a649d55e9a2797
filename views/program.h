// What every view shares of the running program: its instance, the main
// window, the month-step images, and the error box.
#pragma once

#include "platform/ui/ui.h"

// Process-wide state, set by start-up.
extern HINSTANCE AppInstance;
extern HWND MainWindow;
extern HIMAGELIST PrevMonthImages;
extern HIMAGELIST NextMonthImages;

// Start-up failures are string numbers; strings load into buffers of this
// many characters.
enum { StringBufferSize = 100 };

// Shortens a top-level window by the height of its menu bar (nothing
// without a bar). This function can't fail.
void FitAboveMenuBar(HWND window, HWND menuBar);

// Shows string number error in a box titled "エラー" owned by owner, and
// on its next line why the calendar store failed when the platform's last
// error says (the error is cleared).
void ShowErrorString(HWND owner, int error);

// Says that memory ran out and what was being done stopped (the layer
// calls it when a window procedure runs out). This function can't fail.
void ShowOutOfMemory(HWND owner);
