// Screen scaling and the drawing helpers every window uses: lengths are
// designed for a 96 DPI screen and converted here; fonts are made from point
// sizes; bitmap strips are stretched into image lists for the screen.
#pragma once

#include "platform/ui/ui.h"

// sign(a) * ((|a| * b + c / 2) / c), both divisions truncating; the sign is
// that of a alone. b and c are positive at every call site; c must not be 0.
int MulDivRound(int a, int b, int c);

// One device capability of the screen's context; -1 when the screen has no
// context.
int ScreenDeviceCaps(int index);

// The screen's logical pixels per inch, read once and then served from a
// cache for the rest of the process (even a failed -1 is kept).
int ScreenDpiX(void);
int ScreenDpiY(void);

// A logical length of the 96 DPI design in the screen's pixels.
int ScaleX(int v);
int ScaleY(int v);

// A square screen counts as landscape.
BOOL IsLandscapeScreen(void);
// Portrait: taller than ScaleY(320); otherwise wider than ScaleX(320).
BOOL IsLongScreen(void);

// A new font of the face, weight and point size for dc; the caller deletes
// it. A face name over 31 characters is cut to 31. NULL when the platform
// refuses the font.
HFONT CreatePointFont(HDC dc, LPCWSTR faceName, int weight, int points);

// The resolution recorded in a bitmap resource, at least 96 DPI each way.
// FALSE (both outputs 0) when the resource is missing.
BOOL BitmapResourceDpi(HINSTANCE instance, LPCWSTR name, int *dpiX, int *dpiY);

// Redraws a bitmap of columns x rows equal tiles at a new tile size into a
// new bitmap (*out, the caller's). A zero tile size follows from the other
// one and the source's proportions. TRUE without a new bitmap when the size
// is already right; FALSE on any failure (nothing to free then).
BOOL StretchBitmapTiles(HBITMAP source, HBITMAP *out, int tileWidth, int tileHeight, int columns, int rows);

// An image list from a bitmap strip of images imageWidth wide (96 DPI
// design), with images sized for the screen. NULL on failure; the caller
// destroys the list.
HIMAGELIST LoadScaledImageList(HINSTANCE instance, LPCWSTR name, int imageWidth, int grow, COLORREF maskColour,
                               UINT type, UINT loadFlags);
