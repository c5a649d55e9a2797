// Calendars of the store and the sync's record the store keeps by itself:
// any change marks an appointment of a server's calendar dirty, a deletion
// or a move leaves a tombstone, a new appointment goes to the default
// calendar, and removing an account leaves nothing to delete on a server.
#include "tests/common/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/pim/calendars.h"
#include "platform/pim/store.h"

namespace {

class Calendars : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = folder.path();
        store = PimStoreOpen((dir + "/pim.vol").c_str(), nullptr, nullptr);
        ASSERT_NE(store, nullptr);
        PimAccount a;
        a.name = "work";
        a.url = "https://dav.example.com/";
        a.user = "alice";
        std::vector<PimCalendar> cals(2);
        cals[0].name = "work/仕事";
        cals[0].url = "https://dav.example.com/alice/work/";
        cals[1].name = "work/家族";
        cals[1].url = "https://dav.example.com/alice/family/";
        ASSERT_EQ(PimStoreAddAccount(store, a, &cals), PIM_OK) << PimStoreError(store);
        work = cals[0].id;
        family = cals[1].id;
    }
    void TearDown() override
    {
        PimStoreClose(store);
    }
    // A synced appointment of the work calendar.
    int64_t Synced(const std::string &uid)
    {
        PimAppointment a;
        a.uid = uid;
        a.subject = uid;
        a.start = PimTimeFromCivil(2026, 1, 5, 10);
        a.end = a.start + 3600;
        a.rrule = "FREQ=DAILY;COUNT=3";
        EXPECT_EQ(PimStoreInsert(store, &a), PIM_OK);
        EXPECT_EQ(PimStoreMoveToCalendar(store, a.id, work), PIM_OK);
        EXPECT_EQ(PimStoreSetSyncItem(store, PimSyncItem{a.id, uid, "https://dav.example.com/alice/work/" + uid + ".ics",
                                                         "\"e1\"", false}),
                  PIM_OK);
        return a.id;
    }
    std::vector<std::string> Tombstones(int64_t calendar)
    {
        std::vector<PimTombstone> list;
        PimStoreTombstones(store, calendar, &list);
        std::vector<std::string> hrefs;
        for (const PimTombstone &t : list)
            hrefs.push_back(t.href.substr(t.href.rfind('/') + 1) + " " + t.etag);
        return hrefs;
    }
    bool Quiet()
    {
        bool quiet = false;
        EXPECT_EQ(PimStoreCalendarQuiet(store, work, &quiet), PIM_OK);
        return quiet;
    }
    TempFolder folder{"mebirako-calendars"};
    std::string dir;
    PimStore *store = nullptr;
    int64_t work = 0, family = 0;
};

TEST_F(Calendars, EveryKindOfChangeMarksTheItemDirty)
{
    struct Case {
        const char *name;
        void (*change)(PimStore *, int64_t);
    } cases[] = {
        {"update", [](PimStore *s, int64_t id) {
             PimAppointment a;
             PimStoreGet(s, id, &a);
             a.subject = "changed";
             PimStoreUpdate(s, &a);
         }},
        {"one occurrence", [](PimStore *s, int64_t id) {
             PimOverride o;
             o.recurrenceId = PimTimeFromCivil(2026, 1, 6, 10);
             o.start = o.recurrenceId + 3600;
             o.end = o.start + 3600;
             o.subject = "moved";
             PimStoreSaveOverride(s, id, o);
         }},
        {"occurrence deleted", [](PimStore *s, int64_t id) {
             PimStoreDeleteOccurrence(s, id, PimTimeFromCivil(2026, 1, 7, 10));
         }},
    };
    for (const Case &c : cases) {
        int64_t id = Synced(std::string("d-") + c.name[0]);
        EXPECT_TRUE(Quiet()) << c.name;
        c.change(store, id);
        std::vector<PimSyncItem> items;
        ASSERT_EQ(PimStoreSyncItems(store, work, &items), PIM_OK);
        bool dirty = false;
        for (const PimSyncItem &i : items)
            if (i.appointmentId == id)
                dirty = i.dirty;
        EXPECT_TRUE(dirty) << c.name;
        EXPECT_FALSE(Quiet()) << c.name;
        ASSERT_EQ(PimStoreDropSyncItem(store, id), PIM_OK);
        ASSERT_EQ(PimStoreDelete(store, id), PIM_OK);
    }
    EXPECT_TRUE(Tombstones(work).empty());
}

TEST_F(Calendars, DeletionsAndMovesLeaveTombstonesAndNewOnesGoToTheDefault)
{
    int64_t deleted = Synced("gone"), moved = Synced("moved");
    ASSERT_EQ(PimStoreDelete(store, deleted), PIM_OK);
    ASSERT_EQ(PimStoreMoveToCalendar(store, moved, family), PIM_OK);
    EXPECT_EQ(Tombstones(work), (std::vector<std::string>{"gone.ics \"e1\"", "moved.ics \"e1\""}));
    std::vector<PimSyncItem> fresh;
    ASSERT_EQ(PimStoreUnsyncedAppointments(store, family, &fresh), PIM_OK);
    ASSERT_EQ(fresh.size(), 1u);  // uploaded to its new calendar next time
    EXPECT_EQ(fresh[0].uid, "moved");

    ASSERT_EQ(PimStoreSetDefaultCalendar(store, family), PIM_OK);
    PimAppointment a;
    a.subject = "new";
    a.start = PimTimeFromCivil(2026, 2, 1, 9);
    a.end = a.start + 600;
    ASSERT_EQ(PimStoreInsert(store, &a), PIM_OK);
    int64_t calendar = 0;
    ASSERT_EQ(PimStoreCalendarOf(store, a.id, &calendar), PIM_OK);
    EXPECT_EQ(calendar, family);
    EXPECT_EQ(PimStoreMoveToCalendar(store, a.id, 999), PIM_NOT_FOUND);
}

TEST_F(Calendars, RemovingAnAccountTouchesNoServerAndOnlyItsAppointments)
{
    Synced("s1");
    PimAppointment local;
    local.subject = "ここだけ";
    local.start = PimTimeFromCivil(2026, 1, 9, 9);
    local.end = local.start + 600;
    ASSERT_EQ(PimStoreInsert(store, &local), PIM_OK);
    ASSERT_EQ(PimStoreSetDefaultCalendar(store, work), PIM_OK);
    int64_t removed = 0;
    ASSERT_EQ(PimStoreRemoveAccount(store, "work", &removed), PIM_OK);
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(Tombstones(work).empty());
    int64_t count = 0, def = 0;
    ASSERT_EQ(PimStoreCount(store, &count), PIM_OK);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(PimStoreDefaultCalendar(store, &def), PIM_OK);
    EXPECT_EQ(def, PIM_LOCAL_CALENDAR);
    std::vector<PimCalendar> cals;
    ASSERT_EQ(PimStoreListCalendars(store, &cals), PIM_OK);
    ASSERT_EQ(cals.size(), 1u);
    EXPECT_EQ(cals[0].name, PIM_LOCAL_CALENDAR_NAME);
    EXPECT_EQ(PimStoreRemoveAccount(store, "work", nullptr), PIM_NOT_FOUND);
}

}  // namespace
