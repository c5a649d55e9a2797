// The store reads its series for the times the queries reach, a stretch at
// a time. Whatever the order of the queries (steps forward and back, jumps
// far away, a year, fifty years, bounds that want an appointment lasting
// over a week) and whatever changed in between (on this connection or
// another), each query gives what a connection that read every series
// first gives: series that begin before the range, span it, end inside it
// or lie outside it, with EXDATEs, changed and cancelled occurrences, a
// zone with its summer time, RDATEs before the start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/base/time_units.h"
#include "platform/pim/store.h"
#include "tests/common/temp_folder.h"

namespace {

PimTime At(int y, int m, int d, int h = 0, int min = 0)
{
    return PimTimeFromCivil(y, m, d, h, min);
}

struct SeriesCase {
    const char *subject;
    const char *rrule;
    PimTime start;
    int minutes;  // 0: all day
    const char *tzid;
    std::vector<PimTime> exdates, rdates;
    std::vector<PimOverride> overrides;
};

PimOverride Moved(PimTime recurrenceId, PimTime start, int minutes)
{
    PimOverride o;
    o.recurrenceId = recurrenceId;
    o.subject = "移動";
    o.start = start;
    o.end = start + minutes * 60;
    return o;
}

PimOverride Cancelled(PimTime recurrenceId)
{
    PimOverride o;
    o.recurrenceId = recurrenceId;
    o.cancelled = true;
    return o;
}

// Around March 2025, the month the queries start from.
std::vector<SeriesCase> Cases()
{
    return {
        {"ends inside", "FREQ=WEEKLY;COUNT=6", At(2025, 2, 3, 9), 60, "", {}, {}, {}},
        {"spans, endless, EXDATE", "FREQ=WEEKLY;BYDAY=TU", At(2024, 6, 4, 10), 30, "", {At(2025, 3, 11, 10)}, {}, {}},
        {"yearly all day since 1990", "FREQ=YEARLY", At(1990, 3, 15), 0, "", {}, {}, {}},
        {"starts inside, ends after", "FREQ=DAILY;INTERVAL=4;UNTIL=20250520T000000", At(2025, 3, 20, 8), 45, "", {},
         {}, {}},
        {"inside only", "FREQ=DAILY;COUNT=5", At(2025, 3, 3, 12), 60, "", {}, {}, {}},
        {"before, outside", "FREQ=DAILY;COUNT=3", At(2024, 11, 5, 9), 60, "", {}, {}, {}},
        {"after, outside", "FREQ=MONTHLY;BYMONTHDAY=1", At(2026, 1, 1, 9), 60, "", {}, {}, {}},
        {"zoned across summer time", "FREQ=WEEKLY;BYDAY=MO,TH", At(2024, 10, 8, 2), 90, "Europe/Berlin", {}, {}, {}},
        {"RDATEs before the start", "FREQ=WEEKLY;COUNT=4", At(2025, 5, 5, 15), 60, "",
         {}, {At(2025, 3, 18, 15), At(2024, 12, 24, 15)}, {}},
        {"changed occurrences", "FREQ=DAILY;COUNT=40", At(2025, 3, 25, 7), 30, "", {}, {},
         {Moved(At(2025, 4, 2, 7), At(2025, 3, 31, 23), 30), Cancelled(At(2025, 3, 27, 7)),
          Moved(At(2025, 3, 29, 7), At(2025, 5, 1, 7), 30)}},
        {"ends as April begins", "FREQ=DAILY;COUNT=2", At(2025, 3, 30, 23), 60, "", {}, {}, {}},
        {"only RDATEs", "", At(2025, 4, 3, 11), 60, "", {}, {At(2025, 2, 27, 11)}, {}},
        {"long ago, long", "FREQ=MONTHLY;BYMONTHDAY=-1;UNTIL=20300101T000000", At(2001, 1, 31, 18), 60, "", {}, {}, {}},
        {"starts in April", "FREQ=WEEKLY;COUNT=3", At(2025, 4, 10, 17), 60, "", {}, {}, {}},
        {"starts in July", "FREQ=DAILY;COUNT=3", At(2025, 7, 7, 17), 60, "", {}, {}, {}},
        {"ends in December", "FREQ=WEEKLY;UNTIL=20251215T000000", At(2025, 9, 1, 8), 60, "", {}, {}, {}},
    };
}

PimAppointment Series(const SeriesCase &c)
{
    PimAppointment a;
    a.subject = c.subject;
    a.rrule = c.rrule;
    a.start = c.start;
    a.allDay = c.minutes == 0;
    a.end = c.start + (c.minutes == 0 ? SecondsPerDay : c.minutes * 60);
    a.tzid = c.tzid;
    a.exdates = c.exdates;
    a.rdates = c.rdates;
    a.overrides = c.overrides;
    return a;
}

// What a query gives, as text.
std::string Answer(PimStore *store, const PimBounds &b)
{
    std::vector<PimOccurrence> out;
    if (PimStoreQuery(store, b, true, &out) != PIM_OK)
        return "failed";
    std::string text = PimStoreQueryWasCut(store) ? "cut\n" : "";
    for (const PimOccurrence &o : out)
        text += std::to_string(o.id) + " " + o.subject + " " + std::to_string(o.start) + "-" + std::to_string(o.end) +
                " " + std::to_string(o.recurrenceId) + (o.recurring ? " r" : "") + (o.changed ? " c" : "") +
                (o.allDay ? " a" : "") + "\n";
    return text;
}

// The occurrences touching [from, to), as the month view asks.
PimBounds Touching(PimTime from, PimTime to)
{
    PimBounds b;
    b.startHi = to - 1;
    b.endLo = from;
    return b;
}

PimBounds Month(int y, int m)
{
    return Touching(At(y, m, 1), m == 12 ? At(y + 1, 1, 1) : At(y, m + 1, 1));
}

class SeriesByRange : public ::testing::Test {
protected:
    TempFolder folder{"mebirako-pimranges"};
    std::string path = folder.File("pim.vol");
    PimStore *stepping = nullptr, *other = nullptr;
    std::vector<int64_t> ids;

    void SetUp() override
    {
        setenv("TZ", "Asia/Tokyo", 1);
        tzset();
        stepping = PimStoreOpen(path.c_str(), nullptr, nullptr);
        other = PimStoreOpen(path.c_str(), nullptr, nullptr);
        ASSERT_NE(stepping, nullptr);
        ASSERT_NE(other, nullptr);
        for (const SeriesCase &c : Cases()) {
            PimAppointment a = Series(c);
            ASSERT_EQ(PimStoreInsert(other, &a), PIM_OK) << c.subject;
            ids.push_back(a.id);
        }
        PimAppointment single;
        single.subject = "single";
        single.start = At(2025, 3, 14, 13);
        single.end = single.start + 3600;
        ASSERT_EQ(PimStoreInsert(other, &single), PIM_OK);
    }
    void TearDown() override
    {
        PimStoreClose(stepping);
        PimStoreClose(other);
    }

    // The answer of a connection that holds every series before it asks.
    std::string Whole(const PimBounds &b)
    {
        PimStore *whole = PimStoreOpen(path.c_str(), nullptr, nullptr);
        if (whole == nullptr)
            return "not opened";
        PimBounds everything;  // every series, a day's occurrences
        everything.startLo = At(2025, 1, 1);
        everything.endHi = At(2025, 1, 2);
        std::vector<PimOccurrence> ignored;
        EXPECT_EQ(PimStoreQuery(whole, everything, true, &ignored), PIM_OK);
        const std::string answer = Answer(whole, b);
        PimStoreClose(whole);
        return answer;
    }

    void ExpectSame(const char *what, const PimBounds &b)
    {
        EXPECT_EQ(Answer(stepping, b), Whole(b)) << what;
    }
};

TEST_F(SeriesByRange, EveryOrderOfQueriesGivesTheWholeAnswer)
{
    // March shows each kind that touches it.
    const std::string march = Answer(stepping, Month(2025, 3));
    for (const char *kind : {"ends inside", "spans, endless", "yearly", "starts inside", "inside only", "zoned",
                             "RDATEs before", "changed", "移動", "ends as April", "long ago"})
        EXPECT_NE(march.find(kind), std::string::npos) << kind;
    EXPECT_EQ(march.find("outside"), std::string::npos);

    PimBounds overWeek;  // lasting over 10..17 March: starts by the 10th, ends after the 17th
    overWeek.startHi = At(2025, 3, 10);
    overWeek.endLo = At(2025, 3, 17);
    PimBounds year = Touching(At(2024, 7, 1), At(2025, 7, 1));
    const struct {
        const char *what;
        PimBounds bounds;
    } steps[] = {
        {"March", Month(2025, 3)},       {"April, a step on", Month(2025, 4)},
        {"February, a step back", Month(2025, 2)}, {"December, two back", Month(2024, 12)},
        {"far ahead", Month(2030, 6)},   {"March again, far back", Month(2025, 3)},
        {"a year around", year},         {"July, a step on", Month(2025, 7)},
        {"over a week", overWeek},       {"November, inside", Month(2024, 11)},
        {"January 2026, far on", Month(2026, 1)}, {"December, a step back", Month(2025, 12)},
        {"fifty years", Touching(At(1990, 1, 1), At(2040, 1, 1))}, {"June, inside", Month(2025, 6)},
    };
    for (const auto &step : steps)
        ExpectSame(step.what, step.bounds);
}

TEST_F(SeriesByRange, ChangesBetweenQueriesShow)
{
    const PimBounds months[] = {Month(2024, 12), Month(2025, 3), Month(2025, 4)};
    auto expectMonths = [&](const char *what) {
        for (const PimBounds &m : months)
            ExpectSame(what, m);
    };
    expectMonths("before any change");

    PimAppointment added = Series({"added", "FREQ=WEEKLY;BYDAY=FR", At(2025, 1, 3, 19), 60, "", {}, {}, {}});
    ASSERT_EQ(PimStoreInsert(stepping, &added), PIM_OK);
    expectMonths("a series added here");

    PimAppointment moved;
    ASSERT_EQ(PimStoreGet(other, ids[5], &moved), PIM_OK);  // "before, outside"
    moved.start = At(2025, 3, 21, 9);
    moved.end = moved.start + 3600;
    ASSERT_EQ(PimStoreUpdate(other, &moved), PIM_OK);
    expectMonths("a series moved into March elsewhere");
    EXPECT_NE(Answer(stepping, Month(2025, 3)).find("before, outside"), std::string::npos);

    ASSERT_EQ(PimStoreDelete(other, ids[1]), PIM_OK);  // "spans, endless, EXDATE"
    expectMonths("a series deleted elsewhere");
    EXPECT_EQ(Answer(stepping, Month(2025, 4)).find("spans, endless"), std::string::npos);

    ASSERT_EQ(PimStoreDeleteOccurrence(stepping, ids[0], At(2025, 3, 3, 9)), PIM_OK);
    expectMonths("an occurrence deleted here");

    PimAppointment shortened;
    ASSERT_EQ(PimStoreGet(stepping, ids[2], &shortened), PIM_OK);  // yearly since 1990
    shortened.rrule = "FREQ=YEARLY;UNTIL=20241231T000000";
    ASSERT_EQ(PimStoreUpdate(stepping, &shortened), PIM_OK);
    expectMonths("a series ended before March here");
    EXPECT_EQ(Answer(stepping, Month(2025, 3)).find("yearly"), std::string::npos);
}

}  // namespace
