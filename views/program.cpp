#include "views/program.h"

#include "platform/base/kernel.h"
#include "resources/resources.h"

#include <cwchar>

HINSTANCE AppInstance;
HWND MainWindow;
HIMAGELIST PrevMonthImages;
HIMAGELIST NextMonthImages;

// The string that says why the calendar store failed, by the platform's
// last error; 0 when the error says nothing of the store.
static int StoreReasonString(DWORD code)
{
    switch (code) {
    case ERROR_BAD_FORMAT:
        return IDS_STORE_NOT_A_STORE;
    case ERROR_REVISION_MISMATCH:
        return IDS_STORE_TOO_NEW;
    case ERROR_FILE_CORRUPT:
        return IDS_STORE_DAMAGED;
    case ERROR_ACCESS_DENIED:
        return IDS_STORE_UNREADABLE;
    case ERROR_WRITE_PROTECT:
        return IDS_STORE_READ_ONLY;
    case ERROR_BUSY:
        return IDS_STORE_BUSY;
    case ERROR_NOT_ENOUGH_MEMORY:
        return IDS_NO_MEMORY;
    }
    return 0;
}

void ShowErrorString(HWND owner, int error)
{
    WCHAR text[2 * StringBufferSize + 1];
    LoadString(AppInstance, (UINT)error, text, StringBufferSize);
    // The failure's reason, when the store gave one, on the next line.
    if (const int reason = StoreReasonString(GetLastError()); reason != 0 && reason != error) {
        const size_t used = wcslen(text);
        text[used] = L'\n';
        LoadString(AppInstance, (UINT)reason, text + used + 1, StringBufferSize);
    }
    SetLastError(ERROR_SUCCESS);
    MessageBox(owner, text, ProgramString(IDS_ERROR_CAPTION), MB_OK);
}

void ShowOutOfMemory(HWND owner)
{
    ShowErrorString(owner, IDS_NO_MEMORY);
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
