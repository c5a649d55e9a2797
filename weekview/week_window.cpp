#include "weekview/week_window.h"

// The week view's window procedure. Until the week view has its own
// children and drawing, it behaves as a plain window.
LRESULT WeekWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
