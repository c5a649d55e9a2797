#include "monthview/month_grid.h"

#include "appointments/appt_lists.h"
#include "calendar/almanac.h"
#include "calendar/dates.h"
#include "calendar/month_model.h"
#include "resources/resources.h"
#include "screen/scaling.h"
#include "settings/settings.h"
#include "views/surfaces.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

// One-character weekday names, 0 = Sunday.

BOOL HoursMapped(void)
{
    return AppSettings.BarEndTime > AppSettings.BarStartTime;
}

int HourToX(float t, int x0, int length)
{
    if (!HoursMapped())
        return x0;
    const int s = AppSettings.BarStartTime, e = AppSettings.BarEndTime;
    const int T = (int)(t * 100.0f);
    return x0 + ((length * (T - 100 * s)) / (e - s)) / 100;
}

int HourTickOffset(int h, int length)
{
    if (!HoursMapped())
        return 0;
    const int s = AppSettings.BarStartTime, e = AppSettings.BarEndTime;
    return (length * (h - s)) / (e - s);
}

int LastTickHour(void)
{
    return HoursMapped() ? AppSettings.BarEndTime : AppSettings.BarStartTime;
}

// Fills the rectangle of logical corners (left, top) - (right, bottom) with
// brush.
static void FillLogical(HDC dc, int left, int top, int right, int bottom, HBRUSH brush)
{
    const RECT r = {ScaleX(left), ScaleY(top), ScaleX(right), ScaleY(bottom)};
    FillRect(dc, &r, brush);
}

// The weekday header: the header picture and the weekday's name per column.
static void DrawHeader(HDC dc, HDC cells)
{
    const Settings &s = AppSettings;
    const int w = CellWidth(), hh = s.MHeadCellHeight;
    HFONT font = CreatePointFont(dc, s.BaseFontName, 400, s.FSHead);
    HGDIOBJ oldFont = SelectObject(dc, font);
    HGDIOBJ oldCell = SelectObject(cells, HeaderCellBitmap);
    for (int c = 0; c < 7; c++) {
        const int d = ColumnWeekday(c);
        RECT r = {ScaleX(c * w), 0, ScaleX(c * w + w), ScaleY(hh)};
        if (HeaderCellBitmap)
            BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, cells, 0, 0, SRCCOPY);
        SetTextColor(dc, WeekdayColour(d));
        DrawText(dc, ProgramString(IDS_WEEKDAY_SUNDAY + d), -1, &r, DT_CENTER | DT_TOP);
    }
    SelectObject(cells, oldCell);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

// Where one appointment's mark lies in a cell's strip and how thick it is,
// all logical; x0 and x1 are the strip's ends.
static void PlaceCellMark(const DayApptLink *link, int x0, int x1, int *left, int *right, int *thickness)
{
    const ApptItem *a = link->appt;
    const float s = AppSettings.BarStartTime, e = AppSettings.BarEndTime;
    const float start = a->startHour, end = a->endHour;
    const int length = x1 - x0;
    *left = HourToX(start, x0, length);
    *right = HourToX(end, x0, length);
    if (!HoursMapped()) {
        *left = x0, *right = x1, *thickness = 1;
        return;
    }
    if (link->startsBefore == 1 || link->continuesAfter == 1 || a->allDay == 1) {
        *thickness = 1;
        if (link->startsBefore == 1 || a->allDay == 1)
            *left = x0;
        if (link->continuesAfter == 1 || a->allDay == 1)
            *right = x1;
        if (link->startsBefore != 1 && a->allDay != 1) {
            if (start < s)
                *left = x0;
            if (start > e)
                *left = x1;
        }
        if (link->continuesAfter != 1 && a->allDay != 1) {
            if (end < s)
                *right = x0;
            if (end > e)
                *right = x1;
        }
        return;
    }
    *thickness = 3;
    if (start < s)
        *left = x0;
    if (start > e)
        *left = x1;
    if (end < s)
        *right = x0;
    if (end > e)
        *right = x1;
}

StripCover::StripCover(int x0, int x1, int thickest)
    : x0_(x0), x1_(x1), width_(std::max(x1 - x0, 0)), thickest_(thickest), covered_((size_t)width_, 0)
{
}

bool StripCover::Shows(const StripMark &m)
{
    if (m.from < x0_ || m.to > x1_)
        return true;  // outside the strip: drawn as it is
    if (Full())
        return false;
    bool shows = false;
    for (int x = m.from; x < m.to; x++) {
        int &c = covered_[(size_t)(x - x0_)];
        if (c >= m.thickness)
            continue;
        shows = true;
        if (m.thickness >= thickest_ && c < thickest_)
            full_++;
        c = m.thickness;
    }
    return shows;
}

void FindShownMarks(std::vector<StripMark> *marks, int x0, int x1, int thickest)
{
    StripCover cover(x0, x1, thickest);
    for (size_t i = marks->size(); i-- > 0;)
        (*marks)[i].shown = cover.Shows((*marks)[i]);
}

// The appointment marks of the cell in column c, row j: a white strip, then
// one bar per link in list order (a later one covers an earlier one, so
// that a bar covered whole is not drawn). The links are placed from the
// last back until the strip is covered whole: the marks of a cell lie
// within its strip, so none before then shows.
static void DrawCellMarks(HDC dc, int c, int j, const DayCell *cell)
{
    if (cell->apptCount <= 0)
        return;
    const Settings &s = AppSettings;
    const int w = CellWidth(), h = CellHeight();
    const int x0 = c * w + 4, x1 = c * w + w - 4, bottom = s.MHeadCellHeight + j * h + h;
    FillLogical(dc, x0, bottom - 5, x1, bottom - 2, (HBRUSH)GetStockObject(WHITE_BRUSH));
    struct ShownMark {
        StripMark mark;
        COLORREF colour;
    };
    static std::vector<ShownMark> shown;  // from the last back
    shown.clear();
    StripCover cover(x0, x1, 3);
    const DayApptLink *first = cell->appts, *last = first->prev != nullptr ? first->prev : first;
    for (const DayApptLink *link = last; link != nullptr && !cover.Full(); link = link == first ? nullptr : link->prev) {
        int left, right, thickness;
        PlaceCellMark(link, x0, x1, &left, &right, &thickness);
        const StripMark m = {std::min(left, right), std::max(left, right), thickness, true};
        if (cover.Shows(m))
            shown.push_back({m, link->appt->colour});
    }
    HBRUSH brush = nullptr;
    COLORREF colour = 0;
    for (size_t i = shown.size(); i-- > 0;) {
        const StripMark &m = shown[i].mark;
        if (brush == nullptr || shown[i].colour != colour) {
            if (brush != nullptr)
                DeleteObject(brush);
            colour = shown[i].colour;
            brush = CreateSolidBrush(colour);
        }
        FillLogical(dc, m.from, bottom - m.thickness - 2, m.to, bottom - 2, brush);
    }
    if (brush != nullptr)
        DeleteObject(brush);
}

// The size of the 六曜 marks in the cells: small enough to stay clear of
// the day number in a cell of the default size.
enum { RokuyoMarkPoints = 5 };

// The first character of the day's 六曜 in the top left corner of its cell
// (logical x, y), when the settings ask for it. font is the marks' font.
static void DrawRokuyoMark(HDC dc, HFONT font, int x, int y, const DayCell *cell)
{
    if (!AppSettings.RokuyoInCells || cell->koyomi.lunarMonth == 0)
        return;
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RokuyoColour(cell->koyomi.rokuyo));
    RECT r = {ScaleX(x + 2), ScaleY(y + 1), ScaleX(x + CellWidth() / 2),
              ScaleY(y + CellHeight())};
    DrawText(dc, RokuyoName(cell->koyomi.rokuyo), 1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE);
    SelectObject(dc, oldFont);
}

// The info box's fill and raised frame over cells 37 to 41.
static void DrawInfoBoxFrame(HDC dc)
{
    const Settings &s = AppSettings;
    const int left = ScaleX(2 * CellWidth()), right = ScaleX(7 * CellWidth());
    const int top = ScaleY(s.MHeadCellHeight + 5 * CellHeight());
    const int bottom = ScaleY(s.MHeadCellHeight + 6 * CellHeight());
    HBRUSH fill = CreateSolidBrush(s.DayBgBtm);
    const RECT box = {left, top, right, bottom};
    FillRect(dc, &box, fill);
    DeleteObject(fill);

    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, white);
    MoveToEx(dc, left, top, nullptr);
    LineTo(dc, right, top);
    MoveToEx(dc, left, top, nullptr);
    LineTo(dc, left, bottom);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, left, bottom, nullptr);
    LineTo(dc, right, bottom);
    MoveToEx(dc, right - 1, top, nullptr);
    LineTo(dc, right - 1, bottom);
    SelectObject(dc, oldPen);
    DeleteObject(white);
}

// The hour scale's labels and ticks; the bar strip is the day pane's.
static void DrawHourLabels(HDC dc)
{
    const Settings &s = AppSettings;
    const int l2 = 7 * CellWidth() - 18, base = s.MHeadCellHeight + 6 * CellHeight();
    HFONT font = CreatePointFont(dc, s.BaseFontName, 400, s.FSTimeBar);
    HGDIOBJ oldFont = SelectObject(dc, font);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    SetTextColor(dc, s.YMHeadFg);
    for (int h = s.BarStartTime; h <= LastTickHour(); h++) {
        const int d = HourTickOffset(h, l2);
        MoveToEx(dc, ScaleX(d + 9), ScaleY(base + 17), nullptr);
        LineTo(dc, ScaleX(d + 9), ScaleY(base + 19));
        if (h % 3 == 0 || h == s.BarStartTime || h == s.BarEndTime) {
            WCHAR label[6];
            swprintf(label, 6, L"%2d", h);
            RECT r = {ScaleX(d + 4), ScaleY(base + 3), ScaleX(d + 15), ScaleY(base + 17)};
            // The label may be wider than its box in a substituted font; it is not
            // cut, as the next label starts well to the right.
            DrawText(dc, label, -1, &r, DT_LEFT | DT_TOP | DT_NOCLIP);
        }
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

// --- The pictures kept from month to month ------------------------------------

// What the kept pictures are drawn from: every setting (the face by its
// name), the screen's scale, the fonts' resolution and the cell pictures.
struct GridLooks {
    Settings settings;
    std::wstring face;
    int scaleX, scaleY, fontDpi;
    unsigned surfaces;
};

// A day cell's picture with its number, drawn once for a look.
struct DayTile {
    BYTE day, today;
    COLORREF colour;
    int width, height;
    HBITMAP bitmap;  // null: the number is wider than the cell, drawn in place
};

// A month shows 31 days at most, each in a few colours: the tiles are
// dropped together once there are this many.
enum { MostDayTiles = 128 };

static GridLooks KeptLooks;
// The month image's parts that no month changes: the background, the
// weekday header, the info box's frame and the hour scale's labels.
static HBITMAP FixedParts;
static std::vector<DayTile> DayTiles;

static void DropDayTiles(void)
{
    for (const DayTile &t : DayTiles)
        if (t.bitmap != nullptr)
            DeleteObject(t.bitmap);
    DayTiles.clear();
}

// Drops the kept pictures when what they were drawn from changed.
static void KeepLooks(HDC dc)
{
    GridLooks now;
    memcpy(&now.settings, &AppSettings, sizeof now.settings);
    now.face = AppSettings.BaseFontName != nullptr ? AppSettings.BaseFontName : L"";
    now.scaleX = ScaleX(96);
    now.scaleY = ScaleY(96);
    now.fontDpi = GetDeviceCaps(dc, LOGPIXELSY);
    now.surfaces = CellSurfacesMade();
    if (memcmp(&now.settings, &KeptLooks.settings, sizeof now.settings) == 0 && now.face == KeptLooks.face &&
        now.scaleX == KeptLooks.scaleX && now.scaleY == KeptLooks.scaleY && now.fontDpi == KeptLooks.fontDpi &&
        now.surfaces == KeptLooks.surfaces)
        return;
    DropDayTiles();
    if (FixedParts != nullptr)
        DeleteObject(FixedParts);
    FixedParts = nullptr;
    KeptLooks = now;
}

// Draws the fixed parts into a new bitmap of the month image's size. Null
// when the platform refuses it.
static HBITMAP MakeFixedParts(HDC cells, int width, int height)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP parts = CreateCompatibleBitmap(dc, width, height);
    if (parts != nullptr) {
        HGDIOBJ oldBitmap = SelectObject(dc, parts);
        SetBkMode(dc, TRANSPARENT);
        HGDIOBJ oldBrush = SelectObject(dc, BaseBgBrush);
        PatBlt(dc, 0, 0, width, height, PATCOPY);
        SelectObject(dc, oldBrush);
        DrawHeader(dc, cells);
        DrawInfoBoxFrame(dc);
        DrawHourLabels(dc);
        SelectObject(dc, oldBitmap);
    }
    DeleteDC(dc);
    return parts;
}

// The month image without its day cells: the background, with the rows
// above the cells and those from the last week's down (the info box beside
// that week's first two cells, and the hour scale) copied from the fixed
// parts. No day cell lies where they draw: a month's last day falls in
// cell 36 at the latest.
static void DrawFixedParts(HDC dc, HDC cells, int width, int height)
{
    HGDIOBJ oldBrush = SelectObject(dc, BaseBgBrush);
    PatBlt(dc, 0, 0, width, height, PATCOPY);
    SelectObject(dc, oldBrush);
    if (!MonthGridHasCells())
        return;
    BITMAP kept;
    if (FixedParts != nullptr && (GetObject(FixedParts, sizeof kept, &kept) == 0 || kept.bmWidth != width ||
                                  kept.bmHeight != height)) {
        DeleteObject(FixedParts);  // made for another month image
        FixedParts = nullptr;
    }
    if (FixedParts == nullptr)
        FixedParts = MakeFixedParts(cells, width, height);
    if (FixedParts == nullptr)
        return;
    const Settings &s = AppSettings;
    const int header = ScaleY(s.MHeadCellHeight), below = ScaleY(s.MHeadCellHeight + 5 * CellHeight());
    HGDIOBJ oldCell = SelectObject(cells, FixedParts);
    BitBlt(dc, 0, 0, width, header, cells, 0, 0, SRCCOPY);
    BitBlt(dc, 0, below, width, height - below, cells, 0, below, SRCCOPY);
    SelectObject(cells, oldCell);
}

// The cell's picture at r with its number centred at the top in colour, in
// dc's font.
static void DrawDayNumberCell(HDC dc, HDC cells, const DayCell *cell, const RECT &r, const WCHAR *number,
                              COLORREF colour)
{
    HGDIOBJ oldCell = SelectObject(cells, cell->today == 1 ? TodayCellBitmap : DayCellBitmap);
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, cells, 0, 0, SRCCOPY);
    SelectObject(cells, oldCell);
    SetTextColor(dc, colour);
    RECT box = r;
    DrawText(dc, number, -1, &box, DT_CENTER | DT_TOP);
}

// A new tile of the cell at r, on the background the month image has
// there, its number drawn in font. Its bitmap is null when the number is
// wider than the cell (centring it then depends on where the cell lies) or
// the platform refuses the bitmap.
static DayTile MakeDayTile(HDC cells, HFONT font, const DayCell *cell, const RECT &r, const WCHAR *number,
                           COLORREF colour)
{
    DayTile tile = {cell->day, cell->today, colour, r.right - r.left, r.bottom - r.top, nullptr};
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SIZE size = {0, 0};
    GetTextExtentPoint32(dc, number, (int)wcslen(number), &size);
    if (size.cx <= tile.width)
        tile.bitmap = CreateCompatibleBitmap(dc, tile.width, tile.height);
    if (tile.bitmap != nullptr) {
        HGDIOBJ oldBitmap = SelectObject(dc, tile.bitmap);
        HGDIOBJ oldBrush = SelectObject(dc, BaseBgBrush);
        PatBlt(dc, 0, 0, tile.width, tile.height, PATCOPY);
        SelectObject(dc, oldBrush);
        SetBkMode(dc, TRANSPARENT);
        DrawDayNumberCell(dc, cells, cell, RECT{0, 0, tile.width, tile.height}, number, colour);
        SelectObject(dc, oldBitmap);
    }
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    return tile;
}

// The kept tile of the cell at r in colour, made on first use.
static const DayTile &DayTileOf(HDC cells, HFONT font, const DayCell *cell, const RECT &r, const WCHAR *number,
                                COLORREF colour)
{
    const int width = r.right - r.left, height = r.bottom - r.top;
    for (const DayTile &t : DayTiles)
        if (t.day == cell->day && t.today == cell->today && t.colour == colour && t.width == width &&
            t.height == height)
            return t;
    if (DayTiles.size() >= MostDayTiles)
        DropDayTiles();
    DayTiles.push_back(MakeDayTile(cells, font, cell, r, number, colour));
    return DayTiles.back();
}

// The day cells of the displayed month with their numbers and marks, each
// cell's picture and number copied from its tile.
static void DrawDayCells(HDC dc, HDC cells)
{
    const Settings &s = AppSettings;
    const int w = CellWidth(), h = CellHeight(), hh = s.MHeadCellHeight;
    HFONT font = CreatePointFont(dc, s.BaseFontName, 600, s.FSMonDay);
    HFONT markFont = CreatePointFont(dc, s.BaseFontName, 400, RokuyoMarkPoints);
    HGDIOBJ oldFont = SelectObject(dc, font);
    for (int c = 0; c < 7; c++) {
        for (int j = 0; j < 6; j++) {
            const int index = 7 * j + c;
            const DayCell *cell = &MonthModel.cells[index];
            if (cell->kind != CellInMonth)
                continue;
            const RECT r = {ScaleX(c * w), ScaleY(hh + j * h), ScaleX(c * w + w), ScaleY(hh + j * h + h)};
            const COLORREF colour = CellDateColour(index, ColumnWeekday(c));
            WCHAR number[6];
            swprintf(number, 6, L"%2d", cell->day);
            const DayTile &tile = DayTileOf(cells, font, cell, r, number, colour);
            if (tile.bitmap != nullptr) {
                HGDIOBJ oldCell = SelectObject(cells, tile.bitmap);
                BitBlt(dc, r.left, r.top, tile.width, tile.height, cells, 0, 0, SRCCOPY);
                SelectObject(cells, oldCell);
            } else {
                DrawDayNumberCell(dc, cells, cell, r, number, colour);
            }
            DrawRokuyoMark(dc, markFont, c * w, hh + j * h, cell);
            SelectObject(dc, font);
            DrawCellMarks(dc, c, j, cell);
        }
    }
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteObject(markFont);
}

void RenderMonthGrid(void)
{
    if (MonthBitmap == nullptr)
        return;
    HDC dc = CreateCompatibleDC(nullptr);
    HDC cells = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, MonthBitmap);
    SetBkMode(dc, TRANSPARENT);
    BITMAP info;
    GetObject(MonthBitmap, sizeof info, &info);
    KeepLooks(dc);
    DrawFixedParts(dc, cells, info.bmWidth, info.bmHeight);
    if (MonthGridHasCells())
        DrawDayCells(dc, cells);
    SelectObject(dc, oldBitmap);
    DeleteDC(cells);
    DeleteDC(dc);
}
