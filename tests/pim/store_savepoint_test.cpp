// A level inside a transaction that is rolled back puts back every page it
// changed, however many: hundreds (their old content kept in memory) or more
// than the memory kept for them holds (then in a temporary file).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pim/store.h"
#include "tests/common/temp_folder.h"

namespace {

// Every appointment's id, subject and kept text, in id order.
std::vector<std::string> Content(PimStore *store)
{
    std::vector<PimAppointment> all;
    EXPECT_EQ(PIM_OK, PimStoreListAll(store, &all));
    std::vector<std::string> rows;
    for (const PimAppointment &a : all)
        rows.push_back(std::to_string(a.id) + " " + a.subject + " " + a.ical);
    return rows;
}

// An event's text with a property of its own holding pad.
std::string Text(int n, const std::string &pad)
{
    return "BEGIN:VEVENT\r\nUID:savepoint-" + std::to_string(n) + "\r\nX-PAD:" + pad + "\r\nEND:VEVENT\r\n";
}

TEST(PimStoreSavepoint, ARolledBackLevelPutsBackWhatItChanged)
{
    struct Case {
        const char *name;
        int appointments;
        size_t pad;  // bytes of a property of each appointment's text
    };
    const Case cases[] = {{"hundreds of pages", 200, 3000}, {"tens of megabytes of pages", 1300, 14000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder("mebirako-savepoint");
        PimStore *store = PimStoreOpen(folder.File("pim.vol").c_str(), nullptr, nullptr);
        ASSERT_NE(nullptr, store);
        {
            PimTransaction tx(store);
            for (int i = 0; i < c.appointments; i++) {
                PimAppointment a;
                a.subject = "会議 " + std::to_string(i);
                a.ical = Text(i, std::string(c.pad, (char)('a' + i % 26)));
                a.start = PimTimeFromCivil(2025, 3, 1) + i * 3600;
                a.end = a.start + 1800;
                ASSERT_EQ(PIM_OK, PimStoreInsert(store, &a));
            }
            ASSERT_EQ(PIM_OK, tx.Commit());
        }
        const std::vector<std::string> before = Content(store);
        std::vector<PimAppointment> all;
        ASSERT_EQ(PIM_OK, PimStoreListAll(store, &all));
        ASSERT_EQ(PIM_OK, PimStoreBegin(store));
        ASSERT_EQ(PIM_OK, PimStoreBegin(store));
        for (PimAppointment &a : all) {
            a.ical = Text((int)a.id, std::string(c.pad, 'z'));
            ASSERT_EQ(PIM_OK, PimStoreUpdate(store, &a)) << PimStoreError(store);
        }
        PimAppointment added;
        added.subject = "後から";
        added.start = PimTimeFromCivil(2025, 4, 1);
        added.end = added.start + 1800;
        ASSERT_EQ(PIM_OK, PimStoreInsert(store, &added));
        PimStoreRollback(store);
        ASSERT_EQ(PIM_OK, PimStoreCommit(store));
        EXPECT_EQ(Content(store), before);
        PimStoreClose(store);
    }
}

}  // namespace
