// The month view: the program's main window and its message handling.
#pragma once

#include "platform/ui/ui.h"

extern HWND MainMenuBar;
extern HMENU MainMenu;
extern SHACTIVATEINFO ShellActivateInfo;

LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The paint handler: the base background and the year-and-month title.
void PaintMainWindow(HWND hwnd);
