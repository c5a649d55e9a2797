// Pixels, lines, shapes, fills, copies, gradients and edges. Everything
// here writes pixels itself (or through QPainter with antialiasing off for
// curves and polygon interiors), so that the results follow the platform's
// conventions exactly: right/bottom exclusive rectangles, lines without
// their end points.
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_qt.h"

// ---- Pixel access -------------------------------------------------------

static bool Is32(const QImage &image)
{
    return image.depth() == 32;
}

QRgb GdiGetPx(const QImage &image, int x, int y)
{
    if (Is32(image))
        return reinterpret_cast<const QRgb *>(image.constScanLine(y))[x] | 0xFF000000u;
    return image.pixel(x, y) | 0xFF000000u;
}

void GdiSetPx(QImage &image, int x, int y, QRgb rgb)
{
    if (Is32(image))
        reinterpret_cast<QRgb *>(image.scanLine(y))[x] = rgb | 0xFF000000u;
    else
        image.setPixel(x, y, rgb | 0xFF000000u);
}

void GdiFillPixels32(uchar *first, qsizetype stride, int width, int height, QRgb value)
{
    if (width <= 0 || height <= 0)
        return;
    std::fill_n(reinterpret_cast<QRgb *>(first), width, value);
    const size_t bytes = (size_t)width * sizeof(QRgb);
    for (int y = 1; y < height; y++)
        memcpy(first + y * stride, first, bytes);
}

// Copies count pixels from a to b with their alpha made opaque, four at a
// time where the row allows.
static void CopyOpaque(const QRgb *a, QRgb *b, int count)
{
    typedef QRgb Four __attribute__((vector_size(16)));
    const Four opaque = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        Four v;
        memcpy(&v, a + i, sizeof v);
        v |= opaque;
        memcpy(b + i, &v, sizeof v);
    }
    for (; i < count; i++)
        b[i] = a[i] | 0xFF000000u;
}

// Device rectangle of a logical right/bottom-exclusive rectangle (sides in
// any order).
static QRect DeviceRect(HDC dc, int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return QRect(left + dc->origin.x, top + dc->origin.y, right - left, bottom - top);
}

static QRect DeviceRect(HDC dc, const RECT *r)
{
    return DeviceRect(dc, r->left, r->top, r->right, r->bottom);
}

void GdiFillColour(HDC dc, QRect r, COLORREF colour)
{
    if (dc->type == DcPrinter) {
        r = r.intersected(GdiDrawable(dc));
        if (dc->job->painter && !r.isEmpty()) {
            dc->job->painter->setClipping(false);  // r lies within the drawable already
            dc->job->painter->fillRect(r, GdiQColor(colour));
        }
        return;
    }
    QImage *image = GdiTarget(dc);
    r = r.intersected(GdiDrawable(dc));
    if (image == nullptr || r.isEmpty())
        return;
    const QRgb rgb = GdiRgb(colour) | 0xFF000000u;
    if (!Is32(*image)) {
        for (int y = r.top(); y <= r.bottom(); y++)
            for (int x = r.left(); x <= r.right(); x++)
                GdiSetPx(*image, x, y, rgb);
        return;
    }
    const qsizetype stride = image->bytesPerLine();
    uchar *first = image->bits() + r.top() * stride + r.left() * (qsizetype)sizeof(QRgb);
    GdiFillPixels32(first, stride, r.width(), r.height(), rgb);
}

void GdiFillDevice(HDC dc, QRect r, HBRUSH brush)
{
    if (brush == nullptr || brush->style == BrushNull)
        return;
    if (brush->style == BrushSolid) {
        GdiFillColour(dc, r, brush->colour);
        return;
    }
    QImage *image = GdiTarget(dc);
    r = r.intersected(GdiDrawable(dc));
    if (image == nullptr || r.isEmpty())
        return;
    QRgb rgb;
    for (int y = r.top(); y <= r.bottom(); y++)
        for (int x = r.left(); x <= r.right(); x++)
            if (GdiBrushPixel(dc, brush, x, y, &rgb))
                GdiSetPx(*image, x, y, rgb);
}

// The brush FillRect and FrameRect take: a handle, or a system colour
// index + 1.
static HBRUSH BrushArgument(HBRUSH brush)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    if (v >= 1 && v <= 64)
        brush = GetSysColorBrush((int)v - 1);
    return GdiLive(brush, GdiBrush) ? brush : nullptr;
}

int FillRect(HDC dc, const RECT *rect, HBRUSH brush)
{
    brush = BrushArgument(brush);
    if (!GdiLive(dc, GdiDc) || rect == nullptr || brush == nullptr)
        return 0;
    GdiFillDevice(dc, DeviceRect(dc, rect), brush);
    return 1;
}

int FrameRect(HDC dc, const RECT *rect, HBRUSH brush)
{
    brush = BrushArgument(brush);
    if (!GdiLive(dc, GdiDc) || rect == nullptr || brush == nullptr)
        return 0;
    const QRect r = DeviceRect(dc, rect);
    if (r.isEmpty())
        return 1;
    GdiFillDevice(dc, QRect(r.left(), r.top(), r.width(), 1), brush);
    GdiFillDevice(dc, QRect(r.left(), r.bottom(), r.width(), 1), brush);
    GdiFillDevice(dc, QRect(r.left(), r.top(), 1, r.height()), brush);
    GdiFillDevice(dc, QRect(r.right(), r.top(), 1, r.height()), brush);
    return 1;
}

BOOL InvertRect(HDC dc, const RECT *rect)
{
    if (!GdiLive(dc, GdiDc) || rect == nullptr)
        return FALSE;
    QImage *image = GdiTarget(dc);
    const QRect r = DeviceRect(dc, rect).intersected(GdiDrawable(dc));
    for (int y = r.top(); image != nullptr && y <= r.bottom(); y++)
        for (int x = r.left(); x <= r.right(); x++)
            GdiSetPx(*image, x, y, ~GdiGetPx(*image, x, y));
    return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT *rect)
{
    if (!GdiLive(dc, GdiDc) || rect == nullptr)
        return FALSE;
    QImage *image = GdiTarget(dc);
    const QRect r = DeviceRect(dc, rect);
    const QRect can = GdiDrawable(dc);
    if (image == nullptr || r.isEmpty())
        return TRUE;
    auto flip = [&](int x, int y) {
        if (can.contains(x, y) && (x + y) % 2 == 0)
            GdiSetPx(*image, x, y, ~GdiGetPx(*image, x, y));
    };
    for (int x = r.left(); x <= r.right(); x++) {
        flip(x, r.top());
        if (r.bottom() != r.top())
            flip(x, r.bottom());
    }
    for (int y = r.top() + 1; y < r.bottom(); y++) {
        flip(r.left(), y);
        if (r.right() != r.left())
            flip(r.right(), y);
    }
    return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    if (!GdiLive(dc, GdiDc))
        return CLR_INVALID;
    const QImage *image = GdiTarget(dc);
    x += dc->origin.x;
    y += dc->origin.y;
    if (image == nullptr || !GdiDrawable(dc).contains(x, y))
        return CLR_INVALID;
    return GdiColorRef(GdiGetPx(*image, x, y));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour)
{
    if (!GdiLive(dc, GdiDc))
        return CLR_INVALID;
    QImage *image = GdiTarget(dc);
    x += dc->origin.x;
    y += dc->origin.y;
    if (image == nullptr || !GdiDrawable(dc).contains(x, y))
        return CLR_INVALID;
    GdiSetPx(*image, x, y, GdiRgb(colour));
    return colour & 0x00FFFFFFu;
}

// ---- Lines ------------------------------------------------------------------

// Whether step i of a styled pen draws: PS_DOT one on, one off; PS_DASH
// three on, one off.
static bool PenOn(int style, int step)
{
    if (style == PS_DOT)
        return step % 2 == 0;
    if (style == PS_DASH)
        return step % 4 != 3;
    return true;
}

// Plots one pen pixel (device coordinates) centred at (x, y).
static void PenDot(HDC dc, QImage &image, const QRect &can, int x, int y, QRgb rgb, int width)
{
    if (width <= 1) {
        if (can.contains(x, y))
            GdiSetPx(image, x, y, rgb);
        return;
    }
    const int x0 = x - width / 2, y0 = y - width / 2;
    const QRect r = QRect(x0, y0, width, width).intersected(can);
    for (int py = r.top(); py <= r.bottom(); py++)
        for (int px = r.left(); px <= r.right(); px++)
            GdiSetPx(image, px, py, rgb);
    (void)dc;
}

// Draws the pen's line from (x0, y0) to (x1, y1) in device coordinates,
// leaving out the end point: Bresenham's walk, each step one pen dot.
static void DeviceLine(HDC dc, int x0, int y0, int x1, int y1)
{
    HPEN pen = dc->pen;
    if (dc->type == DcPrinter) {
        if (dc->job->painter && pen->style != PS_NULL) {
            dc->job->painter->setClipRect(GdiDrawable(dc));
            dc->job->painter->setPen(QPen(GdiQColor(pen->colour), qMax(1, pen->width)));
            dc->job->painter->drawLine(x0, y0, x1, y1);
        }
        return;
    }
    QImage *image = GdiTarget(dc);
    if (image == nullptr || pen->style == PS_NULL)
        return;
    const QRect can = GdiDrawable(dc);
    const QRgb ink = GdiRgb(pen->colour), gap = GdiRgb(dc->bk);
    if (pen->width > 1 && (x0 == x1 || y0 == y1) && (x0 != x1 || y0 != y1)) {
        // A wide straight line: centred across, as long as a thin one.
        const int across = pen->width / 2;
        const QRect r = x0 == x1 ? QRect(x0 - across, qMin(y0, y1 + 1), pen->width, abs(y1 - y0))
                                 : QRect(qMin(x0, x1 + 1), y0 - across, abs(x1 - x0), pen->width);
        GdiFillColour(dc, r, pen->colour);
        return;
    }
    const int dx = abs(x1 - x0), dy = abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx - dy, x = x0, y = y0;
    for (int step = 0; x != x1 || y != y1; step++) {
        if (PenOn(pen->style, step))
            PenDot(dc, *image, can, x, y, ink, pen->width);
        else if (dc->bkMode == OPAQUE)
            PenDot(dc, *image, can, x, y, gap, 1);
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

static void LogicalLine(HDC dc, int x0, int y0, int x1, int y1)
{
    DeviceLine(dc, x0 + dc->origin.x, y0 + dc->origin.y, x1 + dc->origin.x, y1 + dc->origin.y);
}

BOOL MoveToEx(HDC dc, int x, int y, POINT *previous)
{
    if (!GdiLive(dc, GdiDc))
        return FALSE;
    if (previous != nullptr)
        *previous = dc->position;
    dc->position = {x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    if (!GdiLive(dc, GdiDc))
        return FALSE;
    LogicalLine(dc, dc->position.x, dc->position.y, x, y);
    dc->position = {x, y};
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT *points, int count)
{
    if (!GdiLive(dc, GdiDc) || points == nullptr || count < 2)
        return FALSE;
    for (int i = 1; i < count; i++)
        LogicalLine(dc, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    return TRUE;
}

// ---- Shapes -----------------------------------------------------------------

// A painter on the context's surface with antialiasing off, clipped and
// moved to logical coordinates. The caller ends it before the next pixel
// access of the same image.
static bool BeginPainter(HDC dc, QPainter &p)
{
    QImage *image = GdiTarget(dc);
    if (image == nullptr || !p.begin(image))
        return false;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipRect(GdiDrawable(dc));
    p.translate(dc->origin.x, dc->origin.y);
    return true;
}

// Fills a path with the brush through Qt's aliased rasteriser, which takes
// the pixels whose centres lie inside: the platform's rule for interiors.
static void FillPath(HDC dc, const QPainterPath &path)
{
    HBRUSH brush = dc->brush;
    if (brush->style == BrushNull)
        return;
    QPainter p;
    if (!BeginPainter(dc, p))
        return;
    if (brush->style == BrushSolid) {
        p.fillPath(path, GdiQColor(brush->colour));
    } else {
        QBrush b(brush->pattern);
        // The pattern is anchored in device pixels.
        b.setTransform(QTransform::fromTranslate(dc->brushOrigin.x - dc->origin.x,
                                                  dc->brushOrigin.y - dc->origin.y));
        p.fillPath(path, b);
    }
    p.end();
}

BOOL Polygon(HDC dc, const POINT *points, int count)
{
    if (!GdiLive(dc, GdiDc) || points == nullptr || count < 2)
        return FALSE;
    QPolygon poly;
    for (int i = 0; i < count; i++)
        poly << QPoint(points[i].x, points[i].y);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(poly);
    path.closeSubpath();
    FillPath(dc, path);
    for (int i = 0; i < count; i++) {
        const POINT &a = points[i], &b = points[(i + 1) % count];
        LogicalLine(dc, a.x, a.y, b.x, b.y);
    }
    return TRUE;
}

// Normalises a shape's rectangle; false when it is empty.
static bool ShapeRect(int &left, int &top, int &right, int &bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return right > left && bottom > top;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    if (!GdiLive(dc, GdiDc))
        return FALSE;
    if (!ShapeRect(left, top, right, bottom))
        return TRUE;
    if (dc->pen->style == PS_NULL) {
        // Without an outline the interior reaches one pixel short of the
        // right and bottom edges.
        GdiFillDevice(dc, DeviceRect(dc, left, top, right - 1, bottom - 1), dc->brush);
        return TRUE;
    }
    GdiFillDevice(dc, DeviceRect(dc, left + 1, top + 1, right - 1, bottom - 1), dc->brush);
    const POINT corners[5] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1},
                              {left, bottom - 1}, {left, top}};
    Polyline(dc, corners, 5);
    return TRUE;
}

// Fills the shape's interior with the brush and outlines it with the pen
// through Qt, aliased, in the rectangle's pixels left..right-1.
static void CurvedShape(HDC dc, const QPainterPath &fill, const QPainterPath &outline)
{
    FillPath(dc, fill);
    if (dc->pen->style == PS_NULL)
        return;
    QPainter p;
    if (!BeginPainter(dc, p))
        return;
    QPen pen(GdiQColor(dc->pen->colour));
    pen.setWidth(dc->pen->width <= 1 ? 0 : dc->pen->width);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.end();
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom)
{
    if (!GdiLive(dc, GdiDc))
        return FALSE;
    if (!ShapeRect(left, top, right, bottom))
        return TRUE;
    QPainterPath fill, outline;
    fill.addEllipse(QRectF(left, top, right - left, bottom - top));
    outline.addEllipse(QRectF(left, top, right - left - 1, bottom - top - 1));
    CurvedShape(dc, fill, outline);
    return TRUE;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    if (!GdiLive(dc, GdiDc))
        return FALSE;
    if (!ShapeRect(left, top, right, bottom))
        return TRUE;
    const qreal rx = qMax(0, cornerWidth) / 2.0, ry = qMax(0, cornerHeight) / 2.0;
    QPainterPath fill, outline;
    fill.addRoundedRect(QRectF(left, top, right - left, bottom - top), rx, ry);
    outline.addRoundedRect(QRectF(left, top, right - left - 1, bottom - top - 1), rx, ry);
    CurvedShape(dc, fill, outline);
    return TRUE;
}

// ---- Raster operations ---------------------------------------------------

// The result of a ternary raster operation: bit (p << 2 | s << 1 | d) of
// the code's truth-table byte, per bit of the colour.
static QRgb Rop3(BYTE table, QRgb pattern, QRgb source, QRgb dest)
{
    QRgb out = 0;
    for (int bit = 0; bit < 24; bit++) {
        const int p = (pattern >> bit) & 1, s = (source >> bit) & 1, d = (dest >> bit) & 1;
        out |= (QRgb)((table >> (p << 2 | s << 1 | d)) & 1) << bit;
    }
    return out | 0xFF000000u;
}

// Fast paths for the common operations; false when rop needs Rop3.
static bool QuickRop(BYTE table, QRgb pattern, QRgb source, QRgb dest, QRgb *out)
{
    switch (table) {
    case 0xCC: *out = source; return true;
    case 0xF0: *out = pattern; return true;
    case 0x88: *out = source & dest; return true;
    case 0xEE: *out = source | dest; return true;
    case 0x66: *out = (source ^ dest) | 0xFF000000u; return true;
    case 0x55: *out = ~dest | 0xFF000000u; return true;
    case 0x00: *out = 0xFF000000u; return true;
    case 0xFF: *out = 0xFFFFFFFFu; return true;
    default: return false;
    }
}

static QRgb ApplyRop(BYTE table, QRgb pattern, QRgb source, QRgb dest)
{
    QRgb out;
    return QuickRop(table, pattern, source, dest, &out) ? out : Rop3(table, pattern, source, dest);
}

static BYTE RopTable(DWORD rop)
{
    return (BYTE)((rop >> 16) & 0xFF);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
    if (!GdiLive(dc, GdiDc))
        return FALSE;
    QImage *image = GdiTarget(dc);
    const QRect r = DeviceRect(dc, x, y, x + width, y + height).intersected(GdiDrawable(dc));
    const BYTE table = RopTable(rop);
    if (image == nullptr || r.isEmpty())
        return TRUE;
    // The common case, a plain fill with a solid brush, goes row by row.
    if (table == 0xF0 && dc->brush && dc->brush->style == BrushSolid) {
        GdiFillColour(dc, r, dc->brush->colour);
        return TRUE;
    }
    for (int py = r.top(); py <= r.bottom(); py++)
        for (int px = r.left(); px <= r.right(); px++) {
            QRgb pattern = 0xFF000000u;
            GdiBrushPixel(dc, dc->brush, px, py, &pattern);
            GdiSetPx(*image, px, py, ApplyRop(table, pattern, 0, GdiGetPx(*image, px, py)));
        }
    return TRUE;
}

// Source coordinate of destination step i of n over m source pixels
// starting at s: nearest pixel, rounded down; negative sizes mirror.
static int SourceStep(int s, int m, int n, int i)
{
    const long long v = (long long)i * m / n;
    return s + (int)v;
}

// The copy behind BitBlt, StretchBlt and TransparentBlt, in logical
// coordinates. transparent is CLR_INVALID unless pixels of that colour are
// left out.
static BOOL Blit(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                 int sh, DWORD rop, COLORREF transparent)
{
    if (!GdiLive(dest, GdiDc))
        return FALSE;
    const BYTE table = RopTable(rop);
    const bool usesSource = ((table >> 2) & 0x33) != (table & 0x33);
    if (usesSource && !GdiLive(source, GdiDc))
        return FALSE;
    QImage *out = GdiTarget(dest);
    if (out == nullptr || width == 0 || height == 0)
        return out != nullptr;
    if (usesSource && (sw == 0 || sh == 0))
        return FALSE;
    // A copy of the source, so that overlapping copies on one surface read
    // the pixels as they were.
    QImage in;
    if (usesSource) {
        const QImage *src = GdiTarget(source);
        if (src == nullptr)
            return FALSE;
        in = src->constBits() == out->constBits() ? src->copy() : *src;
        sx += source->origin.x;
        sy += source->origin.y;
    }
    // The source's clip does not limit what is read, as on the platform.
    const QRect srcCan = usesSource ? in.rect() : QRect();
    // Mirroring: a negative destination size flips the walk.
    int dx0 = x + dest->origin.x, dy0 = y + dest->origin.y;
    const bool flipX = (width < 0) != (sw < 0), flipY = (height < 0) != (sh < 0);
    const int w = abs(width), h = abs(height), aw = abs(sw), ah = abs(sh);
    if (width < 0)
        dx0 -= w;
    if (height < 0)
        dy0 -= h;
    if (sw < 0)
        sx -= aw;
    if (sh < 0)
        sy -= ah;
    const QRect can = GdiDrawable(dest);
    const QRect area = QRect(dx0, dy0, w, h).intersected(can);
    const QRgb key = transparent == CLR_INVALID ? 0 : GdiRgb(transparent);
    if (table == 0xCC && transparent == CLR_INVALID && !flipX && !flipY && w == aw && h == ah &&
        Is32(in) && Is32(*out)) {
        // A plain copy: row by row, inside both surfaces.
        const QRect from = area.translated(sx - dx0, sy - dy0).intersected(srcCan);
        for (int row = from.top(); row <= from.bottom(); row++) {
            const QRgb *a = reinterpret_cast<const QRgb *>(in.constScanLine(row)) + from.left();
            QRgb *b = reinterpret_cast<QRgb *>(out->scanLine(row - sy + dy0)) + from.left() - sx + dx0;
            CopyOpaque(a, b, from.width());
        }
        return TRUE;
    }
    if (table == 0xCC && transparent == CLR_INVALID && !flipX && !flipY && Is32(in) && Is32(*out)) {
        // A plain stretch: each destination column's source column is
        // worked out once, then the rows are copied through it.
        std::vector<int> columns((size_t)std::max(0, area.width()));
        for (int px = area.left(); px <= area.right(); px++)
            columns[(size_t)(px - area.left())] = SourceStep(sx, aw, w, px - dx0);
        for (int py = area.top(); py <= area.bottom(); py++) {
            const int syy = SourceStep(sy, ah, h, py - dy0);
            if (syy < srcCan.top() || syy > srcCan.bottom())
                continue;
            const QRgb *inRow = reinterpret_cast<const QRgb *>(in.constScanLine(syy));
            QRgb *outRow = reinterpret_cast<QRgb *>(out->scanLine(py)) + area.left();
            for (size_t i = 0; i < columns.size(); i++) {
                const int sxx = columns[i];
                if (sxx >= srcCan.left() && sxx <= srcCan.right())
                    outRow[i] = inRow[sxx] | 0xFF000000u;
            }
        }
        return TRUE;
    }
    const bool usesPattern = ((table >> 4) & 0x0F) != (table & 0x0F);
    // 32-bit surfaces are read and written through row pointers taken once
    // a row; other formats pixel by pixel.
    const bool fast = Is32(*out) && (!usesSource || Is32(in));
    for (int py = area.top(); py <= area.bottom(); py++) {
        int iy = py - dy0;
        if (flipY)
            iy = h - 1 - iy;
        const int syy = usesSource ? SourceStep(sy, ah, h, iy) : 0;
        if (usesSource && (syy < srcCan.top() || syy > srcCan.bottom()))
            continue;
        QRgb *outRow = fast ? reinterpret_cast<QRgb *>(out->scanLine(py)) : nullptr;
        const QRgb *inRow = fast && usesSource ? reinterpret_cast<const QRgb *>(in.constScanLine(syy)) : nullptr;
        for (int px = area.left(); px <= area.right(); px++) {
            QRgb s = 0;
            if (usesSource) {
                int ix = px - dx0;
                if (flipX)
                    ix = w - 1 - ix;
                const int sxx = SourceStep(sx, aw, w, ix);
                if (sxx < srcCan.left() || sxx > srcCan.right())
                    continue;
                s = inRow ? inRow[sxx] | 0xFF000000u : GdiGetPx(in, sxx, syy);
                if (transparent != CLR_INVALID && (s & 0x00FFFFFFu) == (key & 0x00FFFFFFu))
                    continue;
            }
            QRgb pattern = 0xFF000000u;
            if (usesPattern)
                GdiBrushPixel(dest, dest->brush, px, py, &pattern);
            if (outRow) {
                outRow[px] = ApplyRop(table, pattern, s, outRow[px] | 0xFF000000u);
            } else {
                GdiSetPx(*out, px, py, ApplyRop(table, pattern, s, GdiGetPx(*out, px, py)));
            }
        }
    }
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop)
{
    return Blit(dest, x, y, width, height, source, sourceX, sourceY, width, height, rop, CLR_INVALID);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, DWORD rop)
{
    return Blit(dest, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, rop,
                CLR_INVALID);
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                    int sourceY, int sourceWidth, int sourceHeight, UINT transparent)
{
    if (width < 0 || height < 0 || sourceWidth < 0 || sourceHeight < 0)
        return FALSE;
    return Blit(dest, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight,
                SRCCOPY, transparent & 0x00FFFFFFu);
}

// ---- Gradients -----------------------------------------------------------

// Channel i of n steps from a to b (16-bit values), as an 8-bit value.
static int Ramp(COLOR16 a, COLOR16 b, int i, int n)
{
    if (n <= 1)
        return a >> 8;
    const long long v = a + ((long long)b - a) * i / (n - 1);
    return (int)(v >> 8);
}

static void FillGradientRect(HDC dc, const TRIVERTEX &v0, const TRIVERTEX &v1, bool vertical)
{
    QImage *image = GdiTarget(dc);
    const QRect full = DeviceRect(dc, v0.x, v0.y, v1.x, v1.y);
    const QRect r = full.intersected(GdiDrawable(dc));
    if (image == nullptr || r.isEmpty())
        return;
    // The first row (or column) takes the colour of the vertex nearer the
    // top (or left).
    const bool firstIsV0 = vertical ? v0.y <= v1.y : v0.x <= v1.x;
    const TRIVERTEX &a = firstIsV0 ? v0 : v1, &b = firstIsV0 ? v1 : v0;
    const int n = vertical ? full.height() : full.width();
    for (int y = r.top(); y <= r.bottom(); y++)
        for (int x = r.left(); x <= r.right(); x++) {
            const int i = vertical ? y - full.top() : x - full.left();
            GdiSetPx(*image, x, y,
                     qRgb(Ramp(a.Red, b.Red, i, n), Ramp(a.Green, b.Green, i, n),
                          Ramp(a.Blue, b.Blue, i, n)));
        }
}

BOOL GradientFill(HDC dc, const TRIVERTEX *vertices, ULONG vertexCount, void *mesh,
                  ULONG meshCount, ULONG mode)
{
    if (!GdiLive(dc, GdiDc) || vertices == nullptr || mesh == nullptr)
        return FALSE;
    if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)
        return FALSE;
    const GRADIENT_RECT *rects = static_cast<const GRADIENT_RECT *>(mesh);
    for (ULONG i = 0; i < meshCount; i++)
        if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount)
            return FALSE;
    for (ULONG i = 0; i < meshCount; i++)
        FillGradientRect(dc, vertices[rects[i].UpperLeft], vertices[rects[i].LowerRight],
                         mode == GRADIENT_FILL_RECT_V);
    return TRUE;
}

// ---- Edges -----------------------------------------------------------------

// One ring on the border of r (device pixels): top and left lines in
// light, then bottom and right in dark, which so own the two far corners.
static void Ring(HDC dc, const QRect &r, UINT sides, COLORREF light, COLORREF dark)
{
    if (r.isEmpty())
        return;
    if (sides & BF_TOP)
        GdiFillColour(dc, QRect(r.left(), r.top(), r.width(), 1), light);
    if (sides & BF_LEFT)
        GdiFillColour(dc, QRect(r.left(), r.top(), 1, r.height()), light);
    if (sides & BF_BOTTOM)
        GdiFillColour(dc, QRect(r.left(), r.bottom(), r.width(), 1), dark);
    if (sides & BF_RIGHT)
        GdiFillColour(dc, QRect(r.right(), r.top(), 1, r.height()), dark);
}

// Shrinks r by one pixel on each of the sides.
static QRect Inside(const QRect &r, UINT sides)
{
    return r.adjusted(sides & BF_LEFT ? 1 : 0, sides & BF_TOP ? 1 : 0, sides & BF_RIGHT ? -1 : 0,
                      sides & BF_BOTTOM ? -1 : 0);
}

BOOL DrawEdge(HDC dc, RECT *rect, UINT edge, UINT flags)
{
    if (!GdiLive(dc, GdiDc) || rect == nullptr)
        return FALSE;
    const UINT sides = flags & BF_RECT;
    QRect r = DeviceRect(dc, rect);
    const UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
    if (outer != 0) {
        COLORREF light, dark;
        if (flags & BF_MONO)
            light = dark = GetSysColor(COLOR_WINDOWFRAME);
        else if (flags & BF_FLAT)
            light = dark = GetSysColor(COLOR_BTNSHADOW);
        else if (outer & BDR_RAISEDOUTER)
            light = GetSysColor(COLOR_3DLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW);
        else
            light = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_BTNHIGHLIGHT);
        Ring(dc, r, sides, light, dark);
        r = Inside(r, sides);
    }
    if (inner != 0) {
        COLORREF light, dark;
        if (flags & BF_MONO)
            light = dark = GetSysColor(COLOR_WINDOW);
        else if (flags & BF_FLAT)
            light = dark = GetSysColor(COLOR_BTNFACE);
        else if (inner & BDR_RAISEDINNER)
            light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
        else
            light = GetSysColor(COLOR_3DDKSHADOW), dark = GetSysColor(COLOR_3DLIGHT);
        Ring(dc, r, sides, light, dark);
        r = Inside(r, sides);
    }
    if (flags & BF_MIDDLE)
        GdiFillColour(dc, r, GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
    if (flags & BF_ADJUST) {
        rect->left = r.left() - dc->origin.x;
        rect->top = r.top() - dc->origin.y;
        rect->right = r.left() + r.width() - dc->origin.x;
        rect->bottom = r.top() + r.height() - dc->origin.y;
    }
    return TRUE;
}
