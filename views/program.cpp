#include "views/program.h"

HINSTANCE AppInstance;
HWND MainWindow;
HIMAGELIST PrevMonthImages;
HIMAGELIST NextMonthImages;

void ShowErrorString(HWND owner, int error)
{
    WCHAR text[StringBufferSize];
    LoadString(AppInstance, (UINT)error, text, StringBufferSize);
    MessageBox(owner, text, L"エラー", MB_OK);
}

void FitAboveMenuBar(HWND window, HWND menuBar)
{
    if (menuBar == nullptr)
        return;
    RECT w, m;
    GetWindowRect(window, &w);
    GetWindowRect(menuBar, &m);
    const int bottom = w.bottom - (m.bottom - m.top);
    MoveWindow(window, w.left, w.top, w.right - w.left, bottom - w.top, FALSE);
}
