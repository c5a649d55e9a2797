// The handheld device the layer pretends to be: its screen size, its
// logical pixels per inch and where its calendar store lives. Read once from
// the environment (MEBIRAKO_SCREEN, MEBIRAKO_DPI, MEBIRAKO_STORE); the
// screen size follows the desktop window when the user resizes it.
#pragma once

#include "platform/base/wintypes.h"

// Screen size in pixels. Default 480 x 640; MEBIRAKO_SCREEN=WxH overrides.
int DeviceScreenWidth(void);
int DeviceScreenHeight(void);

// Called by the device window when its screen changes size.
void SetDeviceScreenSize(int width, int height);

// Logical pixels per inch. Default 192; MEBIRAKO_DPI overrides (96, 131
// and 192 are the values the program is designed for; anything from 48 to
// 480 is accepted).
int DeviceDpi(void);

// Fixes the device's DPI and screen (tests); 0 keeps a value as it is.
void SetDeviceConfig(int width, int height, int dpi);

// Height in pixels of the task bar at the top and of the menu bar at the
// bottom of the screen (26 logical pixels each, scaled to the DPI).
int DeviceTaskBarHeight(void);
int DeviceMenuBarHeight(void);

// Path of the calendar store (UTF-8): $MEBIRAKO_STORE, else
// $XDG_DATA_HOME/mebirako/pim.vol, else ~/.local/share/mebirako/pim.vol.
// The string is owned by the layer and lives for the process.
const char *DeviceStorePath(void);
