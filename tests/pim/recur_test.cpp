// The small recurrence expander against libical's iterator, over thousands
// of generated rules and months, plus the cases where COUNT, EXDATE and the
// first occurrence meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/pim/recur.h"
#include "platform/pim/store.h"

namespace {

const char *const Weekdays[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// A random rule of the kinds the small expander covers.
std::string RandomRule(std::mt19937 &rng)
{
    // Gives 0 to n - 1, so n must be above zero. Each call advances the shared generator, so
    // adding or removing a pick changes all rules generated after it.
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    static const char *const freqs[4] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    const int freq = pick(4);
    std::string r = std::string("FREQ=") + freqs[freq];
    if (pick(2))
        r += ";INTERVAL=" + std::to_string(1 + pick(4));
    switch (pick(3)) {
    case 0: r += ";COUNT=" + std::to_string(1 + pick(40)); break;
    case 1: {
        char until[32];
        // Days stop at 28 so that the date exists in whatever month is drawn. UNTIL may fall
        // before a start drawn by the caller, which can be as late as 2022.
        const int y = 2020 + pick(6), m = 1 + pick(12), d = 1 + pick(28);
        if (pick(2))
            snprintf(until, sizeof until, ";UNTIL=%04d%02d%02d", y, m, d);
        else
            snprintf(until, sizeof until, ";UNTIL=%04d%02d%02dT%02d%02d00", y, m, d, pick(24), pick(60));
        r += until;
        break;
    }
    default: break;
    }
    // Indexes 2 and 3 are MONTHLY and YEARLY, the only frequencies for which RFC 5545 allows a
    // number before a weekday, as in -1FR.
    const bool ordinals = freq >= 2;
    if (pick(2)) {
        r += ";BYDAY=";
        const int n = 1 + pick(3);
        const int firstDay = pick(7);
        for (int i = 0; i < n; i++) {
            if (i)
                r += ",";
            if (ordinals && pick(2)) {
                // Up to 5 covers the weeks of a month. One yearly draw in three goes up to 53
                // instead, the most times a weekday can fall in a year.
                int ord = 1 + pick(freq == 3 && pick(3) == 0 ? 53 : 5);
                if (pick(2))
                    ord = -ord;
                r += std::to_string(ord);
            }
            // Steps of two stay distinct modulo 7 for up to three days: firstDay 5 gives FR, SU,
            // TU.
            r += Weekdays[(firstDay + 2 * i) % 7];  // distinct weekdays
        }
    }
    // WEEKLY is left out because RFC 5545 forbids BYMONTHDAY with it. The days are drawn
    // independently, so a list may repeat one or mix 31 with -31.
    if (freq != 1 && pick(3) == 0) {
        r += ";BYMONTHDAY=";
        const int n = 1 + pick(3);
        for (int i = 0; i < n; i++) {
            int d = 1 + pick(31);
            if (pick(3) == 0)
                d = -d;
            r += (i ? "," : "") + std::to_string(d);
        }
    }
    if (pick(3) == 0) {
        r += ";BYMONTH=";
        const int n = 1 + pick(3);
        for (int i = 0; i < n; i++)
            r += (i ? "," : "") + std::to_string(1 + pick(12));
    }
    if (freq != 0 && pick(4) == 0) {
        r += ";BYSETPOS=";
        int p = 1 + pick(4);
        r += std::to_string(pick(2) ? p : -p);
    }
    if (pick(4) == 0)
        r += std::string(";WKST=") + Weekdays[pick(7)];
    return r;
}

// Whether the first occurrence is one the rule itself yields: libical only
// then counts it, while RFC 5545 counts the start in any case; generated
// cases keep to starts that agree with their rule.
bool StartFitsRule(const PimRule &rule, PimTime dtstart, PimTime until)
{
    std::vector<PimTime> a;
    // Asks for at most one occurrence in the single second at dtstart. Lowering the end to dtstart
    // keeps later occurrences out of it, while an UNTIL already before the start stays as it is.
    PimRuleExpandLibical(rule, dtstart, std::min(until, dtstart), PIM_TIME_MAX, dtstart, dtstart + 1, &a, 1);
    return !a.empty();
}

TEST(PimRecurrence, ExpanderMatchesLibicalOverGeneratedRulesAndMonths)
{
    // The fixed seed repeats the same cases from run to run, so a failing rule can be reproduced.
    std::mt19937 rng(20240601);
    int compared = 0, rules = 0;
    for (int i = 0; i < 4000; i++) {
        const std::string text = RandomRule(rng);
        PimRule rule;
        if (!PimParseRule(text, &rule, nullptr) || !rule.native)
            continue;
        const PimTime dtstart = PimTimeFromCivil(2019 + (int)(rng() % 4), 1 + rng() % 12, 1 + rng() % 28,
                                                 rng() % 24, (rng() % 4) * 15);
        const PimTime until = PimRuleUntil(rule, nullptr, nullptr);
        // libical takes up to seconds to find that a rule never recurs
        // (BYMONTHDAY=31;BYMONTH=2); such rules are left out.
        std::vector<PimTime> probe;
        // Passes PIM_TIME_MAX in place of the rule's UNTIL, so that an early end is not mistaken
        // for a rule that never recurs. The window opens a second after dtstart to leave the start
        // itself out.
        PimRuleExpandNative(rule, dtstart, PIM_TIME_MAX, PIM_TIME_MAX, dtstart + 1, PimTimeFromCivil(2040, 1, 1),
                            &probe, 1);
        // The order matters: the probe must rule out the never-recurring rules before
        // StartFitsRule hands the rule to libical.
        if (probe.empty() || !StartFitsRule(rule, dtstart, until))
            continue;
        rules++;
        // libical walks once from the start over all the years the months
        // are drawn from; each month is a slice of that walk.
        const PimTime horizon = PimTimeFromCivil(2027, 1, 1);
        std::vector<PimTime> all;
        // Even a daily rule has only 2922 days from 2019 to the horizon, so the limit of 100000
        // does not cut the walk short.
        ASSERT_TRUE(PimRuleExpandLibical(rule, dtstart, until, PIM_TIME_MAX, dtstart, horizon, &all, 100000)) << text;
        const PimTime last = PimRuleLastStart(rule, dtstart, until);
        for (int m = 0; m < 4; m++) {
            // The month may lie before dtstart; the slice is then empty and the expanders must
            // return nothing too.
            const int y = 2019 + (int)(rng() % 8), mo = 1 + (int)(rng() % 12);
            const PimTime from = PimTimeFromCivil(y, mo, 1);
            const PimTime to = mo == 12 ? PimTimeFromCivil(y + 1, 1, 1) : PimTimeFromCivil(y, mo + 1, 1);
            std::vector<PimTime> expected, walked, jumped, libicalJumped;
            for (PimTime t : all)
                if (t >= from && t < to)
                    expected.push_back(t);
            PimRuleExpandNative(rule, dtstart, until, PIM_TIME_MAX, from, to, &walked, 100000);
            // Differs from the call above only in passing the known last start instead of
            // PIM_TIME_MAX; the result must not change.
            PimRuleExpandNative(rule, dtstart, until, last, from, to, &jumped, 100000);
            ASSERT_TRUE(PimRuleExpandLibical(rule, dtstart, until, last, from, to, &libicalJumped, 100000));
            const std::string where = text + " month " + std::to_string(y) + "-" + std::to_string(mo);
            ASSERT_EQ(expected, walked) << where;
            ASSERT_EQ(expected, jumped) << where << " (last start known)";
            ASSERT_EQ(expected, libicalJumped) << where << " (libical, last start known)";
            compared++;
        }
    }
    // Guards against the filters above skipping nearly everything and the test passing on too few
    // cases. Each rule adds four months, so 1001 rules make 4004 comparisons.
    EXPECT_GT(rules, 1000);
    EXPECT_GT(compared, 4000);
}

TEST(PimRecurrence, CountIsCountedBeforeExdates)
{
    PimAppointment series;
    series.start = PimTimeFromCivil(2024, 1, 1, 9);
    series.end = series.start + 3600;
    series.rrule = "FREQ=DAILY;COUNT=25";
    for (int d : {3, 7, 11, 20})
        series.exdates.push_back(PimTimeFromCivil(2024, 1, d, 9));
    std::vector<PimTime> starts;
    ASSERT_TRUE(PimExpandSeries(series, PIM_TIME_MIN, PIM_TIME_MAX, &starts, nullptr));
    // COUNT=25 reaches 25 January and the four EXDATEs leave 21. Counting after the removal would
    // give 25 starts and run on to 29 January.
    EXPECT_EQ(21u, starts.size());
    EXPECT_EQ(PimTimeFromCivil(2024, 1, 25, 9), starts.back());
}

TEST(PimRecurrence, RulesOutsideTheExpanderGoToLibical)
{
    PimRule rule;
    ASSERT_TRUE(PimParseRule("FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO", &rule, nullptr));
    // The rule parses, yet is marked as not native, and PimRuleExpand must still expand it.
    EXPECT_FALSE(rule.native);
    std::vector<PimTime> starts;
    const PimTime dtstart = PimTimeFromCivil(2024, 5, 13, 10);
    // The window is the year after dtstart, so the single result has to come from the rule and not
    // from the start.
    ASSERT_TRUE(PimRuleExpand(rule, dtstart, PIM_TIME_MAX, PIM_TIME_MAX, PimTimeFromCivil(2025, 1, 1),
                              PimTimeFromCivil(2026, 1, 1), &starts, 10));
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ(PimTimeFromCivil(2025, 5, 12, 10), starts[0]);  // Monday of ISO week 20
}

TEST(PimRecurrence, MalformedRulesAreRefused)
{
    for (const char *text : {"", "FREQ=SOMETIMES", "INTERVAL=2", "FREQ=DAILY;INTERVAL=0", "FREQ=WEEKLY;BYDAY=XX"}) {
        // Declared inside the loop so that a message left by an earlier text cannot satisfy the
        // check for this one.
        std::string error;
        EXPECT_FALSE(PimRuleValid(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    EXPECT_TRUE(PimRuleValid("FREQ=MONTHLY;BYDAY=-1FR;BYMONTH=3,6", nullptr));
}

}  // namespace
