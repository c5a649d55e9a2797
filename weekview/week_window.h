// The week view window.
#pragma once

#include "platform/ui/ui.h"

LRESULT WeekWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
