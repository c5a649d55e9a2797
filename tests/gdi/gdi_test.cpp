// The graphics layer's pixel conventions, object rules, resources, image
// lists and fonts. Glyph pixels are never asserted.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>

#include <cstring>
#include <vector>

#include "platform/base/device_config.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_qt.h"

namespace {

const COLORREF White = RGB(255, 255, 255);
const COLORREF Black = RGB(0, 0, 0);
const COLORREF Red = RGB(255, 0, 0);

// A memory context on a white width x height bitmap.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    Canvas(int width, int height, COLORREF fill = White)
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, width, height);
        old = SelectObject(dc, bitmap);
        HBRUSH b = CreateSolidBrush(fill);
        RECT all = {0, 0, width, height};
        FillRect(dc, &all, b);
        DeleteObject(b);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    // The pixels of colour c, as "x,y" strings in row order.
    std::vector<std::pair<int, int>> Of(COLORREF c, int width, int height) const
    {
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (At(x, y) == c)
                    out.push_back({x, y});
        return out;
    }
};

// The pen stays selected in the canvas until the guard goes.
struct PenGuard {
    HDC dc;
    HPEN pen;
    HGDIOBJ old;
    PenGuard(HDC d, int style, int width, COLORREF c) : dc(d), pen(CreatePen(style, width, c))
    {
        old = SelectObject(dc, pen);
    }
    ~PenGuard()
    {
        SelectObject(dc, old);
        DeleteObject(pen);
    }
};

TEST(GdiLines, LineToLeavesOutItsEndPoint)
{
    struct Case {
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> pixels;
    } cases[] = {
        {1, 1, 4, 1, {{1, 1}, {2, 1}, {3, 1}}},
        {4, 1, 1, 1, {{2, 1}, {3, 1}, {4, 1}}},
        {2, 0, 2, 3, {{2, 0}, {2, 1}, {2, 2}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {3, 3, 3, 3, {}},
    };
    for (const Case &c : cases) {
        Canvas cv(6, 6);
        PenGuard pen(cv.dc, PS_SOLID, 1, Black);
        MoveToEx(cv.dc, c.x0, c.y0, nullptr);
        LineTo(cv.dc, c.x1, c.y1);
        EXPECT_EQ(cv.Of(Black, 6, 6), c.pixels) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
        POINT p;
        MoveToEx(cv.dc, 0, 0, &p);
        EXPECT_EQ(p.x, c.x1);
        EXPECT_EQ(p.y, c.y1);
    }
}

TEST(GdiLines, ClosedPathAroundABitmapShowsOnlyTopAndLeftEdges)
{
    // (0,0) -> (w,0) -> (w,h) -> (0,h) -> (0,0) on a w x h bitmap: the far
    // lines lie outside and every end point is left out.
    const int w = 6, h = 4;
    Canvas cv(w, h);
    PenGuard pen(cv.dc, PS_SOLID, 1, Black);
    const POINT path[] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
    Polyline(cv.dc, path, 5);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            EXPECT_EQ(cv.At(x, y), (x == 0 || y == 0) ? Black : White) << x << "," << y;
}

TEST(GdiLines, WidePenCoversItsWidthAcrossTheLine)
{
    Canvas cv(8, 8);
    PenGuard pen(cv.dc, PS_SOLID, 2, Black);
    MoveToEx(cv.dc, 4, 1, nullptr);
    LineTo(cv.dc, 4, 5);
    // Columns 3 and 4 (the extra pixel to the left), rows 1..4 as a thin
    // line's.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            const bool in = (x == 3 || x == 4) && y >= 1 && y <= 4;
            EXPECT_EQ(cv.At(x, y), in ? Black : White) << x << "," << y;
        }
}

TEST(GdiShapes, RectangleOutlinesWithThePenAndFillsWithTheBrush)
{
    Canvas cv(8, 8);
    PenGuard pen(cv.dc, PS_SOLID, 1, Black);
    HBRUSH red = CreateSolidBrush(Red);
    HGDIOBJ oldBrush = SelectObject(cv.dc, red);
    Rectangle(cv.dc, 1, 1, 6, 5);  // pixels 1..5 x 1..4
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            COLORREF want = White;
            if (x >= 1 && x <= 5 && y >= 1 && y <= 4)
                want = (x == 1 || x == 5 || y == 1 || y == 4) ? Black : Red;
            EXPECT_EQ(cv.At(x, y), want) << x << "," << y;
        }
    SelectObject(cv.dc, oldBrush);
    DeleteObject(red);
}

TEST(GdiShapes, RectangleWithTheNullPenIsOnePixelSmaller)
{
    Canvas cv(8, 8);
    HGDIOBJ oldPen = SelectObject(cv.dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
    Rectangle(cv.dc, 1, 1, 6, 5);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(cv.At(x, y), (x >= 1 && x <= 4 && y >= 1 && y <= 3) ? Black : White)
                << x << "," << y;
    SelectObject(cv.dc, oldPen);
    SelectObject(cv.dc, oldBrush);
}

TEST(GdiShapes, FillAndFrameRectExcludeTheFarEdges)
{
    Canvas cv(8, 8);
    RECT r = {2, 1, 5, 4};
    EXPECT_NE(FillRect(cv.dc, &r, (HBRUSH)(COLOR_HIGHLIGHT + 1)), 0);
    RECT f = {0, 0, 8, 8};
    FrameRect(cv.dc, &f, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            COLORREF want = White;
            if (x >= 2 && x <= 4 && y >= 1 && y <= 3)
                want = hi;
            if (x == 0 || y == 0 || x == 7 || y == 7)
                want = Black;
            EXPECT_EQ(cv.At(x, y), want) << x << "," << y;
        }
}

TEST(GdiShapes, PolygonFillsWithTheAlternateRule)
{
    Canvas cv(12, 12);
    HGDIOBJ oldPen = SelectObject(cv.dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
    // Once around: the square's pixels 1..8, far edges excluded.
    const POINT once[] = {{1, 1}, {9, 1}, {9, 9}, {1, 9}};
    Polygon(cv.dc, once, 4);
    EXPECT_EQ(cv.At(1, 1), Black);
    EXPECT_EQ(cv.At(8, 8), Black);
    EXPECT_EQ(cv.At(9, 5), White);
    EXPECT_EQ(cv.At(5, 9), White);
    // Twice around the same square: winding 2 is outside for alternate.
    RECT all = {0, 0, 12, 12};
    FillRect(cv.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const POINT twice[] = {{1, 1}, {9, 1}, {9, 9}, {1, 9}, {1, 1}, {9, 1}, {9, 9}, {1, 9}};
    Polygon(cv.dc, twice, 8);
    EXPECT_EQ(cv.At(5, 5), White);
    SelectObject(cv.dc, oldPen);
    SelectObject(cv.dc, oldBrush);
}

TEST(GdiShapes, PolygonOutlineClosesThePath)
{
    Canvas cv(12, 12);
    HGDIOBJ oldBrush = SelectObject(cv.dc, GetStockObject(NULL_BRUSH));
    const POINT tri[] = {{2, 2}, {2, 8}, {8, 8}};
    Polygon(cv.dc, tri, 3);
    for (const auto &p : std::vector<std::pair<int, int>>{{2, 2}, {2, 8}, {8, 8}, {5, 5}})
        EXPECT_EQ(cv.At(p.first, p.second), Black) << p.first << "," << p.second;
    EXPECT_EQ(cv.At(3, 7), White);
    SelectObject(cv.dc, oldBrush);
}

TEST(GdiGradient, FirstAndLastRowsAreExactlyTheTwoColours)
{
    const int w = 20, h = 14;
    Canvas cv(w + 2, h + 2);
    TRIVERTEX v[2] = {{1, 1, 0x1200, 0x3400, 0xFF00, 0}, {1 + w, 1 + h, 0xF000, 0x0000, 0x0100, 0}};
    GRADIENT_RECT r = {0, 1};
    ASSERT_TRUE(GradientFill(cv.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_V));
    for (int x = 1; x <= w; x++) {
        EXPECT_EQ(cv.At(x, 1), RGB(0x12, 0x34, 0xFF));
        EXPECT_EQ(cv.At(x, h), RGB(0xF0, 0x00, 0x01));
        EXPECT_EQ(cv.At(x, h + 1), White);  // the far edge is excluded
    }
    EXPECT_EQ(cv.At(0, 5), White);
    EXPECT_EQ(cv.At(w + 1, 5), White);
    for (int y = 2; y <= h; y++)  // red climbs row by row
        EXPECT_GE(GetRValue(cv.At(5, y)), GetRValue(cv.At(5, y - 1)));

    ASSERT_TRUE(GradientFill(cv.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
    for (int y = 1; y <= h; y++) {
        EXPECT_EQ(cv.At(1, y), RGB(0x12, 0x34, 0xFF));
        EXPECT_EQ(cv.At(w, y), RGB(0xF0, 0x00, 0x01));
    }
    EXPECT_FALSE(GradientFill(cv.dc, v, 2, &r, 1, GRADIENT_FILL_TRIANGLE));
    GRADIENT_RECT bad = {0, 2};
    EXPECT_FALSE(GradientFill(cv.dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_V));
}

// A 72 x 16 8-bit strip of distinct colours, two resolutions recorded.
COLORREF Palette[256];
BYTE StripPixels[72 * 16];
const uint32_t IconArgb[4] = {0xFFFF0000u, 0x00000000u, 0xFF00FF00u, 0x800000FFu};
ResBitmap Bitmaps[2];
ResIcon Icons[1] = {{101, 2, 2, IconArgb}};
ResourceTable Table;
HINSTANCE__ Instance = {&Table};

HINSTANCE TestInstance()
{
    if (Table.bitmapCount == 0) {
        for (int i = 0; i < 256; i++)
            Palette[i] = RGB(i, 255 - i, (i * 7) & 255);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 72; x++)
                StripPixels[y * 72 + x] = (BYTE)((x * 3 + y * 11) & 255);
        Bitmaps[0] = {130, 72, 16, 8, 0, 0, Palette, 256, StripPixels};
        Bitmaps[1] = {140, 72, 16, 8, 5669, 5670, Palette, 256, StripPixels};
        Table.bitmaps = Bitmaps;
        Table.bitmapCount = 2;
        Table.icons = Icons;
        Table.iconCount = 1;
    }
    return &Instance;
}

COLORREF StripColour(int x, int y)
{
    return Palette[StripPixels[y * 72 + x]];
}

TEST(GdiCopies, StretchBltDoublesA72By16Strip)
{
    HBITMAP strip = LoadBitmap(TestInstance(), MAKEINTRESOURCE(130));
    ASSERT_NE(strip, nullptr);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSrc = SelectObject(src, strip);
    Canvas cv(144, 32);
    ASSERT_TRUE(StretchBlt(cv.dc, 0, 0, 144, 32, src, 0, 0, 72, 16, SRCCOPY));
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 144; x++)
            ASSERT_EQ(cv.At(x, y), StripColour(x / 2, y / 2)) << x << "," << y;
    // Image by image at 131 DPI: 36 -> 49 wide stays inside each image.
    Canvas two(98, 22);
    StretchBlt(two.dc, 0, 0, 49, 22, src, 0, 0, 36, 16, SRCCOPY);
    StretchBlt(two.dc, 49, 0, 49, 22, src, 36, 0, 36, 16, SRCCOPY);
    EXPECT_EQ(two.At(48, 0), StripColour(35, 0));
    EXPECT_EQ(two.At(49, 0), StripColour(36, 0));
    EXPECT_EQ(two.At(97, 21), StripColour(71, 15));
    SelectObject(src, oldSrc);
    DeleteDC(src);
    DeleteObject(strip);
}

TEST(GdiCopies, BitBltRasterOperations)
{
    struct Case {
        DWORD rop;
        COLORREF dest, source, brush, want;
    } cases[] = {
        {SRCCOPY, RGB(1, 2, 3), RGB(0x0F, 0xF0, 0x55), 0, RGB(0x0F, 0xF0, 0x55)},
        {SRCAND, RGB(0x3C, 0xFF, 0x00), RGB(0x0F, 0xF0, 0x55), 0, RGB(0x0C, 0xF0, 0x00)},
        {SRCPAINT, RGB(0x30, 0x00, 0x80), RGB(0x0F, 0xF0, 0x55), 0, RGB(0x3F, 0xF0, 0xD5)},
        {SRCINVERT, RGB(0xFF, 0x00, 0x0F), RGB(0x0F, 0xF0, 0x55), 0, RGB(0xF0, 0xF0, 0x5A)},
        {PATCOPY, RGB(1, 2, 3), RGB(9, 9, 9), RGB(7, 8, 9), RGB(7, 8, 9)},
        {NOTSRCCOPY, RGB(1, 2, 3), RGB(0x0F, 0xF0, 0x55), 0, RGB(0xF0, 0x0F, 0xAA)},
        {MERGEPAINT, RGB(0x0F, 0, 0), RGB(0xF0, 0xFF, 0), 0, RGB(0x0F, 0x00, 0xFF)},
    };
    for (const Case &c : cases) {
        Canvas dst(4, 4, c.dest), src(4, 4, c.source);
        HBRUSH b = CreateSolidBrush(c.brush);
        HGDIOBJ old = SelectObject(dst.dc, b);
        ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, c.rop));
        EXPECT_EQ(dst.At(1, 1), c.want) << std::hex << c.rop;
        EXPECT_EQ(dst.At(2, 2), c.want) << std::hex << c.rop;
        EXPECT_EQ(dst.At(3, 3), c.dest) << std::hex << c.rop;
        SelectObject(dst.dc, old);
        DeleteObject(b);
    }
}

TEST(GdiCopies, OverlappingCopyOnOneSurfaceReadsTheOldPixels)
{
    Canvas cv(6, 1);
    for (int x = 0; x < 6; x++)
        SetPixel(cv.dc, x, 0, RGB(x * 10, 0, 0));
    BitBlt(cv.dc, 1, 0, 4, 1, cv.dc, 0, 0, SRCCOPY);
    for (int x = 1; x < 5; x++)
        EXPECT_EQ(cv.At(x, 0), RGB((x - 1) * 10, 0, 0));
}

TEST(GdiEdges, RaisedAndSunkenRings)
{
    const COLORREF light = GetSysColor(COLOR_3DLIGHT), dk = GetSysColor(COLOR_3DDKSHADOW),
                   hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
    struct Case {
        UINT edge;
        COLORREF outerTL, outerBR, innerTL, innerBR;
    } cases[] = {
        {EDGE_RAISED, light, dk, hi, sh},
        {EDGE_SUNKEN, sh, hi, dk, light},
    };
    for (const Case &c : cases) {
        Canvas cv(10, 8, Red);
        RECT r = {0, 0, 10, 8};
        ASSERT_TRUE(DrawEdge(cv.dc, &r, c.edge, BF_RECT | BF_ADJUST));
        EXPECT_EQ(cv.At(0, 0), c.outerTL);
        EXPECT_EQ(cv.At(5, 0), c.outerTL);
        EXPECT_EQ(cv.At(0, 4), c.outerTL);
        EXPECT_EQ(cv.At(9, 0), c.outerBR);  // the far corners belong to bottom/right
        EXPECT_EQ(cv.At(0, 7), c.outerBR);
        EXPECT_EQ(cv.At(9, 7), c.outerBR);
        EXPECT_EQ(cv.At(1, 1), c.innerTL);
        EXPECT_EQ(cv.At(8, 1), c.innerBR);
        EXPECT_EQ(cv.At(1, 6), c.innerBR);
        EXPECT_EQ(cv.At(8, 6), c.innerBR);
        EXPECT_EQ(cv.At(2, 2), Red);
        EXPECT_EQ(cv.At(7, 5), Red);
        EXPECT_EQ(r.left, 2);
        EXPECT_EQ(r.top, 2);
        EXPECT_EQ(r.right, 8);
        EXPECT_EQ(r.bottom, 6);
    }
}

TEST(GdiEdges, FocusRectTwiceRestoresThePixels)
{
    Canvas cv(9, 7, RGB(10, 20, 30));
    RECT r = {1, 1, 8, 6};
    DrawFocusRect(cv.dc, &r);
    EXPECT_EQ(cv.At(1, 1), RGB(245, 235, 225));
    EXPECT_EQ(cv.At(2, 1), RGB(10, 20, 30));
    EXPECT_EQ(cv.At(3, 3), RGB(10, 20, 30));  // inside stays
    DrawFocusRect(cv.dc, &r);
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 9; x++)
            EXPECT_EQ(cv.At(x, y), RGB(10, 20, 30));
}

TEST(GdiObjects, SelectedObjectsCannotBeDeleted)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(dc, 4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, Red);
    HGDIOBJ oldBm = SelectObject(dc, bm);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(bm));
    // A bitmap is the surface of one context at a time.
    HDC other = CreateCompatibleDC(dc);
    EXPECT_EQ(SelectObject(other, bm), nullptr);
    DeleteDC(other);
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock: ignored
    EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
    SelectObject(dc, oldPen);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen));  // gone
    // Deleting the context deselects the bitmap; it stays alive.
    (void)oldBm;
    EXPECT_TRUE(DeleteDC(dc));
    BITMAP info;
    EXPECT_EQ(GetObject(bm, sizeof info, &info), (int)sizeof info);
    EXPECT_TRUE(DeleteObject(bm));
    EXPECT_EQ(GetObject(bm, sizeof info, &info), 0);
}

TEST(GdiObjects, BitmapDescriptions)
{
    struct Case {
        const char *what;
        HBITMAP bitmap;
        int width, height, bits;
        bool ownMemory;
    };
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 5;
    bi.bmiHeader.biHeight = -3;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void *bits24 = nullptr, *bits32 = nullptr;
    HBITMAP dib24 = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits24, nullptr, 0);
    bi.bmiHeader.biBitCount = 32;
    HBITMAP dib32 = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits32, nullptr, 0);
    Case cases[] = {
        {"compatible", CreateCompatibleBitmap(nullptr, 7, 9), 7, 9, 32, false},
        {"dib 24", dib24, 5, 3, 24, true},
        {"dib 32", dib32, 5, 3, 32, true},
        {"LoadBitmap", LoadBitmap(TestInstance(), MAKEINTRESOURCE(130)), 72, 16, 32, false},
        {"LoadImage", (HBITMAP)LoadImage(TestInstance(), MAKEINTRESOURCE(130), IMAGE_BITMAP, 0, 0, 0),
         72, 16, 32, false},
        {"LoadImage dib",
         (HBITMAP)LoadImage(TestInstance(), MAKEINTRESOURCE(130), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION),
         72, 16, 8, true},
        {"LoadImage sized",
         (HBITMAP)LoadImage(TestInstance(), MAKEINTRESOURCE(130), IMAGE_BITMAP, 144, 32, 0), 144, 32, 32,
         false},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.bitmap, nullptr) << c.what;
        BITMAP bm = {};
        ASSERT_EQ(GetObject(c.bitmap, sizeof bm, &bm), (int)sizeof bm) << c.what;
        EXPECT_EQ(bm.bmWidth, c.width) << c.what;
        EXPECT_EQ(bm.bmHeight, c.height) << c.what;
        EXPECT_EQ(bm.bmBitsPixel, c.bits) << c.what;
        EXPECT_EQ(bm.bmBits != nullptr, c.ownMemory) << c.what;
        DeleteObject(c.bitmap);
    }
    EXPECT_EQ(LoadBitmap(TestInstance(), MAKEINTRESOURCE(999)), nullptr);
}

TEST(GdiObjects, DibSectionMemoryIsThePixels)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 3;
    bi.bmiHeader.biHeight = 2;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bits, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    SetPixel(dc, 1, 1, RGB(10, 20, 30));
    const BYTE *row1 = static_cast<const BYTE *>(bits) + 12;  // 9 bytes padded to 12
    EXPECT_EQ(row1[3], 30);  // blue, green, red
    EXPECT_EQ(row1[4], 20);
    EXPECT_EQ(row1[5], 10);
    // A copy of the bitmap's image taken by the window system does not
    // move the memory away.
    QImage copy = *GdiBitmapImage(dib);
    SetPixel(dc, 0, 0, RGB(1, 2, 3));
    EXPECT_EQ(static_cast<const BYTE *>(bits)[2], 1);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
}

TEST(GdiResources, BitmapHeaderRecordsItsResolution)
{
    struct Case {
        UINT id;
        LONG x, y;
    } cases[] = {{130, 0, 0}, {140, 5669, 5670}};
    for (const Case &c : cases) {
        HRSRC r = FindResource(TestInstance(), MAKEINTRESOURCE(c.id), RT_BITMAP);
        ASSERT_NE(r, nullptr);
        const BITMAPINFOHEADER *h = static_cast<const BITMAPINFOHEADER *>(
            LockResource(LoadResource(TestInstance(), r)));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->biWidth, 72);
        EXPECT_EQ(h->biHeight, 16);
        EXPECT_EQ(h->biBitCount, 8);
        EXPECT_EQ(h->biXPelsPerMeter, c.x);
        EXPECT_EQ(h->biYPelsPerMeter, c.y);
        EXPECT_EQ(SizeofResource(TestInstance(), r), sizeof *h + 256 * 4 + 72 * 16u);
    }
    EXPECT_EQ(FindResource(TestInstance(), MAKEINTRESOURCE(131), RT_BITMAP), nullptr);
}

TEST(GdiImageLists, LoadedStripSplitsIntoImages)
{
    HIMAGELIST list = ImageList_LoadImage(TestInstance(), MAKEINTRESOURCE(130), 36, 0, CLR_NONE,
                                          IMAGE_BITMAP, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    int w = 0, h = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &w, &h));
    EXPECT_EQ(w, 36);
    EXPECT_EQ(h, 16);
    Canvas cv(40, 20);
    ASSERT_TRUE(ImageList_Draw(list, 1, cv.dc, 2, 3, ILD_NORMAL));
    EXPECT_EQ(cv.At(2, 3), StripColour(36, 0));
    EXPECT_EQ(cv.At(37, 18), StripColour(71, 15));
    EXPECT_EQ(cv.At(1, 3), White);
    EXPECT_FALSE(ImageList_Draw(list, 2, cv.dc, 0, 0, ILD_NORMAL));
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_LoadImage(TestInstance(), MAKEINTRESOURCE(999), 36, 0, CLR_NONE, IMAGE_BITMAP, 0),
              nullptr);
}

TEST(GdiImageLists, MaskColourLeavesTheDestination)
{
    HBITMAP bm = CreateCompatibleBitmap(nullptr, 4, 2);
    Canvas src(1, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    RECT all = {0, 0, 4, 2};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetPixel(dc, 1, 0, Red);
    SetPixel(dc, 3, 1, Red);
    SelectObject(dc, old);
    DeleteDC(dc);
    HIMAGELIST list = ImageList_Create(2, 2, ILC_MASK | ILC_COLOR24, 2, 0);
    ASSERT_EQ(ImageList_AddMasked(list, bm, Red), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    Canvas cv(4, 4, RGB(0, 0, 255));
    ImageList_Draw(list, 0, cv.dc, 0, 0, ILD_NORMAL);
    ImageList_Draw(list, 1, cv.dc, 2, 2, ILD_NORMAL);
    EXPECT_EQ(cv.At(0, 0), Black);
    EXPECT_EQ(cv.At(1, 0), RGB(0, 0, 255));
    EXPECT_EQ(cv.At(3, 3), RGB(0, 0, 255));
    EXPECT_EQ(cv.At(2, 3), Black);
    ImageList_Destroy(list);
    DeleteObject(bm);
}

TEST(GdiIcons, SharedIconDrawsByAlpha)
{
    HICON icon = LoadIcon(TestInstance(), MAKEINTRESOURCE(101));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIcon(TestInstance(), MAKEINTRESOURCE(101)), icon);
    EXPECT_EQ(GdiIconImage(icon).size(), QSize(2, 2));
    Canvas cv(3, 3);
    ASSERT_TRUE(DrawIcon(cv.dc, 1, 1, icon));
    EXPECT_EQ(cv.At(1, 1), Red);
    EXPECT_EQ(cv.At(2, 1), White);  // fully transparent pixel
    EXPECT_EQ(cv.At(0, 0), White);
    EXPECT_TRUE(DestroyIcon(icon));  // shared: stays
    EXPECT_TRUE(DrawIcon(cv.dc, 0, 0, icon));
}

// ---- Fonts and text ----------------------------------------------------------

HFONT FontOf(const WCHAR *face, LONG height, LONG weight = FW_NORMAL)
{
    LOGFONTW lf = {};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = OEM_CHARSET;
    wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

TEST(GdiFonts, MissingFacesFallBackToTheJapaneseGothic)
{
    for (const WCHAR *face : {L"Tahoma", L"MS UI Gothic", L"No Such Face 123", L""}) {
        HFONT f = FontOf(face, -24);
        ASSERT_NE(f, nullptr);
        const QString family = QFontInfo(GdiQFont(f)).family();
        EXPECT_TRUE(family.startsWith(QLatin1String("IPA")) && family.contains(QLatin1String("Gothic")))
            << family.toStdString();
        EXPECT_EQ(GdiQFont(f).pixelSize(), 24);
        LOGFONTW back = {};
        ASSERT_EQ(GetObject(f, sizeof back, &back), (int)sizeof back);
        EXPECT_STREQ(back.lfFaceName, face);  // the description as given
        DeleteObject(f);
    }
}

TEST(GdiFonts, FaceNameIsCutTo31Characters)
{
    LOGFONTW lf = {};
    lf.lfHeight = -12;
    for (int i = 0; i < LF_FACESIZE; i++)  // no terminator in the field
        lf.lfFaceName[i] = (WCHAR)(L'A' + i % 26);
    HFONT f = CreateFontIndirect(&lf);
    LOGFONTW back = {};
    GetObject(f, sizeof back, &back);
    EXPECT_EQ(wcslen(back.lfFaceName), 31u);
    EXPECT_EQ(wmemcmp(back.lfFaceName, lf.lfFaceName, 31), 0);
    DeleteObject(f);
}

TEST(GdiText, JapaneseTextMeasuresAndMetricsAgree)
{
    Canvas cv(200, 60);
    HFONT f = FontOf(L"Tahoma", -24, FW_BOLD);
    HGDIOBJ old = SelectObject(cv.dc, f);
    TEXTMETRIC tm = {};
    ASSERT_TRUE(GetTextMetrics(cv.dc, &tm));
    EXPECT_GE(tm.tmHeight, 24);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    SIZE one = {}, three = {};
    ASSERT_TRUE(GetTextExtentPoint32(cv.dc, L"日本語", 1, &one));
    ASSERT_TRUE(GetTextExtentPoint32(cv.dc, L"日本語", 3, &three));
    EXPECT_GT(one.cx, 0);
    EXPECT_GT(three.cx, 2 * one.cx);
    EXPECT_EQ(three.cy, tm.tmHeight);
    RECT r = {5, 5, 0, 0};
    EXPECT_EQ(DrawText(cv.dc, L"31日", -1, &r, DT_LEFT | DT_TOP | DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
    SIZE ext;
    GetTextExtentPoint32(cv.dc, L"31日", 3, &ext);
    EXPECT_EQ(r.right - r.left, ext.cx);
    EXPECT_EQ(r.bottom - r.top, tm.tmHeight);
    SelectObject(cv.dc, old);
    DeleteObject(f);
}

TEST(GdiText, TextStaysInsideItsClipAndOpaqueFillsTheRect)
{
    Canvas cv(120, 40);
    HFONT f = FontOf(L"Tahoma", -20);
    HGDIOBJ old = SelectObject(cv.dc, f);
    SetBkColor(cv.dc, Red);
    SetTextColor(cv.dc, Black);
    RECT r = {10, 10, 40, 30};
    ASSERT_TRUE(ExtTextOut(cv.dc, 10, 10, ETO_OPAQUE | ETO_CLIPPED, &r, L"月曜日の予定", 6, nullptr));
    bool inked = false;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 120; x++) {
            const bool inside = x >= 10 && x < 40 && y >= 10 && y < 30;
            if (!inside)
                ASSERT_EQ(cv.At(x, y), White) << x << "," << y;
            else if (cv.At(x, y) != Red)
                inked = true;
        }
    EXPECT_TRUE(inked);
    // Transparent mode: nothing outside the text's own box changes.
    Canvas t(120, 40);
    SelectObject(cv.dc, old);
    HGDIOBJ oldT = SelectObject(t.dc, f);
    SetBkMode(t.dc, TRANSPARENT);
    RECT cell = {0, 0, 120, 40};
    DrawText(t.dc, L"土", -1, &cell, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SIZE s;
    GetTextExtentPoint32(t.dc, L"土", 1, &s);
    const int left = (120 - s.cx) / 2;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 120; x++)
            if (x < left - 2 || x > left + s.cx + 2 || y > s.cy + 2) {
                ASSERT_EQ(t.At(x, y), White) << x << "," << y;
            }
    SelectObject(t.dc, oldT);
    DeleteObject(f);
}

TEST(GdiText, DrawTextBreaksLinesAndCentresSingleLinesOnly)
{
    Canvas cv(100, 100);
    TEXTMETRIC tm;
    GetTextMetrics(cv.dc, &tm);
    RECT r = {0, 0, 1000, 0};
    EXPECT_EQ(DrawText(cv.dc, L"一\n二\n三", -1, &r, DT_CALCRECT), 3 * tm.tmHeight);
    SIZE one;
    GetTextExtentPoint32(cv.dc, L"日本語日本語", 6, &one);
    RECT narrow = {0, 0, one.cx / 2 + 1, 0};
    EXPECT_GE(DrawText(cv.dc, L"日本語日本語", -1, &narrow, DT_CALCRECT | DT_WORDBREAK), 2 * tm.tmHeight);
    EXPECT_LE(narrow.right, one.cx / 2 + 1);
    // Vertical centring needs the single-line flag, as on the platform.
    RECT box = {0, 0, 100, 100};
    EXPECT_EQ(DrawText(cv.dc, L"x", -1, &box, DT_VCENTER | DT_SINGLELINE),
              (100 - tm.tmHeight) / 2 + tm.tmHeight);
    EXPECT_EQ(DrawText(cv.dc, L"x", -1, &box, DT_VCENTER), tm.tmHeight);
}

TEST(GdiText, LinesBreakByTheJapaneseRules)
{
    // Lines five full-width characters wide: where a plain break would
    // leave punctuation or a closing bracket at a line's head, or an
    // opening one at its end, the character before (or after) goes along.
    const QFontMetrics m(GdiQFont(nullptr));
    const int five = m.horizontalAdvance(QStringLiteral("あいうえお"));
    const struct {
        const char *text;
        const char *lines;  // joined by "|"
    } cases[] = {
        {"あいうえおかきくけこ", "あいうえお|かきくけこ"},
        {"あいうえお。かきく", "あいうえ|お。かきく"},
        {"あいうえお、？かき", "あいうえ|お、？かき"},
        {"あいうえ「かきく」", "あいうえ|「かきく」"},
        {"あいうえお」です", "あいうえ|お」です"},
        {"あいうえおっと", "あいうえ|おっと"},
        {"あいうえおーる", "あいうえ|おーる"},
        {"予定を削除します。よろしいですか？", "予定を削|除します。|よろしいで|すか？"},
    };
    for (const auto &c : cases) {
        const QStringList lines = GdiWrapText(m, QString::fromUtf8(c.text), five);
        EXPECT_EQ(lines.join(QLatin1Char('|')).toStdString(), c.lines) << c.text;
    }
}

// ---- Contexts and the window system's bridge ----------------------------------

TEST(GdiContexts, DeviceCapsFollowTheDevice)
{
    for (int dpi : {96, 131, 192}) {
        SetDeviceConfig(480, 640, dpi);
        HDC screen = GdiCreateScreenDC();
        HDC mem = CreateCompatibleDC(screen);
        for (HDC dc : {screen, mem}) {
            EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), dpi);
            EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), dpi);
            EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 480);
            EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 640);
            EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
        }
        DeleteDC(mem);
        DeleteDC(screen);
    }
    SetDeviceConfig(480, 640, 192);
}

TEST(GdiContexts, ImageContextDrawsOnTheCallersImage)
{
    QImage backing(10, 10, QImage::Format_RGB32);
    backing.fill(Qt::white);
    HDC dc = GdiCreateImageDC(&backing);
    ASSERT_NE(dc, nullptr);
    HBITMAP bm = CreateCompatibleBitmap(dc, 1, 1);
    EXPECT_EQ(SelectObject(dc, bm), nullptr);
    DeleteObject(bm);
    SetViewportOrgEx(dc, 3, 2, nullptr);
    RECT r = {0, 0, 2, 2};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(backing.pixel(3, 2), qRgb(0, 0, 0));
    EXPECT_EQ(backing.pixel(4, 3), qRgb(0, 0, 0));
    EXPECT_EQ(backing.pixel(5, 4), qRgb(255, 255, 255));
    EXPECT_EQ(backing.pixel(2, 2), qRgb(255, 255, 255));
    // Clipping narrows every drawing call.
    IntersectClipRect(dc, 0, 0, 1, 1);
    RECT big = {-3, -2, 7, 8};
    FillRect(dc, &big, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    EXPECT_EQ(backing.pixel(3, 2), qRgb(128, 128, 128));
    EXPECT_EQ(backing.pixel(4, 2), qRgb(0, 0, 0));
    EXPECT_EQ(backing.pixel(0, 0), qRgb(255, 255, 255));
    DeleteDC(dc);
}

TEST(GdiContexts, BitmapImagesRoundTrip)
{
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(qRgb(1, 2, 3));
    picture.setPixel(2, 1, qRgb(200, 100, 50));
    HBITMAP bm = GdiBitmapFromImage(picture);
    ASSERT_NE(bm, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(200, 100, 50));
    EXPECT_EQ(GetPixel(dc, 3, 1), CLR_INVALID);
    SetPixel(dc, 0, 0, RGB(9, 8, 7));
    const QImage *image = GdiBitmapImage(bm);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixel(0, 0) & 0xFFFFFF, qRgb(9, 8, 7) & 0xFFFFFF);
    EXPECT_EQ(GdiQColor(RGB(10, 20, 30)), QColor(10, 20, 30));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
    EXPECT_EQ(GdiBitmapImage(bm), nullptr);
}

}  // namespace
