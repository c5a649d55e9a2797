// Records behind the graphics layer's handles, shared by its source files.
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>

#include "platform/gdi/gdi.h"

class QPainter;
class QPagedPaintDevice;

// The pages a printer context draws: a painter on a paged device (a PDF
// file or the desktop's printer) at a resolution of its own.
struct GdiPrintJob {
    QPagedPaintDevice *device = nullptr;  // owned when ownsDevice
    bool ownsDevice = false;
    QPainter *painter = nullptr;          // open between the first StartPage and EndDoc
    int dpi = 0;
    QSize page;                           // device pixels of the printable page
    int pages = 0;                        // pages started
    bool failed = false;
};

// Makes the process's Qt GUI application when there is none yet (fonts
// and PDF pages need one). This function can't fail.
void GdiEnsureGui(void);

// A printer context over job (taken over: freed with the context). NULL
// when memory runs out (the job is freed).
HDC GdiNewPrinterDC(GdiPrintJob *job);
void GdiFreePrintJob(GdiPrintJob *job);

enum GdiKind {
    GdiPen = 1,
    GdiBrush,
    GdiFont,
    GdiBitmap,
    GdiRegion,
    GdiDc,
    GdiIcon,
    GdiImageList,
};

// First member of every record: what it is, whether it is a stock object
// (never freed) and how many contexts hold it selected.
struct GdiHeader {
    int kind;
    bool stock;
    int selected;
    uint32_t slot;   // its place in the handle table
};

struct HPEN__ {
    GdiHeader h;
    int style;
    int width;
    COLORREF colour;
};

enum { BrushSolid, BrushNull, BrushPattern };
struct HBRUSH__ {
    GdiHeader h;
    int style;
    COLORREF colour;
    QImage pattern;  // RGB32, BrushPattern only
};

struct HFONT__ {
    GdiHeader h;
    LOGFONTW description;
    QFont qfont;     // built lazily for the DPI it was built at
    int qfontDpi;    // 0 = not built
};

// Pixel memory is owned by the record (malloc) and wrapped by QImages on
// demand, so that Qt's implicit sharing never moves it away from bmBits.
struct HBITMAP__ {
    GdiHeader h;
    int width;
    int height;
    int bitsPerPixel;      // as reported by GetObject
    bool dib;              // has its own pixel memory in the BITMAP sense
    QImage::Format format; // RGB32, or BGR888 for a 24-bit DIB section
    qsizetype stride;
    uchar *pixels;
    BYTE *indexBits;       // 8-bit DIB sections: palette indices (read-only copy)
    QImage view;           // wraps pixels
    HDC dc;                // the context it is selected into, if any
};

struct HRGN__ {
    GdiHeader h;
    QRect rect;
};

enum { DcMemory, DcImage, DcScreen, DcPrinter };
struct HDC__ {
    GdiHeader h;
    int type;
    QImage *image;   // DcImage: the caller's
    QImage own;      // DcScreen: 1 x 1
    HPEN pen;
    HBRUSH brush;
    HFONT font;
    HBITMAP bitmap;  // DcMemory
    COLORREF text;
    COLORREF bk;
    int bkMode;
    int stretchMode;
    POINT position;
    POINT origin;    // viewport origin
    POINT brushOrigin;
    bool clipped;
    QRect clip;      // device coordinates, when clipped
    bool capturing;  // GdiBeginTextCapture: keep the text drawn
    QString captured;
    GdiPrintJob *job;  // DcPrinter: the pages being made
};

struct HICON__ {
    GdiHeader h;
    QImage argb;     // ARGB32_Premultiplied
};

struct GdiListImage {
    QImage pixels;   // RGB32
    QImage mask;     // Format_Alpha8-like in Grayscale8: 255 = opaque; null = all opaque
};

// Handles. The program holds an object by its handle: the index of a slot
// of the handle table and the slot's generation, which a deleted object
// moves on, so that a deleted object's handle never names an object made
// later; every entry point refuses it. Inside the layer an object is its
// record; the functions below take either.

// The record of a live object of kind (0: any) from its handle or its
// record; NULL for anything else. This function can't fail.
void *GdiRecordOf(const void *object, int kind);
// The handle of a live object given by handle or record; NULL for anything
// else. This function can't fail.
void *GdiHandle(const void *object);
// Lists a new record and gives it a slot; false when memory or slots run out
// (the record is then not listed).
bool GdiRegister(void *record);
// Unlists a record: every handle of it is stale from now on.
void GdiUnregister(void *record);

// Whether object is a live object of kind; if so object becomes its record.
template <typename T>
bool GdiLive(T &object, int kind)
{
    void *record = GdiRecordOf(object, kind);
    if (record == nullptr)
        return false;
    object = static_cast<T>(record);
    return true;
}

// The handle of a record, for handing out. This function can't fail.
template <typename T>
T GdiHandleOf(T record)
{
    return static_cast<T>(GdiHandle(record));
}

// The surface a context draws on; NULL when there is none.
QImage *GdiTarget(HDC dc);

// The region of the surface a context may change, in device pixels.
QRect GdiDrawable(HDC dc);

// The bitmap's image over its own memory.
QImage *GdiBitmapView(HBITMAP bitmap);

// A stock 1 x 1 bitmap held by memory contexts with nothing selected.
HBITMAP GdiDefaultBitmap(void);

// The colour a brush gives at device pixel (x, y) of dc; false for the
// null brush.
bool GdiBrushPixel(HDC dc, HBRUSH brush, int x, int y, QRgb *out);

// Fills a rectangle of device pixels with a brush, clipped.
void GdiFillDevice(HDC dc, QRect r, HBRUSH brush);

// Fills a rectangle of device pixels with one colour, clipped.
void GdiFillColour(HDC dc, QRect r, COLORREF colour);

QRgb GdiRgb(COLORREF colour);
COLORREF GdiColorRef(QRgb rgb);

// Pixel access on any of the layer's formats (32-bit fast, others through
// QImage). Coordinates must be inside the image.
QRgb GdiGetPx(const QImage &image, int x, int y);
void GdiSetPx(QImage &image, int x, int y, QRgb rgb);

// Sets width x height 32-bit pixels to value, the rows stride bytes apart
// from first: the first row pixel by pixel, the others as copies of it (a
// copy of a whole row costs a fraction of the filling).
void GdiFillPixels32(uchar *first, qsizetype stride, int width, int height, QRgb value);

// A bitmap made from an 8-bit resource (a DIB section keeping the indices
// when dib); NULL on failure.
HBITMAP GdiBitmapFromResource(const ResBitmap *res, bool dib);

// The resolved Qt font of a font record.
QFont GdiFontOf(HFONT font);
