/*
 * Runs HolidaysOfMonth over chosen months and compares each result as one string. MonthList turns
 * the entries into text in the order they arrive, and ExpectMonths holds that text against a table
 * row, so a wrong day, name or order fails alike. Two tests work without tables: one compares
 * EquinoxDay with the astronomical calculation, the other checks the shape of the list for each
 * month from 1948 to 2300.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "calendar/dates.h"
#include "calendar/equinox.h"
#include "calendar/holidays.h"
#include "platform/base/kernel.h"

// The month's entries in their order, as "day name, day name" in UTF-8.
static std::string MonthList(int year, int month)
{
    SYSTEMTIME t = {};
    t.wYear = (WORD)year;
    t.wMonth = (WORD)month;
    t.wDay = 17;
    HolidayEntry entries[HolidayEntryCount];
    HolidaysOfMonth(&t, entries);
    std::string out;
    for (int i = 0; i < HolidayEntryCount && entries[i].day != 0; i++) {
        // Utf8FromWide hands over a heap string, which is released with free once its text has
        // been copied into out.
        char *name = Utf8FromWide(entries[i].name);
        out += (out.empty() ? "" : ", ") + std::to_string(entries[i].day) + " " + name;
        free(name);
    }
    return out;
}

struct MonthCase {
    int year, month;
    const char *expected;
};

static void ExpectMonths(const MonthCase *cases, size_t count)
{
    for (size_t i = 0; i < count; i++)
        EXPECT_EQ(MonthList(cases[i].year, cases[i].month), cases[i].expected)
            << cases[i].year << "-" << cases[i].month;
}

TEST(Holidays, NamesKeepTheirIndices)
{
    // A name's place in this table is the index it must have in HolidayNames, so inserting or
    // moving a name among these 17 fails here.
    const char *fixed[] = {"元旦", "成人の日", "建国記念の日", "春分の日", "昭和の日", "みどりの日",
                           "憲法記念日", "国民の休日", "こどもの日", "海の日", "敬老の日", "秋分の日",
                           "体育の日", "文化の日", "勤労感謝の日", "天皇誕生日", "振り替え休日"};
    for (int i = 0; i < 17; i++) {
        char *name = Utf8FromWide(HolidayNames[i]);
        EXPECT_STREQ(name, fixed[i]) << i;
        free(name);
    }
}

// The cases the law in force at the time fixes, including the ones whose
// days the 2007 rules alone would get wrong.
TEST(Holidays, SpecialYears)
{
    // Rows follow the order of the entries, which is not always date order. In September 2009 the
    // holidays on the 21st and 23rd enclose the 22nd, which becomes a rest day and is listed last.
    // In May 2019 Sunday the 5th gets a substitute on the 6th, and the 2nd, enclosed by the 1st
    // and 3rd, comes after it. 30 April 2019 depends on the next month, as it lies between 29
    // April and 1 May.
    static const MonthCase cases[] = {
        // The law began on 20 July 1948.
        {1948, 1, ""}, {1948, 5, ""}, {1948, 9, "23 秋分の日"},
        {1948, 11, "3 文化の日, 23 勤労感謝の日"},
        {1959, 4, "10 結婚の儀, 29 天皇誕生日"},
        {1960, 3, "20 春分の日"},
        {1966, 2, ""}, {1966, 9, "15 敬老の日, 23 秋分の日"}, {1966, 10, "10 体育の日"},
        {1967, 2, "11 建国記念の日"},
        // Substitutes only from 12 April 1973: 11 February was a Sunday.
        {1973, 2, "11 建国記念の日"}, {1973, 4, "29 天皇誕生日, 30 振り替え休日"},
        {1986, 5, "3 憲法記念日, 5 こどもの日"},
        {1987, 5, "3 憲法記念日, 4 振り替え休日, 5 こどもの日"},
        {1988, 4, "29 天皇誕生日"},
        {1988, 5, "3 憲法記念日, 4 国民の休日, 5 こどもの日"}, {1988, 12, ""},
        {1989, 1, "1 元旦, 2 振り替え休日, 15 成人の日, 16 振り替え休日"},
        {1989, 2, "11 建国記念の日, 24 大喪の礼"}, {1989, 4, "29 みどりの日"},
        {1989, 12, "23 天皇誕生日"},
        {1990, 11, "3 文化の日, 12 即位礼正殿の儀, 23 勤労感謝の日"},
        // 3 May a Sunday up to 2006: 4 May is the substitute, 6 May nothing.
        {1992, 5, "3 憲法記念日, 4 振り替え休日, 5 こどもの日"},
        {1993, 6, "9 結婚の儀"},
        {1995, 7, ""}, {1996, 7, "20 海の日"},
        {1997, 7, "20 海の日, 21 振り替え休日"},
        {1997, 11, "3 文化の日, 23 勤労感謝の日, 24 振り替え休日"},
        {1999, 10, "10 体育の日, 11 振り替え休日"}, {2000, 10, "9 体育の日"},
        {2001, 5, "3 憲法記念日, 4 国民の休日, 5 こどもの日"},
        {2003, 7, "21 海の日"}, {2003, 9, "15 敬老の日, 23 秋分の日"},
        {2006, 4, "29 みどりの日"},
        {2007, 4, "29 昭和の日, 30 振り替え休日"},
        {2007, 5, "3 憲法記念日, 4 みどりの日, 5 こどもの日"},
        {2008, 5, "3 憲法記念日, 4 みどりの日, 5 こどもの日, 6 振り替え休日"},
        // From 2007 the substitute is the next day that is no holiday.
        {2009, 5, "3 憲法記念日, 4 みどりの日, 5 こどもの日, 6 振り替え休日"},
        {2009, 9, "21 敬老の日, 23 秋分の日, 22 国民の休日"},
        {2015, 9, "21 敬老の日, 23 秋分の日, 22 国民の休日"},
        {2015, 8, ""}, {2016, 8, "11 山の日"},
        {2018, 12, "23 天皇誕生日, 24 振り替え休日"},
        {2019, 2, "11 建国記念の日"}, {2019, 4, "29 昭和の日, 30 国民の休日"},
        {2019, 5, "1 即位の日, 3 憲法記念日, 4 みどりの日, 5 こどもの日, 6 振り替え休日, 2 国民の休日"},
        {2019, 8, "11 山の日, 12 振り替え休日"},
        {2019, 10, "14 体育の日, 22 即位礼正殿の儀"}, {2019, 12, ""},
        {2020, 2, "11 建国記念の日, 23 天皇誕生日, 24 振り替え休日"},
        {2020, 7, "23 海の日, 24 スポーツの日"}, {2020, 8, "10 山の日"}, {2020, 10, ""},
        {2021, 7, "22 海の日, 23 スポーツの日"}, {2021, 8, "8 山の日, 9 振り替え休日"},
        {2021, 10, ""},
        {2022, 7, "18 海の日"}, {2022, 8, "11 山の日"}, {2022, 10, "10 スポーツの日"},
        {2026, 5, "3 憲法記念日, 4 みどりの日, 5 こどもの日, 6 振り替え休日"},
        {2026, 9, "21 敬老の日, 23 秋分の日, 22 国民の休日"},
        {2032, 9, "20 敬老の日, 22 秋分の日, 21 国民の休日"},
    };
    ExpectMonths(cases, sizeof cases / sizeof cases[0]);
}

TEST(Holidays, EquinoxDays)
{
    // 24 September 1979 is a Monday but carries the equinox's own name, not that of a substitute
    // for Sunday the 23rd.
    static const MonthCase cases[] = {
        {1979, 3, "21 春分の日"}, {1979, 9, "15 敬老の日, 24 秋分の日"},
        {2000, 3, "20 春分の日"}, {2000, 9, "15 敬老の日, 23 秋分の日"},
        {2012, 3, "20 春分の日"}, {2012, 9, "17 敬老の日, 22 秋分の日"},
        {2092, 3, "19 春分の日"},
    };
    ExpectMonths(cases, sizeof cases / sizeof cases[0]);
}

// The published days and the sun's computed position agree on every
// equinox of the holiday law's years up to 2099.
TEST(Holidays, PublishedEquinoxesMatchTheSun)
{
    for (unsigned year = 1948; year <= 2099; year++) {
        EXPECT_EQ(EquinoxDay(year, false), AstronomicalEquinoxDay(year, false)) << year;
        EXPECT_EQ(EquinoxDay(year, true), AstronomicalEquinoxDay(year, true)) << year;
    }
    // Past 2099 only a range is required, in March for false and in September for true. 65535 is
    // the largest year that wYear, a WORD, can hold.
    for (unsigned year : {2100u, 2500u, 3000u, 9999u, 65535u}) {
        EXPECT_GE(EquinoxDay(year, false), 19) << year;
        EXPECT_LE(EquinoxDay(year, false), 22) << year;
        EXPECT_GE(EquinoxDay(year, true), 21) << year;
        EXPECT_LE(EquinoxDay(year, true), 24) << year;
    }
}

TEST(Holidays, EmptyMonthsAndBadMonths)
{
    // Months 0 and 13 must give an empty list, just like the years before the law.
    static const MonthCase cases[] = {
        {2008, 6, ""}, {2008, 8, ""}, {1947, 1, ""}, {1601, 11, ""}, {2008, 0, ""}, {2008, 13, ""},
    };
    ExpectMonths(cases, sizeof cases / sizeof cases[0]);
}

// Every month of every year: at most 7 entries, days inside the month and
// distinct, in date order except the days between two holidays at the end,
// and no holiday on a month's last day (a substitute never leaves its month).
TEST(Holidays, EveryMonthIsWellFormed)
{
    for (int year = 1948; year <= 2300; year++) {
        for (int month = 1; month <= 12; month++) {
            SYSTEMTIME t = {};
            t.wYear = (WORD)year;
            t.wMonth = (WORD)month;
            HolidayEntry entries[HolidayEntryCount];
            HolidaysOfMonth(&t, entries);
            int count = 0, lastDay = 0;
            bool inTail = false;
            unsigned seen = 0;
            for (; count < HolidayEntryCount && entries[count].day != 0; count++) {
                const HolidayEntry &e = entries[count];
                // This check has to come first because the day is a shift count below: up to 31
                // fits the 32-bit mask, and a failed ASSERT leaves the test.
                ASSERT_LE(e.day, DaysInMonth(&t)) << year << "-" << month;
                ASSERT_EQ(seen & (1u << e.day), 0u) << year << "-" << month;
                seen |= 1u << e.day;
                // Names are compared by pointer, as the entries point into HolidayNames. 4 May is
                // excepted because as a rest day it stands in date order between the 3rd and 5th,
                // as in 1988.
                const bool between = e.name == HolidayNames[CitizensHoliday] &&
                                     !(month == 5 && e.day == 4);
                if (between && !inTail) {
                    inTail = true;
                    // The enclosed days start a second ascending run. For 21, 23, 22 in September
                    // 2009, the 22 would fail against 23 without this reset.
                    lastDay = 0;
                }
                ASSERT_FALSE(inTail && !between) << year << "-" << month;
                ASSERT_GT(e.day, lastDay) << year << "-" << month;
                lastDay = e.day;
                // Rest days may fall on the last day, as 30 April did in 1973 and 2019. A named
                // holiday there could need a substitute in the next month.
                const bool rest = e.name == HolidayNames[SubstituteHoliday] ||
                                  e.name == HolidayNames[CitizensHoliday];
                ASSERT_FALSE(!rest && e.day == DaysInMonth(&t)) << year << "-" << month;
            }
            ASSERT_LE(count, 7) << year << "-" << month;
            // From the end of the list on, each slot must also hold a null name.
            for (int i = count; i < HolidayEntryCount; i++)
                ASSERT_EQ(entries[i].name, nullptr);
        }
    }
}
