// The category list from the category database of a temporary store, with
// "catcol.config" applied after each load.

#include "categories/categories.h"
#include "categories/colour_rules.h"
#include "categories/volume.h"
#include "platform/base/device_config.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/files.h"
#include "platform/pim/store.h"
#include "settings/settings.h"
#include "tests/common/temp_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The store's folder also stands in for the executable's.
const std::string Dir = TestStoreFolder();

struct Expected {
    const wchar_t *name;
    COLORREF colour;
    BYTE forDate;
};

class CategoryDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(std::string(DeviceStorePath()) + suffix);
        std::filesystem::remove(Dir + "/catcol.config");
        std::wstring exe(Dir.begin(), Dir.end());
        exe += L"/mebirako";
        SetExecutablePathForTesting(exe.c_str());
        ResetSettingsToDefaults();
        AppSettings.YoteiDefFg = RGB(128, 0, 0);
    }

    void TearDown() override
    {
        FreeCategories();
        UnmountPimVolume();
        SetExecutablePathForTesting(nullptr);
    }

    static void AddToStore(const char *name)
    {
        PimStore *store = PimStoreOpen(nullptr, nullptr, nullptr);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(PimStoreAddCategory(store, name, nullptr), PIM_OK);
        PimStoreClose(store);
    }

    static void ExpectList(const std::vector<Expected> &expected, bool fromDatabase)
    {
        size_t i = 0;
        const CategoryEntry *last = nullptr;
        for (const CategoryEntry *e = CategoryList; e != nullptr; last = e, e = e->next, i++) {
            ASSERT_LT(i, expected.size());
            EXPECT_STREQ(e->name, expected[i].name);
            EXPECT_EQ(e->colour, expected[i].colour) << i;
            EXPECT_EQ(e->forDate, expected[i].forDate) << i;
            EXPECT_EQ(e->id != 0, fromDatabase) << i;
        }
        EXPECT_EQ(i, expected.size());
        if (i >= 2) {
            EXPECT_EQ(CategoryList->prev, last);
        }
    }
};

const std::vector<Expected> Standard = {
    {L"会社関係 (取引先)", RGB(228, 135, 10), 0},
    {L"季節", RGB(53, 167, 236), 0},
    {L"個人", RGB(255, 47, 239), 0},
    {L"祝日", RGB(19, 255, 13), 0},
};

TEST_F(CategoryDbTest, DatabaseCategoriesInOrderWithBuiltInColours)
{
    AddToStore("Work");
    ASSERT_EQ(MountPimVolume(), 0);
    ASSERT_EQ(LoadCategories(), 0);
    std::vector<Expected> expected = Standard;
    expected.push_back({L"Work", RGB(128, 0, 0), 0});
    ExpectList(expected, true);
    // A second load gives the same list.
    ASSERT_EQ(LoadCategories(), 0);
    ExpectList(expected, true);
}

TEST_F(CategoryDbTest, RuleFileAppliedAfterEachLoad)
{
    AddToStore("Work");
    char bytes[256];
    const wchar_t *rules = L"個人,255,0,0,1;\r\nWork,1,2,3,0;\r\n";
    const int n = WideCharToMultiByte(CP_ACP, 0, rules, (int)wcslen(rules), bytes, sizeof bytes, nullptr, nullptr);
    std::ofstream(Dir + "/catcol.config", std::ios::binary).write(bytes, n);
    ASSERT_EQ(MountPimVolume(), 0);
    ASSERT_EQ(LoadCategories(), 0);
    std::vector<Expected> expected = Standard;
    expected[2] = {L"個人", RGB(255, 0, 0), 1};
    expected.push_back({L"Work", RGB(1, 2, 3), 0});
    ExpectList(expected, true);
    // A category added since start-up appears at the next load.
    AddToStore("New");
    ASSERT_EQ(LoadCategories(), 0);
    expected.push_back({L"New", RGB(128, 0, 0), 0});
    ExpectList(expected, true);
}

TEST_F(CategoryDbTest, MissingDatabaseGivesTheBuiltInCategories)
{
    ASSERT_EQ(MountPimVolume(), 0);
    // The category table goes away behind the mounted volume's back.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(DeviceStorePath(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "DROP TABLE category", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(LoadCategories(), 0);
    ExpectList(Standard, false);
}

TEST_F(CategoryDbTest, NoMountedVolumeFailsTheSession)
{
    EXPECT_EQ(LoadCategories(), 6);
    EXPECT_EQ(CategoryList, nullptr);
}

} // namespace
