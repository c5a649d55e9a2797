// Recurrence rules: parsing through libical, the small exact expander, and
// libical's iterator for the rest.
#include "platform/pim/recur.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>

#include "platform/base/kernel.h"
#include "platform/base/time_units.h"

// Expansion never runs past this year: automation dates end there, and it
// bounds the walk of a rule that never yields an occurrence.
static const int LastExpandYear = 9999;
static const long MaxLibicalSteps = 1000000;

static int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

static bool IsLeap(int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

static int MonthLength(int64_t y, int m)
{
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : lengths[m - 1];
}

// Weekday of a day number (days since 1970-01-01, a Thursday), 0 = Sunday.
static int WeekdayOfDay(int64_t day)
{
    return (int)(((day % 7) + 7 + 4) % 7);
}

// libical numbers weekdays 1 = Sunday .. 7 = Saturday.
static int WeekdayFromIcal(int w)
{
    return w - 1;
}

// --- Parsing ------------------------------------------------------------------

// Copies a libical BY list (terminated by ICAL_RECURRENCE_ARRAY_MAX unless full).
template <size_t N>
static std::vector<short> ByList(const short (&list)[N])
{
    std::vector<short> v;
    for (size_t i = 0; i < N && list[i] != ICAL_RECURRENCE_ARRAY_MAX; i++)
        v.push_back(list[i]);
    return v;
}

// Whether the small expander covers a parsed rule: the four frequencies,
// no time-of-day or week-number parts, ordinals on BYDAY only where they
// mean "nth weekday of the month/year".
static bool RuleIsNative(const icalrecurrencetype &rt, const PimRule &rule)
{
    if (rule.freq == PIM_FREQ_OTHER || rt.rscale != nullptr)
        return false;
    if (!ByList(rt.by_second).empty() || !ByList(rt.by_minute).empty() || !ByList(rt.by_hour).empty() ||
        !ByList(rt.by_year_day).empty() || !ByList(rt.by_week_no).empty())
        return false;
    bool ordinals = false;
    for (const PimByDay &d : rule.byday)
        if (d.ordinal != 0)
            ordinals = true;
    if (ordinals && (rule.freq == PIM_FREQ_DAILY || rule.freq == PIM_FREQ_WEEKLY))
        return false;
    if (rule.freq == PIM_FREQ_WEEKLY && !rule.bymonthday.empty())
        return false;
    // Combinations libical reads its own way (RFC 5545 leaves them loose)
    // are left to it, so that both engines always agree: BYSETPOS on
    // days or weeks, negative BYMONTHDAY on days, and BYMONTHDAY without
    // BYMONTH in a yearly rule (libical keeps to the start's month).
    if ((rule.freq == PIM_FREQ_DAILY || rule.freq == PIM_FREQ_WEEKLY) && !rule.bysetpos.empty())
        return false;
    if (rule.freq == PIM_FREQ_DAILY)
        for (int d : rule.bymonthday)
            if (d < 0)
                return false;
    if (rule.freq == PIM_FREQ_YEARLY && !rule.bymonthday.empty() && rule.bymonthMask == 0)
        return false;
    return true;
}

static bool ParseOneRule(const std::string &text, PimRule *rule, std::string *error);

bool PimParseRule(const std::string &text, PimRule *rule, std::string *error)
{
    const size_t newline = text.find('\n');
    if (newline == std::string::npos)
        return ParseOneRule(text, rule, error);
    // Several rules, one a line: the first leads, the others join it.
    if (!ParseOneRule(text.substr(0, newline), rule, error))
        return false;
    size_t at = newline + 1;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        PimRule extra;
        if (!ParseOneRule(text.substr(at, end - at), &extra, error))
            return false;
        rule->more.push_back(std::move(extra));
        at = end + 1;
    }
    rule->text = text;
    return true;
}

static bool ParseOneRule(const std::string &text, PimRule *rule, std::string *error)
{
    if (text.empty() || text.size() > 4000) {
        if (error)
            *error = text.empty() ? "empty recurrence rule" : "recurrence rule too long";
        return false;
    }
    icalerror_clear_errno();
    icalerror_set_errors_are_fatal(0);
    struct icalrecurrencetype rt = icalrecurrencetype_from_string(text.c_str());
    const bool bad = rt.freq == ICAL_NO_RECURRENCE || icalerrno != ICAL_NO_ERROR;
    if (rt.rscale)
        free(rt.rscale), rt.rscale = nullptr;
    if (bad) {
        if (error)
            *error = "malformed recurrence rule: " + text;
        icalerror_clear_errno();
        return false;
    }
    if (rt.interval < 1 || rt.count < 0) {
        if (error)
            *error = "recurrence rule with a bad INTERVAL or COUNT: " + text;
        return false;
    }
    *rule = PimRule();
    rule->text = text;
    switch (rt.freq) {
    case ICAL_DAILY_RECURRENCE: rule->freq = PIM_FREQ_DAILY; break;
    case ICAL_WEEKLY_RECURRENCE: rule->freq = PIM_FREQ_WEEKLY; break;
    case ICAL_MONTHLY_RECURRENCE: rule->freq = PIM_FREQ_MONTHLY; break;
    case ICAL_YEARLY_RECURRENCE: rule->freq = PIM_FREQ_YEARLY; break;
    default: rule->freq = PIM_FREQ_OTHER; break;
    }
    rule->interval = rt.interval;
    rule->count = rt.count;
    if (!icaltime_is_null_time(rt.until)) {
        const icaltimetype &u = rt.until;
        rule->until = PimTimeFromCivil(u.year, u.month, u.day, u.is_date ? 0 : u.hour, u.is_date ? 0 : u.minute,
                                       u.is_date ? 0 : u.second);
        rule->untilKind = u.is_date ? PIM_UNTIL_DATE : icaltime_is_utc(u) ? PIM_UNTIL_UTC : PIM_UNTIL_FLOATING;
        // For a UTC UNTIL the civil fields read as above are Unix seconds.
    }
    if (rt.week_start >= ICAL_SUNDAY_WEEKDAY && rt.week_start <= ICAL_SATURDAY_WEEKDAY)
        rule->wkst = WeekdayFromIcal(rt.week_start);
    bool byOk = true;
    for (short d : ByList(rt.by_day)) {
        const int w = icalrecurrencetype_day_day_of_week(d);
        if (w < ICAL_SUNDAY_WEEKDAY || w > ICAL_SATURDAY_WEEKDAY) {
            byOk = false;
            continue;
        }
        const PimByDay b = {icalrecurrencetype_day_position(d), WeekdayFromIcal(w)};
        bool repeated = false;
        for (const PimByDay &e : rule->byday)
            repeated |= e.ordinal == b.ordinal && e.weekday == b.weekday;
        if (repeated)
            rule->repeatedByDay = true;
        else
            rule->byday.push_back(b);
    }
    for (short d : ByList(rt.by_month_day)) {
        if (d == 0 || d < -31 || d > 31)
            byOk = false;
        rule->bymonthday.push_back(d);
    }
    for (short m : ByList(rt.by_month)) {
        if (icalrecurrencetype_month_is_leap(m) || m < 1 || m > 12) {
            byOk = false;
            continue;
        }
        rule->bymonthMask |= 1u << m;
    }
    for (short p : ByList(rt.by_set_pos)) {
        if (p == 0)
            byOk = false;
        rule->bysetpos.push_back(p);
    }
    // libical repeats the occurrences of a weekday named twice; such a
    // rule goes to it as well.
    rule->native = byOk && !rule->repeatedByDay && RuleIsNative(rt, *rule);
    // A rule outside the small expander must at least be one libical runs.
    if (!rule->native) {
        icalrecurrencetype check = icalrecurrencetype_from_string(text.c_str());
        icaltimetype start = icaltime_null_time();
        start.year = 2000, start.month = 1, start.day = 1;
        icalrecur_iterator *it = icalrecur_iterator_new(check, start);
        if (check.rscale)
            free(check.rscale);
        if (it == nullptr) {
            icalerror_clear_errno();
            if (error)
                *error = "unsupported recurrence rule: " + text;
            return false;
        }
        icalrecur_iterator_free(it);
    }
    return true;
}

PimTime PimRuleUntil(const PimRule &rule, PimTime (*toClock)(int64_t utc, const void *ctx), const void *ctx)
{
    switch (rule.untilKind) {
    case PIM_UNTIL_NONE: return PIM_TIME_MAX;
    case PIM_UNTIL_FLOATING: return rule.until;
    case PIM_UNTIL_DATE: return rule.until + SecondsPerDay - 1;  // the whole last day
    case PIM_UNTIL_UTC: return toClock ? toClock(rule.until, ctx) : rule.until;
    }
    return PIM_TIME_MAX;
}

// --- The small expander -------------------------------------------------------

// Keeps the BYSETPOS positions of a period's sorted candidate days.
static void ApplySetPos(const std::vector<int> &setpos, std::vector<int64_t> *days)
{
    if (setpos.empty() || days->empty())
        return;
    const int n = (int)days->size();
    std::vector<int64_t> kept;
    for (int p : setpos) {
        const int i = p > 0 ? p - 1 : n + p;
        if (i >= 0 && i < n)
            kept.push_back((*days)[i]);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    days->swap(kept);
}

// The BYSETPOS positions of a period's candidate days (bit i for its day
// i, in order), as ApplySetPos keeps them of a list.
static uint32_t SetPosOfMask(const std::vector<int> &setpos, uint32_t mask)
{
    if (setpos.empty() || mask == 0)
        return mask;
    const int n = __builtin_popcount(mask);
    uint32_t kept = 0;
    for (int p : setpos) {
        int i = p > 0 ? p - 1 : n + p;
        if (i < 0 || i >= n)
            continue;
        uint32_t left = mask;
        for (; i > 0; i--)
            left &= left - 1;
        kept |= left & -left;
    }
    return kept;
}

// Days of month m of year y (bit d for day d) named by the BYDAY entries,
// ordinals counted within the month.
static uint32_t ByDayInMonth(const PimRule &rule, int64_t y, int m)
{
    const int len = MonthLength(y, m);
    const int64_t first = DaysFromCivil((int)y, (unsigned)m, 1);
    const int w1 = WeekdayOfDay(first);
    uint32_t mask = 0;
    for (const PimByDay &b : rule.byday) {
        const int firstDay = 1 + (b.weekday - w1 + 7) % 7;  // first such weekday
        if (b.ordinal == 0) {
            for (int d = firstDay; d <= len; d += 7)
                mask |= 1u << d;
        } else if (b.ordinal > 0) {
            const int d = firstDay + (b.ordinal - 1) * 7;
            if (d <= len)
                mask |= 1u << d;
        } else {
            const int lastDay = firstDay + (len - firstDay) / 7 * 7;
            const int d = lastDay + (b.ordinal + 1) * 7;
            if (d >= 1)
                mask |= 1u << d;
        }
    }
    return mask;
}

// Days of month m named by BYMONTHDAY (negatives from the month's end).
static uint32_t ByMonthDayInMonth(const PimRule &rule, int64_t y, int m)
{
    const int len = MonthLength(y, m);
    uint32_t mask = 0;
    for (int v : rule.bymonthday) {
        const int d = v > 0 ? v : len + 1 + v;
        if (d >= 1 && d <= len)
            mask |= 1u << d;
    }
    return mask;
}

// The candidate days of one month: BYMONTHDAY and BYDAY (each limiting the
// other when both are given), else the day of the month of the start.
static uint32_t MonthCandidates(const PimRule &rule, int64_t y, int m, int startDay)
{
    const bool hasMd = !rule.bymonthday.empty(), hasDay = !rule.byday.empty();
    if (hasMd && hasDay)
        return ByMonthDayInMonth(rule, y, m) & ByDayInMonth(rule, y, m);
    if (hasMd)
        return ByMonthDayInMonth(rule, y, m);
    if (hasDay)
        return ByDayInMonth(rule, y, m);
    return startDay <= MonthLength(y, m) ? 1u << startDay : 0;
}

static void AppendMonthDays(uint32_t mask, int64_t y, int m, std::vector<int64_t> *days)
{
    if (mask == 0)
        return;
    const int64_t first = DaysFromCivil((int)y, (unsigned)m, 1);
    for (uint32_t left = mask; left != 0; left &= left - 1)
        days->push_back(first + __builtin_ctz(left) - 1);
}

// Days of year y named by BYDAY with ordinals counted within the year.
static void ByDayInYear(const PimRule &rule, int64_t y, std::vector<int64_t> *days)
{
    const int64_t first = DaysFromCivil((int)y, 1, 1);
    const int64_t last = DaysFromCivil((int)y, 12, 31);
    for (const PimByDay &b : rule.byday) {
        const int64_t firstW = first + (b.weekday - WeekdayOfDay(first) + 7) % 7;
        if (b.ordinal == 0) {
            for (int64_t d = firstW; d <= last; d += 7)
                days->push_back(d);
        } else if (b.ordinal > 0) {
            const int64_t d = firstW + (int64_t)(b.ordinal - 1) * 7;
            if (d <= last)
                days->push_back(d);
        } else {
            const int64_t lastW = last - (WeekdayOfDay(last) - b.weekday + 7) % 7;
            const int64_t d = lastW + (int64_t)(b.ordinal + 1) * 7;
            if (d >= first)
                days->push_back(d);
        }
    }
}

// The candidate days of one yearly period.
static void YearCandidates(const PimRule &rule, int64_t y, int startMonth, int startDay, std::vector<int64_t> *days)
{
    const bool hasMd = !rule.bymonthday.empty(), hasDay = !rule.byday.empty();
    if (rule.bymonthMask != 0) {
        for (int m = 1; m <= 12; m++)
            if (rule.bymonthMask & (1u << m))
                AppendMonthDays(MonthCandidates(rule, y, m, startDay), y, m, days);
        return;
    }
    if (hasMd) {
        // Every month's named days, limited by the year's BYDAY days if any.
        std::vector<int64_t> monthDays;
        for (int m = 1; m <= 12; m++)
            AppendMonthDays(ByMonthDayInMonth(rule, y, m), y, m, &monthDays);
        if (hasDay) {
            std::vector<int64_t> dayDays;
            ByDayInYear(rule, y, &dayDays);
            std::sort(dayDays.begin(), dayDays.end());
            for (int64_t d : monthDays)
                if (std::binary_search(dayDays.begin(), dayDays.end(), d))
                    days->push_back(d);
        } else {
            *days = monthDays;
        }
        return;
    }
    if (hasDay) {
        ByDayInYear(rule, y, days);
        return;
    }
    if (startDay <= MonthLength(y, startMonth))
        days->push_back(DaysFromCivil((int)y, (unsigned)startMonth, (unsigned)startDay));
}

static bool InMonthMask(const PimRule &rule, int64_t day)
{
    if (rule.bymonthMask == 0)
        return true;
    int y;
    unsigned m, d;
    CivilFromDays((long)day, &y, &m, &d);
    return (rule.bymonthMask & (1u << m)) != 0;
}

static bool InWeekdays(const PimRule &rule, int64_t day)
{
    if (rule.byday.empty())
        return true;
    const int w = WeekdayOfDay(day);
    for (const PimByDay &b : rule.byday)
        if (b.weekday == w)
            return true;
    return false;
}

// The year of a day number as far as the walk's end needs it:
// LastExpandYear for any day up to that year's end, LastExpandYear + 1 for
// any later day.
static int64_t YearOfDay(int64_t day)
{
    static const int64_t lastDay = DaysFromCivil(LastExpandYear, 12, 31);
    return day > lastDay ? LastExpandYear + 1 : LastExpandYear;
}

PimRuleStart PimRuleStartOf(const PimRule &rule, PimTime dtstart)
{
    PimRuleStart s;
    s.day = FloorDiv(dtstart, SecondsPerDay);
    unsigned weekdays = 0;  // bit w for each weekday w the rule takes
    for (const PimByDay &b : rule.byday)
        weekdays |= 1u << b.weekday;
    if (rule.byday.empty())
        weekdays = 1u << WeekdayOfDay(s.day);
    unsigned m, d;
    CivilFromDays((long)s.day, &s.year, &m, &d);
    s.month = (int)m;
    s.dom = (int)d;
    s.week0 = s.day - (WeekdayOfDay(s.day) - rule.wkst + 7) % 7;
    // Every period of a weekly rule begins on week0's weekday.
    const int w0 = WeekdayOfDay(s.week0);
    s.weekDays = ((weekdays >> w0) | (weekdays << (7 - w0))) & 0x7F;
    return s;
}

// A period of the rule, numbered from the period holding the start.
struct PeriodWalk {
    const PimRule &rule;
    int64_t startDay;
    int startYear, startMonth, startDom;
    int64_t week0;
    unsigned weekDays;

    PeriodWalk(const PimRule &r, const PimRuleStart &s)
        : rule(r), startDay(s.day), startYear(s.year), startMonth(s.month), startDom(s.dom), week0(s.week0),
          weekDays(s.weekDays)
    {
    }

    // The first period that can hold a day >= fromDay.
    int64_t FirstPeriodFor(int64_t fromDay) const
    {
        if (fromDay <= startDay)
            return 0;
        int y;
        unsigned m, d;
        switch (rule.freq) {
        case PIM_FREQ_DAILY: return (fromDay - startDay + rule.interval - 1) / rule.interval;
        case PIM_FREQ_WEEKLY: return FloorDiv(fromDay - week0, 7 * (int64_t)rule.interval);
        case PIM_FREQ_MONTHLY:
            CivilFromDays((long)fromDay, &y, &m, &d);
            return FloorDiv(((int64_t)y * 12 + m - 1) - ((int64_t)startYear * 12 + startMonth - 1), rule.interval);
        default:
            CivilFromDays((long)fromDay, &y, &m, &d);
            return FloorDiv((int64_t)y - startYear, rule.interval);
        }
    }

    // First day of period k, and the year it lies in for the walk's end
    // (daily and weekly periods: LastExpandYear or any later year).
    int64_t PeriodStart(int64_t k, int64_t *year) const
    {
        switch (rule.freq) {
        case PIM_FREQ_DAILY: {
            const int64_t day = startDay + k * rule.interval;
            *year = YearOfDay(day);
            return day;
        }
        case PIM_FREQ_WEEKLY: {
            const int64_t day = week0 + k * 7 * rule.interval;
            *year = YearOfDay(day);
            return day;
        }
        case PIM_FREQ_MONTHLY: {
            const int64_t mi = (int64_t)startYear * 12 + startMonth - 1 + k * rule.interval;
            *year = FloorDiv(mi, 12);
            return DaysFromCivil((int)*year, (unsigned)(mi - *year * 12 + 1), 1);
        }
        default:
            *year = startYear + k * rule.interval;
            return *year > LastExpandYear ? INT64_MAX / 2 : DaysFromCivil((int)*year, 1, 1);
        }
    }

    // The candidate days of period k of a daily, weekly or monthly rule,
    // BYSETPOS applied: bit i for day periodStart + i (periodStart: the
    // period's first day, as PeriodStart gives it). Such periods are a
    // month long at most, so a mask holds them without a list.
    uint32_t PeriodDays(int64_t k, int64_t periodStart) const
    {
        switch (rule.freq) {
        case PIM_FREQ_DAILY:
            return InMonthMask(rule, periodStart) && InWeekdays(rule, periodStart) &&
                           (rule.bymonthday.empty() || InMonthDays(periodStart))
                       ? 1u
                       : 0u;
        case PIM_FREQ_WEEKLY: {
            if (rule.bymonthMask == 0)
                return weekDays;
            uint32_t mask = 0;
            for (unsigned left = weekDays; left != 0; left &= left - 1)
                if (InMonthMask(rule, periodStart + __builtin_ctz(left)))
                    mask |= left & -left;
            return mask;
        }
        default: {
            const int64_t mi = (int64_t)startYear * 12 + startMonth - 1 + k * rule.interval;
            const int64_t y = FloorDiv(mi, 12);
            const int m = (int)(mi - y * 12 + 1);
            if (rule.bymonthMask != 0 && !(rule.bymonthMask & (1u << m)))
                return 0;
            return SetPosOfMask(rule.bysetpos, MonthCandidates(rule, y, m, startDom) >> 1);
        }
        }
    }

    // The sorted candidate days of yearly period k, BYSETPOS applied.
    void YearDays(int64_t k, std::vector<int64_t> *days) const
    {
        days->clear();
        const int64_t y = startYear + k * rule.interval;
        YearCandidates(rule, y, startMonth, startDom, days);
        std::sort(days->begin(), days->end());
        days->erase(std::unique(days->begin(), days->end()), days->end());
        ApplySetPos(rule.bysetpos, days);
    }

    bool InMonthDays(int64_t day) const
    {
        int y;
        unsigned m, d;
        CivilFromDays((long)day, &y, &m, &d);
        return (ByMonthDayInMonth(rule, y, (int)m) & (1u << d)) != 0;
    }
};

void PimRuleExpandNative(const PimRule &rule, PimTime dtstart, PimTime until, PimTime last, PimTime from,
                         PimTime to, std::vector<PimTime> *out, size_t limit, const PimRuleStart *start)
{
    if (from >= to || limit == 0)
        return;
    const int64_t startDay = FloorDiv(dtstart, SecondsPerDay);
    const int64_t timeOfDay = dtstart - startDay * SecondsPerDay;
    // With the last start known, COUNT is just an earlier UNTIL.
    const bool counting = rule.count > 0 && last == PIM_TIME_MAX;
    const PimTime stop = std::min(until, last);
    size_t appended = 0;
    if (dtstart >= from && dtstart < to) {
        out->push_back(dtstart);
        appended++;
    }
    if (rule.count == 1 || dtstart >= stop)
        return;
    const PeriodWalk walk(rule, start ? *start : PimRuleStartOf(rule, dtstart));
    const int64_t fromDay = counting ? startDay : FloorDiv(std::max(from, dtstart), SecondsPerDay);
    const int64_t toDay = FloorDiv(to - 1, SecondsPerDay);
    int64_t seen = 1;  // dtstart
    // Takes a candidate day; false once the walk is over.
    auto take = [&](int64_t day) {
        const PimTime t = day * SecondsPerDay + timeOfDay;
        if (t <= dtstart)
            return true;
        if (t > stop || t >= to)
            return false;
        seen++;
        if (t >= from) {
            out->push_back(t);
            if (++appended >= limit)
                return false;
        }
        return !(counting && seen >= rule.count);
    };
    // The candidates of a year; kept for the thread's next expansion,
    // since a month's query expands every series of the store in turn.
    static thread_local std::vector<int64_t> days;
    for (int64_t k = walk.FirstPeriodFor(fromDay);; k++) {
        int64_t year;
        const int64_t periodStart = walk.PeriodStart(k, &year);
        if (periodStart > toDay || year > LastExpandYear)
            return;
        if (rule.freq == PIM_FREQ_YEARLY) {
            walk.YearDays(k, &days);
            for (int64_t day : days)
                if (!take(day))
                    return;
            continue;
        }
        for (uint32_t left = walk.PeriodDays(k, periodStart); left != 0; left &= left - 1)
            if (!take(periodStart + __builtin_ctz(left)))
                return;
    }
}

// --- libical's iterator ---------------------------------------------------------

static icaltimetype IcalFromPimTime(PimTime t)
{
    icaltimetype it = icaltime_null_time();
    int y;
    unsigned mo, d, h, mi, s;
    PimTimeToCivil(t, &y, &mo, &d, &h, &mi, &s);
    it.year = y, it.month = (int)mo, it.day = (int)d, it.hour = (int)h, it.minute = (int)mi, it.second = (int)s;
    return it;
}

bool PimRuleExpandLibical(const PimRule &rule, PimTime dtstart, PimTime until, PimTime last, PimTime from,
                          PimTime to, std::vector<PimTime> *out, size_t limit)
{
    icalerror_clear_errno();
    icalrecurrencetype rt = icalrecurrencetype_from_string(rule.text.c_str());
    // With the last start known, COUNT becomes an UNTIL, which lets the
    // iterator start near `from` instead of walking from the first start.
    if (last != PIM_TIME_MAX) {
        rt.count = 0;
        until = std::min(until, last);
    }
    if (rt.count == 0)
        rt.until = until != PIM_TIME_MAX ? IcalFromPimTime(until) : icaltime_null_time();  // floating, this clock
    icalrecur_iterator *it = icalrecur_iterator_new(rt, IcalFromPimTime(dtstart));
    if (rt.rscale)
        free(rt.rscale);
    if (it == nullptr) {
        icalerror_clear_errno();
        return false;
    }
    size_t appended = 0;
    if (rt.count == 0 && from > dtstart) {
        icalrecur_iterator_set_start(it, IcalFromPimTime(from));
    }
    // The step count bounds a rule whose occurrences never come (about
    // 3.5 s of libical's steps).
    for (long steps = 0; steps < MaxLibicalSteps && appended < limit; steps++) {
        const icaltimetype next = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(next) || next.year > LastExpandYear)
            break;
        const PimTime t = PimTimeFromCivil(next.year, (unsigned)next.month, (unsigned)next.day,
                                           (unsigned)next.hour, (unsigned)next.minute, (unsigned)next.second);
        if (t >= to || t > until)
            break;
        if (t >= from) {
            out->push_back(t);
            appended++;
        }
    }
    icalrecur_iterator_free(it);
    icalerror_clear_errno();
    return true;
}

bool PimRuleExpand(const PimRule &rule, PimTime dtstart, PimTime until, PimTime last, PimTime from, PimTime to,
                   std::vector<PimTime> *out, size_t limit, const PimRuleStart *start)
{
    if (rule.native) {
        PimRuleExpandNative(rule, dtstart, until, last, from, to, out, limit, start);
        return true;
    }
    return PimRuleExpandLibical(rule, dtstart, until, last, from, to, out, limit);
}

PimTime PimRuleLastStart(const PimRule &rule, PimTime dtstart, PimTime until)
{
    if (rule.count == 0 && until == PIM_TIME_MAX)
        return PIM_TIME_MAX;
    if (rule.count == 0 && rule.native) {
        // The last start at or before UNTIL: search backwards a window at a
        // time from UNTIL.
        const PimTime end = std::min(until, PimTimeFromCivil(LastExpandYear, 12, 31, 23, 59, 59));
        std::vector<PimTime> starts;
        for (PimTime window = SecondsPerDay * 400; window < SecondsPerDay * 366 * 10000; window *= 8) {
            starts.clear();
            const PimTime lo = std::max(dtstart, end - window);
            PimRuleExpandNative(rule, dtstart, until, PIM_TIME_MAX, lo, end + 1, &starts, SIZE_MAX);
            if (!starts.empty())
                return starts.back();
            if (lo == dtstart)
                break;
        }
        return dtstart;
    }
    std::vector<PimTime> starts;
    PimRuleExpand(rule, dtstart, until, PIM_TIME_MAX, PIM_TIME_MIN, PIM_TIME_MAX, &starts,
                  rule.count > 0 ? (size_t)rule.count : SIZE_MAX);
    return starts.empty() ? dtstart : starts.back();
}

PimTime PimRuleHorizon()
{
    return PimTimeFromCivil(LastExpandYear + 1, 1, 2);
}

// --- Parts of a rule's text ------------------------------------------------------

// The parts of a rule as written: (NAME, value), in their order.
static std::vector<std::pair<std::string, std::string>> SplitParts(const std::string &rrule)
{
    std::vector<std::pair<std::string, std::string>> parts;
    size_t at = 0;
    while (at < rrule.size()) {
        size_t end = rrule.find(';', at);
        if (end == std::string::npos)
            end = rrule.size();
        const std::string part = rrule.substr(at, end - at);
        const size_t eq = part.find('=');
        if (eq != std::string::npos) {
            std::string name = part.substr(0, eq);
            for (char &c : name)
                c = (char)toupper((unsigned char)c);
            parts.emplace_back(name, part.substr(eq + 1));
        }
        at = end + 1;
    }
    return parts;
}

std::map<std::string, std::string> PimRuleParts(const std::string &rrule)
{
    std::map<std::string, std::string> parts;
    for (const auto &p : SplitParts(rrule))
        parts[p.first] = p.second;
    return parts;
}

std::string PimRuleWithPart(const std::string &rrule, const std::string &name, const std::string &value)
{
    std::string out;
    bool placed = false;
    for (const auto &p : SplitParts(rrule)) {
        std::string v = p.second;
        if (p.first == name) {
            if (placed || value.empty())
                continue;
            v = value;
            placed = true;
        }
        out += (out.empty() ? "" : ";") + p.first + "=" + v;
    }
    if (!placed && !value.empty())
        out += (out.empty() ? "" : ";") + name + "=" + value;
    return out;
}
