/*
 * Checks the calendar's date arithmetic against dates with known answers: leap years, weekdays,
 * week columns and comparison by day. The Date helper leaves the weekday at 0, so expected
 * weekdays come from the tables alone. Only the column test changes shared state, the global
 * settings, and it restores them at its end.
 */
#include <gtest/gtest.h>

#include "calendar/dates.h"
#include "settings/settings.h"

static SYSTEMTIME Date(int year, int month, int day, int hour = 0, int minute = 0)
{
    SYSTEMTIME t = {};
    t.wYear = (WORD)year;
    t.wMonth = (WORD)month;
    t.wDay = (WORD)day;
    t.wHour = (WORD)hour;
    t.wMinute = (WORD)minute;
    return t;
}

TEST(Dates, DaysInMonth)
{
    // 1900 and 2100 divide by 100 but not by 400, so they are no leap years; 2000 is one.
    const struct { int year, month, days; } cases[] = {
        {2000, 2, 29}, {2008, 2, 29}, {1900, 2, 28}, {2007, 2, 28}, {2100, 2, 28},
        {1601, 12, 31}, {2008, 12, 31}, {2009, 4, 30}, {2009, 1, 31},
    };
    for (const auto &c : cases) {
        const SYSTEMTIME t = Date(c.year, c.month, 1);
        EXPECT_EQ(DaysInMonth(&t), c.days) << c.year << "-" << c.month;
    }
}

TEST(Dates, WeekdayOfIgnoresTheCallersWeekday)
{
    const struct { int year, month, day, weekday; } cases[] = {
        {2008, 1, 1, 2}, {1970, 1, 1, 4}, {1601, 1, 1, 1}, {1948, 7, 20, 2},
        {2000, 2, 29, 2}, {2019, 5, 1, 3},
    };
    for (const auto &c : cases) {
        SYSTEMTIME t = Date(c.year, c.month, c.day);
        // No case is a Saturday, so handing back this planted 6 would fail each row.
        t.wDayOfWeek = 6;
        EXPECT_EQ(WeekdayOf(&t), c.weekday) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(t.wDayOfWeek, 6);
    }
}

TEST(Dates, ColumnWeekdayFollowsFirstDayWeek)
{
    ResetSettingsToDefaults();
    EXPECT_EQ(ColumnWeekday(6), 6);
    AppSettings.FirstDayWeek = 6;
    // Column plus first day, modulo 7: (1 + 6) % 7 = 0, Sunday.
    EXPECT_EQ(ColumnWeekday(1), 0);
    AppSettings.FirstDayWeek = 1;
    EXPECT_EQ(ColumnWeekday(0), 1);
    EXPECT_EQ(ColumnWeekday(6), 0);
    ResetSettingsToDefaults();
}

TEST(Dates, CompareDatesByDayOnly)
{
    const SYSTEMTIME late2008 = Date(2008, 12, 31, 23, 59), early2009 = Date(2009, 1, 1);
    // An earlier first argument gives 1, the reverse of strcmp's sign.
    EXPECT_EQ(CompareDates(&late2008, &early2009), 1);
    EXPECT_EQ(CompareDates(&early2009, &late2008), -1);
    const SYSTEMTIME morning = Date(2009, 3, 5, 8), evening = Date(2009, 3, 5, 22, 30);
    EXPECT_EQ(CompareDates(&morning, &evening), 0);
    // The month decides before the day.
    const SYSTEMTIME jan31 = Date(2009, 1, 31), feb1 = Date(2009, 2, 1);
    EXPECT_EQ(CompareDates(&jan31, &feb1), 1);
}
