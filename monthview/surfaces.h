// The month view's off-screen drawing surfaces, made from the settings.
#pragma once

#include "platform/ui/ui.h"

extern HBRUSH BaseBgBrush;

// (Re)creates every surface from the settings. Does not draw the month.
void CreateViewSurfaces(HWND mainWindow);
