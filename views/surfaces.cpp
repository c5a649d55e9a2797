#include "views/surfaces.h"

#include <algorithm>

#include "calendar/month_model.h"
#include "screen/scaling.h"
#include "settings/settings.h"

HBRUSH BaseBgBrush;
HBITMAP HeaderCellBitmap;
HBITMAP DayCellBitmap;
HBITMAP TodayCellBitmap;
HBITMAP MonthBitmap;
HBITMAP WeekStripBitmap;
HBITMAP WideWeekStripBitmap;

static unsigned SurfacesMade;

unsigned CellSurfacesMade(void)
{
    return SurfacesMade;
}

// The most FitCells allows, logical; 0 for no limit.
static int CellWidthLimit, CellHeightLimit;

// The week view's strips, sized when the surfaces are made and made
// (BaseBg) when the week view first draws them: the month view, which the
// program starts with, never shows them.
static SIZE WeekStripSize, WideWeekStripSize;
static bool WeekStripsDue;

static int Limited(int setting, int limit)
{
    return limit > 0 && limit < setting ? limit : setting;
}

int CellWidth(void)
{
    return Limited(AppSettings.MDayCellWidth, CellWidthLimit);
}

int CellHeight(void)
{
    return Limited(AppSettings.MDayCellHeight, CellHeightLimit);
}

BOOL FitCells(int width, int height)
{
    const int oldWidth = CellWidth(), oldHeight = CellHeight();
    CellWidthLimit = width;
    CellHeightLimit = height;
    return CellWidth() != oldWidth || CellHeight() != oldHeight;
}

BOOL MonthGridHasCells(void)
{
    return AppSettings.MDayCellWidth > 0 && AppSettings.MDayCellHeight > 0;
}

// Deletes *bitmap if there is one and creates it anew, width x height pixels,
// compatible with dc. *bitmap is NULL when the platform refuses the size.
static void RecreateBitmap(HBITMAP *bitmap, HDC dc, int width, int height)
{
    if (*bitmap)
        DeleteObject(*bitmap);
    *bitmap = width > 0 && height > 0 ? CreateCompatibleBitmap(dc, width, height) : nullptr;
}

// Fills the whole of bitmap with BaseBgBrush through memory context mem.
static void FillWithBaseBg(HDC mem, HBITMAP bitmap)
{
    BITMAP info;
    if (bitmap == nullptr || GetObject(bitmap, sizeof info, &info) == 0)
        return;
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    HGDIOBJ oldBrush = SelectObject(mem, BaseBgBrush);
    PatBlt(mem, 0, 0, info.bmWidth, info.bmHeight, PATCOPY);
    SelectObject(mem, oldBrush);
    SelectObject(mem, oldBitmap);
}

// A gradient channel from an 8-bit colour channel.
static COLOR16 GradientChannel(BYTE channel)
{
    return (COLOR16)(channel << 8);
}

// Fills the pixel rectangle from (left, top) to (right, bottom) with a
// vertical gradient from top colour to bottom colour, far edges excluded.
static void FillVerticalGradient(HDC dc, int left, int top, int right, int bottom, COLORREF topColour,
                                 COLORREF bottomColour)
{
    TRIVERTEX v[2] = {};
    v[0].x = left;
    v[0].y = top;
    v[0].Red = GradientChannel(GetRValue(topColour));
    v[0].Green = GradientChannel(GetGValue(topColour));
    v[0].Blue = GradientChannel(GetBValue(topColour));
    v[1].x = right;
    v[1].y = bottom;
    v[1].Red = GradientChannel(GetRValue(bottomColour));
    v[1].Green = GradientChannel(GetGValue(bottomColour));
    v[1].Blue = GradientChannel(GetBValue(bottomColour));
    GRADIENT_RECT mesh = {0, 1};
    GradientFill(dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
}

// Draws one cell background: BaseBg, the gradient inside a one-logical-pixel
// margin (far edges excluded) and, for a day cell, the frame in BaseBg.
static void DrawCellBackground(HDC mem, HBITMAP bitmap, int height, COLORREF top, COLORREF bottom, BOOL frame)
{
    if (bitmap == nullptr)
        return;
    FillWithBaseBg(mem, bitmap);
    HGDIOBJ old = SelectObject(mem, bitmap);
    const int w = CellWidth();
    FillVerticalGradient(mem, ScaleX(1), ScaleY(1), ScaleX(w - 1), ScaleY(height - 1), top, bottom);
    if (frame)
        DrawCellFrame(mem, 0, 0, AppSettings.BaseBg, FALSE);
    SelectObject(mem, old);
}

// The cell pictures and the month image, at the cells' size as drawn.
static void CreateCellSurfaces(HDC windowDc, HDC mem)
{
    const Settings &s = AppSettings;
    const int w = CellWidth(), h = CellHeight(), hh = s.MHeadCellHeight;
    RecreateBitmap(&HeaderCellBitmap, windowDc, ScaleX(w), ScaleY(hh));
    DrawCellBackground(mem, HeaderCellBitmap, hh, s.WeekBgTop, s.WeekBgBtm, FALSE);
    RecreateBitmap(&DayCellBitmap, windowDc, ScaleX(w), ScaleY(h));
    DrawCellBackground(mem, DayCellBitmap, h, s.DayBgTop, s.DayBgBtm, TRUE);
    RecreateBitmap(&TodayCellBitmap, windowDc, ScaleX(w), ScaleY(h));
    DrawCellBackground(mem, TodayCellBitmap, h, s.TodayBgTop, s.TodayBgBtm, TRUE);
    RecreateBitmap(&MonthBitmap, windowDc, ScaleX(7 * w), ScaleY(hh + 6 * h + s.TimeBarHeight));
    FillWithBaseBg(mem, MonthBitmap);
    SurfacesMade++;
}

void CreateViewSurfaces(HWND mainWindow)
{
    const Settings &s = AppSettings;
    if (BaseBgBrush)
        DeleteObject(BaseBgBrush);
    BaseBgBrush = CreateSolidBrush(s.BaseBg);

    HDC windowDc = GetDC(mainWindow);
    HDC mem = CreateCompatibleDC(windowDc);
    CreateCellSurfaces(windowDc, mem);
    // The week view's strips keep the settings' cell size.
    const int w = s.MDayCellWidth, h = s.MDayCellHeight, hh = s.MHeadCellHeight;
    WeekStripSize = {ScaleX(7 * w), ScaleY(2 * (h + hh))};
    WideWeekStripSize = {ScaleX(IsLongScreen() ? 350 : 280), ScaleY(2 * (h + hh))};
    RecreateBitmap(&WeekStripBitmap, windowDc, 0, 0);
    RecreateBitmap(&WideWeekStripBitmap, windowDc, 0, 0);
    WeekStripsDue = true;

    ReleaseDC(mainWindow, windowDc);
    DeleteDC(mem);
}

void MakeWeekStrips(void)
{
    if (!WeekStripsDue)
        return;
    WeekStripsDue = false;
    HDC mem = CreateCompatibleDC(nullptr);
    RecreateBitmap(&WeekStripBitmap, mem, WeekStripSize.cx, WeekStripSize.cy);
    FillWithBaseBg(mem, WeekStripBitmap);
    RecreateBitmap(&WideWeekStripBitmap, mem, WideWeekStripSize.cx, WideWeekStripSize.cy);
    FillWithBaseBg(mem, WideWeekStripBitmap);
    DeleteDC(mem);
}

void RecreateCellSurfaces(HWND mainWindow)
{
    if (BaseBgBrush == nullptr)
        return;  // not made yet: CreateViewSurfaces makes them
    HDC windowDc = GetDC(mainWindow);
    HDC mem = CreateCompatibleDC(windowDc);
    CreateCellSurfaces(windowDc, mem);
    ReleaseDC(mainWindow, windowDc);
    DeleteDC(mem);
}

// One corner stroke: a vertical line at column offset, rows first to last
// inclusive, all pixels from the cell's top-left (X, Y).
struct CornerStroke {
    signed char column, first, last;
};

// The strokes that round the corners of a 30 x 21 cell below 192 DPI ...
static const CornerStroke SmallCorners[] = {
    {1, 1, 4},    {2, 1, 2},    {3, 1, 1},     // top left
    {1, 16, 19},  {2, 18, 19},  {3, 19, 19},   // bottom left
    {28, 1, 4},   {27, 1, 2},   {26, 1, 1},    // top right
    {28, 16, 19}, {27, 18, 19}, {26, 19, 19},  // bottom right
};

// ... and of its 60 x 42 pixels from 192 DPI up.
static const CornerStroke LargeCorners[] = {
    {2, 2, 15},   {3, 2, 11},   {4, 2, 9},    {5, 2, 5},    {6, 2, 3},    {7, 2, 2},    // top left
    {2, 26, 39},  {3, 28, 39},  {4, 32, 39},  {5, 34, 39},  {6, 38, 39},  {7, 39, 39},  // bottom left
    {57, 2, 15},  {56, 2, 11},  {55, 2, 9},   {54, 2, 5},   {53, 2, 3},   {52, 2, 2},   // top right
    {57, 26, 39}, {56, 28, 39}, {55, 32, 39}, {54, 34, 39}, {53, 38, 39}, {52, 39, 39}, // bottom right
};

void DrawCellFrame(HDC dc, int x, int y, COLORREF colour, BOOL headerOffset)
{
    if (!MonthGridHasCells())
        return;
    const Settings &s = AppSettings;
    const int top = headerOffset ? y + s.MHeadCellHeight : y;
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const int X = ScaleX(x), Y = ScaleY(top);
    const int R = ScaleX(x + CellWidth()) - 1, B = ScaleY(top + CellHeight()) - 1;
    const bool large = ScreenDpiX() >= 192;
    // In a cell smaller than the strokes were made for, the right and
    // bottom corners' strokes move in with its edges.
    const int design = large ? 2 : 1;
    const int inX = std::min(0, R - X - (30 * design - 1)), inY = std::min(0, B - Y - (21 * design - 1));
    if (!large) {
        const POINT outline[] = {{X, Y}, {R, Y}, {R, B}, {X, B}, {X, Y}};
        Polyline(dc, outline, 5);
    } else {
        const POINT outline[] = {{X, Y},         {R, Y},         {R, B},     {X, B}, {X, Y + 1},
                                 {R - 1, Y + 1}, {R - 1, B - 1}, {X + 1, B - 1}, {X + 1, Y + 1}};
        Polyline(dc, outline, 9);
    }
    const CornerStroke *strokes = large ? LargeCorners : SmallCorners;
    const int count = large ? (int)(sizeof LargeCorners / sizeof *LargeCorners)
                            : (int)(sizeof SmallCorners / sizeof *SmallCorners);
    for (int i = 0; i < count; i++) {
        const int dx = strokes[i].column >= 15 * design ? inX : 0, dy = strokes[i].first >= 10 * design ? inY : 0;
        MoveToEx(dc, X + strokes[i].column + dx, Y + strokes[i].first + dy, nullptr);
        LineTo(dc, X + strokes[i].column + dx, Y + strokes[i].last + dy + 1);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// Draws the frame of cell index (0..41) in colour on MonthBitmap through
// mem, which holds it.
static void FrameCell(HDC mem, int index, COLORREF colour)
{
    if (index < 0 || index >= MonthCellCount)
        return;
    DrawCellFrame(mem, CellWidth() * (index % 7), (index / 7) * CellHeight(), colour, TRUE);
}

void DrawCursor(int previous)
{
    if (MonthBitmap == nullptr)
        return;
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, MonthBitmap);
    if (previous != NoSelection)
        FrameCell(mem, previous, AppSettings.BaseBg);
    if (MonthModel.selection != NoSelection)
        FrameCell(mem, MonthModel.selection, AppSettings.Cursor);
    SelectObject(mem, old);
    DeleteDC(mem);
}

void EraseCursor(int index)
{
    if (MonthBitmap == nullptr)
        return;
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, MonthBitmap);
    FrameCell(mem, index, AppSettings.BaseBg);
    SelectObject(mem, old);
    DeleteDC(mem);
}

ListRowColours BeginListRow(const DRAWITEMSTRUCT *item)
{
    HDC dc = item->hDC;
    const ListRowColours saved = {GetTextColor(dc), GetBkColor(dc)};
    COLORREF fill = saved.back;
    if (item->itemState & ODS_SELECTED) {
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        fill = GetSysColor(COLOR_HIGHLIGHT);
    }
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc, &item->rcItem, brush);
    DeleteObject(brush);
    return saved;
}

void EndListRow(HDC dc, ListRowColours saved)
{
    SetTextColor(dc, saved.text);
    SetBkColor(dc, saved.back);
}
