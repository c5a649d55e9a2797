// Tap-and-hold and the pop-up menus it opens, as both views use them.
#pragma once

#include "platform/ui/ui.h"

// TRUE when the stylus stays down at (x, y) of window long enough for a
// tap-and-hold (or the desktop's right click).
BOOL IsTapAndHold(HWND window, int x, int y);

// Shows the first pop-up of menu resource number menu at client pixel pt of
// client, owned by owner. The platform takes screen pixels, so the point is
// converted: the pop-up opens where the finger is. Nothing happens when the
// menu cannot be loaded.
void TrackResourcePopup(int menu, HWND client, POINT pt, HWND owner);
