// The Windows Mobile shell's helpers: tap-and-hold recognition, activation
// and dialog sizing. Activation and the input panel have nothing to keep in
// step on a desktop, so those keep their contract and do nothing more.
#include "platform/ui/internal.h"

#include "platform/base/kernel.h"

#include <QTimer>
#include <cstdlib>

static const DWORD HoldMilliseconds = 500;

// How far the stylus may wander before a hold stops being a hold.
static int HoldTolerance()
{
    return GetSystemMetrics(SM_CXVSCROLL) / 2 + 2;
}

DWORD SHRecognizeGesture(SHRGINFO *info)
{
    if (info == nullptr || !IsLiveWindow(info->hwndClient))
        return 0;
    if (HoldPending()) {
        SetHoldPending(false);
        return GN_CONTEXTMENU;
    }
    // The hold is due when the timer fires; until then the queue waits
    // for input or the timer, whichever comes first.
    bool due = false;
    QTimer hold;
    hold.setSingleShot(true);
    hold.setTimerType(Qt::PreciseTimer);
    QObject::connect(&hold, &QTimer::timeout, [&due] { due = true; });
    hold.start((int)HoldMilliseconds);
    for (;;) {
        MSG msg;
        if (PeekMessage(&msg, nullptr, WM_MOUSEMOVE, WM_LBUTTONUP, PM_NOREMOVE)) {
            if (msg.message == WM_LBUTTONUP)
                return 0;
            const int dx = GET_X_LPARAM(msg.lParam) - info->ptDown.x, dy = GET_Y_LPARAM(msg.lParam) - info->ptDown.y;
            if (WindowRecord(msg.hwnd) != WindowRecord(info->hwndClient) || abs(dx) > HoldTolerance() || abs(dy) > HoldTolerance())
                return 0;
            PeekMessage(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
        }
        if (DriverActive())
            return 0;  // the driver's taps come with their release
        if (due)
            return GN_CONTEXTMENU;
        RunIdle();
    }
}

BOOL SHHandleWMActivate(HWND, WPARAM, LPARAM, SHACTIVATEINFO *info, DWORD)
{
    return info != nullptr;
}

BOOL SHHandleWMSettingChange(HWND, WPARAM, LPARAM, SHACTIVATEINFO *info)
{
    return info != nullptr;
}

BOOL SHInitExtraControls(void)
{
    RegisterBuiltInClasses();
    return TRUE;
}

BOOL SHInitDialog(SHINITDLGINFO *info)
{
    HWND dialog = info ? WindowRecord(info->hDlg) : nullptr;
    if (!IsLiveWindow(dialog))
        return FALSE;
    // A page of a property sheet is sized by its sheet.
    if (!dialog->parent && (info->dwFlags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR))) {
        const RECT work = DeviceWorkArea();
        MoveWindow(info->hDlg, work.left, work.top, work.right - work.left, work.bottom - work.top, TRUE);
    }
    if (info->dwFlags & SHIDIF_WANTSCROLLBAR)
        SetDialogScrolls(dialog);
    return TRUE;
}
