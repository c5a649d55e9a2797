// A range query holds the store's series in memory between calls. Every
// change must show in the next query: one made on another connection to the
// file (another process), one made on this connection, and one rolled back.
// And a store of the first schema is brought to the current one on opening,
// its appointments read as before; the appointments with alarms are found
// by their index.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pim/ical.h"
#include "platform/pim/store.h"
#include "tests/common/temp_folder.h"

namespace {

const PimTime JuneFirst = PimTimeFromCivil(2025, 6, 1);
const PimTime JulyFirst = PimTimeFromCivil(2025, 7, 1);

// Subjects of June 2025's occurrences, in the query's order.
std::vector<std::string> June(PimStore *store)
{
    std::vector<PimOccurrence> out;
    EXPECT_EQ(PimStoreQueryOverlap(store, JuneFirst, JulyFirst, &out), PIM_OK);
    std::vector<std::string> subjects;
    for (const PimOccurrence &o : out)
        subjects.push_back(o.subject);
    return subjects;
}

// A series on the Mondays of June 2025 (2, 9, 16, 23, 30).
PimAppointment Mondays(const std::string &subject)
{
    PimAppointment a;
    a.subject = subject;
    a.rrule = "FREQ=WEEKLY;COUNT=5";
    a.start = PimTimeFromCivil(2025, 6, 2, 9);
    a.end = a.start + 3600;
    return a;
}

class StoreCache : public ::testing::Test {
protected:
    TempFolder folder{"mebirako-pimcache"};
    std::string path = folder.File("pim.vol");
    PimStore *reader = nullptr, *writer = nullptr;

    void SetUp() override
    {
        reader = PimStoreOpen(path.c_str(), nullptr, nullptr);
        writer = PimStoreOpen(path.c_str(), nullptr, nullptr);
        ASSERT_NE(reader, nullptr);
        ASSERT_NE(writer, nullptr);
    }
    void TearDown() override
    {
        PimStoreClose(reader);
        PimStoreClose(writer);
    }
};

TEST_F(StoreCache, ChangesOnAnotherConnectionShowInTheNextQuery)
{
    EXPECT_TRUE(June(reader).empty());  // the reader holds the (empty) series list now
    PimAppointment a = Mondays("A");
    ASSERT_EQ(PimStoreInsert(writer, &a), PIM_OK);
    EXPECT_EQ(June(reader), std::vector<std::string>(5, "A"));

    a.subject = "B";
    a.rrule = "FREQ=WEEKLY;COUNT=2";
    ASSERT_EQ(PimStoreUpdate(writer, &a), PIM_OK);
    EXPECT_EQ(June(reader), std::vector<std::string>(2, "B"));

    ASSERT_EQ(PimStoreDeleteOccurrence(writer, a.id, a.start), PIM_OK);
    EXPECT_EQ(June(reader), std::vector<std::string>(1, "B"));

    ASSERT_EQ(PimStoreDelete(writer, a.id), PIM_OK);
    EXPECT_TRUE(June(reader).empty());
}

TEST_F(StoreCache, OwnChangesShowAndRolledBackOnesGo)
{
    PimAppointment a = Mondays("A");
    ASSERT_EQ(PimStoreInsert(reader, &a), PIM_OK);
    EXPECT_EQ(June(reader), std::vector<std::string>(5, "A"));
    {
        PimTransaction t(reader);
        ASSERT_EQ(t.status(), PIM_OK);
        PimAppointment b = Mondays("B");
        b.rrule = "FREQ=WEEKLY;COUNT=1";
        ASSERT_EQ(PimStoreInsert(reader, &b), PIM_OK);
        // Inside the transaction the query sees its own change.
        EXPECT_EQ(June(reader), (std::vector<std::string>{"A", "B", "A", "A", "A", "A"}));
    }  // rolled back
    EXPECT_EQ(June(reader), std::vector<std::string>(5, "A"));
    ASSERT_EQ(PimStoreDelete(reader, a.id), PIM_OK);
    EXPECT_TRUE(June(reader).empty());
}

// One integer a statement of the raw file gives.
int64_t RawInt(const std::string &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    int64_t v = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

TEST_F(StoreCache, FirstSchemaStoreIsMigratedOnOpening)
{
    PimAppointment single;
    single.subject = "S";
    single.start = PimTimeFromCivil(2025, 6, 10, 14, 30);
    single.end = single.start + 1800;
    PimAppointment series = Mondays("A");
    ASSERT_EQ(PimStoreInsert(writer, &single), PIM_OK);
    ASSERT_EQ(PimStoreInsert(writer, &series), PIM_OK);
    const std::vector<std::string> before = June(reader);
    PimStoreClose(reader);
    PimStoreClose(writer);
    reader = writer = nullptr;

    // Back to the indexes and version of the first schema.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "DROP INDEX appointment_range;"
                           "CREATE INDEX appointment_span ON appointment (series, start, \"end\", id);"
                           "PRAGMA user_version = 1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    reader = PimStoreOpen(path.c_str(), nullptr, nullptr);
    writer = PimStoreOpen(path.c_str(), nullptr, nullptr);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(June(reader), before);
    EXPECT_EQ(RawInt(path, "PRAGMA user_version"), 8);
    EXPECT_EQ(RawInt(path, "SELECT count(*) FROM sqlite_master WHERE name = 'appointment_range'"), 1);
    EXPECT_EQ(RawInt(path, "SELECT count(*) FROM sqlite_master WHERE name = 'appointment_span'"), 0);
}


// The appointments with alarms are those whose text, or a changed
// occurrence's text, holds a VALARM, each read whole; a store of the
// previous schema gets their index on opening and lists the same.
TEST_F(StoreCache, AppointmentsWithAlarms)
{
    const char *const text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
        "BEGIN:VEVENT\r\nUID:plain\r\nDTSTART:20250602T090000\r\nDTEND:20250602T100000\r\nSUMMARY:plain\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:alarmed\r\nDTSTART:20250603T090000\r\nDTEND:20250603T100000\r\nSUMMARY:alarmed\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:x\r\nEND:VALARM\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTART:20250602T120000\r\nDTEND:20250602T130000\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\n"
        "SUMMARY:weekly\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:weekly\r\nRECURRENCE-ID:20250609T120000\r\nDTSTART:20250609T140000\r\n"
        "DTEND:20250609T150000\r\nSUMMARY:moved\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT5M\r\nDESCRIPTION:y\r\nEND:VALARM\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    IcalReport report;
    ASSERT_TRUE(IcalImport(writer, text, strlen(text), &report)) << report.error;
    auto alarmed = [](PimStore *store) {
        std::vector<PimAppointment> out;
        EXPECT_EQ(PimStoreListAlarmed(store, &out), PIM_OK);
        std::string listed;
        for (const PimAppointment &a : out)
            listed += a.uid + "(" + std::to_string(a.overrides.size()) + ") ";
        return listed;
    };
    EXPECT_EQ(alarmed(reader), "alarmed(0) weekly(1) ");
    PimStoreClose(reader);
    PimStoreClose(writer);
    reader = writer = nullptr;

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "DROP INDEX appointment_alarmed; DROP INDEX occurrence_change_alarmed;"
                           "PRAGMA user_version = 5",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    reader = PimStoreOpen(path.c_str(), nullptr, nullptr);
    writer = PimStoreOpen(path.c_str(), nullptr, nullptr);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(RawInt(path, "PRAGMA user_version"), 8);
    EXPECT_EQ(RawInt(path, "SELECT count(*) FROM sqlite_master WHERE name LIKE '%_alarmed'"), 2);
    EXPECT_EQ(alarmed(reader), "alarmed(0) weekly(1) ");
}

// Whether this process maps the file at path now.
bool Mapped(const std::string &path)
{
    FILE *maps = fopen("/proc/self/maps", "r");
    char line[4096];
    bool found = false;
    while (maps && fgets(line, sizeof line, maps))
        found = found || (strstr(line, path.c_str()) && !strstr(line, (path + "-").c_str()));
    if (maps)
        fclose(maps);
    return found;
}

// A rested store lets go of its mapping, but not inside a transaction, and
// reads the same afterwards.
TEST_F(StoreCache, ReleasedMappingReadsTheSame)
{
    PimAppointment a = Mondays("A");
    ASSERT_EQ(PimStoreInsert(writer, &a), PIM_OK);
    PimStoreClose(writer);  // the last writer's close puts the log into the file
    PimStoreClose(reader);
    writer = nullptr;
    reader = PimStoreOpen(path.c_str(), nullptr, nullptr);
    ASSERT_NE(reader, nullptr);
    const std::vector<std::string> june = June(reader);
    ASSERT_TRUE(Mapped(path));
    {
        PimTransaction t(reader);
        PimStoreReleaseMapping(reader);
        EXPECT_TRUE(Mapped(path));
    }
    PimStoreReleaseMapping(reader);
    EXPECT_FALSE(Mapped(path));
    EXPECT_EQ(June(reader), june);
    EXPECT_EQ(june, std::vector<std::string>(5, "A"));
}

}  // namespace
