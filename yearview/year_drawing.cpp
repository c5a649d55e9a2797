#include "yearview/year_drawing.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "calendar/dates.h"
#include "calendar/holidays.h"
#include "calendar/month_model.h"
#include "platform/base/kernel.h"
#include "platform/base/time_units.h"
#include "platform/pim/store.h"
#include "resources/resources.h"
#include "settings/settings.h"


// Marks every day of the year from first to last (day counts, inclusive).
static void MarkDays(YearMarks *marks, long first, long last)
{
    const long yearStart = DaysFromCivil(marks->year, 1, 1), yearEnd = DaysFromCivil(marks->year + 1, 1, 1) - 1;
    for (long d = std::max(first, yearStart); d <= std::min(last, yearEnd); d++) {
        int y;
        unsigned m, day;
        CivilFromDays(d, &y, &m, &day);
        marks->busy[m - 1][day - 1] = 1;
    }
}

void LoadYearMarks(PimStore *store, int year, YearMarks *marks)
{
    *marks = YearMarks();
    marks->year = year;
    for (int m = 1; m <= 12; m++) {
        SYSTEMTIME date = {};
        date.wYear = (WORD)year, date.wMonth = (WORD)m, date.wDay = 1;
        HolidayEntry entries[HolidayEntryCount];
        HolidaysOfMonth(&date, entries);
        for (const HolidayEntry &e : entries)
            if (e.day >= 1 && e.day <= 31)
                marks->holiday[m - 1][e.day - 1] = 1;
    }
    std::vector<PimOccurrence> found;
    if (store == nullptr ||
        PimStoreQueryOverlap(store, PimTimeFromCivil(year, 1, 1), PimTimeFromCivil(year + 1, 1, 1), &found) != PIM_OK)
        return;
    for (const PimOccurrence &o : found) {
        // An end at 00:00 belongs to the day before; an instant to its day.
        const PimTime last = o.end > o.start ? o.end - 1 : o.start;
        MarkDays(marks, (long)(PimDayStart(o.start) / SecondsPerDay), (long)(PimDayStart(last) / SecondsPerDay));
    }
}

YearLayout LayOutYear(const RECT *area, int columns)
{
    YearLayout l;
    l.area = *area;
    l.columns = columns == 4 ? 4 : 3;
    l.rows = 12 / l.columns;
    l.blockWidth = (area->right - area->left) / l.columns;
    l.blockHeight = (area->bottom - area->top) / l.rows;
    l.pad = std::max(1, l.blockWidth / 40);
    l.cellWidth = (l.blockWidth - 2 * l.pad) / 7;
    // Title and weekday line take a cell height each, the six weeks the
    // rest; on a small screen the weekday line gives its room to the weeks.
    l.cellHeight = (l.blockHeight - 2 * l.pad) / 8;
    l.headHeight = l.cellHeight;
    if (l.cellHeight < 12) {
        l.cellHeight = (l.blockHeight - 2 * l.pad) / 7;
        l.headHeight = 0;
    }
    l.titleHeight = l.cellHeight;
    return l;
}

// The cell index (0..41) of day 1 of a month in its block.
static int FirstCell(int year, int month)
{
    SYSTEMTIME first = {};
    first.wYear = (WORD)year, first.wMonth = (WORD)month, first.wDay = 1;
    return (WeekdayOf(&first) - AppSettings.FirstDayWeek % 7 + 7) % 7;
}

static POINT BlockOrigin(const YearLayout &l, int month)
{
    const int index = month - 1;
    return POINT{l.area.left + (index % l.columns) * l.blockWidth + l.pad,
                 l.area.top + (index / l.columns) * l.blockHeight + l.pad};
}

RECT YearDayRect(const YearLayout &l, int year, int month, int day)
{
    const POINT o = BlockOrigin(l, month);
    const int cell = FirstCell(year, month) + day - 1;
    const int x = o.x + (cell % 7) * l.cellWidth, y = o.y + l.titleHeight + l.headHeight + (cell / 7) * l.cellHeight;
    return RECT{x, y, x + l.cellWidth, y + l.cellHeight};
}

YearDay YearDayAt(const YearLayout &l, int year, int x, int y)
{
    for (int month = 1; month <= 12; month++) {
        SYSTEMTIME date = {};
        date.wYear = (WORD)year, date.wMonth = (WORD)month;
        const int days = DaysInMonth(&date);
        for (int day = 1; day <= days; day++) {
            const RECT r = YearDayRect(l, year, month, day);
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return YearDay{month, day};
        }
    }
    return YearDay{};
}

// A font of the face whose characters are about pixels high.
static HFONT PixelFont(const WCHAR *face, int pixels, bool bold)
{
    LOGFONTW f = {};
    f.lfHeight = -std::max(4, pixels);
    f.lfWeight = bold ? 700 : 400;
    f.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(f.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectW(&f);
}

static void DrawTitle(HDC dc, const YearLayout &l, int month, const WCHAR *face)
{
    const POINT o = BlockOrigin(l, month);
    HFONT font = PixelFont(face, l.titleHeight * 4 / 5, true);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, AppSettings.YMHeadFg);
    WCHAR title[8];
    swprintf(title, 8, ProgramString(IDS_YEAR_MONTH_TITLE), month);
    RECT r = {o.x, o.y, o.x + 7 * l.cellWidth, o.y + l.titleHeight};
    DrawText(dc, title, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
    DeleteObject(font);
}

static void DrawWeekdayLine(HDC dc, const YearLayout &l, int month, HFONT font)
{
    if (l.headHeight == 0)
        return;
    const POINT o = BlockOrigin(l, month);
    HGDIOBJ old = SelectObject(dc, font);
    for (int c = 0; c < 7; c++) {
        const int weekday = (c + AppSettings.FirstDayWeek) % 7;
        SetTextColor(dc, WeekdayColour(weekday));
        RECT r = {o.x + c * l.cellWidth, o.y + l.titleHeight, o.x + (c + 1) * l.cellWidth,
                  o.y + l.titleHeight + l.headHeight};
        DrawText(dc, ProgramString(IDS_WEEKDAY_SUNDAY + weekday), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, old);
}

static void FillBox(HDC dc, const RECT &r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

static void FrameBox(HDC dc, const RECT &r, COLORREF colour, int width)
{
    for (int i = 0; i < width; i++) {
        const RECT edge[4] = {{r.left + i, r.top + i, r.right - i, r.top + i + 1},
                              {r.left + i, r.bottom - i - 1, r.right - i, r.bottom - i},
                              {r.left + i, r.top + i, r.left + i + 1, r.bottom - i},
                              {r.right - i - 1, r.top + i, r.right - i, r.bottom - i}};
        for (const RECT &e : edge)
            FillBox(dc, e, colour);
    }
}

// The height of the line under a day's number that holds its dot.
static int DotHeight(const YearLayout &l)
{
    return std::max(1, l.cellHeight / 8);
}

// The width of the selection's frame, along the cell's edges. The dot
// lies inside it, so that the selected day keeps its dot, and so nearer
// its own number than the one of the row below.
static int FrameWidth(const YearLayout &l)
{
    return std::max(1, l.cellHeight / 12);
}

static void DrawDays(HDC dc, const YearLayout &l, const YearMarks *m, int month, YearDay selected, YearDay today,
                     HFONT font)
{
    SYSTEMTIME date = {};
    date.wYear = (WORD)m->year, date.wMonth = (WORD)month;
    const int days = DaysInMonth(&date);
    HGDIOBJ old = SelectObject(dc, font);
    for (int day = 1; day <= days; day++) {
        const RECT r = YearDayRect(l, m->year, month, day);
        date.wDay = (WORD)day;
        if (today.month == month && today.day == day)
            FillBox(dc, r, AppSettings.TodayBgTop);
        const bool holiday = m->holiday[month - 1][day - 1] != 0;
        SetTextColor(dc, holiday ? AppSettings.HolidayFg : WeekdayColour(WeekdayOf(&date)));
        WCHAR number[4];
        swprintf(number, 4, L"%d", day);
        const int dotBottom = r.bottom - FrameWidth(l), dotTop = dotBottom - DotHeight(l);
        RECT text = {r.left, r.top, r.right, dotTop};
        DrawText(dc, number, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
        if (m->busy[month - 1][day - 1]) {
            const int half = std::max(1, l.cellWidth / 8), cx = (r.left + r.right) / 2;
            FillBox(dc, RECT{cx - half, dotTop, cx + half, dotBottom}, AppSettings.YoteiDefFg);
        }
        if (selected.month == month && selected.day == day)
            FrameBox(dc, r, AppSettings.Cursor, FrameWidth(l));
    }
    SelectObject(dc, old);
}

// The font of the day numbers: the number and its dot fill the cell's
// height, and two digits, measured in the face itself (a proportional face
// has wide digits), leave a fifth of the cell's width between numbers.
static HFONT DayNumberFont(HDC dc, const YearLayout &l, const WCHAR *face)
{
    int pixels = std::min(l.cellHeight - DotHeight(l) - 1, l.cellWidth * 7 / 10);
    HFONT font = PixelFont(face, pixels, false);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE digits = {};
    const BOOL measured = GetTextExtentPoint32(dc, L"00", 2, &digits);
    SelectObject(dc, old);
    const int room = l.cellWidth * 4 / 5;
    if (!measured || digits.cx <= room)
        return font;
    DeleteObject(font);
    pixels = (int)((long long)pixels * room / digits.cx);
    return PixelFont(face, pixels, false);
}

void DrawYearMonths(HDC dc, const YearLayout &l, const YearMarks *marks, YearDay selected, YearDay today,
                    const WCHAR *face)
{
    SetBkMode(dc, TRANSPARENT);
    HFONT small = DayNumberFont(dc, l, face);
    for (int month = 1; month <= 12; month++) {
        DrawTitle(dc, l, month, face);
        DrawWeekdayLine(dc, l, month, small);
        DrawDays(dc, l, marks, month, selected, today, small);
    }
    DeleteObject(small);
}
