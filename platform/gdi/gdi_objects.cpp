// Records of the graphics layer: the registry of live handles, stock
// objects, contexts and what is selected into them, pens, brushes,
// bitmaps, regions, system colours and the bridge to the window system.
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "platform/base/device_config.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_qt.h"

// Bitmap limits (see gdi.h): sizes and strides stay inside 32 bits.
static const int MaxBitmapSide = 16384;
// At 4 bytes a pixel this limit is 256 MiB, so byte counts stay below 2^31. It also bites before
// the side limit does: a bitmap 16384 wide may be at most 4096 high.
static const long long MaxBitmapPixels = 64LL * 1024 * 1024;

// ---- Handles -------------------------------------------------------------

// The handle table: a slot holds a live record (or none) and its
// generation, which moves on each time a record leaves it. A handle is
// HandleTag | generation << 24 | index << 2: never a valid address, and
// never a window's handle (whose tag is another bit). Records are also
// listed by address, so that the layer's own code may pass a record where
// a handle goes.
struct GdiSlot {
    // NULL while the slot waits on the free list.
    GdiHeader *record = nullptr;
    // Starts at 1, and GdiUnregister skips 0 on wrapping, so no handle is ever made with
    // generation 0.
    uint32_t generation = 1;
};
// Entries are added and reused but never removed, so an index stays valid for good. A reference to
// an entry does not: growing the vector moves them, which is why records keep their slot number.
struct GdiTable {
    std::vector<GdiSlot> entries;
    std::vector<uint32_t> freeSlots;
    std::unordered_set<const void *> live;
};
// Slot 3 in generation 1 gives 0x200000000100000C: the tag in bit 61, the generation from bit 24
// up, the index in bits 2 to 23 and the two lowest bits clear.
static const uintptr_t HandleTag = (uintptr_t)1 << 61;
// The index field of a handle has 22 bits, so a larger table would spill into the generation.
static const uint32_t SlotLimit = 1u << 22;

// The table is made on first use and never destroyed: once the program
// keeps handles, not addresses, it holds the only pointers to the objects
// kept to the end (the views' surfaces), which must stay reachable while
// the process exits.
static GdiTable &Table()
{
    static GdiTable &table = *new GdiTable;
    return table;
}

// Takes one of two routes: a tagged value is decoded and checked against its slot, anything else
// is looked up as an address. An unknown pointer is only compared, never read through, so a stale
// record address can be passed here.
void *GdiRecordOf(const void *handle, int kind)
{
    const GdiTable &t = Table();
    const uintptr_t v = reinterpret_cast<uintptr_t>(handle);
    GdiHeader *h = nullptr;
    if (v & HandleTag) {
        const uint32_t index = (uint32_t)((v >> 2) & (SlotLimit - 1));
        const uint32_t generation = (uint32_t)(v >> 24);
        // The index is tested before the slot is read. The generation test is what turns down an
        // old handle once its slot has been reused.
        if ((v & 3) == 0 && (v >> 62) == 0 && index < t.entries.size() && t.entries[index].generation == generation)
            h = t.entries[index].record;
    } else if (handle != nullptr && t.live.count(handle) != 0) {
        h = static_cast<GdiHeader *>(const_cast<void *>(handle));
    }
    // The kind is checked last, for both routes, so a live object of the wrong kind gives NULL
    // just as a dead one does.
    return h != nullptr && (kind == 0 || h->kind == kind) ? h : nullptr;
}

// NULL in gives NULL out, so creators can pass the result of a failed allocation straight through
// GdiHandleOf without a test of their own.
void *GdiHandle(const void *object)
{
    const GdiHeader *h = static_cast<const GdiHeader *>(GdiRecordOf(object, 0));
    if (h == nullptr)
        return nullptr;
    // The generation is widened before the shift; shifted as a 32-bit value it would lose its
    // upper 24 bits.
    return reinterpret_cast<void *>(HandleTag | (uintptr_t)Table().entries[h->slot].generation << 24 |
                                    (uintptr_t)h->slot << 2);
}

// The steps that can throw come first and the slot is taken last. If listing the address fails, a
// slot just made stays on the free list for the next record and nothing has to be undone.
bool GdiRegister(void *record)
{
    GdiTable &t = Table();
    GdiHeader *h = static_cast<GdiHeader *>(record);
    try {
        if (t.freeSlots.empty()) {
            if (t.entries.size() >= SlotLimit)
                return false;
            // Keeps room on the free list for every slot in the table, so that GdiUnregister never
            // has to allocate. With no entries it reserves 16; when the table has 16 entries and
            // needs a 17th slot, it reserves 48.
            if (t.freeSlots.capacity() < t.entries.size() + 1)
                t.freeSlots.reserve(t.entries.size() * 2 + 16);
            t.entries.emplace_back();
            t.freeSlots.push_back((uint32_t)t.entries.size() - 1);
        }
        t.live.insert(record);
    } catch (const std::bad_alloc &) {
        return false;
    }
    // The slot freed last is reused first. Its generation has already moved on, so handles to the
    // previous occupant don't match the new record.
    h->slot = t.freeSlots.back();
    t.freeSlots.pop_back();
    t.entries[h->slot].record = h;
    return true;
}

// The record must still be allocated when it is listed, because its slot number is read from it;
// FreeRecord therefore calls this before the delete.
void GdiUnregister(void *record)
{
    GdiTable &t = Table();
    GdiHeader *h = static_cast<GdiHeader *>(record);
    // Erasing doubles as the test for being listed. An unlisted address returns here, before its
    // header is read.
    if (t.live.erase(record) == 0)
        return;
    GdiSlot &s = t.entries[h->slot];
    s.record = nullptr;
    s.generation = s.generation == UINT32_MAX ? 1 : s.generation + 1;
    t.freeSlots.push_back(h->slot);  // room was reserved when the slot was made
}

// The kind of a live object, object turned into its record; 0 for anything
// else.
static int KindOf(HGDIOBJ &object)
{
    // Kind 0 accepts any live object; the caller's variable then holds the record and can be cast
    // to the type the result names.
    return GdiLive(object, 0) ? static_cast<const GdiHeader *>(object)->kind : 0;
}

// A new zeroed record of type T with its header set; NULL when memory runs
// out. Freed with FreeRecord.
template <typename T>
static T *NewRecord(int kind, bool stock = false)
{
    // The parentheses matter: they zero the plain members before the Qt members are constructed.
    // Creators rely on it for fields they don't set, such as a context's job and capturing.
    T *r = new (std::nothrow) T();
    if (r == nullptr)
        return nullptr;
    r->h.kind = kind;
    r->h.stock = stock;
    r->h.selected = 0;
    if (!GdiRegister(r)) {
        // A plain delete, since the record was never listed and has no slot to give back.
        delete r;
        return nullptr;
    }
    return r;
}

// T must be the record's real type, because the delete runs the destructors of its QImage, QFont
// or QString members.
template <typename T>
static void FreeRecord(T *r)
{
    GdiUnregister(r);
    delete r;
}

// ---- Colours -------------------------------------------------------------

QRgb GdiRgb(COLORREF c)
{
    // The two types order the channels differently: COLORREF has red in the low byte, QRgb has
    // blue there and alpha on top. RGB(49, 106, 197) is 0x00C56A31 and becomes 0xFF316AC5.
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF GdiColorRef(QRgb rgb)
{
    // Alpha is dropped, so a round trip through GdiRgb returns an opaque pixel.
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

QColor GdiQColor(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// The device's theme: a light handheld look with a blue selection.
static const COLORREF SysColours[] = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND
    RGB(49, 106, 197),   // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(49, 106, 197),   // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(223, 223, 223),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(255, 255, 255),  // COLOR_STATIC
    RGB(0, 0, 0),        // COLOR_STATICTEXT
};
// Taken from the table, whose order is the index: a colour added in the middle would shift all
// those after it.
static const int SysColourCount = sizeof SysColours / sizeof SysColours[0];

// Accepts an index with or without SYS_COLOR_INDEX_FLAG and gives its place in SysColours, or -1
// when it is outside the table.
static int SysIndex(int index)
{
    index &= ~SYS_COLOR_INDEX_FLAG;
    return index >= 0 && index < SysColourCount ? index : -1;
}

COLORREF GetSysColor(int index)
{
    const int i = SysIndex(index);
    // An unknown index gives 0, which can't be told from a black entry; GetSysColorBrush returns
    // NULL in that case.
    return i < 0 ? 0 : SysColours[i];
}

// The pattern stays a null image here; CreatePatternBrush fills it in afterwards.
static HBRUSH NewBrush(int style, COLORREF colour, bool stock)
{
    HBRUSH b = NewRecord<HBRUSH__>(GdiBrush, stock);
    if (b != nullptr) {
        b->style = style;
        b->colour = colour;
    }
    return b;
}

HBRUSH GetSysColorBrush(int index)
{
    // One shared brush for each colour, made on first request. They are stock objects, so a
    // caller's DeleteObject leaves them alive. A failed creation leaves the entry NULL and is
    // tried again on the next call.
    static HBRUSH brushes[SysColourCount];
    const int i = SysIndex(index);
    if (i < 0)
        return nullptr;
    if (brushes[i] == nullptr)
        brushes[i] = NewBrush(BrushSolid, SysColours[i], true);
    return GdiHandleOf(brushes[i]);
}

// ---- Stock objects -----------------------------------------------------

static HPEN NewPen(int style, int width, COLORREF colour, bool stock)
{
    HPEN p = NewRecord<HPEN__>(GdiPen, stock);
    if (p != nullptr) {
        p->style = style;
        p->width = width;
        p->colour = colour;
    }
    return p;
}

// The description must not be NULL; CreateFontIndirectW checks that for its callers.
static HFONT NewFont(const LOGFONTW *lf, bool stock)
{
    HFONT f = NewRecord<HFONT__>(GdiFont, stock);
    if (f == nullptr)
        return nullptr;
    f->description = *lf;
    // Ends the face name even when the caller filled the whole array.
    f->description.lfFaceName[LF_FACESIZE - 1] = 0;
    // Marks the Qt font as not built yet.
    f->qfontDpi = 0;
    return f;
}

// The record of a stock object; NULL for an unknown index or no memory.
static HGDIOBJ StockObject(int index)
{
    // Holds records rather than handles, since NewDc puts them directly into a context. Each is
    // made on first use and kept; an entry whose creation failed is tried again next time.
    static HGDIOBJ stock[DEFAULT_GUI_FONT + 1];
    if (index < 0 || index > DEFAULT_GUI_FONT)
        return nullptr;
    if (stock[index] != nullptr)
        return stock[index];
    switch (index) {
    case WHITE_BRUSH: stock[index] = NewBrush(BrushSolid, RGB(255, 255, 255), true); break;
    case LTGRAY_BRUSH: stock[index] = NewBrush(BrushSolid, RGB(192, 192, 192), true); break;
    case GRAY_BRUSH: stock[index] = NewBrush(BrushSolid, RGB(128, 128, 128), true); break;
    case DKGRAY_BRUSH: stock[index] = NewBrush(BrushSolid, RGB(64, 64, 64), true); break;
    case BLACK_BRUSH: stock[index] = NewBrush(BrushSolid, RGB(0, 0, 0), true); break;
    case NULL_BRUSH: stock[index] = NewBrush(BrushNull, 0, true); break;
    case WHITE_PEN: stock[index] = NewPen(PS_SOLID, 1, RGB(255, 255, 255), true); break;
    case BLACK_PEN: stock[index] = NewPen(PS_SOLID, 1, RGB(0, 0, 0), true); break;
    case NULL_PEN: stock[index] = NewPen(PS_NULL, 1, 0, true); break;
    case SYSTEM_FONT:
    // The two font indices share a description but get a record each, because each fills its own
    // entry.
    case DEFAULT_GUI_FONT: {
        // Height 0: the default size, 9 points at the device's DPI.
        LOGFONTW lf = {};
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        wcscpy(lf.lfFaceName, L"Tahoma");
        stock[index] = NewFont(&lf, true);
        break;
    }
    // An index inside the range that names no object here leaves its entry NULL.
    default: break;
    }
    return stock[index];
}

HGDIOBJ GetStockObject(int index)
{
    return GdiHandle(StockObject(index));
}

HFONT CreateFontIndirectW(const LOGFONTW *description)
{
    return description != nullptr ? GdiHandleOf(NewFont(description, false)) : nullptr;
}

// ---- Bitmaps -------------------------------------------------------------

static bool SizeAllowed(int width, int height)
{
    // Zero and negative sides are refused. The product is taken in 64 bits, and each side has been
    // bounded before it is computed.
    return width > 0 && height > 0 && width <= MaxBitmapSide && height <= MaxBitmapSide &&
           (long long)width * height <= MaxBitmapPixels;
}

// A new bitmap with zeroed (black) pixel memory of the given format; NULL
// for a size outside the limits or no memory.
static HBITMAP NewBitmap(int width, int height, QImage::Format format, int bitsPerPixel, bool dib)
{
    if (!SizeAllowed(width, height))
        return nullptr;
    const int bytes = format == QImage::Format_BGR888 ? 3 : 4;
    // Rows are padded to a multiple of 4 bytes: a 24-bit row 5 pixels wide has 15 bytes and takes
    // 16. RGB32 rows need no padding.
    const qsizetype stride = ((qsizetype)width * bytes + 3) & ~(qsizetype)3;
    // RGB32 pixels are filled below: written once, not zeroed first.
    const size_t size = (size_t)stride * height;
    // The 24-bit format gets its black from calloc, padding included.
    uchar *pixels = static_cast<uchar *>(format == QImage::Format_RGB32 ? malloc(size) : calloc(size, 1));
    if (pixels == nullptr)
        return nullptr;
    HBITMAP b = NewRecord<HBITMAP__>(GdiBitmap);
    if (b == nullptr) {
        // The record doesn't own the pixels yet, so they are freed here.
        free(pixels);
        return nullptr;
    }
    b->width = width;
    b->height = height;
    b->bitsPerPixel = bitsPerPixel;
    b->dib = dib;
    b->format = format;
    b->stride = stride;
    b->pixels = pixels;
    b->indexBits = nullptr;
    b->dc = nullptr;
    if (format == QImage::Format_RGB32) {
        // Opaque black: Qt reads RGB32's top byte as 0xFF anyway, but
        // keeping it set lets copies into ARGB images stay opaque.
        GdiFillPixels32(pixels, stride, width, height, 0xFF000000u);
    }
    return b;
}

static void FreeBitmap(HBITMAP b)
{
    // The view only wraps the pixels, so it is dropped before they are freed.
    b->view = QImage();
    free(b->pixels);
    free(b->indexBits);
    FreeRecord(b);
}

// Returns the record's own QImage, so the pointer lasts as long as the bitmap does. Pass a record
// here; GdiBitmapImage is the entry that takes handles.
QImage *GdiBitmapView(HBITMAP b)
{
    // Re-wrap whenever the view might no longer be ours alone: a detached
    // copy would write elsewhere than the bitmap's memory.
    if (b->view.isNull() || b->view.constBits() != b->pixels || !b->view.isDetached())
        b->view = QImage(b->pixels, b->width, b->height, b->stride, b->format);
    return &b->view;
}

HBITMAP GdiDefaultBitmap(void)
{
    static HBITMAP b;
    if (b == nullptr) {
        b = NewBitmap(1, 1, QImage::Format_RGB32, 1, false);
        if (b != nullptr) {
            // The stock mark keeps DeleteObject from freeing it and lets SelectObject put it into
            // several contexts at once.
            b->h.stock = true;
            // Turns the single pixel from the black of NewBitmap to white.
            reinterpret_cast<uint32_t *>(b->pixels)[0] = 0xFFFFFFFFu;
        }
    }
    return b;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    (void)dc;
    // The context has no influence on the format: the result is 32-bit RGB. Sizes outside the
    // limits give NULL.
    return GdiHandleOf(NewBitmap(width, height, QImage::Format_RGB32, 32, false));
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section,
                         DWORD offset)
{
    (void)dc;
    (void)usage;
    // Cleared before the checks, so that each failing return leaves the caller with a NULL
    // pointer.
    if (bits != nullptr)
        *bits = nullptr;
    if (info == nullptr || section != nullptr || offset != 0)
        return nullptr;
    const BITMAPINFOHEADER &bi = info->bmiHeader;
    // Only uncompressed 24-bit and 32-bit sections are made here; 8-bit ones come from
    // GdiBitmapFromResource.
    if (bi.biCompression != BI_RGB || (bi.biBitCount != 24 && bi.biBitCount != 32))
        return nullptr;
    const int height = bi.biHeight < 0 ? -bi.biHeight : bi.biHeight;
    const QImage::Format format = bi.biBitCount == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32;
    HBITMAP b = NewBitmap(bi.biWidth, height, format, bi.biBitCount, true);
    // The caller may write pixels straight through this pointer. It stays valid until the bitmap
    // is deleted, and drawing through the view uses the same memory.
    if (b != nullptr && bits != nullptr)
        *bits = b->pixels;
    return GdiHandleOf(b);
}

HBITMAP GdiBitmapFromImage(const QImage &image)
{
    if (image.isNull())
        return nullptr;
    HBITMAP b = NewBitmap(image.width(), image.height(), QImage::Format_RGB32, 32, false);
    if (b == nullptr)
        return nullptr;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Copied row by row, because the two images need not have the same stride.
    for (int y = 0; y < b->height; y++)
        memcpy(b->pixels + b->stride * y, rgb.constScanLine(y), (size_t)b->width * 4);
    return GdiHandleOf(b);
}

QImage *GdiBitmapImage(HBITMAP bitmap)
{
    return GdiLive(bitmap, GdiBitmap) ? GdiBitmapView(bitmap) : nullptr;
}

// Builds a bitmap from an 8-bit resource: palette indices through the
// palette (an index past it is black). With dib the bitmap keeps a copy of
// the indices as its bits. NULL on failure.
HBITMAP GdiBitmapFromResource(const ResBitmap *res, bool dib)
{
    if (res == nullptr || res->bitsPerPixel != 8 || res->pixels == nullptr)
        return nullptr;
    // The pixels are stored as RGB32 in both cases. The 8 is only the depth GetObjectW reports for
    // a section that keeps its indices.
    HBITMAP b = NewBitmap(res->width, res->height, QImage::Format_RGB32, dib ? 8 : 32, dib);
    if (b == nullptr)
        return nullptr;
    for (int y = 0; y < res->height; y++) {
        uint32_t *out = reinterpret_cast<uint32_t *>(b->pixels + b->stride * y);
        // Resource rows are packed: row y starts at width * y, without padding.
        const BYTE *row = res->pixels + (size_t)res->width * y;
        for (int x = 0; x < res->width; x++) {
            const int i = row[x];
            // With a palette of 16 colours, index 20 becomes opaque black instead of reading past
            // the palette.
            out[x] = i < res->paletteSize ? GdiRgb(res->palette[i]) : 0xFF000000u;
        }
    }
    if (dib) {
        // Index rows are padded to 4 bytes, 5 pixels taking 8, which matches the bmWidthBytes that
        // GetObjectW works out for 8 bits per pixel.
        const size_t stride = ((size_t)res->width + 3) & ~(size_t)3;
        b->indexBits = static_cast<BYTE *>(calloc(stride * res->height, 1));
        if (b->indexBits == nullptr) {
            // FreeBitmap copes with the missing indices, since free accepts NULL.
            FreeBitmap(b);
            return nullptr;
        }
        for (int y = 0; y < res->height; y++)
            memcpy(b->indexBits + stride * y, res->pixels + (size_t)res->width * y, res->width);
    }
    // A record, not a handle, unlike the public creators; callers that hand it out must convert it
    // with GdiHandleOf.
    return b;
}

// ---- Pens, brushes, regions ------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF colour)
{
    if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL)
        return nullptr;
    // Dashed and dotted pens are one pixel wide whatever was asked, and a width of 0 or less
    // becomes 1.
    if (style == PS_DASH || style == PS_DOT || width < 1)
        width = 1;
    return GdiHandleOf(NewPen(style, width, colour, false));
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    return GdiHandleOf(NewBrush(BrushSolid, colour, false));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    if (!GdiLive(bitmap, GdiBitmap))
        return nullptr;
    HBRUSH b = NewBrush(BrushPattern, 0, false);
    if (b != nullptr)
        b->pattern = GdiBitmapView(bitmap)->convertToFormat(QImage::Format_RGB32);
    return GdiHandleOf(b);
}

// The corners may come in any order. The right and bottom edges are exclusive while QRect's corner
// is inclusive, hence the - 1: (10, 20, 0, 0) covers columns 0 to 9 and rows 0 to 19. Equal edges
// give an empty region.
HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    HRGN r = NewRecord<HRGN__>(GdiRegion);
    if (r != nullptr)
        r->rect = QRect(QPoint(qMin(left, right), qMin(top, bottom)),
                        QPoint(qMax(left, right) - 1, qMax(top, bottom) - 1));
    return GdiHandleOf(r);
}

// Expects records, not handles. When it returns false, out is left untouched and the pixel is not
// to be painted.
bool GdiBrushPixel(HDC dc, HBRUSH brush, int x, int y, QRgb *out)
{
    if (brush == nullptr || brush->style == BrushNull)
        return false;
    if (brush->style == BrushSolid) {
        *out = GdiRgb(brush->colour);
        return true;
    }
    const int w = brush->pattern.width(), h = brush->pattern.height();
    // Without this an empty pattern would divide by zero below.
    if (w == 0 || h == 0)
        return false;
    // The remainder of a negative number is negative in C++, so it is moved back into the pattern:
    // with w = 8, brush origin 3 and x = 1 it is -2, which becomes column 6.
    int px = (x - dc->brushOrigin.x) % w, py = (y - dc->brushOrigin.y) % h;
    if (px < 0)
        px += w;
    if (py < 0)
        py += h;
    *out = brush->pattern.pixel(px, py);
    return true;
}

// ---- Contexts --------------------------------------------------------------

static HDC NewDc(int type)
{
    HDC dc = NewRecord<HDC__>(GdiDc);
    if (dc == nullptr)
        return nullptr;
    dc->type = type;
    dc->image = nullptr;
    dc->pen = static_cast<HPEN>(StockObject(BLACK_PEN));
    dc->brush = static_cast<HBRUSH>(StockObject(WHITE_BRUSH));
    dc->font = static_cast<HFONT>(StockObject(SYSTEM_FONT));
    // Only memory contexts have a bitmap; for the other types this stays NULL and users of the
    // field must test it.
    dc->bitmap = type == DcMemory ? GdiDefaultBitmap() : nullptr;
    // Each selected object counts its contexts, and DeleteDC takes the same counts back.
    // DeleteObject refuses to free an object whose count is above 0.
    dc->pen->h.selected++;
    dc->brush->h.selected++;
    dc->font->h.selected++;
    if (dc->bitmap != nullptr)
        dc->bitmap->h.selected++;
    dc->text = RGB(0, 0, 0);
    dc->bk = RGB(255, 255, 255);
    dc->bkMode = OPAQUE;
    dc->stretchMode = BLACKONWHITE;
    dc->position = {0, 0};
    dc->origin = {0, 0};
    dc->brushOrigin = {0, 0};
    dc->clipped = false;
    return dc;
}

HDC CreateCompatibleDC(HDC dc)
{
    (void)dc;
    return GdiHandleOf(NewDc(DcMemory));
}

// The image is borrowed: it must outlive the context, and DeleteDC doesn't free it.
HDC GdiCreateImageDC(QImage *image)
{
    if (image == nullptr || image->isNull())
        return nullptr;
    HDC dc = NewDc(DcImage);
    if (dc != nullptr)
        dc->image = image;
    return GdiHandleOf(dc);
}

HDC GdiNewPrinterDC(GdiPrintJob *job)
{
    HDC dc = NewDc(DcPrinter);
    if (dc == nullptr) {
        GdiFreePrintJob(job);
        return nullptr;
    }
    dc->job = job;
    return GdiHandleOf(dc);
}

HDC GdiCreateScreenDC(void)
{
    HDC dc = NewDc(DcScreen);
    if (dc != nullptr) {
        // Gives GdiTarget a real surface to return, a single white pixel.
        dc->own = QImage(1, 1, QImage::Format_RGB32);
        dc->own.fill(0xFFFFFFFFu);
    }
    return GdiHandleOf(dc);
}

// Releases what the context holds before freeing it. A selected bitmap survives and can then be
// deleted or selected elsewhere; a printer context takes its job with it.
BOOL DeleteDC(HDC dc)
{
    if (!GdiLive(dc, GdiDc))
        return FALSE;
    dc->pen->h.selected--;
    dc->brush->h.selected--;
    dc->font->h.selected--;
    if (dc->bitmap != nullptr) {
        dc->bitmap->h.selected--;
        // Clears the back pointer, which would otherwise point to a freed context and keep
        // SelectObject from accepting the bitmap again. The stock bitmap has none set.
        if (dc->bitmap->dc == dc)
            dc->bitmap->dc = nullptr;
    }
    if (dc->type == DcPrinter)
        GdiFreePrintJob(dc->job);
    FreeRecord(dc);
    return TRUE;
}

QImage *GdiTarget(HDC dc)
{
    switch (dc->type) {
    case DcImage: return dc->image;
    case DcScreen: return &dc->own;
    // A printer context has no image, so callers must be ready for NULL.
    case DcPrinter: return nullptr;
    default: return dc->bitmap != nullptr ? GdiBitmapView(dc->bitmap) : nullptr;
    }
}

QRect GdiDrawable(HDC dc)
{
    // Handled before GdiTarget is asked, which would give NULL and so an empty rectangle; the page
    // size bounds the drawing instead.
    if (dc->type == DcPrinter) {
        const QRect page(QPoint(0, 0), dc->job->page);
        return dc->clipped ? page.intersected(dc->clip) : page;
    }
    const QImage *image = GdiTarget(dc);
    if (image == nullptr)
        return QRect();
    const QRect all = image->rect();
    return dc->clipped ? all.intersected(dc->clip) : all;
}

// Swaps *slot for next and keeps the selection counts; returns the old one.
template <typename T>
static T Swap(T *slot, T next)
{
    T old = *slot;
    // Raised before the other is lowered; selecting the object already in the slot leaves its
    // count as it was.
    next->h.selected++;
    old->h.selected--;
    *slot = next;
    return old;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (!GdiLive(dc, GdiDc))
        return nullptr;
    // KindOf also replaces object by its record, which the casts below depend on.
    switch (KindOf(object)) {
    case GdiPen: return GdiHandleOf(Swap(&dc->pen, static_cast<HPEN>(object)));
    case GdiBrush: return GdiHandleOf(Swap(&dc->brush, static_cast<HBRUSH>(object)));
    case GdiFont: return GdiHandleOf(Swap(&dc->font, static_cast<HFONT>(object)));
    // A region isn't held: SelectClipRgn copies its rectangle, so it can be deleted right
    // afterwards. The value returned is the region type cast to a handle, not a previous object.
    case GdiRegion: return (HGDIOBJ)(intptr_t)SelectClipRgn(dc, static_cast<HRGN>(object));
    case GdiBitmap: {
        HBITMAP b = static_cast<HBITMAP>(object);
        if (dc->type != DcMemory)
            return nullptr;
        // Must precede the ownership test, which would refuse a bitmap already selected here
        // because its dc is set.
        if (b == dc->bitmap)
            return GdiHandleOf(b);
        // A bitmap is the surface of one context at a time; the stock
        // default bitmap is everyone's.
        if (!b->h.stock && b->dc != nullptr)
            return nullptr;
        HBITMAP old = Swap(&dc->bitmap, b);
        // Frees the old bitmap for selection into another context.
        if (old->dc == dc)
            old->dc = nullptr;
        if (!b->h.stock)
            b->dc = dc;
        return GdiHandleOf(old);
    }
    default: return nullptr;
    }
}

// Reports the selection without changing any count. OBJ_BITMAP gives NULL for a context that has
// no bitmap.
HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    if (!GdiLive(dc, GdiDc))
        return nullptr;
    switch (type) {
    case OBJ_PEN: return GdiHandleOf(dc->pen);
    case OBJ_BRUSH: return GdiHandleOf(dc->brush);
    case OBJ_FONT: return GdiHandleOf(dc->font);
    case OBJ_BITMAP: return GdiHandleOf(dc->bitmap);
    default: return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ object)
{
    const int kind = KindOf(object);
    // These kinds are not freed here; contexts go through DeleteDC.
    if (kind == 0 || kind == GdiDc || kind == GdiIcon || kind == GdiImageList)
        return FALSE;
    GdiHeader *h = static_cast<GdiHeader *>(object);
    // Reported as success though nothing is freed. It comes before the count test, so a stock
    // object gives TRUE even while selected.
    if (h->stock)
        return TRUE;
    if (h->selected > 0)
        return FALSE;
    // Each case casts to the real type so that the right destructor runs; bitmaps go through
    // FreeBitmap, which also releases their pixel memory.
    switch (kind) {
    case GdiPen: FreeRecord(static_cast<HPEN>(object)); break;
    case GdiBrush: FreeRecord(static_cast<HBRUSH>(object)); break;
    case GdiFont: FreeRecord(static_cast<HFONT>(object)); break;
    case GdiRegion: FreeRecord(static_cast<HRGN>(object)); break;
    case GdiBitmap: FreeBitmap(static_cast<HBITMAP>(object)); break;
    default: break;
    }
    return TRUE;
}

// Copies what into buffer when it fits; returns the bytes written, or the
// size needed when buffer is NULL, 0 when too small.
static int CopyOut(const void *what, int whatSize, int size, void *buffer)
{
    if (buffer == nullptr)
        return whatSize;
    // Nothing is copied in part: a buffer that is too small stays untouched.
    if (size < whatSize)
        return 0;
    memcpy(buffer, what, whatSize);
    return whatSize;
}

int GetObjectW(HGDIOBJ object, int size, void *buffer)
{
    switch (KindOf(object)) {
    case GdiBitmap: {
        HBITMAP b = static_cast<HBITMAP>(object);
        BITMAP bm = {};
        bm.bmWidth = b->width;
        bm.bmHeight = b->height;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = (WORD)b->bitsPerPixel;
        if (b->dib) {
            // Rounded up to 4 bytes: 5 pixels of 24 bits give 15, then 16, the same as the stride
            // NewBitmap used.
            bm.bmWidthBytes = (LONG)(((qsizetype)b->width * b->bitsPerPixel / 8 + 3) & ~3);
            // An 8-bit section shows its palette indices, because the stored pixels are 32-bit and
            // wouldn't match the reported depth.
            bm.bmBits = b->indexBits != nullptr ? (void *)b->indexBits : (void *)b->pixels;
        } else {
            // Other bitmaps report rows rounded to 2 bytes, so a 1-bit bitmap 1 pixel wide gives
            // 2. Their bmBits stays NULL.
            bm.bmWidthBytes = ((b->width * b->bitsPerPixel + 15) / 16) * 2;
        }
        return CopyOut(&bm, sizeof bm, size, buffer);
    }
    case GdiFont: {
        HFONT f = static_cast<HFONT>(object);
        LOGFONTW lf = f->description;
        // Replaces the default height 0 by the size actually used, negative as LOGFONT expresses a
        // character height. Only the copy changes; the record keeps its 0.
        if (lf.lfHeight == 0 && f->h.stock)
            lf.lfHeight = -GdiFontOf(f).pixelSize();
        return CopyOut(&lf, sizeof lf, size, buffer);
    }
    case GdiPen: {
        HPEN p = static_cast<HPEN>(object);
        LOGPEN lp = {(UINT)p->style, {p->width, 0}, p->colour};
        return CopyOut(&lp, sizeof lp, size, buffer);
    }
    case GdiBrush: {
        HBRUSH b = static_cast<HBRUSH>(object);
        LOGBRUSH lb = {b->style == BrushSolid ? (UINT)BS_SOLID
                       : b->style == BrushNull ? (UINT)BS_NULL
                                               : (UINT)BS_PATTERN,
                       b->colour, 0};
        return CopyOut(&lb, sizeof lb, size, buffer);
    }
    default: return 0;
    }
}

int GetDeviceCaps(HDC dc, int index)
{
    if (!GdiLive(dc, GdiDc))
        return 0;
    // Printer contexts answer from their job, never from the screen, and give 0 for an index not
    // listed.
    if (dc->type == DcPrinter) {
        switch (index) {
        case TECHNOLOGY: return DT_RASPRINTER;
        case HORZRES: return dc->job->page.width();
        case VERTRES: return dc->job->page.height();
        case LOGPIXELSX:
        case LOGPIXELSY: return dc->job->dpi;
        default: return 0;
        }
    }
    switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return DeviceScreenWidth();
    case VERTRES: return DeviceScreenHeight();
    // Millimetres are pixels * 25.4 / DPI, kept in integers by scaling both sides by 10: 480
    // pixels at 96 DPI give 121920 / 960 = 127.
    case HORZSIZE: return DeviceScreenWidth() * 254 / (DeviceDpi() * 10);
    case VERTSIZE: return DeviceScreenHeight() * 254 / (DeviceDpi() * 10);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return 0x0001 | 0x0008 | 0x0800;  // bitblt, bitmap64, stretchblt
    case LOGPIXELSX:
    case LOGPIXELSY: return DeviceDpi();
    default: return 0;
    }
}

// ---- Colours, modes, origins ------------------------------------------------

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    if (!GdiLive(dc, GdiDc))
        return CLR_INVALID;
    const COLORREF old = dc->text;
    dc->text = colour;
    return old;
}

COLORREF GetTextColor(HDC dc)
{
    return GdiLive(dc, GdiDc) ? dc->text : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF colour)
{
    if (!GdiLive(dc, GdiDc))
        return CLR_INVALID;
    const COLORREF old = dc->bk;
    dc->bk = colour;
    return old;
}

COLORREF GetBkColor(HDC dc)
{
    return GdiLive(dc, GdiDc) ? dc->bk : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode)
{
    // An unknown mode changes nothing. The 0 returned is neither of the two modes, so it can't be
    // mistaken for a previous one.
    if (!GdiLive(dc, GdiDc) || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    const int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

int GetBkMode(HDC dc)
{
    return GdiLive(dc, GdiDc) ? dc->bkMode : 0;
}

int SetStretchBltMode(HDC dc, int mode)
{
    // Relies on the modes being consecutive numbers from BLACKONWHITE to HALFTONE.
    if (!GdiLive(dc, GdiDc) || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    const int old = dc->stretchMode;
    dc->stretchMode = mode;
    return old;
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT *previous)
{
    if (!GdiLive(dc, GdiDc))
        return FALSE;
    if (previous != nullptr)
        *previous = dc->origin;
    // Only the origin moves: an existing clip is in device pixels and stays where it is on the
    // surface.
    dc->origin = {x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, POINT *origin)
{
    if (!GdiLive(dc, GdiDc) || origin == nullptr)
        return FALSE;
    *origin = dc->origin;
    return TRUE;
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT *previous)
{
    if (!GdiLive(dc, GdiDc))
        return FALSE;
    if (previous != nullptr)
        *previous = dc->brushOrigin;
    dc->brushOrigin = {x, y};
    return TRUE;
}

// ---- Clipping ------------------------------------------------------------

static int RegionType(const QRect &r)
{
    // Clips are single rectangles, so there is no complex type to report.
    return r.isEmpty() ? NULLREGION : SIMPLEREGION;
}

int SelectClipRgn(HDC dc, HRGN region)
{
    if (!GdiLive(dc, GdiDc))
        return ERROR;
    // No region means no clip: the whole surface can be drawn on again.
    if (region == nullptr) {
        dc->clipped = false;
        return SIMPLEREGION;
    }
    if (!GdiLive(region, GdiRegion))
        return ERROR;
    dc->clipped = true;
    // Replaces the old clip rather than narrowing it. The rectangle is taken as device pixels,
    // without adding the viewport origin, unlike in IntersectClipRect.
    dc->clip = region->rect;
    return RegionType(dc->clip);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    if (!GdiLive(dc, GdiDc))
        return ERROR;
    const QImage *image = GdiTarget(dc);
    const QRect all = image != nullptr ? image->rect() : QRect();
    // Moves the logical rectangle to device pixels and makes its exclusive edges inclusive for
    // QRect: with origin x = 10, the edges 0 and 5 cover columns 10 to 14.
    const QRect r(QPoint(left + dc->origin.x, top + dc->origin.y),
                  QPoint(right + dc->origin.x - 1, bottom + dc->origin.y - 1));
    // The first call starts from the whole image and later ones from the current clip, so repeated
    // calls can only shrink it.
    dc->clip = (dc->clipped ? dc->clip : all).intersected(r);
    dc->clipped = true;
    return RegionType(dc->clip);
}

int GetClipBox(HDC dc, RECT *box)
{
    if (!GdiLive(dc, GdiDc) || box == nullptr)
        return ERROR;
    // The box is the clip cut to the surface, so it can be smaller than the region that was
    // selected.
    const QRect r = GdiDrawable(dc);
    box->left = r.left() - dc->origin.x;
    box->top = r.top() - dc->origin.y;
    // Left plus width gives the exclusive edge RECT needs, where QRect's right() is one less.
    // Subtracting the origin returns to logical coordinates: columns 10 to 14 with origin 10 give
    // 0 and 5.
    box->right = r.left() + r.width() - dc->origin.x;
    box->bottom = r.top() + r.height() - dc->origin.y;
    return RegionType(r);
}
