// What the window system needs of the device it is shown on, as a table of
// functions that the device fills in when it starts. The window system
// never calls up into the device by name: it calls through this table.
#pragma once

#include <string>

#include "platform/base/wintypes.h"

class QWidget;

struct DeviceDriver {
    // The widget the program's top-level windows are shown in; NULL without
    // a device (the windows are then widgets of their own).
    QWidget *(*screenWidget)(void);
    // The part of the screen between the task bar and the bottom, in pixels.
    RECT (*workArea)(void);
    // The active top-level window changed: the device shows its title and
    // its soft-key bar.
    void (*activeWindowChanged)(void);
    // Brings the device's window to the front of the desktop.
    void (*raise)(void);
    // A top-level window of the program was created: another process can
    // now find it by class and title.
    void (*registerInstance)(HWND hwnd);
    // Another running instance with a top-level window of this class and
    // title, as a handle only SetForegroundWindow and SendMessage understand; NULL when
    // there is none.
    HWND (*findOtherInstance)(const std::wstring &className, const std::wstring &title);
    // Asks another instance (a handle findOtherInstance gave) to come to
    // the front; false when remote is not such a handle or it did not answer.
    bool (*raiseOtherInstance)(HWND remote);
    // SendMessage to such a handle: WM_COPYDATA goes over, its data copied,
    // and gives TRUE once the other instance has taken it; anything else
    // (and any other handle) gives 0.
    LRESULT (*sendToOtherInstance)(HWND remote, UINT msg, LPARAM lParam);
};

// Makes driver the device (NULL: none). The table must live until it is
// replaced. This function can't fail.
void InstallDeviceDriver(const DeviceDriver *driver);

// The installed device, or one without a screen: the work area of the
// configured screen size, no other instances, nothing to raise.
const DeviceDriver &Device(void);
