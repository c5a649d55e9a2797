// The year picture drawn into a bitmap at the sizes of the screens and of
// a printed page: a busy day keeps its dot inside the selection's frame,
// and the dot lies under its own number, clear of the row below.
#include <gtest/gtest.h>

#include "settings/settings.h"
#include "tests/common/pixels.h"
#include "yearview/year_drawing.h"

namespace {

// The twelve months of marks drawn over a white width x height bitmap.
Pixels DrawYear(const YearLayout &layout, const YearMarks &marks, YearDay selected, YearDay today)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, layout.area.right, layout.area.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &layout.area, white);
    DeleteObject(white);
    DrawYearMonths(dc, layout, &marks, selected, today, AppSettings.BaseFontName);
    SelectObject(dc, old);
    DeleteDC(dc);
    Pixels px = Read(bitmap);
    DeleteObject(bitmap);
    return px;
}

// The pixel rows of r that hold colour somewhere.
std::vector<int> RowsOf(const Pixels &px, const RECT &r, COLORREF colour)
{
    std::vector<int> rows;
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++)
            if (px.at(x, y) == colour) {
                rows.push_back(y);
                break;
            }
    return rows;
}

TEST(YearDrawing, TheDotOfABusyDayShowsUnderItsNumberEvenWhenSelected)
{
    ResetSettingsToDefaults();
    YearMarks marks;
    marks.year = 2026;
    marks.busy[10][9] = 1;   // 2026-11-10, selected and today
    marks.busy[10][10] = 1;  // 2026-11-11
    const struct {
        int width, height, columns;
    } areas[] = {
        {240, 250, 3}, {320, 340, 3}, {480, 500, 3},  // the year view's area at 96, 131 and 192 DPI
        {427, 230, 4}, {640, 370, 4},                // landscape
        {1090, 750, 4}, {750, 1045, 3},              // A4 pages at 100 pixels an inch
    };
    for (const auto &a : areas) {
        const RECT area = {0, 0, a.width, a.height};
        const YearLayout l = LayOutYear(&area, a.columns);
        const Pixels px = DrawYear(l, marks, YearDay{11, 10}, YearDay{11, 10});
        for (int day : {10, 11}) {
            const RECT cell = YearDayRect(l, 2026, 11, day);
            const std::vector<int> dot = RowsOf(px, cell, AppSettings.YoteiDefFg);
            ASSERT_FALSE(dot.empty()) << a.width << "x" << a.height << " day " << day;
            // Inside the cell and off its bottom edge, where the frame runs.
            EXPECT_LT(dot.back(), cell.bottom - 1) << a.width << "x" << a.height << " day " << day;
            EXPECT_GT(dot.front(), (cell.top + cell.bottom) / 2) << a.width << "x" << a.height << " day " << day;
        }
    }
}

}  // namespace
