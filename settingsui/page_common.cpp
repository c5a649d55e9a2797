#include "settingsui/pages.h"

#include "screen/scaling.h"
#include "views/surfaces.h"

#include <cwchar>

// The longest name or label a colour row draws, in characters.
#define ROW_TEXT_MAX 99

RECT ChildRect(HWND page, int id)
{
    RECT r = {0, 0, 0, 0};
    GetWindowRect(GetDlgItem(page, id), &r);
    POINT topLeft = {r.left, r.top}, bottomRight = {r.right, r.bottom};
    ScreenToClient(page, &topLeft);
    ScreenToClient(page, &bottomRight);
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

HWND CreateSwatchBeside(HWND page, int id, int button)
{
    const RECT b = ChildRect(page, button);
    const int width = ScaleX(30), height = ScaleY(15);
    return CreateWindow(L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, b.left - width - ScaleX(8),
                        b.top + (b.bottom - b.top - height) / 2, width, height, page, (HMENU)(intptr_t)id,
                        (HINSTANCE)GetWindowLong(page, GWL_HINSTANCE), nullptr);
}

HBITMAP CreateSwatchBitmap(HWND page)
{
    HDC dc = GetDC(page);
    HBITMAP swatch = dc ? CreateCompatibleBitmap(dc, ScaleX(30), ScaleY(15)) : nullptr;
    if (dc)
        ReleaseDC(page, dc);
    return swatch;
}

void PaintColourSwatch(HBITMAP swatch, COLORREF colour)
{
    if (swatch == nullptr)
        return;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return;
    HGDIOBJ oldBitmap = SelectObject(dc, swatch);
    const int w = ScaleX(30), h = ScaleY(15);
    RECT all = {0, 0, w, h};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // The frame on the bitmap's outermost pixels, all four sides.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    const POINT path[] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}};
    Polyline(dc, path, 5);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
}

HWND CreateColourList(HWND page, int id)
{
    HWND list = CreateWindow(L"LISTBOX", L"",
                             WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_WANTKEYBOARDINPUT |
                                 LBS_OWNERDRAWFIXED | LBS_NOTIFY,
                             0, 0, ScaleX(240), ScaleY(180), page, (HMENU)(intptr_t)id,
                             (HINSTANCE)GetWindowLong(page, GWL_HINSTANCE), nullptr);
    if (list)
        SendMessage(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(ScaleY(21), 0));
    return list;
}

void FillRowSwatch(HDC dc, const RECT *row, int left, int right, COLORREF colour)
{
    RECT r = {ScaleX(left), row->top + ScaleY(3), ScaleX(right), row->bottom - ScaleY(3)};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void DrawRowText(HDC dc, const RECT *row, int left, int right, const WCHAR *text)
{
    if (text == nullptr)
        return;
    RECT r = {ScaleX(left), row->top + ScaleY(3), right < 0 ? row->right : ScaleX(right), row->bottom};
    const size_t length = wcsnlen(text, ROW_TEXT_MAX);
    ExtTextOut(dc, r.left, r.top, ETO_CLIPPED, &r, text, (UINT)length, nullptr);
}

void DrawColourListRow(const DRAWITEMSTRUCT *item, void (*drawEntry)(HDC dc, const RECT *row, uintptr_t data))
{
    HDC dc = item->hDC;
    const ListRowColours saved = BeginListRow(item);
    if (item->itemData) {
        const int mode = SetBkMode(dc, TRANSPARENT);
        drawEntry(dc, &item->rcItem, item->itemData);
        SetBkMode(dc, mode);
    }
    EndListRow(dc, saved);
}

void RefreshPage(HWND page)
{
    InvalidateRect(page, nullptr, FALSE);
    UpdateWindow(page);
}

BOOL PageIsUpright(HWND page)
{
    RECT r;
    GetClientRect(page, &r);
    // The sideways layouts put a button at 250 beside a list 240 wide: a
    // page without that room (a window a little wider than high) is laid out
    // upright, its scroll bar bringing up what lies below.
    return r.bottom - r.top >= r.right - r.left || r.right - r.left < ScaleX(250 + 40);
}
