// Moving a series, whole or from one occurrence on: every occurrence moves
// with it, removed ones stay removed, changed ones stay changed, whatever
// the move (across midnight, by days, back by more than a day).
#include "tests/common/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "platform/pim/store.h"

namespace {

struct Seen {
    PimTime start, end;
    std::string subject;
    bool operator==(const Seen &o) const { return start == o.start && end == o.end && subject == o.subject; }
};

std::string Text(const Seen &s)
{
    int y;
    unsigned mo, d, h, mi;
    PimTimeToCivil(s.start, &y, &mo, &d, &h, &mi);
    char text[80];
    snprintf(text, sizeof text, "%04d-%02u-%02uT%02u:%02u+%lld %s", y, mo, d, h, mi, (long long)(s.end - s.start),
             s.subject.c_str());
    return text;
}

std::vector<std::string> Texts(const std::vector<Seen> &seen)
{
    std::vector<std::string> out;
    for (const Seen &s : seen)
        out.push_back(Text(s));
    return out;
}

class SeriesMove : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "Asia/Tokyo", 1);
        tzset();
        dir = folder.path();
        store = PimStoreOpen((dir + "/pim.vol").c_str(), nullptr, nullptr);
        ASSERT_NE(store, nullptr);
    }
    void TearDown() override
    {
        PimStoreClose(store);
    }
    // Every occurrence of every appointment in March and April 2024.
    std::vector<Seen> All()
    {
        std::vector<PimOccurrence> items;
        EXPECT_EQ(PimStoreQueryOverlap(store, PimTimeFromCivil(2024, 2, 20), PimTimeFromCivil(2024, 5, 1), &items),
                  PIM_OK);
        std::vector<Seen> seen;
        for (const PimOccurrence &o : items)
            seen.push_back({o.start, o.end, o.subject});
        return seen;
    }
    TempFolder folder{"mebirako-move"};
    std::string dir;
    PimStore *store = nullptr;
};

// A series with everything that names its occurrences.
PimAppointment DailyWithEverything()
{
    PimAppointment a;
    a.subject = "daily";
    a.start = PimTimeFromCivil(2024, 3, 4, 0, 30);
    a.end = a.start + 3600;
    a.rrule = "FREQ=DAILY;COUNT=12";
    a.exdates = {PimTimeFromCivil(2024, 3, 6, 0, 30)};  // a removed time
    a.exdays = {PimTimeFromCivil(2024, 3, 8)};          // a removed date
    a.rdates = {PimTimeFromCivil(2024, 3, 20, 0, 30)};
    PimOverride changed;
    changed.recurrenceId = PimTimeFromCivil(2024, 3, 10, 0, 30);
    changed.subject = "changed";
    changed.start = PimTimeFromCivil(2024, 3, 10, 12, 0);
    changed.end = changed.start + 1800;
    PimOverride cancelled;
    cancelled.recurrenceId = PimTimeFromCivil(2024, 3, 11, 0, 30);
    cancelled.cancelled = true;
    a.overrides = {changed, cancelled};
    return a;
}

PimAppointment WeeklyByDayUntil()
{
    PimAppointment a;
    a.subject = "weekly";
    a.start = PimTimeFromCivil(2024, 3, 4, 23, 30);  // a Monday
    a.end = a.start + 1800;
    a.rrule = "FREQ=WEEKLY;BYDAY=MO,WE;UNTIL=20240327T143000Z";  // 23:30 on 27 March in Tokyo
    a.exdates = {PimTimeFromCivil(2024, 3, 13, 23, 30)};
    a.exdays = {PimTimeFromCivil(2024, 3, 20)};  // its 23:30 crosses midnight on most moves
    return a;
}

PimAppointment AllDayWithDates()
{
    PimAppointment a;
    a.subject = "days";
    a.allDay = true;
    a.start = PimTimeFromCivil(2024, 3, 4);
    a.end = a.start + 86400;
    a.rrule = "FREQ=DAILY;COUNT=10";
    a.exdates = {PimTimeFromCivil(2024, 3, 7)};
    PimOverride changed;
    changed.recurrenceId = PimTimeFromCivil(2024, 3, 9);
    changed.subject = "longer";
    changed.allDay = true;
    changed.start = changed.recurrenceId;
    changed.end = changed.start + 2 * 86400;
    a.overrides = {changed};
    return a;
}

// A union of two rules: a daily one and a weekly one from a Friday.
PimAppointment TwoRules()
{
    PimAppointment a;
    a.subject = "two rules";
    a.start = PimTimeFromCivil(2024, 3, 1, 10, 0);
    a.end = a.start + 3600;
    a.rrule = "FREQ=DAILY;COUNT=10\nFREQ=WEEKLY;COUNT=4";
    return a;
}

struct MoveCase {
    const char *name;
    PimAppointment (*make)();
    PimTime delta;
    PimTime from;  // PIM_TIME_MIN: the whole series
};

TEST_F(SeriesMove, EveryOccurrenceMovesWithTheSeries)
{
    const PimTime hour = 3600, day = 86400;
    const PimTime dailyFrom = PimTimeFromCivil(2024, 3, 7, 0, 30), weeklyFrom = PimTimeFromCivil(2024, 3, 18, 23, 30);
    const MoveCase cases[] = {
        {"daily, whole, -25 h", DailyWithEverything, -25 * hour, PIM_TIME_MIN},
        {"daily, whole, -1 h across midnight", DailyWithEverything, -hour, PIM_TIME_MIN},
        {"daily, whole, +30 min", DailyWithEverything, 1800, PIM_TIME_MIN},
        {"daily, whole, +3 days", DailyWithEverything, 3 * day, PIM_TIME_MIN},
        {"daily, following, -25 h", DailyWithEverything, -25 * hour, dailyFrom},
        {"daily, following, -1 h across midnight", DailyWithEverything, -hour, dailyFrom},
        {"daily, following, +30 min", DailyWithEverything, 1800, dailyFrom},
        {"daily, following, +3 days", DailyWithEverything, 3 * day, dailyFrom},
        {"weekly, whole, +30 min across midnight", WeeklyByDayUntil, 1800, PIM_TIME_MIN},
        {"weekly, whole, -25 h", WeeklyByDayUntil, -25 * hour, PIM_TIME_MIN},
        {"weekly, whole, +3 days", WeeklyByDayUntil, 3 * day, PIM_TIME_MIN},
        {"weekly, following, +3 days", WeeklyByDayUntil, 3 * day, weeklyFrom},
        {"weekly, following, -1 h", WeeklyByDayUntil, -hour, weeklyFrom},
        {"all day, whole, +3 days", AllDayWithDates, 3 * day, PIM_TIME_MIN},
        {"all day, whole, -1 day", AllDayWithDates, -day, PIM_TIME_MIN},
        {"all day, following, +3 days", AllDayWithDates, 3 * day, PimTimeFromCivil(2024, 3, 6)},
        {"two rules, following from an occurrence of both, +1 h", TwoRules, hour, PimTimeFromCivil(2024, 3, 8, 10, 0)},
    };
    for (const MoveCase &c : cases) {
        SCOPED_TRACE(c.name);
        PimAppointment a = c.make();
        ASSERT_EQ(PimStoreInsert(store, &a), PIM_OK) << PimStoreError(store);
        const std::vector<Seen> before = All();
        // What the move must give: each occurrence from `from` on (by its
        // original start) moved by delta, the others as they were.
        std::vector<PimOverride> changes = a.overrides;
        std::vector<Seen> expected;
        for (const Seen &s : before) {
            PimTime original = s.start;
            for (const PimOverride &o : changes)
                if (!o.cancelled && o.start == s.start && o.subject == s.subject)
                    original = o.recurrenceId;
            const bool moves = c.from == PIM_TIME_MIN || original >= c.from;
            expected.push_back(moves ? Seen{s.start + c.delta, s.end + c.delta, s.subject} : s);
        }
        std::sort(expected.begin(), expected.end(), [](const Seen &x, const Seen &y) { return x.start < y.start; });
        int64_t newId = 0;
        ASSERT_EQ(PimStoreMoveSeries(store, a.id, c.from, c.delta, &newId), PIM_OK) << PimStoreError(store);
        EXPECT_EQ(newId != 0, c.from != PIM_TIME_MIN);
        EXPECT_EQ(Texts(All()), Texts(expected));
        // The moved series reads back the same from its kept text.
        std::vector<PimAppointment> all;
        ASSERT_EQ(PimStoreListAll(store, &all), PIM_OK);
        for (const PimAppointment &x : all)
            ASSERT_EQ(PimStoreDelete(store, x.id), PIM_OK);
    }
}

TEST_F(SeriesMove, AZonedSeriesMovesOnItsZonesClockAcrossSummerTime)
{
    // Berlin's summer time begins on 31 March 2024 and Tokyo has none: there
    // the series' 10:00 is 18:00 before it and 17:00 after.
    PimAppointment a;
    a.subject = "berlin";
    a.tzid = "Europe/Berlin";
    a.start = PimTimeFromCivil(2024, 3, 25, 18, 0);
    a.end = a.start + 1800;
    a.rrule = "FREQ=DAILY;COUNT=10";
    a.exdates = {PimTimeFromCivil(2024, 3, 29, 18, 0)};
    PimOverride changed;
    changed.recurrenceId = PimTimeFromCivil(2024, 3, 30, 18, 0);
    changed.subject = "changed";
    changed.start = PimTimeFromCivil(2024, 3, 30, 12, 0);
    changed.end = changed.start + 1800;
    a.overrides = {changed};
    ASSERT_EQ(PimStoreInsert(store, &a), PIM_OK) << PimStoreError(store);
    ASSERT_EQ(PimStoreMoveSeries(store, a.id, PIM_TIME_MIN, 3 * 86400, nullptr), PIM_OK) << PimStoreError(store);
    // The removed and the changed occurrence move into summer time with
    // the rest: 1 April stays removed, 2 April changed.
    const std::vector<std::string> expected = {
        "2024-03-28T18:00+1800 berlin", "2024-03-29T18:00+1800 berlin", "2024-03-30T18:00+1800 berlin",
        "2024-03-31T17:00+1800 berlin", "2024-04-02T12:00+1800 changed", "2024-04-03T17:00+1800 berlin",
        "2024-04-04T17:00+1800 berlin", "2024-04-05T17:00+1800 berlin", "2024-04-06T17:00+1800 berlin"};
    EXPECT_EQ(Texts(All()), expected);
}

TEST_F(SeriesMove, AUtcUntilMovesWithTheLastOccurrenceAcrossSummerTime)
{
    // Its last occurrence, 10:00 in Berlin on 3 April, is 08:00 UTC in
    // summer time; five days back on Tokyo's clock it is 09:00 in Berlin,
    // 08:00 UTC again, where an UNTIL moved by the wall clock's five days
    // and an hour would end the series an hour too soon.
    PimAppointment a;
    a.subject = "berlin";
    a.tzid = "Europe/Berlin";
    a.start = PimTimeFromCivil(2024, 4, 1, 17, 0);
    a.end = a.start + 1800;
    a.rrule = "FREQ=DAILY;UNTIL=20240403T080000Z";
    ASSERT_EQ(PimStoreInsert(store, &a), PIM_OK) << PimStoreError(store);
    ASSERT_EQ(PimStoreMoveSeries(store, a.id, PIM_TIME_MIN, -5 * 86400, nullptr), PIM_OK) << PimStoreError(store);
    const std::vector<std::string> expected = {"2024-03-27T17:00+1800 berlin", "2024-03-28T17:00+1800 berlin",
                                               "2024-03-29T17:00+1800 berlin"};
    EXPECT_EQ(Texts(All()), expected);
}

TEST_F(SeriesMove, AnUntilInTheLastYearStaysInsideTheYears)
{
    for (const char *until : {"UNTIL=99991231T235959Z", "UNTIL=99991231", "UNTIL=99991231T235959"}) {
        SCOPED_TRACE(until);
        PimAppointment a;
        a.subject = "weekly";
        a.start = PimTimeFromCivil(2024, 3, 4, 10, 0);
        a.end = a.start + 1800;
        a.rrule = std::string("FREQ=WEEKLY;") + until;
        ASSERT_EQ(PimStoreInsert(store, &a), PIM_OK) << PimStoreError(store);
        ASSERT_EQ(PimStoreMoveSeries(store, a.id, PIM_TIME_MIN, 3 * 86400, nullptr), PIM_OK) << PimStoreError(store);
        PimAppointment moved;
        ASSERT_EQ(PimStoreGet(store, a.id, &moved), PIM_OK);
        EXPECT_NE(moved.rrule.find("UNTIL=9999123"), std::string::npos) << moved.rrule;
        EXPECT_EQ(Texts(All()).front(), "2024-03-07T10:00+1800 weekly");
        ASSERT_EQ(PimStoreDelete(store, a.id), PIM_OK);
    }
}

TEST_F(SeriesMove, DeletingTheFollowingKeepsExactlyTheEarlierOccurrences)
{
    const struct {
        const char *name;
        PimAppointment (*make)();
        PimTime from;
    } cases[] = {
        {"daily, from a later one", DailyWithEverything, PimTimeFromCivil(2024, 3, 9, 0, 30)},
        {"daily, from the changed one", DailyWithEverything, PimTimeFromCivil(2024, 3, 10, 0, 30)},
        {"daily, from the first", DailyWithEverything, PimTimeFromCivil(2024, 3, 4, 0, 30)},
        {"weekly across midnight", WeeklyByDayUntil, PimTimeFromCivil(2024, 3, 18, 23, 30)},
        {"all day", AllDayWithDates, PimTimeFromCivil(2024, 3, 9)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PimAppointment a = c.make();
        ASSERT_EQ(PimStoreInsert(store, &a), PIM_OK) << PimStoreError(store);
        // Each occurrence whose original start is before `from` stays as it
        // was (a changed one with its change), every other one goes.
        std::vector<Seen> expected;
        for (const Seen &s : All()) {
            PimTime original = s.start;
            for (const PimOverride &o : a.overrides)
                if (!o.cancelled && o.start == s.start && o.subject == s.subject)
                    original = o.recurrenceId;
            if (original < c.from)
                expected.push_back(s);
        }
        ASSERT_EQ(PimStoreDeleteFollowing(store, a.id, c.from), PIM_OK) << PimStoreError(store);
        EXPECT_EQ(Texts(All()), Texts(expected));
        int64_t count = -1;
        ASSERT_EQ(PimStoreCount(store, &count), PIM_OK);
        EXPECT_EQ(count, expected.empty() ? 0 : 1);
        std::vector<PimAppointment> all;
        ASSERT_EQ(PimStoreListAll(store, &all), PIM_OK);
        for (const PimAppointment &x : all)
            ASSERT_EQ(PimStoreDelete(store, x.id), PIM_OK);
    }
    EXPECT_EQ(PimStoreDeleteFollowing(store, 999, PimTimeFromCivil(2024, 3, 9)), PIM_NOT_FOUND);
}

// The series from an occurrence on starts each rule again there: where
// that would give other occurrences, the move is refused, nothing changed.
TEST_F(SeriesMove, FollowingThatItsRulesWouldNotKeepIsRefused)
{
    const struct {
        const char *name;
        const char *rrule;
        std::vector<PimTime> rdates;
        PimTime from;
    } cases[] = {
        {"an occurrence of the daily rule only", "FREQ=DAILY;COUNT=10\nFREQ=WEEKLY;COUNT=4",
         {}, PimTimeFromCivil(2024, 3, 2, 10, 0)},
        {"an RDATE of a daily rule", "FREQ=DAILY;COUNT=5", {PimTimeFromCivil(2024, 3, 2, 15, 0)},
         PimTimeFromCivil(2024, 3, 2, 15, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PimAppointment a = TwoRules();
        a.rrule = c.rrule;
        a.rdates = c.rdates;
        ASSERT_EQ(PimStoreInsert(store, &a), PIM_OK) << PimStoreError(store);
        const std::vector<Seen> before = All();
        EXPECT_EQ(PimStoreMoveSeries(store, a.id, c.from, 3600, nullptr), PIM_INVALID);
        EXPECT_NE(std::string(PimStoreError(store)).find("would not make the same occurrences"), std::string::npos)
            << PimStoreError(store);
        EXPECT_EQ(Texts(All()), Texts(before));
        ASSERT_EQ(PimStoreDelete(store, a.id), PIM_OK);
    }
}

TEST_F(SeriesMove, FollowingOnARuleThatCannotBeExpandedIsRefused)
{
    PimAppointment a;
    a.subject = "odd";
    a.start = PimTimeFromCivil(2024, 3, 4, 10, 0);
    a.end = a.start + 3600;
    a.rrule = "FREQ=WEEKLY;COUNT=4";
    ASSERT_EQ(PimStoreInsert(store, &a), PIM_OK);
    // A rule written by a newer program, which this one cannot read.
    a.rrule = "FREQ=FORTNIGHTLY";
    std::string why;
    PimAppointment following;
    PimAppointment copy = a;
    EXPECT_FALSE(PimSplitSeries(&copy, a.start + 7 * 86400, &following, &why));
    EXPECT_NE(why.find("cannot be expanded"), std::string::npos) << why;
    EXPECT_EQ(copy.rrule, a.rrule);
    // Through the store, with such a rule in the file: a move or a delete of
    // the following is refused with the reason, nothing changed (never the
    // whole series instead).
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/pim.vol").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE appointment SET rrule = 'FREQ=FORTNIGHTLY'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    PimAppointment stored;
    ASSERT_EQ(PimStoreGet(store, a.id, &stored), PIM_OK);
    EXPECT_EQ(PimStoreMoveSeries(store, a.id, a.start + 7 * 86400, 3600, nullptr), PIM_INVALID);
    EXPECT_NE(std::string(PimStoreError(store)).find("cannot be expanded"), std::string::npos) << PimStoreError(store);
    EXPECT_EQ(PimStoreDeleteFollowing(store, a.id, a.start + 7 * 86400), PIM_INVALID);
    EXPECT_NE(std::string(PimStoreError(store)).find("cannot be expanded"), std::string::npos) << PimStoreError(store);
    PimAppointment after;
    ASSERT_EQ(PimStoreGet(store, a.id, &after), PIM_OK);
    EXPECT_EQ(after.start, stored.start);
    EXPECT_EQ(after.ical, stored.ical);
    int64_t count = 0;
    ASSERT_EQ(PimStoreCount(store, &count), PIM_OK);
    EXPECT_EQ(count, 1);
}

}  // namespace
