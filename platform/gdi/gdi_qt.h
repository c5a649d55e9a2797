// The graphics layer's bridge to the window system (platform/ui, the device
// window). Only the layer includes this file: it brings in Qt.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QStringList>

#include "platform/gdi/gdi.h"

class QPagedPaintDevice;

#include <string>

// A context that draws on image, a window's backing image (any 32-bit
// format). The caller keeps the image alive while the context lives and
// frees the context with DeleteDC. Bitmaps cannot be selected into it.
// NULL for a NULL or null image, or when memory runs out.
HDC GdiCreateImageDC(QImage *image);

// The screen's context (for GetDC(NULL)): a 1 x 1 image of its own inside,
// device capabilities from the device configuration. The caller frees it
// with DeleteDC. NULL when memory runs out.
HDC GdiCreateScreenDC(void);

// The pixels of a bitmap, for a picture control or a screenshot, owned by
// the bitmap and valid until DeleteObject. The image works on the bitmap's
// own memory: drawing into the bitmap shows in it, and a copy of it shares
// that memory, so anything kept beyond the bitmap's life must be a deep copy
// (QImage::copy()). The image may be replaced by the next call. NULL for an
// invalid handle.
QImage *GdiBitmapImage(HBITMAP bitmap);

// A new device bitmap (32 bits a pixel) holding a copy of image. The
// caller deletes it with DeleteObject. NULL for a null image, a size
// outside the bitmap limits or no memory.
HBITMAP GdiBitmapFromImage(const QImage &image);

// The Qt font that draws font (its size in pixels), with the face fallback
// applied. The default font for NULL or an invalid handle.
QFont GdiQFont(HFONT font);

// Reads the installed fonts on a thread of its own from the start of the
// program, so that the first text drawn need not wait for all of it:
// GdiStartFontWarmUp before the application is made (fontconfig's part),
// GdiFontWarmUpMayAskQt once it is (Qt's part). The first font resolved,
// and GdiFinishFontWarmUp, wait for the reading to end; call
// GdiFinishFontWarmUp before the application goes. All on the main
// thread. These functions can't fail.
void GdiStartFontWarmUp(void);
void GdiFontWarmUpMayAskQt(void);
void GdiFinishFontWarmUp(void);

// An opaque Qt colour of a colour reference. This function can't fail.
QColor GdiQColor(COLORREF colour);

// Breaks text into lines no wider than width for metrics m: at newlines, at
// spaces and between Japanese characters, by the Japanese line-breaking
// rules (no line begins with a closing bracket, "、", "。", "？", a small
// kana or a prolonged-sound mark; none ends with an opening bracket). A
// piece that cannot be broken and is wider than a line stands alone.
QStringList GdiWrapText(const QFontMetrics &m, const QString &text, int width);

// A copy of an icon's pixels (ARGB32 premultiplied); a null image for an
// invalid handle.
QImage GdiIconImage(HICON icon);

// Keeps the text that the context draws from now on (every run of TextOut,
// ExtTextOut and DrawText, joined by spaces), so that the driver can show a
// row of an owner-drawn list as text. GdiEndTextCapture returns it and
// stops keeping. Nothing for an invalid handle.
void GdiBeginTextCapture(HDC dc);
std::wstring GdiEndTextCapture(HDC dc);

// A printer context drawing on device (a QPrinter of the desktop's print
// dialog), which it deletes with itself when owns. NULL when memory runs
// out (an owned device is deleted).
HDC GdiCreatePrinterDC(QPagedPaintDevice *device, bool owns);

