// Pixel tests of the month image at 96, 131 and 192 DPI: cell frames and
// corner strokes, the cursor, the appointment marks, the info box and the
// hour scale. The screen's DPI is read once per process, so each case
// fixes it first and is skipped when an earlier case of the same process
// fixed another (ctest runs every case in a process of its own).
#include <gtest/gtest.h>

#include "tests/common/pixels.h"
#include "tests/common/view_drawing.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "appointments/appt_lists.h"
#include "calendar/month_model.h"
#include "monthview/day_pane.h"
#include "monthview/month_grid.h"
#include "platform/base/device_config.h"
#include "screen/scaling.h"
#include "settings/settings.h"
#include "views/surfaces.h"

static const int FixedClock = setenv("MEBIRAKO_NOW", "2009-03-20T12:00", 1);

// Pixels of a rectangle of the month image, for a byte-for-byte compare.
static std::vector<COLORREF> Cut(const Pixels &px, int left, int top, int right, int bottom)
{
    std::vector<COLORREF> out;
    for (int y = top; y < bottom; y++)
        for (int x = left; x < right; x++)
            out.push_back(px.at(x, y));
    return out;
}

class MonthDrawing : public ViewDrawingTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(FixedClock, 0);
        ViewDrawingTest::SetUp();
    }
    static void Render()
    {
        RenderMonthGrid();
        RenderDayPane();
        DrawCursor(NoSelection);
    }
    // An appointment on cell from start to end hours, linked there.
    static ApptItem *Add(int cell, float start, float end, COLORREF colour, BYTE allDay = 0, BYTE before = 0,
                         BYTE after = 0)
    {
        ApptItem *a = AppendApptItem();
        a->startHour = start;
        a->endHour = end;
        a->start.wHour = (WORD)start;
        a->end.wHour = (WORD)end;
        a->colour = colour;
        a->allDay = allDay;
        DayApptLink *link = AppendDayApptLink(cell, a);
        link->startsBefore = before;
        link->continuesAfter = after;
        return a;
    }
    static const Settings &S() { return AppSettings; }
};

// Pixel offsets of the corner strokes, for the default 30 x 21 cell.
struct Stroke {
    int column, first, last;
};
static std::vector<Stroke> Strokes(bool large)
{
    if (!large)
        return {{1, 1, 4},   {2, 1, 2},   {3, 1, 1},   {1, 16, 19}, {2, 18, 19}, {3, 19, 19},
                {28, 1, 4},  {27, 1, 2},  {26, 1, 1},  {28, 16, 19}, {27, 18, 19}, {26, 19, 19}};
    return {{2, 2, 15},   {3, 2, 11},   {4, 2, 9},    {5, 2, 5},    {6, 2, 3},    {7, 2, 2},
            {2, 26, 39},  {3, 28, 39},  {4, 32, 39},  {5, 34, 39},  {6, 38, 39},  {7, 39, 39},
            {57, 2, 15},  {56, 2, 11},  {55, 2, 9},   {54, 2, 5},   {53, 2, 3},   {52, 2, 2},
            {57, 26, 39}, {56, 28, 39}, {55, 32, 39}, {54, 34, 39}, {53, 38, 39}, {52, 39, 39}};
}

// The frame of a day cell picture: outline (doubled from 192 DPI) and the
// corner strokes in BaseBg; inside them the gradient, whose first row is
// DayBgTop and last row DayBgBtm.
TEST_P(MonthDrawing, DayCellFrameCornersAndGradient)
{
    const Pixels px = Read(DayCellBitmap);
    ASSERT_EQ(px.width, ScaleX(30));
    ASSERT_EQ(px.height, ScaleY(21));
    const bool large = GetParam() >= 192;
    const int R = px.width - 1, B = px.height - 1;
    std::vector<bool> frame(px.p.size(), false);
    auto mark = [&](int x, int y) { frame[(size_t)y * px.width + x] = true; };
    for (int ring = 0; ring < (large ? 2 : 1); ring++) {
        for (int x = ring; x <= R - ring; x++)
            mark(x, ring), mark(x, B - ring);
        for (int y = ring; y <= B - ring; y++)
            mark(ring, y), mark(R - ring, y);
    }
    for (const Stroke &s : Strokes(large))
        for (int y = s.first; y <= s.last; y++)
            mark(s.column, y);
    const int gLeft = ScaleX(1), gTop = ScaleY(1), gRight = ScaleX(29), gBottom = ScaleY(20);
    for (int y = 0; y < px.height; y++) {
        for (int x = 0; x < px.width; x++) {
            const bool inGradient = x >= gLeft && x < gRight && y >= gTop && y < gBottom;
            const COLORREF c = px.at(x, y);
            if (frame[(size_t)y * px.width + x] || !inGradient)
                EXPECT_EQ(c, S().BaseBg) << x << "," << y;
            else if (y == gTop)
                EXPECT_EQ(c, S().DayBgTop) << x << "," << y;
            else if (y == gBottom - 1)
                EXPECT_EQ(c, S().DayBgBtm) << x << "," << y;
            else
                EXPECT_NE(c, S().BaseBg) << x << "," << y;
        }
    }
}

// A wider cell widens the outline; the strokes stay at their offsets.
TEST_P(MonthDrawing, WideCellKeepsStrokeOffsets)
{
    AppSettings.MDayCellWidth = 40;
    CreateViewSurfaces(nullptr);
    const Pixels px = Read(DayCellBitmap);
    ASSERT_EQ(px.width, ScaleX(40));
    const bool large = GetParam() >= 192;
    const int top = large ? 2 : 1;
    EXPECT_EQ(px.at(px.width - 1, px.height / 2), S().BaseBg);  // outline at the new right edge
    EXPECT_EQ(px.at(large ? 57 : 28, top), S().BaseBg);           // a stroke, inside the cell
    EXPECT_NE(px.at(px.width - (large ? 4 : 3), top + 1), S().BaseBg);  // no stroke near the new corner
}

// Cells fitted smaller than the settings' (a tight landscape screen): the
// pictures take the fitted size, and the strokes of the right and bottom
// corners move in with the edges where the cell is smaller than the 30 x 21
// (60 x 42) pixels they were made for, so that each corner stays round and
// none reaches into the next cell.
TEST_P(MonthDrawing, FittedCellKeepsItsCornersAtItsEdges)
{
    ASSERT_TRUE(FitCells(24, 19));
    CreateViewSurfaces(nullptr);
    const Pixels px = Read(DayCellBitmap);
    FitCells(0, 0);
    ASSERT_EQ(px.width, ScaleX(24));
    ASSERT_EQ(px.height, ScaleY(19));
    const bool large = GetParam() >= 192;
    const int design = large ? 2 : 1;
    const int inX = std::min(0, px.width - 30 * design), inY = std::min(0, px.height - 21 * design);
    for (const Stroke &s : Strokes(large)) {
        const int x = s.column + (s.column >= 15 * design ? inX : 0);
        const int dy = s.first >= 10 * design ? inY : 0;
        ASSERT_LT(x, px.width);
        for (int y = s.first + dy; y <= s.last + dy; y++)
            EXPECT_EQ(px.at(x, y), S().BaseBg) << x << "," << y;
    }
    // Between the corners, just inside the outline: the gradient.
    EXPECT_NE(px.at(px.width / 2, px.height / 2), S().BaseBg);
    EXPECT_NE(px.at(px.width - 1 - 2 * design, px.height / 2), S().BaseBg);
}

// The cursor frames the selected cell in Cursor; moving it on restores the
// old cell exactly.
TEST_P(MonthDrawing, CursorEraseRestoresCell)
{
    // At 131 DPI the strokes' fixed offsets lie inside the 41-pixel cell,
    // where a larger day number reaches them; a small one keeps the glyphs
    // clear of the frame, which is what the erase restores.
    if (GetParam() == 131)
        AppSettings.FSMonDay = 6;
    MonthModel.selection = 16;  // 17 March, row 2, column 2
    RenderMonthGrid();
    RenderDayPane();
    const int w = S().MDayCellWidth, h = S().MDayCellHeight, hh = S().MHeadCellHeight;
    const int left = ScaleX(2 * w), top = ScaleY(hh + 2 * h), right = ScaleX(3 * w), bottom = ScaleY(hh + 3 * h);
    const std::vector<COLORREF> before = Cut(Read(MonthBitmap), left, top, right, bottom);
    DrawCursor(NoSelection);
    const Pixels framed = Read(MonthBitmap);
    EXPECT_EQ(framed.at(left, top), S().Cursor);
    EXPECT_EQ(framed.at(right - 1, bottom - 1), S().Cursor);
    EXPECT_EQ(framed.at(left + (GetParam() >= 192 ? 2 : 1), top + 3), S().Cursor);  // a corner stroke
    MonthModel.selection = 17;
    DrawCursor(16);
    EXPECT_EQ(Cut(Read(MonthBitmap), left, top, right, bottom), before);
    EXPECT_EQ(Read(MonthBitmap).at(right, top), S().Cursor);  // the next cell is framed now
}

// Marks in a cell: a white strip, a 09:30-11:00 bar from x0 + 2 to x0 + 5,
// 3 high, and an all-day line 1 high over the whole strip.
TEST_P(MonthDrawing, CellMarks)
{
    const COLORREF red = RGB(200, 0, 0), blue = RGB(0, 0, 200);
    const int timed = 9, allDay = 10;  // 10 and 11 March, row 1
    Add(timed, 9.5f, 11.0f, red);
    Add(allDay, 0.0f, 0.0f, blue, 1);
    RenderMonthGrid();
    const Pixels px = Read(MonthBitmap);
    const int w = S().MDayCellWidth, h = S().MDayCellHeight, hh = S().MHeadCellHeight;
    const int bottom = hh + 1 * h + h;

    const int x0 = 2 * w + 4;  // column 2
    for (int y = ScaleY(bottom - 5); y < ScaleY(bottom - 2); y++) {
        EXPECT_EQ(px.at(ScaleX(x0 + 2) - 1, y), RGB(255, 255, 255)) << y;
        EXPECT_EQ(px.at(ScaleX(x0 + 2), y), red) << y;
        EXPECT_EQ(px.at(ScaleX(x0 + 5) - 1, y), red) << y;
        EXPECT_EQ(px.at(ScaleX(x0 + 5), y), RGB(255, 255, 255)) << y;
    }
    EXPECT_NE(px.at(ScaleX(x0 + 3), ScaleY(bottom - 2)), red);
    EXPECT_NE(px.at(ScaleX(x0 + 3), ScaleY(bottom - 5) - 1), red);

    const int a0 = 3 * w + 4, a1 = 3 * w + w - 4;  // column 3
    for (int x = ScaleX(a0); x < ScaleX(a1); x++) {
        EXPECT_EQ(px.at(x, ScaleY(bottom - 3)), blue) << x;
        EXPECT_EQ(px.at(x, ScaleY(bottom - 3) - 1), RGB(255, 255, 255)) << x;
    }
    EXPECT_NE(px.at(ScaleX(a0) - 1, ScaleY(bottom - 3)), blue);
    EXPECT_NE(px.at(ScaleX(a1), ScaleY(bottom - 3)), blue);
}

// Marks over marks: each later one covers what it overlaps, a mark covered
// whole shows nowhere, and what a later mark leaves of an earlier one shows.
TEST_P(MonthDrawing, CellMarksCoverEarlierOnes)
{
    const COLORREF yellow = RGB(200, 200, 0), red = RGB(200, 0, 0), blue = RGB(0, 0, 200), green = RGB(0, 150, 0);
    const int cell = 9;  // 10 March, column 2, row 1
    Add(cell, 10.0f, 11.0f, yellow);  // under blue whole
    Add(cell, 9.0f, 12.0f, red);
    Add(cell, 10.0f, 11.0f, blue);
    Add(cell, 0.0f, 0.0f, green, 1);  // the all-day line over the strip's foot
    RenderMonthGrid();
    const Pixels px = Read(MonthBitmap);
    const int w = S().MDayCellWidth, h = S().MDayCellHeight, hh = S().MHeadCellHeight;
    const int bottom = hh + h + h, x0 = 2 * w + 4, x1 = 2 * w + w - 4;
    auto x = [&](float hour) { return ScaleX(HourToX(hour, x0, x1 - x0)); };
    const int above = ScaleY(bottom - 4), line = ScaleY(bottom - 3);
    for (int i = x(9.0f); i < x(12.0f); i++)
        EXPECT_EQ(px.at(i, above), i >= x(10.0f) && i < x(11.0f) ? blue : red) << i;
    for (int i = ScaleX(x0); i < ScaleX(x1); i++)
        EXPECT_EQ(px.at(i, line), green) << i;
    for (int y = ScaleY(hh + h); y < ScaleY(bottom); y++)
        for (int i = ScaleX(2 * w); i < ScaleX(3 * w); i++)
            ASSERT_NE(px.at(i, y), yellow) << i << "," << y;
}

// The info box: filled with DayBgBtm, white top and left edges, black
// bottom and right edges.
TEST_P(MonthDrawing, InfoBoxRaisedEdges)
{
    Render();
    const Pixels px = Read(MonthBitmap);
    const int w = S().MDayCellWidth, h = S().MDayCellHeight, hh = S().MHeadCellHeight;
    const int left = ScaleX(2 * w), right = ScaleX(7 * w), top = ScaleY(hh + 5 * h), bottom = ScaleY(hh + 6 * h);
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
    for (int x = left; x < right - 1; x++) {
        EXPECT_EQ(px.at(x, top), white) << x;
        EXPECT_EQ(px.at(x, bottom), black) << x;
    }
    for (int y = top + 1; y < bottom; y++) {
        EXPECT_EQ(px.at(left, y), white) << y;
        EXPECT_EQ(px.at(right - 1, y), black) << y;
    }
    EXPECT_EQ(px.at(right - 1, top), black);
    EXPECT_EQ(px.at(right - 3, bottom - 2), S().DayBgBtm);
}

// A 22:00-23:30 appointment on the hour scale: a bar of no width at the
// right end and a right arrow in its colour; an 06:00-09:00 one starts at
// the left end with a left arrow and ends at x(9.0).
TEST_P(MonthDrawing, HourScaleBarsAndArrows)
{
    const COLORREF late = RGB(0, 150, 0), early = RGB(150, 0, 150);
    MonthModel.selection = 19;
    Add(19, 22.0f, 23.5f, late);
    Render();
    Pixels px = Read(MonthBitmap);
    const int w7 = 7 * S().MDayCellWidth, base = S().MHeadCellHeight + 6 * S().MDayCellHeight;
    const int top = ScaleY(base + 17), bottom = ScaleY(base + 27), middle = bottom - (bottom - top) / 2;
    for (int x = ScaleX(9) + 1; x < ScaleX(w7 - 9); x++)
        EXPECT_NE(px.at(x, middle), late) << x;
    EXPECT_EQ(px.at(ScaleX(w7 - 9), middle), RGB(0, 0, 0));  // the strip's outline
    EXPECT_EQ(px.at(ScaleX(w7 - 9) + 2, middle), late);      // inside the arrow
    EXPECT_EQ(px.at(ScaleX(9) - 2, middle), S().BaseBg);     // no left arrow

    ClearMonthCells();
    FreeMonthAppointments();
    Build(2009, 3);
    Add(19, 6.0f, 9.0f, early);
    Render();
    px = Read(MonthBitmap);
    const int x9 = 9 + (((w7 - 18) * 100) / 12) / 100;  // x(9.0)
    EXPECT_EQ(px.at(ScaleX(9) + 1, bottom - 1), early);
    EXPECT_EQ(px.at(ScaleX(x9) - 1, bottom - 1), early);
    EXPECT_NE(px.at(ScaleX(x9), bottom - 2), early);
    EXPECT_NE(px.at(ScaleX(x9) - 1, ScaleY(base + 17)), early);  // 10 high, below the outline
    EXPECT_EQ(px.at(ScaleX(9) - 2, middle), early);               // inside the left arrow
}

// Settings a hand-edited file can hold: equal or reversed bar hours draw
// the bars as full-width lines without dividing; a zero cell size draws no
// grid; a first weekday above 6 counts modulo 7.
TEST_P(MonthDrawing, DegenerateSettingsDrawSafely)
{
    const COLORREF colour = RGB(10, 20, 30);
    for (int end : {8, 3}) {
        AppSettings.BarEndTime = (BYTE)end;
        MonthModel.selection = 19;
        ClearMonthCells();
        FreeMonthAppointments();
        Build(2009, 3);
        Add(19, 9.5f, 11.0f, colour);
        Render();
        const Pixels px = Read(MonthBitmap);
        const int w = S().MDayCellWidth, h = S().MDayCellHeight, hh = S().MHeadCellHeight;
        const int cellBottom = hh + 2 * h + h;  // 20 March: row 2, column 5
        EXPECT_EQ(px.at(ScaleX(5 * w + 4), ScaleY(cellBottom - 3)), colour) << end;
        EXPECT_EQ(px.at(ScaleX(5 * w + w - 4) - 1, ScaleY(cellBottom - 3)), colour) << end;
        const int base = hh + 6 * h;
        EXPECT_EQ(px.at(ScaleX(10), ScaleY(base + 26)), colour) << end;
        EXPECT_EQ(px.at(ScaleX(7 * w - 10), ScaleY(base + 26)), colour) << end;
    }

    ResetSettingsToDefaults();
    for (int which : {0, 1}) {
        ResetSettingsToDefaults();
        (which == 0 ? AppSettings.MDayCellWidth : AppSettings.MDayCellHeight) = 0;
        CreateViewSurfaces(nullptr);
        Add(19, 9.5f, 11.0f, colour);
        Render();
        if (MonthBitmap) {
            const Pixels px = Read(MonthBitmap);
            for (COLORREF c : px.p)
                ASSERT_EQ(c, S().BaseBg);
        }
    }

    ResetSettingsToDefaults();
    AppSettings.FirstDayWeek = 8;  // Monday first
    CreateViewSurfaces(nullptr);
    Build(2009, 3);
    Render();
    EXPECT_EQ(MonthModel.cells[6].day, 1);  // Sunday 1 March in the last column
}

// Pixels of a rectangle that differ from colour: their count and the
// extreme columns and rows they reach (right and bottom inclusive).
struct Ink {
    int count = 0, left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};
static Ink InkIn(const Pixels &px, int left, int top, int right, int bottom, COLORREF background)
{
    Ink ink;
    for (int y = top; y < bottom; y++)
        for (int x = left; x < right; x++)
            if (px.at(x, y) != background) {
                ink.count++;
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

// The info box beside the day label: the notes in the upper half and the
// 旧暦 date in the lower, each shrunk until it fits, so that no glyph meets
// the box's inner edges; the longest line of the month (20 March, 春分の日
// with its 六曜, 節気 and 彼岸) included.
TEST_P(MonthDrawing, InfoBoxNotesFitInsideTheBox)
{
    const int w = S().MDayCellWidth, h = S().MDayCellHeight, hh = S().MHeadCellHeight;
    const int left = ScaleX(2 * w), right = ScaleX(7 * w), top = ScaleY(hh + 5 * h), bottom = ScaleY(hh + 6 * h);
    const int middle = (top + 1 + bottom - 2) / 2;
    for (int day : {20, 4, 31}) {
        MonthModel.selection = (SHORT)CellOfDay(day);
        Render();
        const Pixels px = Read(MonthBitmap);
        // The label's ink ends before the notes begin, half the box across.
        const int notesLeft = left + (right - left) / 4;
        const Ink upper = InkIn(px, notesLeft, top + 1, right - 2, middle, S().DayBgBtm);
        const Ink lower = InkIn(px, notesLeft, middle, right - 2, bottom - 2, S().DayBgBtm);
        EXPECT_GT(upper.count, 0) << day;
        EXPECT_GT(lower.count, 0) << day;
        EXPECT_LT(upper.right, right - 4) << day << ": the notes reach the box's end";
        EXPECT_LT(lower.right, right - 4) << day << ": the date reaches the box's end";
        EXPECT_LT(lower.bottom, bottom - 2) << day;
        EXPECT_GT(upper.top, top) << day;
    }
}

// With the setting on, each cell shows its 六曜's first character in its
// top left corner, 大安 in TaianFg and 仏滅 in ButsumetsuFg; with it off the
// cells carry no mark.
TEST_P(MonthDrawing, RokuyoMarksFollowTheSetting)
{
    AppSettings.TaianFg = RGB(255, 0, 255);
    AppSettings.ButsumetsuFg = RGB(0, 255, 255);
    const int w = S().MDayCellWidth, h = S().MDayCellHeight, hh = S().MHeadCellHeight;
    // Tinted towards magenta (green well below red and blue) or cyan (red
    // well below green and blue), as no picture, number or frame is: the
    // small glyphs are blended with the cell at 96 DPI.
    auto strong = [](COLORREF c, COLORREF target) {
        const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
        return target == RGB(255, 0, 255) ? g + 40 < std::min(r, b) : r + 40 < std::min(g, b);
    };
    for (BYTE on : {0, 1}) {
        AppSettings.RokuyoInCells = on;
        Render();
        const Pixels px = Read(MonthBitmap);
        int taian = 0, butsumetsu = 0;
        for (int cell = 0; cell < 35; cell++) {
            const DayCell &c = MonthModel.cells[cell];
            if (c.kind != CellInMonth)
                continue;
            const int x0 = ScaleX((cell % 7) * w), y0 = ScaleY(hh + (cell / 7) * h);
            int hits[2] = {0, 0};
            for (int y = y0; y < y0 + ScaleY(h / 2); y++)
                for (int x = x0; x < x0 + ScaleX(w / 3); x++) {
                    hits[0] += strong(px.at(x, y), S().TaianFg);
                    hits[1] += strong(px.at(x, y), S().ButsumetsuFg);
                }
            EXPECT_EQ(hits[0] > 0, on && c.koyomi.rokuyo == Taian) << "day " << (int)c.day;
            EXPECT_EQ(hits[1] > 0, on && c.koyomi.rokuyo == Butsumetsu) << "day " << (int)c.day;
            taian += c.koyomi.rokuyo == Taian;
            butsumetsu += c.koyomi.rokuyo == Butsumetsu;
        }
        EXPECT_GE(taian, 4);
        EXPECT_GE(butsumetsu, 4);
    }
}

// The grid keeps its fixed parts and day cells between months: a changed
// setting they are drawn from draws them anew, as a first drawing with
// that setting does, and changes the image.
TEST_P(MonthDrawing, KeptPicturesFollowTheSettings)
{
    const struct {
        const char *what;
        void (*change)();
    } cases[] = {
        {"Sunday's colour", [] { AppSettings.SundayFg = RGB(0, 160, 0); }},
        {"holiday colour", [] { AppSettings.HolidayFg = RGB(0, 0, 160); }},
        {"day number size", [] { AppSettings.FSMonDay = 12; }},
        {"weekday header size", [] { AppSettings.FSHead = 6; }},
        {"hour label colour", [] { AppSettings.YMHeadFg = RGB(200, 0, 200); }},
        {"Monday first", [] { AppSettings.FirstDayWeek = 1; }},
    };
    for (const auto &c : cases) {
        ResetSettingsToDefaults();
        CreateViewSurfaces(nullptr);
        Build(2009, 3);
        RenderMonthGrid();
        const Pixels before = Read(MonthBitmap);
        c.change();
        Build(2009, 3);
        RenderMonthGrid();
        const Pixels kept = Read(MonthBitmap);
        CreateViewSurfaces(nullptr);  // nothing kept from before
        RenderMonthGrid();
        EXPECT_TRUE(kept.p == Read(MonthBitmap).p) << c.what;
        EXPECT_TRUE(kept.p != before.p) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, MonthDrawing, ::testing::Values(96, 131, 192));
