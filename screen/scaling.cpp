#include "screen/scaling.h"

#include "platform/base/kernel.h"

#include <cstdlib>

int MulDivRound(int a, int b, int c)
{
    const long long magnitude = ((long long)llabs(a) * b + c / 2) / c;
    return (int)(a < 0 ? -magnitude : magnitude);
}

int ScreenDeviceCaps(int index)
{
    HDC dc = GetDC(nullptr);
    if (dc == nullptr)
        return -1;
    const int value = GetDeviceCaps(dc, index);
    ReleaseDC(nullptr, dc);
    return value;
}

static struct {
    bool read;
    int x;
    int y;
} DpiCache;

static void ReadDpiCache(void)
{
    if (!DpiCache.read) {
        DpiCache.read = true;
        DpiCache.x = ScreenDeviceCaps(LOGPIXELSX);
        DpiCache.y = ScreenDeviceCaps(LOGPIXELSY);
    }
}

int ScreenDpiX(void)
{
    ReadDpiCache();
    return DpiCache.x;
}

int ScreenDpiY(void)
{
    ReadDpiCache();
    return DpiCache.y;
}

int ScaleX(int v)
{
    return MulDivRound(v, ScreenDpiX(), 96);
}

int ScaleY(int v)
{
    return MulDivRound(v, ScreenDpiY(), 96);
}

BOOL IsLandscapeScreen(void)
{
    return GetSystemMetrics(SM_CXSCREEN) >= GetSystemMetrics(SM_CYSCREEN);
}

BOOL IsLongScreen(void)
{
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    return h > w ? h > ScaleY(320) : w > ScaleX(320);
}

HFONT CreatePointFont(HDC dc, LPCWSTR faceName, int weight, int points)
{
    LOGFONT lf = {};
    lf.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    lf.lfWeight = weight;
    lf.lfCharSet = 255;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // The description holds 31 characters and the terminator.
    const size_t capacity = sizeof lf.lfFaceName / sizeof lf.lfFaceName[0];
    wcsncpy(lf.lfFaceName, faceName ? faceName : L"", capacity - 1);
    lf.lfFaceName[capacity - 1] = 0;
    return CreateFontIndirect(&lf);
}

BOOL BitmapResourceDpi(HINSTANCE instance, LPCWSTR name, int *dpiX, int *dpiY)
{
    *dpiX = *dpiY = 0;
    HRSRC found = FindResource(instance, name, RT_BITMAP);
    HGLOBAL data = found ? LoadResource(instance, found) : nullptr;
    const BITMAPINFOHEADER *header = data ? (const BITMAPINFOHEADER *)LockResource(data) : nullptr;
    if (header == nullptr)
        return FALSE;
    // A bitmap that records less (or no resolution) counts as 96 DPI.
    const LONG x = header->biXPelsPerMeter < 3780 ? 3780 : header->biXPelsPerMeter;
    const LONG y = header->biYPelsPerMeter < 3780 ? 3780 : header->biYPelsPerMeter;
    *dpiX = (int)((x * 100 + 1968) / 3937);
    *dpiY = (int)((y * 100 + 1968) / 3937);
    return TRUE;
}

// Copies every tile of source onto dest at the new tile size; FALSE at the
// first stretch that fails.
static BOOL StretchEachTile(HDC dest, HDC source, int tileWidth, int tileHeight, int sourceTileWidth,
                            int sourceTileHeight, int columns, int rows)
{
    for (int row = 0; row < rows; row++)
        for (int column = 0; column < columns; column++)
            if (!StretchBlt(dest, column * tileWidth, row * tileHeight, tileWidth, tileHeight, source,
                            column * sourceTileWidth, row * sourceTileHeight, sourceTileWidth, sourceTileHeight,
                            SRCCOPY))
                return FALSE;
    return TRUE;
}

BOOL StretchBitmapTiles(HBITMAP source, HBITMAP *out, int tileWidth, int tileHeight, int columns, int rows)
{
    BITMAP bm;
    if (out == nullptr || (tileWidth == 0 && tileHeight == 0) || columns == 0 || rows == 0 ||
        !GetObject(source, sizeof bm, &bm))
        return FALSE;
    const int sourceTileWidth = bm.bmWidth / columns, sourceTileHeight = bm.bmHeight / rows;
    if (tileWidth == sourceTileWidth && tileHeight == sourceTileHeight)
        return TRUE;
    if (sourceTileWidth == 0 || sourceTileHeight == 0)
        return FALSE;
    if (tileWidth == 0)
        tileWidth = MulDivRound(tileHeight, sourceTileWidth, sourceTileHeight);
    else if (tileHeight == 0)
        tileHeight = MulDivRound(tileWidth, sourceTileHeight, sourceTileWidth);

    HDC sourceDc = CreateCompatibleDC(nullptr);
    HDC destDc = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    BOOL ok = FALSE;
    HBITMAP stretched = nullptr;
    if (sourceDc && destDc && screen) {
        HGDIOBJ oldSource = SelectObject(sourceDc, source);
        stretched = CreateCompatibleBitmap(screen, tileWidth * columns, tileHeight * rows);
        HGDIOBJ oldDest = stretched ? SelectObject(destDc, stretched) : nullptr;
        if (oldSource && oldDest)
            ok = StretchEachTile(destDc, sourceDc, tileWidth, tileHeight, sourceTileWidth, sourceTileHeight,
                                 columns, rows);
        if (oldDest)
            SelectObject(destDc, oldDest);
        if (oldSource)
            SelectObject(sourceDc, oldSource);
    }
    if (screen)
        ReleaseDC(nullptr, screen);
    if (destDc)
        DeleteDC(destDc);
    if (sourceDc)
        DeleteDC(sourceDc);
    if (ok)
        *out = stretched;
    else if (stretched)
        DeleteObject(stretched);
    return ok;
}

// Image list flags for a bitmap: the mask flag with a mask colour, and the
// colour depth of a bitmap that has its own pixel memory.
static UINT ImageListFlags(const BITMAP &bm, COLORREF maskColour)
{
    UINT flags = maskColour != CLR_NONE ? ILC_MASK : 0;
    if (bm.bmBits != nullptr)
        flags |= (UINT)(bm.bmBitsPixel & ~1);
    return flags;
}

HIMAGELIST LoadScaledImageList(HINSTANCE instance, LPCWSTR name, int imageWidth, int grow, COLORREF maskColour,
                               UINT type, UINT loadFlags)
{
    if (type != IMAGE_BITMAP || imageWidth == 0)
        return ImageList_LoadImage(instance, name, imageWidth, grow, maskColour, type, loadFlags);
    int dpiX, dpiY;
    if (!BitmapResourceDpi(instance, name, &dpiX, &dpiY))
        return nullptr;
    HBITMAP bitmap = (HBITMAP)LoadImage(instance, name, IMAGE_BITMAP, 0, 0, loadFlags);
    BITMAP bm;
    if (bitmap == nullptr || !GetObject(bitmap, sizeof bm, &bm)) {
        if (bitmap)
            DeleteObject(bitmap);
        return nullptr;
    }
    const int scaledWidth = MulDivRound(imageWidth, ScreenDpiX(), dpiX);
    const int scaledHeight = MulDivRound(bm.bmHeight, ScreenDpiY(), dpiY);
    if (ScreenDpiX() == dpiX || (scaledWidth == imageWidth && scaledHeight == bm.bmHeight)) {
        HIMAGELIST list = ImageList_LoadImage(instance, name, imageWidth, grow, maskColour, IMAGE_BITMAP, loadFlags);
        DeleteObject(bitmap);
        return list;
    }
    const int imageCount = bm.bmWidth / imageWidth;
    HBITMAP stretched = nullptr;
    // A whole multiple stretches the strip in one go; otherwise image by
    // image, so that no image bleeds into its neighbour.
    const BOOL ok = ScreenDpiX() % dpiX == 0
                        ? StretchBitmapTiles(bitmap, &stretched, scaledWidth * imageCount, scaledHeight, 1, 1)
                        : StretchBitmapTiles(bitmap, &stretched, scaledWidth, scaledHeight, imageCount, 1);
    if (!ok || stretched == nullptr) {
        if (stretched)
            DeleteObject(stretched);
        DeleteObject(bitmap);
        return nullptr;
    }
    HIMAGELIST list = ImageList_Create(scaledWidth, scaledHeight, ImageListFlags(bm, maskColour), imageCount, grow);
    const int added = !list ? -1
                      : maskColour != CLR_NONE ? ImageList_AddMasked(list, stretched, maskColour)
                                               : ImageList_Add(list, stretched, nullptr);
    if (list && added < 0) {
        ImageList_Destroy(list);
        list = nullptr;
    }
    DeleteObject(stretched);
    DeleteObject(bitmap);
    return list;
}
