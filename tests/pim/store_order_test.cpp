// A range's occurrences come in start order, then id, then original start,
// however many there are: a month of many singles and series, with singles
// that share a start and changed occurrences moved onto the start of
// another occurrence of their series.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/pim/store.h"
#include "tests/common/temp_folder.h"

namespace {

TEST(PimStoreOrder, ManyOccurrencesInStartIdAndOriginalStartOrder)
{
    TempFolder folder("mebirako-pimorder");
    const std::string dir = folder.path();
    PimStore *store = PimStoreOpen((dir + "/pim.vol").c_str(), nullptr, nullptr);
    ASSERT_NE(nullptr, store);
    const PimTime june = PimTimeFromCivil(2025, 6, 1), july = PimTimeFromCivil(2025, 7, 1);
    {
        PimTransaction tx(store);
        // Singles at the quarter hours of June, many sharing a start, with
        // ends that do not follow their ids (a later id ending sooner).
        for (int i = 0; i < 1500; i++) {
            PimAppointment a;
            a.subject = "単発 " + std::to_string(i);
            a.start = june + (PimTime)((i * 7919) % 2880) * 900;
            a.end = a.start + (PimTime)(1 + (1500 - i) % 5) * 900;
            ASSERT_EQ(PIM_OK, PimStoreInsert(store, &a));
        }
        // Daily series from 2 May; each moves two of its June occurrences
        // onto the start of a third.
        for (int i = 0; i < 40; i++) {
            PimAppointment a;
            a.subject = "毎日 " + std::to_string(i);
            a.rrule = "FREQ=DAILY;COUNT=60";
            a.start = PimTimeFromCivil(2025, 5, 2, 8 + i % 10);
            a.end = a.start + 1800;
            for (int d : {12, 20}) {
                PimOverride o;
                o.recurrenceId = PimTimeFromCivil(2025, 6, d, 8 + i % 10);
                o.subject = "移動";
                o.start = PimTimeFromCivil(2025, 6, 15, 8 + i % 10);
                o.end = o.start + 600;
                a.overrides.push_back(o);
            }
            ASSERT_EQ(PIM_OK, PimStoreInsert(store, &a));
        }
        ASSERT_EQ(PIM_OK, tx.Commit());
    }
    std::vector<PimOccurrence> out;
    ASSERT_EQ(PIM_OK, PimStoreQueryOverlap(store, june, july, &out));
    ASSERT_EQ(1500u + 40 * 30, out.size());
    auto key = [](const PimOccurrence &o) { return std::make_tuple(o.start, o.id, o.recurrenceId); };
    for (size_t i = 1; i < out.size(); i++)
        ASSERT_LT(key(out[i - 1]), key(out[i])) << i;
    // Each record kept its own fields through the sort.
    for (const PimOccurrence &o : out) {
        if (!o.recurring)
            EXPECT_EQ(o.start, june + (PimTime)((std::stoi(o.subject.substr(o.subject.find(' ') + 1)) * 7919) % 2880) * 900);
        else if (o.changed)
            EXPECT_EQ("移動", o.subject);
        else
            EXPECT_EQ(o.start, o.recurrenceId);
    }
    PimStoreClose(store);
    ASSERT_EQ(0, system(("rm -rf " + dir).c_str()));
}

}  // namespace
