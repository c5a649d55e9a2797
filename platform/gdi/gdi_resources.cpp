// Bitmap and icon resources, the resource lookup by type, icons and image
// lists.
#include <QPainter>

#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_qt.h"

// ---- Resource lookup -----------------------------------------------------

// What FindResource hands out: the found resource and, for a bitmap, its
// packed form. Made once per resource and kept for the process, as the
// resources themselves are.
struct HRSRC__ {
    const ResBitmap *bitmap;
    const ResData *data;
    std::vector<BYTE> packed;
};

static UINT ResourceNumber(LPCWSTR name)
{
    return IS_INTRESOURCE(name) ? (UINT)(uintptr_t)name : 0;
}

// The packed bitmap of a resource: header, palette, rows bottom-up padded
// to 4 bytes.
static std::vector<BYTE> PackBitmap(const ResBitmap *b)
{
    const size_t stride = ((size_t)b->width + 3) & ~(size_t)3;
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof h;
    h.biWidth = b->width;
    h.biHeight = b->height;
    h.biPlanes = 1;
    h.biBitCount = (WORD)b->bitsPerPixel;
    h.biCompression = BI_RGB;
    h.biSizeImage = (DWORD)(stride * b->height);
    h.biXPelsPerMeter = b->xPelsPerMeter;
    h.biYPelsPerMeter = b->yPelsPerMeter;
    h.biClrUsed = (DWORD)b->paletteSize;
    std::vector<BYTE> out(sizeof h + sizeof(RGBQUAD) * b->paletteSize + h.biSizeImage);
    memcpy(out.data(), &h, sizeof h);
    RGBQUAD *pal = reinterpret_cast<RGBQUAD *>(out.data() + sizeof h);
    for (int i = 0; i < b->paletteSize; i++)
        pal[i] = {GetBValue(b->palette[i]), GetGValue(b->palette[i]), GetRValue(b->palette[i]), 0};
    BYTE *rows = out.data() + sizeof h + sizeof(RGBQUAD) * b->paletteSize;
    if (b->bitsPerPixel == 8 && b->pixels != nullptr)
        for (int y = 0; y < b->height; y++)
            memcpy(rows + stride * (b->height - 1 - y), b->pixels + (size_t)b->width * y, b->width);
    return out;
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    // Kept for the process, reachable to the end.
    static auto *made = new std::map<const void *, HRSRC__ *>;
    const void *key = nullptr;
    const ResBitmap *bitmap = nullptr;
    const ResData *data = nullptr;
    if (type == RT_BITMAP) {
        bitmap = FindResBitmap(module, ResourceNumber(name));
        key = bitmap;
    } else {
        data = FindResData(module, type, name);
        key = data;
    }
    if (key == nullptr)
        return nullptr;
    HRSRC__ *&r = (*made)[key];
    if (r == nullptr) {
        r = new (std::nothrow) HRSRC__{bitmap, data, {}};
        if (r != nullptr && bitmap != nullptr)
            r->packed = PackBitmap(bitmap);
    }
    return r;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    (void)module;
    return resource;
}

void *LockResource(HGLOBAL data)
{
    HRSRC__ *r = static_cast<HRSRC__ *>(data);
    if (r == nullptr)
        return nullptr;
    if (r->bitmap != nullptr)
        return r->packed.data();
    return const_cast<void *>(r->data->data);
}

DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    (void)module;
    if (resource == nullptr)
        return 0;
    return resource->bitmap != nullptr ? (DWORD)resource->packed.size() : (DWORD)resource->data->size;
}

// ---- Bitmaps from resources --------------------------------------------------

// A copy of bitmap stretched (nearest pixel) to width x height, as a device
// bitmap; NULL on failure. The source stays the caller's.
static HBITMAP Stretched(HBITMAP source, int width, int height)
{
    HBITMAP out = CreateCompatibleBitmap(nullptr, width, height);
    HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
    bool ok = out != nullptr && from != nullptr && to != nullptr;
    if (ok) {
        HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, out);
        ok = StretchBlt(to, 0, 0, width, height, from, 0, 0, source->width, source->height, SRCCOPY);
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
    }
    DeleteDC(from);
    DeleteDC(to);
    if (!ok && out != nullptr) {
        DeleteObject(out);
        out = nullptr;
    }
    return out;
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name)
{
    return GdiHandleOf(GdiBitmapFromResource(FindResBitmap(instance, ResourceNumber(name)), false));
}

static HICON NewIcon(const QImage &argb)
{
    HICON icon = new (std::nothrow) HICON__();
    if (icon == nullptr)
        return nullptr;
    icon->h = {GdiIcon, false, 0, 0};
    icon->argb = argb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!GdiRegister(icon)) {
        delete icon;
        return nullptr;
    }
    return icon;
}

static QImage IconPixels(const ResIcon *res)
{
    QImage image(res->width, res->height, QImage::Format_ARGB32);
    for (int y = 0; y < res->height; y++)
        memcpy(image.scanLine(y), res->argb + (size_t)res->width * y, (size_t)res->width * 4);
    return image;
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags)
{
    if (flags & LR_LOADFROMFILE)
        return nullptr;
    if (type == IMAGE_ICON) {
        const ResIcon *res = FindResIcon(instance, ResourceNumber(name));
        if (res == nullptr || res->argb == nullptr)
            return nullptr;
        QImage pixels = IconPixels(res);
        if ((width > 0 && width != res->width) || (height > 0 && height != res->height))
            pixels = pixels.scaled(width > 0 ? width : res->width, height > 0 ? height : res->height);
        return GdiHandle(NewIcon(pixels));
    }
    if (type != IMAGE_BITMAP)
        return nullptr;
    const ResBitmap *res = FindResBitmap(instance, ResourceNumber(name));
    HBITMAP b = GdiBitmapFromResource(res, (flags & LR_CREATEDIBSECTION) != 0);
    if (b == nullptr || ((width == 0 || width == b->width) && (height == 0 || height == b->height)))
        return GdiHandle(b);
    HBITMAP s = Stretched(b, width > 0 ? width : b->width, height > 0 ? height : b->height);
    DeleteObject(b);
    return s;
}

// ---- Icons -------------------------------------------------------------------

HICON LoadIconW(HINSTANCE instance, LPCWSTR name)
{
    static auto *shared = new std::map<const ResIcon *, HICON>;
    const ResIcon *res = FindResIcon(instance, ResourceNumber(name));
    if (res == nullptr || res->argb == nullptr)
        return nullptr;
    HICON &icon = (*shared)[res];
    if (icon == nullptr) {
        icon = NewIcon(IconPixels(res));
        if (icon != nullptr)
            icon->h.stock = true;
    }
    return GdiHandleOf(icon);
}

BOOL DestroyIcon(HICON icon)
{
    if (!GdiLive(icon, GdiIcon))
        return FALSE;
    if (!icon->h.stock) {
        GdiUnregister(icon);
        delete icon;
    }
    return TRUE;
}

QImage GdiIconImage(HICON icon)
{
    return GdiLive(icon, GdiIcon) ? icon->argb : QImage();
}

// Composites image over the context's surface at logical (x, y), clipped.
static BOOL DrawArgb(HDC dc, int x, int y, const QImage &image)
{
    QImage *target = GdiTarget(dc);
    if (target == nullptr)
        return FALSE;
    QPainter p;
    if (!p.begin(target))
        return FALSE;
    p.setClipRect(GdiDrawable(dc));
    p.drawImage(QPoint(x + dc->origin.x, y + dc->origin.y), image);
    p.end();
    return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flicker,
                UINT flags)
{
    (void)step;
    (void)flicker;
    (void)flags;
    if (!GdiLive(dc, GdiDc) || !GdiLive(icon, GdiIcon))
        return FALSE;
    QImage pixels = icon->argb;
    if ((width > 0 && width != pixels.width()) || (height > 0 && height != pixels.height()))
        pixels = pixels.scaled(width > 0 ? width : pixels.width(), height > 0 ? height : pixels.height());
    return DrawArgb(dc, x, y, pixels);
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

// ---- Image lists ---------------------------------------------------------------

struct HIMAGELIST__ {
    GdiHeader h;
    int width;
    int height;
    UINT flags;
    std::vector<GdiListImage> images;
};

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow)
{
    (void)grow;
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        return nullptr;
    HIMAGELIST list = new (std::nothrow) HIMAGELIST__();
    if (list == nullptr)
        return nullptr;
    list->h = {GdiImageList, false, 0, 0};
    list->width = width;
    list->height = height;
    list->flags = flags;
    if (initial > 0 && initial < 1024)
        list->images.reserve(initial);
    if (!GdiRegister(list)) {
        delete list;
        return nullptr;
    }
    return GdiHandleOf(list);
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    if (!GdiLive(list, GdiImageList))
        return FALSE;
    GdiUnregister(list);
    delete list;
    return TRUE;
}

// Appends the images cut from bitmap; transparent(x, y) tells whether a
// pixel of the bitmap is masked out. Returns the first new index, -1 when
// the bitmap holds no whole image.
template <typename Masked>
static int AddImages(HIMAGELIST list, HBITMAP bitmap, Masked transparent)
{
    const int count = bitmap->width / list->width;
    if (count < 1)
        return -1;
    const QImage &src = *GdiBitmapView(bitmap);
    const int first = (int)list->images.size();
    const bool masked = (list->flags & ILC_MASK) != 0;
    for (int i = 0; i < count; i++) {
        GdiListImage image;
        image.pixels = QImage(list->width, list->height, QImage::Format_RGB32);
        image.pixels.fill(0xFF000000u);
        if (masked) {
            image.mask = QImage(list->width, list->height, QImage::Format_Grayscale8);
            image.mask.fill(0);
        }
        for (int y = 0; y < list->height && y < bitmap->height; y++) {
            // Whole rows: the images are the program's own, and each pixel
            // through setPixel costs a check and a lookup.
            QRgb *row = reinterpret_cast<QRgb *>(image.pixels.scanLine(y));
            uchar *maskRow = masked ? image.mask.scanLine(y) : nullptr;
            for (int x = 0; x < list->width; x++) {
                const int sx = i * list->width + x;
                row[x] = GdiGetPx(src, sx, y);
                if (masked)
                    maskRow[x] = transparent(sx, y) ? 0 : 255;
            }
        }
        list->images.push_back(image);
    }
    return first;
}

int ImageList_Add(HIMAGELIST list, HBITMAP bitmap, HBITMAP mask)
{
    if (!GdiLive(list, GdiImageList) || !GdiLive(bitmap, GdiBitmap))
        return -1;
    if (mask == nullptr || !(list->flags & ILC_MASK))
        return AddImages(list, bitmap, [](int, int) { return false; });
    if (!GdiLive(mask, GdiBitmap) || mask->width < bitmap->width || mask->height < bitmap->height)
        return -1;
    const QImage &m = *GdiBitmapView(mask);
    return AddImages(list, bitmap, [&m](int x, int y) { return (GdiGetPx(m, x, y) & 0xFFFFFF) != 0; });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask)
{
    if (!GdiLive(list, GdiImageList) || !GdiLive(bitmap, GdiBitmap))
        return -1;
    const QImage &src = *GdiBitmapView(bitmap);
    const QRgb key = GdiRgb(mask == CLR_DEFAULT ? GdiColorRef(GdiGetPx(src, 0, 0)) : mask);
    return AddImages(list, bitmap, [&src, key](int x, int y) { return GdiGetPx(src, x, y) == key; });
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style)
{
    if (!GdiLive(list, GdiImageList) || !GdiLive(dc, GdiDc) || index < 0 ||
        index >= (int)list->images.size())
        return FALSE;
    QImage *target = GdiTarget(dc);
    if (target == nullptr)
        return FALSE;
    const GdiListImage &image = list->images[index];
    const QRect can = GdiDrawable(dc);
    const int dx = x + dc->origin.x, dy = y + dc->origin.y;
    for (int py = 0; py < list->height; py++)
        for (int px = 0; px < list->width; px++) {
            if (!can.contains(dx + px, dy + py))
                continue;
            const bool opaque = image.mask.isNull() || image.mask.constScanLine(py)[px] != 0;
            if (style & ILD_MASK)
                GdiSetPx(*target, dx + px, dy + py, opaque ? 0xFF000000u : 0xFFFFFFFFu);
            else if (opaque)
                GdiSetPx(*target, dx + px, dy + py, image.pixels.pixel(px, py));
        }
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    return GdiLive(list, GdiImageList) ? (int)list->images.size() : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int *width, int *height)
{
    if (!GdiLive(list, GdiImageList))
        return FALSE;
    if (width != nullptr)
        *width = list->width;
    if (height != nullptr)
        *height = list->height;
    return TRUE;
}

HIMAGELIST ImageList_LoadImageW(HINSTANCE instance, LPCWSTR name, int width, int grow,
                                COLORREF mask, UINT type, UINT flags)
{
    if (type != IMAGE_BITMAP || width <= 0)
        return nullptr;
    HBITMAP b = static_cast<HBITMAP>(LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, flags));
    if (!GdiLive(b, GdiBitmap))
        return nullptr;
    UINT listFlags = mask != CLR_NONE ? ILC_MASK : 0;
    if (b->dib)
        listFlags |= (UINT)(b->bitsPerPixel & ~1);
    HIMAGELIST list = ImageList_Create(width, b->height, listFlags, b->width / width, grow);
    const int added = list == nullptr ? -1
                      : mask != CLR_NONE ? ImageList_AddMasked(list, b, mask)
                                         : ImageList_Add(list, b, nullptr);
    DeleteObject(b);
    if (added < 0) {
        ImageList_Destroy(list);
        return nullptr;
    }
    return list;
}
