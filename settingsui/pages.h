// The pages of the settings sheet and what they share: colour swatches,
// picture controls and the owner-drawn colour list.
#pragma once

#include "platform/ui/ui.h"

// The dialog procedures of the six pages.
BOOL BehaviourPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL BackgroundPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL TextColourPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL ApptColourPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL AccountPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL AboutPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);

// The picture control id of page for a 30 x 15 (logical) colour swatch,
// left of the page's control button with a gap and centred on its height,
// so that swatch, button and the label on their line stay in one row
// whatever the dialog font measures. NULL when it cannot be made.
HWND CreateSwatchBeside(HWND page, int id, int button);

// Control id's rectangle in page's client pixels.
RECT ChildRect(HWND page, int id);

// A new 30 x 15 (logical) bitmap compatible with page's display context for
// a colour swatch; the caller deletes it. NULL when it cannot be made.
HBITMAP CreateSwatchBitmap(HWND page);

// Paints swatch (from CreateSwatchBitmap) in colour inside a black frame. A NULL swatch is ignored. This function can't fail.
void PaintColourSwatch(HBITMAP swatch, COLORREF colour);

// The owner-drawn colour list control id of page: at (0, 0), 240 x 180
// logical pixels, rows 21 high, each row's data the address of its entry.
// NULL when it cannot be made.
HWND CreateColourList(HWND page, int id);

// Draws one row of a colour list: the row's background (the highlight when
// selected), then, when the row has data, drawEntry over a transparent
// background in the row's text colour. This function can't fail.
void DrawColourListRow(const DRAWITEMSTRUCT *item, void (*drawEntry)(HDC dc, const RECT *row, uintptr_t data));

// Fills rect (logical x from left to right, the row's top + 3 to bottom -
// 3) of row with a solid colour. This function can't fail.
void FillRowSwatch(HDC dc, const RECT *row, int left, int right, COLORREF colour);

// Draws text clipped at logical x = left, y = row top + 3, in the rectangle
// from left to right (pixels; -1 for the row's right edge) and to the row's
// bottom; at most 99 characters. A NULL text draws nothing. This function
// can't fail.
void DrawRowText(HDC dc, const RECT *row, int left, int right, const WCHAR *text);

// Repaints page and its children now, without erasing. This function can't
// fail.
void RefreshPage(HWND page);

// Whether a page's client area is at least as high as it is wide, or too
// narrow for the sideways layouts.
BOOL PageIsUpright(HWND page);
