// Per-window state of the controls of controls2.h, kept in the window
// record's controlData and freed with the window.
#pragma once

#include "platform/ui/internal.h"

#include "platform/base/device_config.h"
#include "platform/base/kernel.h"

// The state record of type State of hwnd, made (value-initialised) on first
// use. Returns NULL only for a dead window.
template <typename State> State *ControlState(HWND hwnd)
{
    if (!IsLiveWindow(hwnd))
        return nullptr;
    if (hwnd->controlData == nullptr) {
        hwnd->controlData = new State();
        hwnd->freeControlData = [](void *data) { delete static_cast<State *>(data); };
    }
    return static_cast<State *>(hwnd->controlData);
}

// A length of the 96 DPI design in the device's pixels.
inline int ControlScale(int logical)
{
    return MulDiv(logical, DeviceDpi(), 96);
}

// Sends WM_COMMAND with code to the control's parent.
inline void NotifyControlParent(HWND hwnd, WORD code)
{
    if (hwnd->parent)
        SendMessage(hwnd->parent, WM_COMMAND, MAKEWPARAM(hwnd->id, code), (LPARAM)hwnd);
}
