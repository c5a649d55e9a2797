// An iCalendar file given to the program: the question with what the file
// holds, the import on yes, nothing on no, a clear message for a file that
// is not iCalendar, and the data a second start hands over.
#include "monthview/open_file.h"
#include "platform/base/device_config.h"
#include "platform/device/device.h"
#include "platform/pim/store.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "shell/drive_commands.h"
#include "tests/common/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <memory>
#include <string>

namespace {

class OpenFileTest : public ::testing::Test {
protected:
    std::unique_ptr<TempFolder> folder;
    std::string dir;

    void SetUp() override
    {
        folder = std::make_unique<TempFolder>("mebirako-open");
        dir = folder->path();
        setenv("MEBIRAKO_NOW", "2009-03-31T14:30", 1);
        RegisterDriveCommands();
    }

    void TearDown() override { folder.reset(); }

    std::string Write(const char *name, const std::string &text) const
    {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string Drive(const std::string &script, const std::string &file, int *code = nullptr) const
    {
        std::string output, errors;
        const int c = DriveProgram(WinMain, ProgramResources(), script, &output, &errors,
                                   std::wstring(file.begin(), file.end()));
        EXPECT_TRUE(errors.empty()) << errors;
        if (code)
            *code = c;
        return output;
    }

    // The subjects of the store's appointments in March and April 2024.
    static std::string Stored()
    {
        PimStatus status;
        std::string error, subjects;
        PimStore *store = PimStoreOpen(DeviceStorePath(), &status, &error);
        EXPECT_NE(store, nullptr) << error;
        std::vector<PimOccurrence> items;
        PimStoreQueryOverlap(store, PimTimeFromCivil(2024, 3, 1), PimTimeFromCivil(2024, 5, 1), &items);
        for (const PimOccurrence &o : items)
            subjects += o.subject + ";";
        PimStoreClose(store);
        return subjects;
    }
};

const char Work[] =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
    "BEGIN:VEVENT\r\nUID:a1\r\nDTSTART:20240312T100000\r\nDTEND:20240312T110000\r\nSUMMARY:会議\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:a2\r\nDTSTART;VALUE=DATE:20240420\r\nDTEND;VALUE=DATE:20240422\r\nSUMMARY:旅行\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:a3\r\nDTSTART:20240315T090000\r\nDTEND:20240315T093000\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n"
    "SUMMARY:朝会\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(OpenFileTest, YesImportsTheFileAndShowsItsFirstDay)
{
    const std::string file = Write("work.ics", Work);
    const std::string out = Drive("dump\nanswer 6\nmonth\n", file);
    EXPECT_TRUE(Contains(out, "modal messagebox caption=\"予定の取り込み\" text=\"work.ics\n\n"
                              "予定 3 件（うち繰り返し 1 件）\n2024年3月12日〜2024年4月21日\n\n"
                              "Mebirako に取り込みますか？\" buttons=はい(6),いいえ(7)"))
        << out;
    EXPECT_TRUE(Contains(out, "month=2024-03 day=12\n")) << out;
    EXPECT_EQ(Stored(), "会議;朝会;朝会;旅行;");
}

TEST_F(OpenFileTest, NoLeavesTheStoreAndTheMonthAsTheyWere)
{
    const std::string file = Write("work.ics", Work);
    const std::string out = Drive("answer 7\nmonth\n", file);
    EXPECT_TRUE(Contains(out, "month=2009-03 day=31\n")) << out;
    EXPECT_EQ(Stored(), "");
}

TEST_F(OpenFileTest, AFileThatCannotBeImportedIsToldAndChangesNothing)
{
    const struct {
        const char *name;
        std::string text;
        const char *told;
    } cases[] = {
        {"notes.ics", "just some notes\n", "このファイルは iCalendar として読めません。"},
        // The one event cannot be read: the reason, with its line, is told.
        {"broken.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:2024031\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         "このファイルには取り込める予定がありません。"},
        {"empty.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n", "このファイルには取り込める予定がありません。"},
        {"missing.ics", "", "このファイルは iCalendar として読めません。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.text.empty() ? dir + "/" + c.name : Write(c.name, c.text);
        const std::string out = Drive("dump\nanswer 1\nmonth\n", file);
        EXPECT_TRUE(Contains(out, std::string(c.told) + "\n" + file)) << out;
        EXPECT_TRUE(Contains(out, "buttons=OK(1)")) << out;
        if (std::string(c.name) == "broken.ics") {
            EXPECT_TRUE(Contains(out, "line 3: Can't parse")) << out;
        }
        EXPECT_TRUE(Contains(out, "month=2009-03 day=31\n")) << out;
        EXPECT_EQ(Stored(), "");
    }
}

TEST_F(OpenFileTest, AnEventTheStoreRefusesIsToldAfterTheRestIsImported)
{
    // The store's tables refuse the event of subject "refused", as they
    // refuse a value outside what they take.
    PimStore *store = PimStoreOpen(DeviceStorePath(), nullptr, nullptr);
    ASSERT_NE(store, nullptr);
    PimStoreClose(store);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(DeviceStorePath(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON appointment WHEN NEW.subject = 'refused' "
                           "BEGIN SELECT RAISE(ABORT, 'value refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string file = Write(
        "mixed.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                     "BEGIN:VEVENT\r\nUID:r1\r\nDTSTART:20240311T100000\r\nSUMMARY:refused\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:g1\r\nDTSTART:20240312T100000\r\nSUMMARY:会議\r\nEND:VEVENT\r\n"
                     "END:VCALENDAR\r\n");
    const std::string out = Drive("answer 6\ndump\nanswer 1\nmonth\n", file);
    EXPECT_TRUE(Contains(out, "text=\"mixed.ics\n\n予定 1 件を取り込みました。\n予定表に入れられない予定 1 件は取り込んでいません"
                              "（line 3: the store refused the event of UID \"r1\""))
        << out;
    EXPECT_TRUE(Contains(out, "month=2024-03 day=11\n")) << out;
    EXPECT_EQ(Stored(), "会議;");
}

TEST_F(OpenFileTest, TheDataOfASecondStartNamesOneTerminatedPath)
{
    WCHAR path[] = L"/home/u/予定.ics";
    const DWORD bytes = sizeof path;
    const struct {
        COPYDATASTRUCT data;
        bool accepted;
    } cases[] = {
        {{COPYDATA_OPEN_FILE, bytes, path}, true},
        {{COPYDATA_OPEN_FILE + 1, bytes, path}, false},              // another kind of data
        {{COPYDATA_OPEN_FILE, bytes - sizeof(WCHAR), path}, false},  // no terminator
        {{COPYDATA_OPEN_FILE, bytes - 1, path}, false},              // not whole characters
        {{COPYDATA_OPEN_FILE, 0, path}, false},
        {{COPYDATA_OPEN_FILE, bytes, nullptr}, false},
    };
    for (const auto &c : cases) {
        LPCWSTR got = OpenFileOfCopyData(&c.data);
        EXPECT_EQ(got != nullptr, c.accepted) << c.data.dwData << " " << c.data.cbData;
        if (got) {
            EXPECT_STREQ(got, path);
        }
    }
}

}  // namespace
