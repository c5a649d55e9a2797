#include "calendar/holidays.h"

#include "calendar/dates.h"
#include "calendar/equinox.h"

const WCHAR *const HolidayNames[HolidayNameCount] = {
    L"元旦", L"成人の日", L"建国記念の日", L"春分の日", L"昭和の日", L"みどりの日",
    L"憲法記念日", L"国民の休日", L"こどもの日", L"海の日", L"敬老の日", L"秋分の日",
    L"体育の日", L"文化の日", L"勤労感謝の日", L"天皇誕生日", L"振り替え休日",
    L"山の日", L"スポーツの日", L"即位の日", L"即位礼正殿の儀", L"結婚の儀", L"大喪の礼",
};

enum RuleKind : BYTE {
    OnDay,      // a fixed day of the month
    NthMonday,  // the day-th Monday of the month
    OnEquinox,  // the equinox day of March or September
    // A fixed day that is a rest day but not a holiday in its own right: it
    // holds unless it is a Sunday or already a substitute holiday.
    OnFreeDay,
};

// One holiday and the years in which the law set it on that day.
struct HolidayRule {
    BYTE month;
    BYTE kind;
    BYTE day;
    BYTE name;
    WORD from, to;
};

static const WORD Always = 0xFFFF;

// The holidays of the law of 20 July 1948 with each amendment, in force for
// the days they fall on: none before that day, so the 1948 rows begin in
// September. Grouped by month; within a month the order does not matter.
static const HolidayRule HolidayRules[] = {
    {1, OnDay, 1, NewYearsDay, 1949, Always},
    {1, OnDay, 15, ComingOfAgeDay, 1949, 1999},
    {1, NthMonday, 2, ComingOfAgeDay, 2000, Always},
    {2, OnDay, 11, FoundationDay, 1967, Always},
    {2, OnDay, 23, EmperorsBirthday, 2020, Always},
    {2, OnDay, 24, ImperialFuneral, 1989, 1989},
    {3, OnEquinox, 0, VernalEquinoxDayName, 1949, Always},
    {4, OnDay, 10, ImperialWedding, 1959, 1959},
    {4, OnDay, 29, EmperorsBirthday, 1949, 1988},
    {4, OnDay, 29, GreeneryDay, 1989, 2006},
    {4, OnDay, 29, ShowaDay, 2007, Always},
    {5, OnDay, 1, EnthronementDay, 2019, 2019},
    {5, OnDay, 3, ConstitutionDay, 1949, Always},
    {5, OnFreeDay, 4, CitizensHoliday, 1988, 2006},
    {5, OnDay, 4, GreeneryDay, 2007, Always},
    {5, OnDay, 5, ChildrensDay, 1949, Always},
    {6, OnDay, 9, ImperialWedding, 1993, 1993},
    {7, OnDay, 20, MarineDay, 1996, 2002},
    {7, NthMonday, 3, MarineDay, 2003, 2019},
    {7, OnDay, 23, MarineDay, 2020, 2020},
    {7, OnDay, 24, SportsDay, 2020, 2020},
    {7, OnDay, 22, MarineDay, 2021, 2021},
    {7, OnDay, 23, SportsDay, 2021, 2021},
    {7, NthMonday, 3, MarineDay, 2022, Always},
    {8, OnDay, 11, MountainDay, 2016, 2019},
    {8, OnDay, 10, MountainDay, 2020, 2020},
    {8, OnDay, 8, MountainDay, 2021, 2021},
    {8, OnDay, 11, MountainDay, 2022, Always},
    {9, OnDay, 15, RespectForAgedDay, 1966, 2002},
    {9, NthMonday, 3, RespectForAgedDay, 2003, Always},
    {9, OnEquinox, 0, AutumnalEquinoxDayName, 1948, Always},
    {10, OnDay, 10, HealthSportsDay, 1966, 1999},
    {10, NthMonday, 2, HealthSportsDay, 2000, 2019},
    {10, OnDay, 22, EnthronementCeremony, 2019, 2019},
    {10, NthMonday, 2, SportsDay, 2022, Always},
    {11, OnDay, 3, CultureDay, 1948, Always},
    {11, OnDay, 12, EnthronementCeremony, 1990, 1990},
    {11, OnDay, 23, LabourThanksgivingDay, 1948, Always},
    {12, OnDay, 23, EmperorsBirthday, 1989, 2018},
};

// Amendments that changed the rules for neighbouring days, as
// year * 10000 + month * 100 + day of the first day they govern.
static const unsigned long SubstituteLawFrom = 19730412;   // Sunday holiday -> Monday
static const unsigned long CitizensHolidayLawFrom = 19851227;  // day between two holidays
static const unsigned long Law2007From = 20070101;  // substitute = next non-holiday

static unsigned long DateKey(unsigned year, unsigned month, unsigned day)
{
    return year * 10000ul + month * 100ul + day;
}

// One month being computed: its holidays and rest days by day of month.
struct MonthHolidays {
    unsigned year, month, length;
    BYTE firstWeekday;
    // name index + 1 per day (index 1..31); 0 = no holiday.
    BYTE names[32];
    // 1 for a holiday in its own right (the ones a substitute stands in for).
    BYTE national[32];
    // 1 for a day between two holidays, listed after the others.
    BYTE between[32];
};

// Day of the month on which rule falls in year; 0 if it names no day there.
static unsigned RuleDay(const HolidayRule *rule, unsigned year, BYTE firstWeekday)
{
    if (year < rule->from || year > rule->to)
        return 0;
    switch (rule->kind) {
    case NthMonday:
        return 1 + (8 - firstWeekday) % 7 + 7u * (rule->day - 1u);
    case OnEquinox:
        return EquinoxDay(year, rule->month == 9);
    default:
        return rule->day;
    }
}

static BYTE WeekdayOfDay1(unsigned year, unsigned month)
{
    SYSTEMTIME first = {};
    first.wYear = (WORD)year;
    first.wMonth = (WORD)month;
    first.wDay = 1;
    return WeekdayOf(&first);
}

// Whether day of year/month (month 1..12) is a holiday in its own right.
static bool IsNationalHoliday(unsigned year, unsigned month, unsigned day)
{
    const BYTE w = WeekdayOfDay1(year, month);
    for (const HolidayRule &rule : HolidayRules) {
        if (rule.month == month && rule.kind != OnFreeDay && RuleDay(&rule, year, w) == day)
            return true;
    }
    return false;
}

static void MarkRuleHolidays(MonthHolidays *m)
{
    for (const HolidayRule &rule : HolidayRules) {
        if (rule.month != m->month || rule.kind == OnFreeDay)
            continue;
        const unsigned day = RuleDay(&rule, m->year, m->firstWeekday);
        if (day >= 1 && day <= m->length) {
            m->names[day] = (BYTE)(rule.name + 1);
            m->national[day] = 1;
        }
    }
}

// A holiday on a Sunday makes a later day a holiday: up to 2006 the Monday,
// from 2007 the first day that is not a holiday itself. No holiday lies on
// the last day of a month, so the substitute stays in the month.
static void MarkSubstitutes(MonthHolidays *m)
{
    for (unsigned day = 1; day <= m->length; day++) {
        if (!m->national[day] || (m->firstWeekday + day - 1) % 7 != 0)
            continue;
        unsigned sub = day + 1;
        if (DateKey(m->year, m->month, sub) >= Law2007From) {
            while (sub <= m->length && m->national[sub])
                sub++;
        }
        if (sub <= m->length && !m->names[sub] &&
            DateKey(m->year, m->month, sub) >= SubstituteLawFrom)
            m->names[sub] = SubstituteHoliday + 1;
    }
}

static void MarkFreeDays(MonthHolidays *m)
{
    for (const HolidayRule &rule : HolidayRules) {
        if (rule.month != m->month || rule.kind != OnFreeDay)
            continue;
        const unsigned day = RuleDay(&rule, m->year, m->firstWeekday);
        if (day >= 1 && day <= m->length && !m->names[day] &&
            (m->firstWeekday + day - 1) % 7 != 0)
            m->names[day] = (BYTE)(rule.name + 1);
    }
}

static bool IsNationalInOrAround(const MonthHolidays *m, unsigned day, int offset)
{
    if (offset < 0 && day == 1) {
        const unsigned month = m->month == 1 ? 12 : m->month - 1;
        const unsigned year = m->month == 1 ? m->year - 1 : m->year;
        SYSTEMTIME t = {};
        t.wYear = (WORD)year;
        t.wMonth = (WORD)month;
        return IsNationalHoliday(year, month, DaysInMonth(&t));
    }
    if (offset > 0 && day == m->length) {
        if (m->month == 12)
            return IsNationalHoliday(m->year + 1, 1, 1);
        return IsNationalHoliday(m->year, m->month + 1, 1);
    }
    return m->national[offset < 0 ? day - 1 : day + 1] != 0;
}

// A day between two holidays is a rest day ("国民の休日"); up to 2006 not
// when it is a Sunday (or a substitute, which already has its entry).
static void MarkDaysBetween(MonthHolidays *m)
{
    for (unsigned day = 1; day <= m->length; day++) {
        const unsigned long key = DateKey(m->year, m->month, day);
        if (m->names[day] || key < CitizensHolidayLawFrom)
            continue;
        if (key < Law2007From && (m->firstWeekday + day - 1) % 7 == 0)
            continue;
        if (IsNationalInOrAround(m, day, -1) && IsNationalInOrAround(m, day, 1)) {
            m->names[day] = CitizensHoliday + 1;
            m->between[day] = 1;
        }
    }
}

static void EmitEntries(const MonthHolidays *m, HolidayEntry *entries)
{
    int next = 0;
    for (int pass = 0; pass < 2; pass++) {
        for (unsigned day = 1; day <= m->length && next < HolidayEntryCount; day++) {
            if (m->names[day] && m->between[day] == pass) {
                entries[next].day = (BYTE)day;
                entries[next].name = HolidayNames[m->names[day] - 1];
                next++;
            }
        }
    }
}

void HolidaysOfMonth(const SYSTEMTIME *date, HolidayEntry *entries)
{
    for (int i = 0; i < HolidayEntryCount; i++) {
        entries[i].day = 0;
        entries[i].name = nullptr;
    }
    if (date->wMonth < 1 || date->wMonth > 12)
        return;
    MonthHolidays m = {};
    m.year = date->wYear;
    m.month = date->wMonth;
    m.length = DaysInMonth(date);
    m.firstWeekday = WeekdayOfDay1(m.year, m.month);
    MarkRuleHolidays(&m);
    MarkSubstitutes(&m);
    MarkFreeDays(&m);
    MarkDaysBetween(&m);
    EmitEntries(&m, entries);
}
