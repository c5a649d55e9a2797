// Graphics of the handheld platform as the program calls it: device
// contexts, pens, brushes, fonts, bitmaps, text, shapes, copies, gradients,
// edges, system colours, image lists and icons.
//
// Every handle names a record of this layer by a slot of its handle table
// and the slot's generation: a deleted object's handle is refused by every
// function and never names an object made later. The layer draws on 32-bit
// images (0xFFRRGGBB) with every line, shape and fill pixel-exact in the
// platform's conventions:
//   - rectangles are right/bottom exclusive;
//   - a line leaves out its end point;
//   - Rectangle, Ellipse and RoundRect outline with the pen (inside the
//     rectangle) and fill the interior with the brush; with the null pen the
//     filled area is one pixel smaller on the right and at the bottom;
//   - Polygon fills with the even-odd (alternate) rule.
// Text is antialiased; glyph pixels are not part of any contract.
//
// Ownership follows the platform: whoever creates an object deletes it with
// DeleteObject (DeleteDC for contexts, ImageList_Destroy, DestroyIcon).
// An object selected into a context cannot be deleted; a context does not
// own what is selected into it. Stock objects are never freed.
// All functions belong to the one user-interface thread.
#pragma once

#include "platform/base/resource.h"
#include "platform/base/wintypes.h"

DECLARE_HANDLE(HRGN);
typedef HANDLE HGLOBAL;
typedef uintptr_t ULONG_PTR;
typedef USHORT COLOR16;

#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu
#define HGDI_ERROR ((HGDIOBJ)(intptr_t)-1)

// ---- Records ----------------------------------------------------------

#define LF_FACESIZE 32
struct LOGFONTW {
    LONG lfHeight;  // < 0: character height (em) in pixels; > 0: cell height; 0: default
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTW LOGFONT;

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_SWISS 0x20

struct TEXTMETRICW {
    LONG tmHeight;  // ascent + descent
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;  // TMPF_FIXED_PITCH set means variable pitch, as on the platform
    BYTE tmCharSet;
};
typedef TEXTMETRICW TEXTMETRIC;
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void *bmBits;  // non-NULL only for a bitmap with its own pixel memory (a DIB section)
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // > 0 bottom-up rows, < 0 top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
#define BI_RGB 0
#define DIB_RGB_COLORS 0

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;  // x is the width
    COLORREF lopnColor;
};

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_PATTERN 3

struct TRIVERTEX {
    LONG x;
    LONG y;
    COLOR16 Red;  // 16-bit channels: the 8-bit value shifted left by 8
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
};

struct GRADIENT_RECT {
    ULONG UpperLeft;  // vertex indices
    ULONG LowerRight;
};
#define GRADIENT_FILL_RECT_H 0x00
#define GRADIENT_FILL_RECT_V 0x01
#define GRADIENT_FILL_TRIANGLE 0x02

// ---- Stock objects, device capabilities, system colours ---------------

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

// Returns a stock object (never to be deleted; DeleteObject ignores it),
// NULL for an unknown index.
HGDIOBJ GetStockObject(int index);

#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2

// One capability of a context. Every context of this layer but a printer's
// describes the device's screen: LOGPIXELSX/Y = DeviceDpi(), HORZRES/VERTRES
// = the screen's size, BITSPIXEL 32, PLANES 1. A printer context gives
// TECHNOLOGY DT_RASPRINTER, its page's pixels and its resolution. 0 for an
// unknown index or an invalid context.
int GetDeviceCaps(HDC dc, int index);

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_STATIC 25
#define COLOR_STATICTEXT 26
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT
#define SYS_COLOR_INDEX_FLAG 0x40000000

// The device's fixed system colours (a light handheld theme). The index
// flag SYS_COLOR_INDEX_FLAG is accepted and ignored. 0 for an unknown index.
COLORREF GetSysColor(int index);

// A stock solid brush of a system colour; NULL for an unknown index.
// Never to be deleted (DeleteObject ignores it).
HBRUSH GetSysColorBrush(int index);

// ---- Device contexts --------------------------------------------------

// A new memory context whose surface is a 1 x 1 stock bitmap until a bitmap
// is selected. dc may be NULL (the screen) or any context. The caller
// deletes it with DeleteDC. NULL when memory runs out.
HDC CreateCompatibleDC(HDC dc);

// Deselects everything the context holds (the objects stay alive, owned by
// their creators) and frees the context. FALSE for an invalid handle.
BOOL DeleteDC(HDC dc);

// Selects a pen, brush, font or bitmap (bitmaps only into memory contexts,
// and a bitmap into one context at a time) and returns the object it
// replaces, which the caller should select back before deleting the
// context. A region is taken as SelectClipRgn and returns the region type.
// NULL on failure (invalid handle, bitmap already selected elsewhere).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

// Frees an object the caller created. TRUE on success and for stock
// objects (which stay); FALSE for an invalid handle or an object that is
// selected into a context.
BOOL DeleteObject(HGDIOBJ object);

// Copies the object's description into buffer: BITMAP for a bitmap,
// LOGFONTW for a font, LOGPEN for a pen, LOGBRUSH for a brush. With
// buffer NULL returns the size needed. Returns the bytes written, 0 on
// failure (invalid handle, buffer too small).
int GetObjectW(HGDIOBJ object, int size, void *buffer);
#define GetObject GetObjectW

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10
// The object of a kind currently selected into dc; NULL on failure.
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

// Colours and modes of a context. Each setter returns the previous value;
// CLR_INVALID (or 0 for the mode) for an invalid context.
#define TRANSPARENT 1
#define OPAQUE 2
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);

// The origin of logical coordinates in device pixels: every drawing
// coordinate of the context is moved by it. previous may be NULL.
// FALSE for an invalid context.
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT *previous);
BOOL GetViewportOrgEx(HDC dc, POINT *origin);

// The device pixel where pattern brushes start; previous may be NULL.
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT *previous);

// Stretch modes are accepted for compatibility; StretchBlt always copies the
// nearest source pixel (COLORONCOLOR). Returns the previous mode, 0 on failure.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
int SetStretchBltMode(HDC dc, int mode);

// ---- Clipping (rectangles only) ----------------------------------------

#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

// A rectangular region (device coordinates) the caller deletes with
// DeleteObject. NULL when memory runs out.
HRGN CreateRectRgn(int left, int top, int right, int bottom);

// Makes region (copied; NULL = none) the context's clip rectangle.
// Returns the region type, ERROR for an invalid handle.
int SelectClipRgn(HDC dc, HRGN region);

// Narrows the clip to its intersection with a rectangle in logical
// coordinates. Returns the resulting region type, ERROR for an invalid DC.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);

// The clip box in logical coordinates (the surface when there is no clip).
int GetClipBox(HDC dc, RECT *box);

// ---- Bitmaps ----------------------------------------------------------

// Limits: a bitmap is at most 16384 pixels a side and 64 M pixels in all,
// so that sizes and strides stay far inside 32-bit arithmetic.

// A new black colour bitmap (32 bits a pixel, no pixel memory of its own in
// the BITMAP sense) of width x height. Every context of this layer is in
// colour, so the bitmap is in colour whatever dc holds. The caller deletes
// it. NULL for a size outside the limits or when memory runs out.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);

// A new DIB section of 24 or 32 bits a pixel (biCompression BI_RGB). *bits
// receives its pixel memory, which the bitmap owns: rows always top-down
// (as for a negative biHeight), each padded to 4 bytes; 32-bit pixels are
// 0xXXRRGGBB, 24-bit ones blue, green, red bytes. Drawing and the memory
// are the same pixels. section and offset must be NULL/0. The caller
// deletes it. NULL (and *bits NULL) on failure.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section,
                         DWORD offset);

// The colour of one pixel in logical coordinates; CLR_INVALID outside the
// surface or the clip.
COLORREF GetPixel(HDC dc, int x, int y);

// Sets one pixel; returns the colour set, CLR_INVALID when outside.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);

// ---- Resources --------------------------------------------------------

#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_RCDATA MAKEINTRESOURCE(10)

// Finds a resource by name and type. For RT_BITMAP, LockResource gives a
// packed device-independent bitmap as stored in a resource: a
// BITMAPINFOHEADER (biXPelsPerMeter/biYPelsPerMeter as recorded, 0 when
// none), then the palette as RGBQUADs, then the rows bottom-up, each padded
// to 4 bytes. Any other type is looked up among the raw data resources
// (FindResData). The handle belongs to the layer and lives for the process
// (nothing to free). NULL when there is no such resource.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
#define FindResource FindResourceW

// The resource's data handle (the same for every call); NULL for NULL.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);

// The resource's bytes, owned by the layer, valid for the process.
void *LockResource(HGLOBAL data);

// Size in bytes of what LockResource gives; 0 for NULL.
DWORD SizeofResource(HMODULE module, HRSRC resource);

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x0000
#define LR_MONOCHROME 0x0001
#define LR_LOADFROMFILE 0x0010
#define LR_DEFAULTSIZE 0x0040
#define LR_CREATEDIBSECTION 0x2000
#define LR_SHARED 0x8000

// A new bitmap from bitmap resource name of instance, as a device bitmap
// (32 bits a pixel, bmBits NULL). The caller deletes it. NULL when the
// resource is missing.
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
#define LoadBitmap LoadBitmapW

// Loads a bitmap or icon resource. IMAGE_BITMAP: at its natural size when
// width and height are 0, else stretched to them (nearest pixel); with
// LR_CREATEDIBSECTION a DIB section keeping the resource's bits per pixel
// (an 8-bit one keeps its palette indices as bmBits: a read-only copy that
// drawing into the bitmap does not change), otherwise a device bitmap. The
// caller deletes it with DeleteObject. IMAGE_ICON: a new icon at the given
// size (0 = natural) that the caller frees with DestroyIcon. LR_SHARED and
// colour flags are accepted and ignored; files (LR_LOADFROMFILE) and
// cursors are not supported. NULL on failure.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags);
#define LoadImage LoadImageW

// ---- Pens, brushes, fonts ---------------------------------------------

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5

// A new pen the caller deletes. Width 0 or 1 draws one pixel. A wider pen
// draws a straight (horizontal or vertical) line centred across it (the
// extra pixel of an even width falls to the left/top) and exactly as long
// as a thin one; a slanted wide line is a trail of width x width squares.
// PS_DOT draws one pixel on, one off; PS_DASH three on, one off; the gaps
// take the background colour in OPAQUE mode. Styled pens are always one
// pixel wide. NULL for an unknown style or no memory.
HPEN CreatePen(int style, int width, COLORREF colour);

// A new solid brush the caller deletes. NULL when memory runs out.
HBRUSH CreateSolidBrush(COLORREF colour);

// A new brush tiling a copy of bitmap (taken now; the bitmap may be deleted
// afterwards), anchored at the context's brush origin. The caller deletes
// it. NULL for an invalid bitmap.
HBRUSH CreatePatternBrush(HBITMAP bitmap);

// A new font the caller deletes. The face name is copied up to 31
// characters (a longer or unterminated field is cut). A face that the
// system does not have - among them "Tahoma" and "MS UI Gothic" - is drawn
// with the Japanese gothic font (IPA P Gothic or IPA Gothic, found through
// the system's font configuration). GetObject returns the description as
// given, face name cut. lfEscapement, lfOrientation and lfWidth are
// ignored. NULL when memory runs out.
HFONT CreateFontIndirectW(const LOGFONTW *description);
#define CreateFontIndirect CreateFontIndirectW

// Metrics of the context's font. FALSE for an invalid context.
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW *metrics);
#define GetTextMetrics GetTextMetricsW

// Width (advance) and height (the font's ascent + descent) of count
// characters of text in the context's font. FALSE for an invalid context
// or count < 0.
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE *size);
#define GetTextExtentPoint32 GetTextExtentPoint32W

// ---- Text --------------------------------------------------------------

// Draws count characters with the top-left of the first character cell at
// (x, y), in the text colour; in OPAQUE mode the text's cell box is filled
// with the background colour first. FALSE for an invalid context.
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
#define TextOut TextOutW

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
// As TextOut; ETO_OPAQUE fills rect with the background colour whatever
// the mode; ETO_CLIPPED clips the text to rect. widths, when not NULL,
// gives each character's advance. rect may be NULL without those options.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT *rect, LPCWSTR text, UINT count,
                 const INT *widths);
#define ExtTextOut ExtTextOutW

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000

// Formats text (count -1 = up to its terminator) in rect. Lines break at
// '\n' unless DT_SINGLELINE; DT_WORDBREAK also breaks at spaces and between
// Japanese characters to fit the width. DT_VCENTER and DT_BOTTOM apply to
// DT_SINGLELINE only, as on the platform (otherwise the text starts at the
// top). Without DT_NOPREFIX "&x" draws x ("&&" draws '&'; no underline).
// DT_END_ELLIPSIS cuts a too-long line and ends it with "...". The text is
// clipped to rect unless DT_NOCLIP. OPAQUE mode fills each line's box with
// the background colour. DT_CALCRECT draws nothing and sets rect's right
// and bottom to the size the text needs. Returns the height of the text,
// 0 on failure.
int DrawTextW(HDC dc, LPCWSTR text, int count, RECT *rect, UINT format);
#define DrawText DrawTextW

// ---- Lines and shapes ---------------------------------------------------

// Moves the current position; previous may be NULL. FALSE for an invalid DC.
BOOL MoveToEx(HDC dc, int x, int y, POINT *previous);

// Draws with the pen from the current position to (x, y), leaving out
// (x, y), and moves the current position there. FALSE for an invalid DC.
BOOL LineTo(HDC dc, int x, int y);

// Connected lines through count points; every end point is left out except
// that a later segment starts on it. The current position is not used.
BOOL Polyline(HDC dc, const POINT *points, int count);

// Filled (alternate rule) and outlined closed polygon. FALSE for count < 2.
BOOL Polygon(HDC dc, const POINT *points, int count);

// Outline with the pen, interior with the brush (see the file comment).
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);

// Rectangle with rounded corners of ellipse size cornerWidth x cornerHeight,
// and the ellipse in a rectangle. Their curves are close to the platform's
// but not promised pixel for pixel.
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);

// Fills rect with brush (a brush handle, or a system colour index + 1 cast
// to HBRUSH). Returns 0 on failure, non-zero on success.
int FillRect(HDC dc, const RECT *rect, HBRUSH brush);

// A one-pixel frame just inside rect in the brush.
int FrameRect(HDC dc, const RECT *rect, HBRUSH brush);

// Inverts every colour of rect.
BOOL InvertRect(HDC dc, const RECT *rect);

// Inverts every second pixel of a one-pixel frame inside rect (pixels whose
// x + y is even), so that drawing it twice restores the pixels.
BOOL DrawFocusRect(HDC dc, const RECT *rect);

#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER 0x0003
#define BDR_INNER 0x000C
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

// Draws up to two one-pixel rings inside rect: the outer ring on rect's
// border, the inner one inside it. Raised outer: COLOR_3DLIGHT top/left,
// COLOR_3DDKSHADOW bottom/right; raised inner: COLOR_BTNHIGHLIGHT /
// COLOR_BTNSHADOW; sunken outer: COLOR_BTNSHADOW / COLOR_BTNHIGHLIGHT;
// sunken inner: COLOR_3DDKSHADOW / COLOR_3DLIGHT. The bottom/right lines
// own the top-right and bottom-left corner pixels. BF_MIDDLE fills the
// rest with COLOR_BTNFACE; BF_FLAT and BF_MONO draw flat rings; BF_ADJUST
// shrinks rect by what was drawn on each side. FALSE for an invalid DC.
BOOL DrawEdge(HDC dc, RECT *rect, UINT edge, UINT flags);

// ---- Copies -------------------------------------------------------------

#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

// Fills a rectangle (width and height may be negative) by a raster
// operation of the brush and the destination: PATCOPY, PATINVERT,
// DSTINVERT, BLACKNESS, WHITENESS (any operation code works: the code's
// middle byte is the truth table). FALSE for an invalid DC.
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

// Copies a rectangle from source to dest by a raster operation of source,
// destination and the destination's brush (SRCCOPY, SRCAND, SRCPAINT ...).
// The two may be the same context, overlapping. Source pixels outside the
// source surface leave the destination as it was. FALSE on failure.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop);

// As BitBlt, stretching sourceWidth x sourceHeight to width x height by
// the nearest pixel: destination pixel i takes source pixel
// i * sourceWidth / width (rounded down), so a doubling repeats each
// pixel twice. Negative sizes mirror.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, DWORD rop);

// As StretchBlt with SRCCOPY, leaving out the source pixels of the colour
// transparent.
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                    int sourceY, int sourceWidth, int sourceHeight, UINT transparent);

// Fills rectangles with two-colour gradients (mode GRADIENT_FILL_RECT_H or
// _V; triangles are not supported). Each GRADIENT_RECT names two vertices;
// the rectangle runs from the smaller to the larger x and y, the far edges
// excluded. For _V the row at offset i of n rows takes the colour of the
// upper vertex plus (lower - upper) * i / (n - 1) in each 16-bit channel
// (truncated, then the high byte), so the first row is exactly the upper
// vertex's colour and the last exactly the lower one's; _H does the same
// over columns from left to right. Alpha is ignored. FALSE on failure.
BOOL GradientFill(HDC dc, const TRIVERTEX *vertices, ULONG vertexCount, void *mesh,
                  ULONG meshCount, ULONG mode);

// ---- Icons ------------------------------------------------------------

// The icon resource name of instance, shared: the same handle every time,
// never to be freed (DestroyIcon ignores it). NULL when missing.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
#define LoadIcon LoadIconW

// Draws an icon at its own size, blended by its alpha. FALSE on failure.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

#define DI_NORMAL 0x0003
// Draws an icon stretched to width x height (0 = its own size).
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step,
                HBRUSH flicker, UINT flags);

// Frees an icon from LoadImage; a shared icon stays. FALSE for an invalid
// handle.
BOOL DestroyIcon(HICON icon);

// ---- Image lists ------------------------------------------------------

#define ILC_MASK 0x0001
#define ILC_COLOR 0x0000
#define ILC_COLORDDB 0x00FE
#define ILC_COLOR4 0x0004
#define ILC_COLOR8 0x0008
#define ILC_COLOR16 0x0010
#define ILC_COLOR24 0x0018
#define ILC_COLOR32 0x0020
#define ILD_NORMAL 0x0000
#define ILD_TRANSPARENT 0x0001
#define ILD_MASK 0x0010

// A new empty list of width x height images. Images are kept in full
// colour whatever the colour flag; ILC_MASK makes the list keep masks.
// initial and grow are hints. The caller frees it with ImageList_Destroy.
// NULL for a size outside 1..16384 or no memory.
HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);

// Frees a list. FALSE for an invalid handle.
BOOL ImageList_Destroy(HIMAGELIST list);

// Appends the images of bitmap: (bitmap width / image width) images, cut
// from the left. mask (may be NULL) is a bitmap of the same size whose
// white pixels are transparent (used with ILC_MASK only). The bitmaps stay
// the caller's. Returns the index of the first new image, -1 on failure
// (invalid handle, bitmap narrower than one image, or too small a mask).
int ImageList_Add(HIMAGELIST list, HBITMAP bitmap, HBITMAP mask);

// As ImageList_Add with the pixels of the colour mask transparent (when the
// list has ILC_MASK). The bitmap is not changed.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask);

// Draws image index at (x, y): ILD_NORMAL and ILD_TRANSPARENT leave masked
// pixels as they were; ILD_MASK draws the mask (black = opaque, white =
// transparent). FALSE for an invalid handle or index.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);

// The number of images; 0 for an invalid handle.
int ImageList_GetImageCount(HIMAGELIST list);

// The size of the list's images. FALSE for an invalid handle.
BOOL ImageList_GetIconSize(HIMAGELIST list, int *width, int *height);

// A new list from bitmap resource name: images width pixels wide and as high
// as the bitmap, masked by the colour mask (CLR_NONE = no mask, CLR_DEFAULT
// = the top-left pixel's colour). type must be IMAGE_BITMAP; flags are
// those of LoadImage (LR_CREATEDIBSECTION gives the list the resource's
// colour-depth flag). The caller frees it with ImageList_Destroy. NULL on
// failure (missing resource, width 0 or wider than the bitmap).
HIMAGELIST ImageList_LoadImageW(HINSTANCE instance, LPCWSTR name, int width, int grow,
                                COLORREF mask, UINT type, UINT flags);
#define ImageList_LoadImage ImageList_LoadImageW

// ---- Printing ------------------------------------------------------------------

// A printer context draws pages: StartDoc, then StartPage ... EndPage for
// each page, then EndDoc; DeleteDC frees it. Its coordinates are device
// pixels of the printable page (GetDeviceCaps: HORZRES, VERTRES, and
// LOGPIXELSX/Y for its resolution). Fills, lines and text are drawn (text
// stays text, its font embedded in a PDF); bitmaps and shapes are not.
struct DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;
    LPCWSTR lpszDatatype;
    DWORD fwType;
};
typedef DOCINFOW DOCINFO;

// Each returns a positive number on success, 0 (SP_ERROR) on failure:
// a context that is no printer's, pages out of order, or a device that
// cannot be written (EndDoc then reports it).
int StartDocW(HDC dc, const DOCINFOW *info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
#define StartDoc StartDocW
#define SP_ERROR 0

// Paper of printed pages (JIS B4 for B4).
enum GdiPaper { GDI_PAPER_A4, GDI_PAPER_A3, GDI_PAPER_B4, GDI_PAPER_LETTER };

// A printer context writing a PDF file at path (UTF-8) at 300 dots an
// inch, on paper in landscape or portrait. The file is written by EndDoc.
// NULL when memory runs out.
HDC GdiCreatePdfDC(const char *path, int paper, BOOL landscape);

