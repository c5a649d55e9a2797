#include <gtest/gtest.h>

#include "calendar/week_numbers.h"

// Days around the turns of years where the two countings and the calendar
// year part ways.
TEST(WeekNumbers, IsoAndSundayWeeksAtTheTurnOfTheYear)
{
    const struct {
        int year, month, day;
        int isoYear, isoWeek, sundayYear, sundayWeek;
    } cases[] = {
        {2027, 1, 1, 2026, 53, 2027, 1},    // a Friday
        {2026, 12, 31, 2026, 53, 2027, 1},
        {2026, 12, 27, 2026, 52, 2027, 1},  // the Sunday of the week holding 1 January
        {2026, 12, 26, 2026, 52, 2026, 52},
        {2021, 1, 3, 2020, 53, 2021, 2},    // a Sunday
        {2021, 1, 4, 2021, 1, 2021, 2},
        {2024, 12, 30, 2025, 1, 2025, 1},   // a Monday in week 1 of the next ISO year
        {2016, 1, 1, 2015, 53, 2016, 1},
        {2016, 12, 31, 2016, 52, 2016, 53}, // a leap year's 53rd Sunday week
        {2017, 1, 1, 2016, 52, 2017, 1},
        {1601, 1, 1, 1601, 1, 1601, 1},
        {9999, 12, 31, 9999, 52, 10000, 1},
    };
    for (const auto &c : cases) {
        SYSTEMTIME t = {};
        t.wYear = (WORD)c.year, t.wMonth = (WORD)c.month, t.wDay = (WORD)c.day;
        int year = 0;
        EXPECT_EQ(WeekNumberOf(&t, WeekNumbersIso, &year), c.isoWeek) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(year, c.isoYear) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(WeekNumberOf(&t, WeekNumbersSunday, &year), c.sundayWeek) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(year, c.sundayYear) << c.year << "-" << c.month << "-" << c.day;
    }
    SYSTEMTIME t = {2027, 1, 0, 1, 0, 0, 0, 0};
    int year = 7;
    EXPECT_EQ(WeekNumberOf(&t, WeekNumbersNone, &year), 0);
    EXPECT_EQ(year, 7);
}
