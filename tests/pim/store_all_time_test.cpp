// Queries that reach the ends of time (a folder read with its recurrences
// and no restriction, or from the first or up to the last moment) over
// series on each kind of clock: a zone's, local (floating) and UTC, endless
// or ended by UNTIL or COUNT. Each answers what the bounded query over the
// same stretch of the store's years answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/time_units.h"
#include "platform/pim/store.h"
#include "tests/common/temp_folder.h"

namespace {

PimTime At(int y, int m, int d, int h = 0)
{
    return PimTimeFromCivil(y, m, d, h);
}

struct Case {
    const char *rrule;
    const char *tzid;
};

const Case Cases[] = {
    {"FREQ=WEEKLY;BYDAY=MO", "Europe/Berlin"},
    {"FREQ=WEEKLY;BYDAY=MO;UNTIL=20260301T000000Z", "Europe/Berlin"},
    {"FREQ=WEEKLY;COUNT=30", "Europe/Berlin"},
    {"FREQ=MONTHLY;BYDAY=-1SU", "Europe/Berlin"},  // through libical
    {"FREQ=WEEKLY;BYDAY=MO", ""},
    {"FREQ=WEEKLY;COUNT=30", ""},
    {"FREQ=WEEKLY;BYDAY=MO", "UTC"},
    {"FREQ=WEEKLY;UNTIL=20260301T000000Z", "UTC"},
};

// The bounded stand-in for each open bound: the store's own years.
const PimTime FirstMoment = At(1601, 1, 1), LastMoment = At(9999, 12, 31, 23) + 3599;

std::string Answer(PimStore *store, const PimBounds &b)
{
    std::vector<PimOccurrence> out;
    if (PimStoreQuery(store, b, true, &out) != PIM_OK)
        return "failed";
    std::string text = std::to_string(out.size()) + (PimStoreQueryWasCut(store) ? " cut" : "") + "\n";
    for (const PimOccurrence &o : out)
        text += std::to_string(o.start) + "-" + std::to_string(o.end) + "\n";
    return text;
}

PimBounds Bounds(PimTime startLo, PimTime endHi)
{
    PimBounds b;
    b.startLo = startLo;
    b.endHi = endHi;
    return b;
}

TEST(StoreAllTime, OpenBoundsAnswerAsTheStoresYears)
{
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    const PimTime middle = At(2025, 11, 1);
    const struct {
        const char *what;
        PimBounds open, bounded;
    } ranges[] = {
        {"all time", PimBounds(), Bounds(FirstMoment, LastMoment)},
        {"from the first moment", Bounds(PIM_TIME_MIN, middle), Bounds(FirstMoment, middle)},
        {"up to the last moment", Bounds(middle, PIM_TIME_MAX), Bounds(middle, LastMoment)},
    };
    for (const Case &c : Cases) {
        TempFolder folder{"mebirako-pimalltime"};
        PimStore *store = PimStoreOpen(folder.File("pim.vol").c_str(), nullptr, nullptr);
        ASSERT_NE(store, nullptr);
        PimAppointment a;
        a.subject = "weekly";
        a.rrule = c.rrule;
        a.tzid = c.tzid;
        a.start = At(2025, 9, 1, 16);
        a.end = a.start + 3600;
        ASSERT_EQ(PimStoreInsert(store, &a), PIM_OK) << c.rrule << " " << c.tzid;
        for (const auto &r : ranges) {
            const std::string open = Answer(store, r.open);
            EXPECT_NE(open.rfind("0\n", 0), 0u) << c.rrule << " " << c.tzid << ": " << r.what;
            EXPECT_EQ(open, Answer(store, r.bounded)) << c.rrule << " " << c.tzid << ": " << r.what;
        }
        PimStoreClose(store);
    }
}

// Far ahead a zone keeps its summer time: 09:00 in Berlin is 16:00 in
// Tokyo in July, 17:00 in January.
TEST(StoreAllTime, ZoneKeepsSummerTimeFarAhead)
{
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    TempFolder folder{"mebirako-pimalltime"};
    PimStore *store = PimStoreOpen(folder.File("pim.vol").c_str(), nullptr, nullptr);
    ASSERT_NE(store, nullptr);
    PimAppointment a;
    a.subject = "weekly";
    a.rrule = "FREQ=WEEKLY;BYDAY=MO";
    a.tzid = "Europe/Berlin";
    a.start = At(2025, 9, 1, 16);
    a.end = a.start + 3600;
    ASSERT_EQ(PimStoreInsert(store, &a), PIM_OK);
    for (int year : {2030, 2600, 3000, 9999})
        for (const auto &[month, hour] : {std::pair<int, unsigned>{1, 17}, {7, 16}}) {
            std::vector<PimOccurrence> out;
            ASSERT_EQ(PimStoreQuery(store, Bounds(At(year, month, 1), At(year, month + 1, 1)), true, &out), PIM_OK);
            ASSERT_FALSE(out.empty()) << year << "-" << month;
            unsigned h;
            PimTimeToCivil(out[0].start, nullptr, nullptr, nullptr, &h);
            EXPECT_EQ(h, hour) << year << "-" << month;
        }
    PimStoreClose(store);
}

}  // namespace
