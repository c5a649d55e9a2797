#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calendar/almanac.h"
#include "calendar/astronomy.h"
#include "calendar/equinox.h"
#include "platform/base/kernel.h"
#include "tests/common/read_text.h"

// Every expected value below comes from published tables: the instants
// from JPL Horizons tables of the solar terms, a table of equinoxes and
// solstices to the second, and the new moons of 2033-2034 as the
// encyclopaedia lists them for the 2033 problem; 六曜 and 雑節 from printed
// and online calendars; leap months as the almanacs give them.

struct Instant {
    int year, month, day, hour, minute, second;
};

static double JulianDayOf(const Instant &i)
{
    return JulianDayOf1970 + (double)DaysFromCivil(i.year, (unsigned)i.month, (unsigned)i.day) +
           (i.hour * 3600 + i.minute * 60 + i.second) / 86400.0;
}

// The computed instant (JD, UT) at which the sun reaches longitude,
// searched from the published instant.
static double SunAt(double longitude, double near)
{
    return UniversalFromTerrestrial(JdeOfSunLongitude(longitude, near));
}

// The computed new moon (JD, UT) nearest a published one.
static double NewMoonNear(double jd)
{
    return UniversalFromTerrestrial(JdeOfNewMoon(NewMoonNumberBefore(jd + 10.0)));
}

struct TermCase {
    double longitude;
    Instant utc;
};

// Published instants given to the minute lie up to 30 s from the true
// ones; the theories aim at a minute.
static const double MinuteTables = 60.0 + 30.0, SecondTables = 60.0;

TEST(Almanac, SolarTermInstantsMatchPublishedOnes)
{
    // JPL Horizons, to the minute (UTC, cut, not rounded: the computed
    // instants fall 0..60 s after them): 大雪, 冬至 and the next 小寒, and
    // 大寒.
    static const TermCase minutes[] = {
        {255, {2001, 12, 7, 1, 28, 0}}, {270, {2001, 12, 21, 19, 21, 0}}, {285, {2002, 1, 5, 12, 43, 0}},
        {255, {2002, 12, 7, 7, 14, 0}}, {270, {2002, 12, 22, 1, 14, 0}}, {285, {2003, 1, 5, 18, 27, 0}},
        {255, {2003, 12, 7, 13, 5, 0}}, {270, {2003, 12, 22, 7, 3, 0}}, {285, {2004, 1, 6, 0, 18, 0}},
        {255, {2004, 12, 6, 18, 48, 0}}, {270, {2004, 12, 21, 12, 41, 0}}, {285, {2005, 1, 5, 6, 3, 0}},
        {255, {2005, 12, 7, 0, 32, 0}}, {270, {2005, 12, 21, 18, 34, 0}}, {285, {2006, 1, 5, 11, 46, 0}},
        {255, {2006, 12, 7, 6, 26, 0}}, {270, {2006, 12, 22, 0, 22, 0}}, {285, {2007, 1, 5, 17, 40, 0}},
        {255, {2007, 12, 7, 12, 14, 0}}, {270, {2007, 12, 22, 6, 7, 0}}, {285, {2008, 1, 5, 23, 24, 0}},
        {255, {2008, 12, 6, 18, 2, 0}}, {270, {2008, 12, 21, 12, 3, 0}}, {285, {2009, 1, 5, 5, 14, 0}},
        {255, {2009, 12, 6, 23, 52, 0}}, {270, {2009, 12, 21, 17, 46, 0}}, {285, {2010, 1, 5, 11, 8, 0}},
        {255, {2010, 12, 7, 5, 38, 0}}, {270, {2010, 12, 21, 23, 38, 0}}, {285, {2011, 1, 5, 16, 54, 0}},
        {255, {2011, 12, 7, 11, 29, 0}}, {270, {2011, 12, 22, 5, 30, 0}}, {285, {2012, 1, 5, 22, 43, 0}},
        {255, {2012, 12, 6, 17, 18, 0}}, {270, {2012, 12, 21, 11, 11, 0}}, {285, {2013, 1, 5, 4, 33, 0}},
        {255, {2013, 12, 6, 23, 8, 0}}, {270, {2013, 12, 21, 17, 11, 0}}, {285, {2014, 1, 5, 10, 24, 0}},
        {255, {2014, 12, 7, 5, 4, 0}}, {270, {2014, 12, 21, 23, 3, 0}}, {285, {2015, 1, 5, 16, 20, 0}},
        // 大寒 of 2002-2015.
        {300, {2002, 1, 20, 6, 2, 0}}, {300, {2003, 1, 20, 11, 52, 0}}, {300, {2004, 1, 20, 17, 42, 0}},
        {300, {2005, 1, 19, 23, 21, 0}}, {300, {2006, 1, 20, 5, 15, 0}}, {300, {2007, 1, 20, 11, 0, 0}},
        {300, {2008, 1, 20, 16, 43, 0}}, {300, {2009, 1, 19, 22, 40, 0}}, {300, {2010, 1, 20, 4, 27, 0}},
        {300, {2011, 1, 20, 10, 18, 0}}, {300, {2012, 1, 20, 16, 10, 0}}, {300, {2013, 1, 19, 21, 51, 0}},
        {300, {2014, 1, 20, 3, 51, 0}}, {300, {2015, 1, 20, 9, 43, 0}},
    };
    // Equinoxes and solstices of the early twentieth century, to the second.
    static const TermCase seconds[] = {
        {0, {1901, 3, 21, 7, 23, 53}}, {90, {1901, 6, 22, 3, 27, 59}},
        {180, {1901, 9, 23, 18, 8, 51}}, {270, {1901, 12, 22, 12, 36, 57}},
        {0, {1903, 3, 21, 19, 15, 20}}, {90, {1903, 6, 22, 15, 5, 1}},
        {180, {1903, 9, 24, 5, 43, 58}}, {270, {1903, 12, 23, 0, 20, 30}},
        {0, {1910, 3, 21, 12, 3, 2}}, {90, {1910, 6, 22, 7, 48, 59}},
        {180, {1910, 9, 23, 22, 30, 50}}, {270, {1910, 12, 22, 17, 12, 13}},
        {0, {1920, 3, 20, 21, 59, 11}}, {90, {1920, 6, 21, 17, 40, 21}},
        {180, {1920, 9, 23, 8, 28, 34}}, {270, {1920, 12, 22, 3, 17, 20}},
        {0, {1923, 3, 21, 15, 28, 57}}, {90, {1923, 6, 22, 11, 3, 6}},
        {180, {1923, 9, 24, 2, 3, 34}}, {270, {1923, 12, 22, 20, 53, 36}},
    };
    for (const TermCase &c : minutes) {
        const double published = JulianDayOf(c.utc);
        EXPECT_NEAR((SunAt(c.longitude, published) - published) * 86400.0, 0.0, MinuteTables)
            << c.utc.year << "-" << c.utc.month << " " << c.longitude;
    }
    for (const TermCase &c : seconds) {
        const double published = JulianDayOf(c.utc);
        EXPECT_NEAR((SunAt(c.longitude, published) - published) * 86400.0, 0.0, SecondTables)
            << c.utc.year << "-" << c.utc.month << " " << c.longitude;
    }
}

TEST(Almanac, NewMoonInstantsMatchPublishedOnes)
{
    // JST, to the minute: the new moons around the 2033 problem, the new
    // moon of 26 February 2017 two minutes before midnight, and a year and
    // a half of the national observatory's.
    static const Instant jst[] = {
        {2033, 7, 26, 17, 12, 0}, {2033, 8, 25, 6, 40, 0}, {2033, 9, 23, 22, 39, 0},
        {2033, 10, 23, 16, 28, 0}, {2033, 11, 22, 10, 39, 0}, {2033, 12, 22, 3, 46, 0},
        {2034, 1, 20, 19, 1, 0}, {2034, 2, 19, 8, 10, 0}, {2034, 3, 20, 19, 15, 0},
        {2034, 4, 19, 4, 26, 0}, {2017, 2, 26, 23, 58, 0},
        // The national observatory's new moons of 2022 and 2023.
        {2022, 1, 3, 3, 33, 0}, {2022, 2, 1, 14, 46, 0}, {2022, 3, 3, 2, 35, 0}, {2022, 4, 1, 15, 24, 0},
        {2022, 5, 1, 5, 28, 0}, {2022, 5, 30, 20, 30, 0}, {2022, 6, 29, 11, 52, 0}, {2022, 7, 29, 2, 55, 0},
        {2022, 8, 27, 17, 17, 0}, {2022, 9, 26, 6, 55, 0}, {2022, 10, 25, 19, 49, 0}, {2022, 11, 24, 7, 57, 0},
        {2022, 12, 23, 19, 17, 0}, {2023, 1, 22, 5, 53, 0}, {2023, 2, 20, 16, 6, 0}, {2023, 3, 22, 2, 23, 0},
        {2023, 4, 20, 13, 13, 0}, {2023, 5, 20, 0, 53, 0}, {2023, 6, 18, 13, 37, 0}, {2023, 7, 18, 3, 32, 0},
        {2023, 8, 16, 18, 38, 0},
    };
    for (const Instant &i : jst) {
        const double published = JulianDayOf(i) - 9.0 / 24.0;
        EXPECT_NEAR((NewMoonNear(published) - published) * 86400.0, 0.0, MinuteTables)
            << i.year << "-" << i.month << "-" << i.day;
    }
}

// The equinox holidays' days (the observatory's published days for
// 1900-2099) are the days of 春分 and 秋分 in every year.
TEST(Almanac, EquinoxDaysAreThePublishedOnes)
{
    for (int year = 1900; year <= 2099; year++) {
        for (bool autumnal : {false, true}) {
            KoyomiDay days[31];
            const int count = KoyomiOfMonth(year, autumnal ? 9 : 3, days);
            int day = 0;
            for (int d = 0; d < count; d++) {
                if (days[d].solarTerm == (autumnal ? 12 : 0))
                    day = d + 1;
            }
            EXPECT_EQ(day, EquinoxDay((unsigned)year, autumnal)) << year << (autumnal ? " autumn" : " spring");
        }
    }
}

TEST(Almanac, DeltaTFollowsTheObservedValues)
{
    // Observed Delta T (s): 1900 -2.8, 1950 29.1, 2000 63.8; the
    // polynomials join without jumps at their ends.
    EXPECT_NEAR(DeltaTSeconds(1900.0), -2.8, 0.5);
    EXPECT_NEAR(DeltaTSeconds(1950.0), 29.1, 0.5);
    EXPECT_NEAR(DeltaTSeconds(2000.0), 63.8, 0.5);
    for (double edge : {1700.0, 1800.0, 1860.0, 1900.0, 1920.0, 1941.0, 1961.0, 1986.0, 2005.0, 2050.0, 2150.0})
        EXPECT_NEAR(DeltaTSeconds(edge - 1e-6), DeltaTSeconds(edge), 1.0) << edge;
}

static std::string Text(const WCHAR *wide)
{
    char *utf8 = Utf8FromWide(wide);
    std::string s = utf8 ? utf8 : "";
    free(utf8);
    return s;
}

static KoyomiDay Day(int year, int month, int day)
{
    KoyomiDay k;
    EXPECT_TRUE(KoyomiOfDay(year, month, day, &k)) << year << "-" << month << "-" << day;
    return k;
}

static std::string LunarDate(int year, int month, int day)
{
    const KoyomiDay k = Day(year, month, day);
    WCHAR text[16];
    FormatLunarDate(&k, text, 16);
    return Text(text);
}

static std::string Line(int year, int month, int day)
{
    const KoyomiDay k = Day(year, month, day);
    WCHAR text[80];
    FormatKoyomi(&k, KoyomiAll, text, 80);
    return Text(text);
}

TEST(Almanac, LeapMonths)
{
    static const struct {
        int year, leapMonth;
    } cases[] = {{2012, 3}, {2014, 9}, {2017, 5}, {2020, 4}, {2023, 2}, {2025, 6}, {2028, 5}, {2031, 3}};
    for (const auto &c : cases) {
        int leapDays = 0, month = 0;
        for (int m = 1; m <= 12; m++) {
            KoyomiDay days[31];
            const int count = KoyomiOfMonth(c.year, m, days);
            for (int d = 0; d < count; d++) {
                if (days[d].leapMonth) {
                    leapDays++;
                    month = days[d].lunarMonth;
                }
            }
        }
        EXPECT_EQ(month, c.leapMonth) << c.year;
        EXPECT_GE(leapDays, 29) << c.year;
        EXPECT_LE(leapDays, 30) << c.year;
    }
    // No leap month in a year between them.
    for (int year : {2013, 2016, 2018, 2019, 2021, 2022, 2024, 2026, 2027}) {
        for (int m = 1; m <= 12; m++) {
            KoyomiDay days[31];
            const int count = KoyomiOfMonth(year, m, days);
            for (int d = 0; d < count; d++)
                ASSERT_EQ(days[d].leapMonth, 0) << year << "-" << m << "-" << d + 1;
        }
    }
}

TEST(Almanac, The2033CaseTakesLeapEleventhMonthAndIsMarkedDisputed)
{
    // 7月 8月 9月 10月 11月 閏11月 12月 正月, each from its new moon's day.
    static const struct {
        int year, month, day;
        const char *lunar;
    } starts[] = {
        {2033, 7, 26, "7月1日"}, {2033, 8, 25, "8月1日"}, {2033, 9, 23, "9月1日"},
        {2033, 10, 23, "10月1日"}, {2033, 11, 22, "11月1日"}, {2033, 12, 22, "閏11月1日"},
        {2034, 1, 20, "12月1日"}, {2034, 2, 19, "1月1日"}, {2034, 3, 20, "2月1日"},
    };
    for (const auto &s : starts)
        EXPECT_EQ(LunarDate(s.year, s.month, s.day), s.lunar) << s.year << "-" << s.month;
    EXPECT_EQ(LunarDate(2033, 12, 21), "11月30日");
    // The months the rival resolutions name differently: 2033-08-25 to
    // 2034-03-19.
    EXPECT_FALSE(Day(2033, 8, 24).disputed);
    EXPECT_TRUE(Day(2033, 8, 25).disputed);
    EXPECT_TRUE(Day(2033, 12, 22).disputed);
    EXPECT_TRUE(Day(2034, 1, 1).disputed);
    EXPECT_TRUE(Day(2034, 3, 19).disputed);
    EXPECT_FALSE(Day(2034, 3, 20).disputed);
    EXPECT_NE(Line(2033, 12, 22).find("異説"), std::string::npos);
    // An ordinary year is not.
    for (int m = 1; m <= 12; m++)
        EXPECT_FALSE(Day(2026, m, 15).disputed) << m;
}

// The 六曜 of each day of a month, space-separated.
static std::string RokuyoOfMonth(int year, int month)
{
    KoyomiDay days[31];
    const int count = KoyomiOfMonth(year, month, days);
    std::string out;
    for (int d = 0; d < count; d++)
        out += (d ? " " : "") + Text(RokuyoName(days[d].rokuyo));
    return out;
}

TEST(Almanac, RokuyoOfPublishedCalendars)
{
    static const struct {
        int year, month;
        const char *rokuyo;
    } months[] = {
        {2017, 1, "先負 仏滅 大安 赤口 先勝 友引 先負 仏滅 大安 赤口 先勝 友引 先負 仏滅 大安 赤口 先勝 友引 先負 仏滅 "
                  "大安 赤口 先勝 友引 先負 仏滅 大安 先勝 友引 先負 仏滅"},
        // The new moon at 23:58 on the 26th starts the second month there.
        {2017, 2, "大安 赤口 先勝 友引 先負 仏滅 大安 赤口 先勝 友引 先負 仏滅 大安 赤口 先勝 友引 先負 仏滅 大安 赤口 "
                  "先勝 友引 先負 仏滅 大安 友引 先負 仏滅"},
        {2017, 3, "大安 赤口 先勝 友引 先負 仏滅 大安 赤口 先勝 友引 先負 仏滅 大安 赤口 先勝 友引 先負 仏滅 大安 赤口 "
                  "先勝 友引 先負 仏滅 大安 赤口 先勝 先負 仏滅 大安 赤口"},
        // The fifth month from the 27th; 閏6月 to the 22nd of August.
        {2025, 5, "先勝 友引 先負 仏滅 大安 赤口 先勝 友引 先負 仏滅 大安 赤口 先勝 友引 先負 仏滅 大安 赤口 先勝 友引 "
                  "先負 仏滅 大安 赤口 先勝 友引 大安 赤口 先勝 友引 先負"},
        {2025, 8, "先勝 友引 先負 仏滅 大安 赤口 先勝 友引 先負 仏滅 大安 赤口 先勝 友引 先負 仏滅 大安 赤口 先勝 友引 "
                  "先負 仏滅 先勝 友引 先負 仏滅 大安 赤口 先勝 友引 先負"},
        {2087, 1, "先勝 友引 先負 仏滅 赤口 先勝 友引 先負 仏滅 大安 赤口 先勝 友引 先負 仏滅 大安 赤口 先勝 友引 先負 "
                  "仏滅 大安 赤口 先勝 友引 先負 仏滅 大安 赤口 先勝 友引"},
        {2087, 2, "先負 仏滅 先勝 友引 先負 仏滅 大安 赤口 先勝 友引 先負 仏滅 大安 赤口 先勝 友引 先負 仏滅 大安 赤口 "
                  "先勝 友引 先負 仏滅 大安 赤口 先勝 友引"},
    };
    for (const auto &m : months)
        EXPECT_EQ(RokuyoOfMonth(m.year, m.month), m.rokuyo) << m.year << "-" << m.month;
    // 旧暦 dates printed beside them.
    EXPECT_EQ(LunarDate(2017, 2, 25), "1月29日");
    EXPECT_EQ(LunarDate(2017, 2, 26), "2月1日");
    EXPECT_EQ(LunarDate(2024, 3, 3), "1月23日");
    EXPECT_EQ(LunarDate(2017, 6, 24), "閏5月1日");
    EXPECT_EQ(LunarDate(2025, 8, 1), "閏6月8日");
    EXPECT_EQ(Text(RokuyoName(Day(2024, 3, 3).rokuyo)), "大安");
    EXPECT_EQ(Text(RokuyoName(Day(2024, 3, 4).rokuyo)), "赤口");
    EXPECT_EQ(Line(2026, 12, 22), "令和8年　旧11月14日　赤口　冬至");
    EXPECT_EQ(Line(2033, 12, 22), "令和15年　旧閏11月1日　大安　異説");
}

TEST(Almanac, FirstDaysOfTheLunarNewYear)
{
    static const int days[][3] = {
        {2014, 1, 31}, {2015, 2, 19}, {2016, 2, 8}, {2017, 1, 28}, {2018, 2, 16}, {2019, 2, 5},
        {2020, 1, 25}, {2021, 2, 12}, {2022, 2, 1}, {2023, 1, 22}, {2024, 2, 10}, {2025, 1, 29},
    };
    for (const auto &d : days) {
        EXPECT_EQ(LunarDate(d[0], d[1], d[2]), "1月1日") << d[0];
        EXPECT_EQ(Day(d[0], d[1], d[2]).rokuyo, Sensho) << d[0];
    }
}

TEST(Almanac, EraOfEveryFirstDayAndTheDayBefore)
{
    static const struct {
        int year, month, day;
        const char *era;
    } cases[] = {
        {1872, 12, 31, ""}, {1873, 1, 1, "明治6年"}, {1912, 7, 29, "明治45年"}, {1912, 7, 30, "大正元年"},
        {1926, 12, 24, "大正15年"}, {1926, 12, 25, "昭和元年"}, {1989, 1, 7, "昭和64年"},
        {1989, 1, 8, "平成元年"}, {2019, 4, 30, "平成31年"}, {2019, 5, 1, "令和元年"},
        {2026, 12, 22, "令和8年"}, {1601, 1, 1, ""},
    };
    for (const auto &c : cases) {
        const KoyomiDay k = Day(c.year, c.month, c.day);
        WCHAR text[16];
        FormatEraYear(&k, text, 16);
        EXPECT_EQ(Text(text), c.era) << c.year << "-" << c.month << "-" << c.day;
    }
    // Before 1873 the line starts with the 旧暦 date.
    EXPECT_EQ(Line(1872, 12, 31).rfind("旧", 0), 0u);
}

// The 雑節 of a year as "MM-DD name" lines, in date order.
static std::string ZassetsuOfYear(int year)
{
    std::string out;
    for (int m = 1; m <= 12; m++) {
        KoyomiDay days[31];
        const int count = KoyomiOfMonth(year, m, days);
        for (int d = 0; d < count; d++) {
            for (int z = 0; z < ZassetsuCount; z++) {
                if (days[d].zassetsu & (1u << z)) {
                    char date[8];
                    snprintf(date, sizeof date, "%02d-%02d", m, d + 1);
                    out += std::string(date) + " " + Text(ZassetsuName(z)) + "\n";
                }
            }
        }
    }
    return out;
}

static bool Has(const std::string &list, const char *entry)
{
    return list.find(std::string(entry) + "\n") != std::string::npos;
}

TEST(Almanac, ZassetsuOfPublishedYears)
{
    static const struct {
        int year;
        const char *entries[24];
    } years[] = {
        {2005, {"01-17 土用入り", "02-03 節分", "03-17 彼岸入り", "03-20 彼岸", "03-23 彼岸明け",
                "03-25 社日", "04-17 土用入り", "05-02 八十八夜"}},
        // Two 丑 days in the summer 土用: 24 July and 5 August.
        {2024, {"02-03 節分", "03-25 社日", "03-17 彼岸入り", "03-20 彼岸", "03-23 彼岸明け",
                "04-16 土用入り", "05-01 八十八夜", "06-10 入梅", "07-01 半夏生", "07-24 土用の丑の日",
                "08-05 土用の丑の日", "08-31 二百十日", "09-10 二百二十日", "09-19 彼岸入り", "09-22 彼岸",
                "09-25 彼岸明け", "09-21 社日"}},
        // 節分 on 2 February; the summer 土用 begins on an 丑 day.
        {2025, {"01-17 土用入り", "02-02 節分", "03-17 彼岸入り", "03-20 社日", "04-17 土用入り",
                "05-01 八十八夜", "06-11 入梅", "07-01 半夏生", "07-19 土用入り", "07-19 土用の丑の日",
                "07-31 土用の丑の日", "08-31 二百十日", "09-10 二百二十日", "09-26 社日"}},
        // One 丑 day in the summer 土用.
        {2026, {"07-26 土用の丑の日"}},
    };
    for (const auto &y : years) {
        const std::string list = ZassetsuOfYear(y.year);
        for (const char *entry : y.entries) {
            if (entry) {
                EXPECT_TRUE(Has(list, entry)) << y.year << " " << entry << "\n" << list;
            }
        }
    }
    // The summer 土用 holds two 丑 days in 2024 and 2025, one in 2026.
    static const int summerUshi[][2] = {{2024, 2}, {2025, 2}, {2026, 1}};
    for (const auto &c : summerUshi) {
        const std::string list = ZassetsuOfYear(c[0]);
        int count = 0;
        for (size_t at = list.find("\n07-"); at != std::string::npos; at = list.find("\n", at + 1)) {
            const std::string line = list.substr(at + 1, list.find('\n', at + 1) - at - 1);
            if ((line.rfind("07-", 0) == 0 || line.rfind("08-", 0) == 0) && line.find("丑") != std::string::npos)
                count++;
        }
        EXPECT_EQ(count, c[1]) << c[0];
    }
}

TEST(Almanac, EstimatedOnlyWhereTheInstantsAreUncertain)
{
    // The 2017 new moon lies 100 s before midnight, outside the uncertainty
    // of recent years: its day is certain.
    EXPECT_FALSE(Day(2017, 2, 26).estimated);
    EXPECT_FALSE(Day(2017, 2, 25).estimated);
    EXPECT_EQ(Line(2017, 2, 26).find("推定"), std::string::npos);
    int recent = 0, far = 0;
    for (int m = 1; m <= 12; m++) {
        KoyomiDay days[31];
        for (int year : {2024, 2025, 2026}) {
            const int count = KoyomiOfMonth(year, m, days);
            for (int d = 0; d < count; d++)
                recent += days[d].estimated;
        }
        // Delta T is known to an hour or so in the 60th century: whole
        // months move with their new moons.
        for (int year : {6000, 6001, 6002}) {
            const int count = KoyomiOfMonth(year, m, days);
            for (int d = 0; d < count; d++)
                far += days[d].estimated;
        }
    }
    EXPECT_EQ(recent, 0);
    EXPECT_GT(far, 29);
}

TEST(Almanac, EveryYearOfTheRangeIsWhole)
{
    // Each day gets a 旧暦 date, each month 28..31 days, each year 24 節気.
    for (int year : {1601, 1602, 1700, 1844, 1873, 2100, 2500, 5000, 9998, 9999}) {
        int terms = 0;
        for (int m = 1; m <= 12; m++) {
            KoyomiDay days[31];
            const int count = KoyomiOfMonth(year, m, days);
            ASSERT_GE(count, 28);
            for (int d = 0; d < count; d++) {
                ASSERT_GE(days[d].lunarMonth, 1) << year << "-" << m << "-" << d + 1;
                ASSERT_LE(days[d].lunarMonth, 12);
                ASSERT_GE(days[d].lunarDay, 1) << year << "-" << m << "-" << d + 1;
                ASSERT_LE(days[d].lunarDay, 30) << year << "-" << m << "-" << d + 1;
                terms += days[d].solarTerm != NoSolarTerm;
            }
        }
        EXPECT_EQ(terms, 24) << year;
    }
    KoyomiDay k;
    EXPECT_FALSE(KoyomiOfDay(1600, 12, 31, &k));
    EXPECT_FALSE(KoyomiOfDay(10000, 1, 1, &k));
    EXPECT_FALSE(KoyomiOfDay(2026, 2, 29, &k));
    EXPECT_FALSE(KoyomiOfDay(2026, 13, 1, &k));
    EXPECT_EQ(k.solarTerm, NoSolarTerm);
    KoyomiDay days[31];
    EXPECT_EQ(KoyomiOfMonth(2026, 0, days), 0);
}

// Runs the almanac tool with arguments (fixed by the test) and returns its
// exit status, with stdout and stderr in *out.
static int RunKoyomi(const std::string &args, std::string *out)
{
    const std::string command = std::string(MEBIRAKO_KOYOMI_TOOL) + " " + args + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    *out = ReadRest(pipe);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Almanac, ToolPrintsOneLineADay)
{
    std::string out;
    ASSERT_EQ(RunKoyomi("2026-12", &out), 0);
    EXPECT_NE(out.find("2026-12-22\t令和8年\t11月14日\t赤口\t冬至\t\n"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 31);
    ASSERT_EQ(RunKoyomi("2025-07 2025-08", &out), 0);
    EXPECT_NE(out.find("\t土用入り・土用の丑の日\n"), std::string::npos);
    EXPECT_NE(out.find("2025-08-01\t令和7年\t閏6月8日\t先勝\t\t\n"), std::string::npos);
    EXPECT_NE(out.find("2025-08-23\t令和7年\t7月1日\t先勝\t処暑\t\n"), std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 62);
    ASSERT_EQ(RunKoyomi("1872-12", &out), 0);
    EXPECT_NE(out.find("1872-12-31\t\t"), std::string::npos);
    for (const char *bad : {"", "2026", "2026-13", "2026-1", "1600-12", "10000-01", "2026-12 2026-11",
                            "2026-12 2026-12 2026-12", "2026-12x"}) {
        EXPECT_EQ(RunKoyomi(bad, &out), 2) << bad;
        EXPECT_NE(out.find("usage: mebirako-koyomi"), std::string::npos) << bad;
    }
}
