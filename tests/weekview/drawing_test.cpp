// Pixel tests of the week strip and of a week-list row's bar at 96 and 192
// DPI. The screen's DPI is read once per process, so each case fixes it
// first and is skipped when an earlier case of the same process fixed
// another (ctest runs every case in a process of its own). The device clock
// reads 20 March 2009; March 2009 begins on a Sunday, so with Sunday first
// day d lies in cell d - 1.
#include <gtest/gtest.h>

#include "tests/common/pixels.h"
#include "tests/common/view_drawing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "appointments/appt_lists.h"
#include "appointments/month_query.h"
#include "calendar/month_model.h"
#include "platform/base/device_config.h"
#include "screen/scaling.h"
#include "settings/settings.h"
#include "views/surfaces.h"
#include "weekview/week_drawing.h"

static const int FixedClock = setenv("MEBIRAKO_NOW", "2009-03-20T12:00", 1);

static SYSTEMTIME Time(int year, int month, int day, int hour = 0, int minute = 0)
{
    SYSTEMTIME t = {};
    t.wYear = (WORD)year, t.wMonth = (WORD)month, t.wDay = (WORD)day, t.wHour = (WORD)hour,
    t.wMinute = (WORD)minute;
    return t;
}

class WeekDrawing : public ViewDrawingTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(FixedClock, 0);
        ViewDrawingTest::SetUp();
    }
    void TearDown() override
    {
        ViewDrawingTest::TearDown();
        SetDeviceConfig(480, 640, 0);
    }
    static void Build(int year, int month)
    {
        ClearMonthCells();
        FreeMonthAppointments();
        SYSTEMTIME t = Time(year, month, 1);
        BuildMonthModel(&t);
    }
    // An appointment from start to end linked to the cells it covers.
    static ApptItem *Add(const SYSTEMTIME &start, const SYSTEMTIME &end, COLORREF colour, BYTE allDay = 0)
    {
        ApptItem *a = AppendApptItem();
        a->start = start;
        a->end = end;
        a->startHour = (float)(start.wHour + start.wMinute * 0.016666666666666666);
        a->endHour = (float)(end.wHour + end.wMinute * 0.016666666666666666);
        a->colour = colour;
        a->allDay = allDay;
        LinkApptToCells(a);
        return a;
    }
    static const Settings &S() { return AppSettings; }
};

// The strip with 18 March (row 2, column 3) selected: the open row is the
// cells' pictures at full size with the cursor on the selected one, the
// thin rows are 7 logical pixels of squeezed pictures, cells after the
// month stay BaseBg, and the cell picture itself is left without cursor.
TEST_P(WeekDrawing, StripOpensTheSelectedRow)
{
    MonthModel.selection = 17;
    DrawWeekStrip();
    const Pixels strip = Read(WeekStripBitmap), day = Read(DayCellBitmap), today = Read(TodayCellBitmap);
    ASSERT_EQ(strip.width, ScaleX(210));
    ASSERT_EQ(strip.height, ScaleY(70));
    const COLORREF base = S().BaseBg;

    // Rows 0 and 1 thin from 14 and 21, row 2 open from 28, rows 3 to 5 thin
    // from 49, 56 and 63 (row 5 holds no day of March).
    const int tops[] = {14, 21, 28, 49, 56, 63, 70};
    for (int j = 0; j < 6; j++) {
        const int y = ScaleY(tops[j]) + (ScaleY(tops[j + 1]) - ScaleY(tops[j])) / 2;
        EXPECT_EQ(strip.at(ScaleX(15), y) != base, j < 5) << "row " << j;  // column 0: days 1 to 29
        if (j == 5)
            break;
        EXPECT_EQ(strip.at(ScaleX(15), ScaleY(tops[j])), base) << "frame at the top of row " << j;
    }
    // Column 4 of rows 4 and 5 lies after the 31st.
    for (int y = ScaleY(56); y < ScaleY(70); y++)
        EXPECT_EQ(strip.at(ScaleX(4 * 30 + 15), y), base);

    // The open row copies day 16's picture (column 1) unchanged away from
    // the centred number.
    for (int y = 0; y < ScaleY(21); y++)
        ASSERT_EQ(strip.at(ScaleX(30) + ScaleX(3), ScaleY(28) + y), day.at(ScaleX(3), y)) << y;
    // The cursor frames the selected cell in the strip, not in the picture.
    EXPECT_EQ(strip.at(ScaleX(90) + ScaleX(15), ScaleY(28)), S().Cursor);
    EXPECT_EQ(strip.at(ScaleX(90), ScaleY(28) + ScaleY(10)), S().Cursor);
    EXPECT_EQ(day.at(ScaleX(15), 0), base);
    // Today (the 20th, column 5) shows its own picture in the open row.
    for (int y = 0; y < ScaleY(21); y++)
        ASSERT_EQ(strip.at(ScaleX(150) + ScaleX(3), ScaleY(28) + y), today.at(ScaleX(3), y)) << y;
    // The header copies the header picture unchanged at its left edge.
    const Pixels header = Read(HeaderCellBitmap);
    for (int y = 0; y < ScaleY(14); y++)
        ASSERT_EQ(strip.at(ScaleX(60) + ScaleX(2), y), header.at(ScaleX(2), y)) << y;
}

// Moving the selection to another row moves the open row; today keeps its
// gradient in a thin row, and the sideways strip has 40-unit columns.
TEST_P(WeekDrawing, StripFollowsTheSelectionAndKeepsToday)
{
    MonthModel.selection = 3;  // the 4th, row 0
    DrawWeekStrip();
    const Pixels strip = Read(WeekStripBitmap);
    // Row 0 is open now (14 to 35), row 2 thin from 42 to 49.
    EXPECT_EQ(strip.at(ScaleX(15), ScaleY(35)), S().BaseBg);  // the frame's bottom edge ends at 35 - 1
    const int thinBottom = ScaleY(49) - 1 - (GetParam() >= 192 ? 2 : 1);
    const COLORREF todayBottom = strip.at(ScaleX(150) + ScaleX(15), thinBottom);
    const COLORREF dayBottom = strip.at(ScaleX(120) + ScaleX(15), thinBottom);
    EXPECT_NE(todayBottom, dayBottom);
    EXPECT_GT(GetRValue(todayBottom), GetGValue(todayBottom));  // reddish, from TodayBgBtm 255,99,71

    // The sideways strip: 50-unit columns on this long upright screen at 96
    // DPI, 40 at 192 (640 pixels are not more than 320 units). Day 4
    // (column 3) stretches the day picture, cursor included, over a column.
    const int c = IsLongScreen() ? 50 : 40;
    const Pixels wide = Read(WideWeekStripBitmap);
    ASSERT_EQ(wide.width, ScaleX(7 * c));
    EXPECT_EQ(wide.at(ScaleX(3 * c) + ScaleX(c / 2), ScaleY(14)), S().Cursor);
    EXPECT_NE(wide.at(ScaleX(3 * c) + ScaleX(c - 6), ScaleY(14) + ScaleY(10)), S().BaseBg);
    EXPECT_EQ(wide.at(ScaleX(4 * c) - 1, ScaleY(14) + ScaleY(10)), S().Cursor);
}

// The pixels of list row a (NULL: the empty row) drawn into a bitmap of
// width x height; the context's colours come back as they were.
static Pixels DrawRow(const ApptItem *a, bool selected, int width, int height)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = 1006;
    item.hDC = dc;
    item.rcItem = {0, 0, width, height};
    item.itemState = selected ? ODS_SELECTED : 0;
    item.itemData = (uintptr_t)a;
    const COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
    DrawWeekListItem(&item);
    EXPECT_EQ(GetTextColor(dc), text);
    EXPECT_EQ(GetBkColor(dc), back);
    SelectObject(dc, old);
    DeleteDC(dc);
    Pixels px = Read(bitmap);
    DeleteObject(bitmap);
    return px;
}

// Where along the bottom pixel row the bar's colour lies: [first, last).
static void BarSpan(const Pixels &px, COLORREF colour, int *first, int *last)
{
    *first = *last = -1;
    const int y = px.height - 1;
    for (int x = 0; x < px.width; x++)
        if (px.at(x, y) == colour) {
            if (*first < 0)
                *first = x;
            *last = x + 1;
        }
}

// The bar's ends for the cases of the week list, on the selected week of
// 18 March (15 to 21 March, columns 0 to 6), logical units at C = 30:
// pixels from ScaleX(left) to ScaleX(right).
TEST_P(WeekDrawing, BarEnds)
{
    const COLORREF colour = RGB(10, 120, 200);
    const struct {
        SYSTEMTIME start, end;
        BYTE allDay;
        int left, right;
        bool before, after;
    } cases[] = {
        {Time(2009, 3, 17, 10, 0), Time(2009, 3, 17, 11, 30), 0, 65, 68, false, false},  // the worked example
        {Time(2009, 3, 17, 8, 0), Time(2009, 3, 17, 20, 0), 0, 60, 90, false, false},    // the whole column
        {Time(2009, 3, 17, 6, 0), Time(2009, 3, 17, 7, 0), 0, 60, 64, false, false},     // before the hours
        {Time(2009, 3, 17, 21, 0), Time(2009, 3, 17, 22, 0), 0, 86, 90, false, false},   // after them
        {Time(2009, 3, 17), Time(2009, 3, 18), 1, 60, 90, false, false},                 // all day
        {Time(2009, 3, 20), Time(2009, 3, 22), 1, 150, 210, false, true},                // all day to Saturday
        {Time(2009, 3, 10, 9, 0), Time(2009, 3, 16, 14, 0), 0, 0, 45, true, false},      // from an earlier week
        {Time(2009, 3, 19, 14, 0), Time(2009, 3, 25, 9, 0), 0, 135, 210, false, true},   // into a later week
        {Time(2009, 2, 20, 9, 0), Time(2009, 4, 2, 9, 0), 0, 0, 210, true, true},        // the whole month
        {Time(2008, 3, 17, 9, 0), Time(2009, 3, 17, 12, 0), 0, 0, 70, true, false},      // March a year before
    };
    MonthModel.selection = 17;
    for (const auto &c : cases) {
        ApptItem *a = Add(c.start, c.end, colour, c.allDay);
        int left, right;
        bool before, after;
        WeekBarEnds(a, 30, &left, &right, &before, &after);
        EXPECT_EQ(left, c.left) << c.start.wDay << " " << c.start.wHour;
        EXPECT_EQ(right, c.right) << c.start.wDay << " " << c.start.wHour;
        EXPECT_EQ(before, c.before) << c.start.wDay;
        EXPECT_EQ(after, c.after) << c.start.wDay;

        const Pixels px = DrawRow(a, false, ScaleX(240), ScaleY(30));
        int first, last;
        BarSpan(px, colour, &first, &last);
        // The bar is drawn over the day lines.
        EXPECT_EQ(first, ScaleX(c.left)) << c.start.wDay << " " << c.start.wHour;
        EXPECT_EQ(last, ScaleX(c.right)) << c.start.wDay << " " << c.start.wHour;
    }
}

// Day lines: grey, and Cursor at both edges of the selected day's column;
// one pixel wide at 96 DPI, two above. The empty row has only its
// background and the lines; a selected row is highlighted under the bar.
TEST_P(WeekDrawing, DayLinesAndHighlight)
{
    MonthModel.selection = 17;  // column 3
    const Pixels empty = DrawRow(nullptr, false, ScaleX(240), ScaleY(16));
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    for (int i = 0; i <= 7; i++) {
        const COLORREF expect = i == 3 || i == 4 ? S().Cursor : grey;
        const int x = ScaleX(30 * i), y = empty.height / 2;
        if (x >= empty.width)
            continue;
        int width = 0;
        for (int dx = -2; dx <= 2; dx++)
            if (x + dx >= 0 && x + dx < empty.width && empty.at(x + dx, y) == expect)
                width++;
        EXPECT_EQ(empty.at(x, y), expect) << i;
        if (i > 0) {  // the first line's other half lies left of the row
            EXPECT_EQ(width, GetParam() == 96 ? 1 : 2) << i;
        }
    }
    EXPECT_EQ(empty.at(ScaleX(15), 0), RGB(255, 255, 255));  // a fresh context's background

    ApptItem *a = Add(Time(2009, 3, 18, 8, 0), Time(2009, 3, 18, 20, 0), RGB(1, 2, 3));
    const Pixels selected = DrawRow(a, true, ScaleX(240), ScaleY(16));
    EXPECT_EQ(selected.at(ScaleX(15), selected.height - 1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(selected.at(ScaleX(105), selected.height - 1), RGB(1, 2, 3));
}

// Equal or reversed bar hours must not divide by zero: timed bars then
// cover their days' whole columns.
TEST_P(WeekDrawing, UnmappedHoursFillTheColumns)
{
    MonthModel.selection = 17;
    for (int end : {8, 5}) {
        AppSettings.BarEndTime = (BYTE)end;
        ApptItem *a = Add(Time(2009, 3, 17, 10, 0), Time(2009, 3, 18, 11, 30), RGB(9, 9, 9));
        int left, right;
        bool before, after;
        WeekBarEnds(a, 30, &left, &right, &before, &after);
        EXPECT_EQ(left, 60);
        EXPECT_EQ(right, 120);
        DrawRow(a, false, ScaleX(240), ScaleY(16));
    }
}

// Sideways, the list's columns are 40 units wide (50 on a long screen).
TEST_P(WeekDrawing, SidewaysColumns)
{
    SetDeviceConfig(640, 480, 0);
    EXPECT_EQ(WeekColumnWidth(), GetParam() == 96 ? 50 : 40);
    SetDeviceConfig(480, 640, 0);
    EXPECT_EQ(WeekColumnWidth(), 30);
}

// With the setting on, the open row shows each day's 六曜 under its
// number, 大安 in TaianFg and 仏滅 in ButsumetsuFg; with it off, none.
TEST_P(WeekDrawing, StripShowsTheRokuyoUnderTheOpenRowsDays)
{
    AppSettings.TaianFg = RGB(255, 0, 255);
    AppSettings.ButsumetsuFg = RGB(0, 255, 255);
    MonthModel.selection = 17;  // row 2, open from 28 to 49: days 15 to 21
    // Tinted towards magenta or cyan, as no picture or number is.
    auto magenta = [](COLORREF c) { return GetGValue(c) + 40 < std::min(GetRValue(c), GetBValue(c)); };
    auto cyan = [](COLORREF c) { return GetRValue(c) + 40 < std::min(GetGValue(c), GetBValue(c)); };
    int seen[2] = {0, 0};
    for (BYTE on : {0, 1}) {
        AppSettings.RokuyoInCells = on;
        DrawWeekStrip();
        const Pixels strip = Read(WeekStripBitmap);
        for (int col = 0; col < 7; col++) {
            const KoyomiDay &k = MonthModel.cells[14 + col].koyomi;
            int hits[2] = {0, 0};
            for (int y = ScaleY(49 - 8); y < ScaleY(49); y++)
                for (int x = ScaleX(30 * col); x < ScaleX(30 * col + 30); x++) {
                    hits[0] += magenta(strip.at(x, y));
                    hits[1] += cyan(strip.at(x, y));
                }
            EXPECT_EQ(hits[0] > 0, on && k.rokuyo == Taian) << "column " << col;
            EXPECT_EQ(hits[1] > 0, on && k.rokuyo == Butsumetsu) << "column " << col;
            seen[0] += on && k.rokuyo == Taian;
            seen[1] += on && k.rokuyo == Butsumetsu;
        }
    }
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[1], 1);
}

INSTANTIATE_TEST_SUITE_P(Dpi, WeekDrawing, ::testing::Values(96, 192));
