// The category database and the program's session and volume calls on the
// device store ($MEBIRAKO_STORE, a temporary file for this process).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "appointments/session.h"
#include "categories/volume.h"
#include "platform/base/kernel.h"
#include "platform/edb/edb.h"
#include "tests/common/temp_folder.h"

namespace {

// The device store of this process, in a folder of the binary's store that
// does not exist yet, fixed before anything reads the path.
const std::string StoreDir = [] {
    setenv("MEBIRAKO_STORE", (TestStoreFolder() + "/data/pim.vol").c_str(), 1);
    return TestStoreFolder();
}();

struct Record {
    LONG number;
    std::wstring name;
};

// Reads every record of "CategoryMainDB" the way the category list is loaded.
std::vector<Record> ReadCategoryDatabase()
{
    std::vector<Record> records;
    HANDLE session = CeCreateSession(&PimVolume);
    EXPECT_NE(INVALID_HANDLE_VALUE, session);
    HANDLE db = CeOpenDatabaseInSession(session, &PimVolume, nullptr, L"CategoryMainDB", nullptr, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, db);
    CEOID oid = CeSeekDatabaseEx(db, CEDB_SEEK_BEGINNING, 0, 0, nullptr);
    while (oid != 0) {
        CEPROPID ids[2] = {PROPID_CATEGORY_NUMBER, PROPID_CATEGORY_NAME};
        WORD count = 2;
        BYTE *buffer = nullptr;
        DWORD size = 0;
        EXPECT_NE(0, CeReadRecordPropsEx(db, CEDB_ALLOWREALLOC, &count, ids, &buffer, &size, GetProcessHeap()));
        const CEPROPVAL *values = (const CEPROPVAL *)buffer;
        records.push_back({values[0].val.lVal, values[1].val.lpwstr});
        HeapFree(GetProcessHeap(), 0, buffer);
        oid = CeSeekDatabaseEx(db, CEDB_SEEK_CURRENT, 1, 0, nullptr);
    }
    EXPECT_TRUE(CloseHandle(db));
    EXPECT_TRUE(CloseHandle(session));
    EXPECT_FALSE(CloseHandle(db));  // a closed handle is refused, not reused
    return records;
}

TEST(CategoryDatabase, NewStoreYieldsTheFourStandardCategoriesInOrder)
{
    ASSERT_EQ(0, MountPimVolume());
    const std::vector<Record> records = ReadCategoryDatabase();
    ASSERT_EQ(4u, records.size());
    const wchar_t *names[4] = {L"会社関係 (取引先)", L"季節", L"個人", L"祝日"};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(names[i], records[i].name);
        EXPECT_NE(0, records[i].number);
    }
    EXPECT_EQ(records.size(), ReadCategoryDatabase().size());  // read twice, same result

    HANDLE session = CeCreateSession(&PimVolume);
    EXPECT_EQ(INVALID_HANDLE_VALUE,
              CeOpenDatabaseInSession(session, &PimVolume, nullptr, L"ContactsDB", nullptr, 0, nullptr));
    CloseHandle(session);

    // The calendar session opens on the same store.
    ASSERT_EQ(0, PoomCreate(nullptr));
    ASSERT_EQ(0, PoomOpenCalendar());
    int count = -1;
    EXPECT_EQ(S_OK, CalendarItems->get_Count(&count));
    EXPECT_EQ(0, count);
    PoomClose();
    EXPECT_EQ(nullptr, PoomApp);
    PoomClose();
    EXPECT_EQ(0, UnmountPimVolume());
    EXPECT_EQ(4, UnmountPimVolume());
}

TEST(CategoryDatabase, AFileThatIsNotAStoreStopsMountAndLogonAndIsKept)
{
    const std::string path = StoreDir + "/data/pim.vol";
    ASSERT_EQ(0, system(("mkdir -p " + StoreDir + "/data").c_str()));
    std::ofstream(path) << "my diary, not a database\n";
    EXPECT_EQ(4, MountPimVolume());
    EXPECT_EQ(10, PoomCreate(nullptr));
    EXPECT_EQ(nullptr, PoomApp);
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ("my diary, not a database\n", s.str());
}

}  // namespace
