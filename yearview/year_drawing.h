// Twelve small months of one year: their layout in a rectangle, what each
// day carries (a holiday, appointments) and their drawing into any device
// context, so that the year view and the printed year page are one
// drawing.
#pragma once

#include "platform/gdi/gdi.h"

struct PimStore;

// What the days of one year carry, by month (0..11) and day (0..30).
struct YearMarks {
    int year = 0;
    BYTE holiday[12][31] = {};
    BYTE busy[12][31] = {};  // 1: an appointment touches the day
};

// Fills marks for year: its holidays, and the days any appointment of
// store touches (none when store is null or cannot be read). This
// function can't fail.
void LoadYearMarks(PimStore *store, int year, YearMarks *marks);

// A day of the year picture: month 1..12 and day 1..31; month 0 for none.
struct YearDay {
    int month = 0;
    int day = 0;
};

// How the twelve months fill a rectangle: columns x (12 / columns) blocks,
// each a title line, a weekday line and six week rows of seven days.
struct YearLayout {
    RECT area;
    int columns, rows;
    int blockWidth, blockHeight;
    int titleHeight, headHeight;
    int cellWidth, cellHeight;
    int pad;
};

// The layout of the twelve months in area in columns (3 or 4, else 3).
// This function can't fail.
YearLayout LayOutYear(const RECT *area, int columns);

// The day at point (x, y) of a layout of year, or month 0 when the point
// lies on no day. This function can't fail.
YearDay YearDayAt(const YearLayout &layout, int year, int x, int y);

// The rectangle of a day's cell in the layout. This function can't fail.
RECT YearDayRect(const YearLayout &layout, int year, int month, int day);

// Draws the months of marks->year in the layout onto dc: titles, weekday
// initials, day numbers in their weekday's colour (holidays in the holiday
// colour), a dot under each busy day, today's cell filled, and a frame in
// the cursor colour around selected (month 0: none). The background is the
// caller's. face is the font's face. This function can't fail.
void DrawYearMonths(HDC dc, const YearLayout &layout, const YearMarks *marks, YearDay selected, YearDay today,
                    const WCHAR *face);
