// mebirako-pim backup and restore: a copy taken while another connection
// writes is one consistent state; restore asks, keeps the old store, and
// refuses what is not a store.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "tests/ical/ical_test_util.h"

namespace {

bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

int CountAll(const std::string &path)
{
    PimStore *store = OpenTestStore(path);
    std::vector<PimOccurrence> items;
    EXPECT_EQ(PimStoreQueryOverlap(store, PimTimeFromCivil(2000, 1, 1), PimTimeFromCivil(2100, 1, 1), &items),
              PIM_OK);
    PimStoreClose(store);
    return (int)items.size();
}

PimAppointment Single(int i)
{
    PimAppointment a;
    a.subject = "予定 " + std::to_string(i);
    a.start = PimTimeFromCivil(2024, 1, 1) + (PimTime)(i % 300) * 86400 + 9 * 3600;
    a.end = a.start + 3600;
    return a;
}

}  // namespace

TEST(PimBackup, CopiesTakenWhileAnotherConnectionWritesAreWholeStates)
{
    TempDir dir;
    const std::string store = dir.File("pim.vol");
    PimStore *writer = OpenTestStore(store);
    ASSERT_NE(writer, nullptr);
    // The writer adds two appointments in each transaction: a copy of one
    // moment holds an even number.
    std::atomic<bool> stop{false};
    std::atomic<int> pairs{0};
    std::thread writing([&] {
        for (int i = 0; !stop && i < 20000; i += 2) {
            PimTransaction t(writer);
            PimAppointment a = Single(i), b = Single(i + 1);
            if (t.status() != PIM_OK || PimStoreInsert(writer, &a) != PIM_OK || PimStoreInsert(writer, &b) != PIM_OK ||
                t.Commit() != PIM_OK)
                return;
            pairs++;
        }
    });
    std::vector<int> counts;
    for (int i = 0; i < 5; i++) {
        while (pairs < 50 * (i + 1))
            std::this_thread::yield();
        const std::string copy = dir.File(("copy" + std::to_string(i) + ".vol").c_str());
        std::string out, err;
        ASSERT_EQ(RunTool(store, {"backup", copy}, &out, &err), 0) << err;
        counts.push_back(CountAll(copy));
    }
    stop = true;
    writing.join();
    PimStoreClose(writer);
    for (size_t i = 0; i < counts.size(); i++) {
        EXPECT_EQ(counts[i] % 2, 0) << "copy " << i << " holds half a transaction";
        EXPECT_GE(counts[i], 100 * (int)(i + 1));
    }
    // The copies are single files; nothing but them and the store is left.
    EXPECT_FALSE(Exists(dir.File("copy0.vol-wal")));
}

TEST(PimBackup, RestoreAsksFirstAndKeepsWhatTheStoreHeld)
{
    TempDir dir;
    const std::string store = dir.File("pim.vol"), backup = dir.File("backup.vol");
    std::string out, err;
    ASSERT_EQ(RunTool(store, {"add", "2024-03-12T10:00", "2024-03-12T11:00", "会議"}, &out, &err), 0) << err;
    ASSERT_EQ(RunTool(store, {"backup", backup}, &out, &err), 0) << err;
    ASSERT_EQ(RunTool(store, {"add", "2024-03-13T10:00", "2024-03-13T11:00", "後から"}, &out, &err), 0) << err;
    const std::string now = StoreContent(store), saved = StoreContent(backup);
    ASSERT_NE(now, saved);

    for (const char *answer : {"", "n\n", "no\n"}) {
        SCOPED_TRACE(answer);
        EXPECT_EQ(RunToolWithInput(store, {"restore", backup}, answer, &out, &err), 1);
        EXPECT_NE(err.find("(2 appointments) by " + backup + " (1 appointment)?"), std::string::npos) << err;
        EXPECT_NE(err.find("the store is unchanged"), std::string::npos) << err;
        EXPECT_EQ(StoreContent(store), now);
    }
    EXPECT_FALSE(Exists(store + ".before-restore"));

    // A program that has the store open sees the restored content.
    PimStore *running = OpenTestStore(store);
    EXPECT_EQ(Occurrences(running, PimTimeFromCivil(2024, 3, 1), PimTimeFromCivil(2024, 4, 1)).size(), 2u);
    ASSERT_EQ(RunToolWithInput(store, {"restore", backup}, "y\n", &out, &err), 0) << err;
    EXPECT_EQ(out, backup + ": 1 appointment restored\n");
    EXPECT_EQ(Occurrences(running, PimTimeFromCivil(2024, 3, 1), PimTimeFromCivil(2024, 4, 1)),
              std::vector<std::string>{"2024-03-12T10:00 2024-03-12T11:00 0 会議"});
    PimStoreClose(running);
    EXPECT_EQ(StoreContent(store), saved);
    EXPECT_EQ(StoreContent(store + ".before-restore"), now);
    EXPECT_EQ(StoreContent(backup), saved);

    // --yes does not ask, for scripts.
    ASSERT_EQ(RunTool(store + ".2", {"restore", "--yes", backup}, &out, &err), 0) << err;
    EXPECT_EQ(StoreContent(store + ".2"), saved);
}

TEST(PimBackup, RefusesWhatIsNotAStoreAndTheStoreItself)
{
    TempDir dir;
    const std::string store = dir.File("pim.vol");
    std::string out, err;
    EXPECT_EQ(RunTool(store, {"backup", dir.File("copy.vol")}, &out, &err), 1);
    EXPECT_NE(err.find("there is no store"), std::string::npos) << err;

    ASSERT_EQ(RunTool(store, {"add", "2024-03-12T10:00", "2024-03-12T11:00", "会議"}, &out, &err), 0) << err;
    const std::string before = StoreContent(store);
    const std::string text = dir.File("notes.txt"), other = dir.File("other.db");
    WriteFile(text, "not a database at all, just some words\n");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    for (const std::string &bad : {text, other, dir.File("missing.vol")}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(RunToolWithInput(store, {"restore", bad}, "y\n", &out, &err), 1);
        EXPECT_NE(err.find("the store is unchanged"), std::string::npos) << err;
        EXPECT_EQ(StoreContent(store), before);
    }
    EXPECT_EQ(RunTool(store, {"backup", store}, &out, &err), 1);
    EXPECT_NE(err.find("is the store itself"), std::string::npos) << err;
    EXPECT_EQ(RunTool(store, {"restore", "--yes", store}, &out, &err), 1);
    EXPECT_EQ(StoreContent(store), before);
    // Nothing but the files the test made is left in the folder.
    EXPECT_FALSE(Exists(store + ".before-restore"));
}
