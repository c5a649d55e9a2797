// The pixels of a bitmap, for drawing tests that compare them.
#pragma once

#include "platform/gdi/gdi.h"

#include <vector>

struct Pixels {
    int width = 0, height = 0;
    std::vector<COLORREF> p;
    COLORREF at(int x, int y) const { return p[(size_t)y * width + x]; }
};

// Reads every pixel of bitmap, row by row; empty for NULL or an invalid
// bitmap.
inline Pixels Read(HBITMAP bitmap)
{
    Pixels out;
    BITMAP info;
    if (bitmap == nullptr || GetObject(bitmap, sizeof info, &info) == 0)
        return out;
    out.width = info.bmWidth;
    out.height = info.bmHeight;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < out.height; y++)
        for (int x = 0; x < out.width; x++)
            out.p.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
}
