// The search screen through the headless driver over a store of the
// test's own: Ctrl+F from the month and the week view, typing through the
// input method, Enter or a double click jumping to the day with the
// appointment's row selected, a series shown by its next occurrence, and
// Enter while a word is still being composed.
#include "platform/base/device_config.h"
#include "platform/device/device.h"
#include "platform/pim/store.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "shell/drive_commands.h"
#include "tests/common/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const int FixedClock = setenv("MEBIRAKO_NOW", "2026-12-22T09:00", 1);

class SearchScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(TestStorePath() + suffix);
        PimStore *store = PimStoreOpen(TestStorePath().c_str(), nullptr, nullptr);
        ASSERT_NE(store, nullptr);
        Add(store, "朝会", PimTimeFromCivil(2025, 4, 10, 9), "");
        Add(store, "定例会議", PimTimeFromCivil(2025, 4, 10, 14), "");
        Add(store, "ﾌﾟﾛｼﾞｪｸﾄ報告", PimTimeFromCivil(2026, 2, 3, 10), "");
        Add(store, "英会話", PimTimeFromCivil(2026, 1, 8, 19), "FREQ=WEEKLY;BYDAY=TH");
        PimStoreClose(store);
    }
    static void Add(PimStore *store, const char *subject, PimTime start, const char *rule)
    {
        PimAppointment a;
        a.subject = subject;
        a.start = start;
        a.end = start + 3600;
        a.rrule = rule;
        ASSERT_EQ(PimStoreInsert(store, &a), PIM_OK);
    }
    static std::string Drive(const std::string &script)
    {
        EXPECT_EQ(FixedClock, 0);
        SetDeviceConfig(480, 640, 192);
        RegisterDriveCommands();
        std::string output, errors;
        EXPECT_EQ(DriveProgram(WinMain, ProgramResources(), script, &output, &errors), 0) << errors;
        return output;
    }
};

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The day list's line of a dump ("... rows=N selected=M") and its rows.
std::string DayListOf(const std::string &dump)
{
    const size_t at = dump.find("id=1013");
    return at == std::string::npos ? "" : dump.substr(at, dump.find("\nmenubar", at) - at);
}

TEST_F(SearchScreen, EnterJumpsToTheDayWithTheAppointmentSelected)
{
    const struct {
        const char *open;   // how the screen is opened
        const char *typed;  // what the input method commits
        const char *choose; // how a row is chosen
        const char *month;  // the month view afterwards
        const char *selected;
        const char *row;
    } cases[] = {
        {"key Ctrl+F", "会議", "key Return", "month=2025-04 day=10", "selected=1", "row 1: \"14:00 - 15:00 定例会議\""},
        {"command 32840", "プロジェクト", "key Return", "month=2026-02 day=3", "selected=0",
         "row 0: \"10:00 - 11:00 ﾌﾟﾛｼﾞｪｸﾄ報告\""},
        // From the week view, a series on its next occurrence.
        {"command 32785\nkey Ctrl+F", "会話", "key Return", "month=2026-12 day=24", "selected=0",
         "row 0: \"19:00 - 20:00 英会話\""},
        // A double click on the third result (英会話, 定例会議, 朝会).
        {"key Ctrl+F", "会", "dblclick 200 270", "month=2025-04 day=10", "selected=0", "row 0: \"09:00 - 10:00 朝会\""},
    };
    for (const auto &c : cases) {
        const std::string out = Drive(std::string(c.open) + "\ntext " + c.typed + "\n" + c.choose + "\nmonth\ndump\n");
        EXPECT_TRUE(Contains(out, c.month)) << c.typed << "\n" << out;
        EXPECT_TRUE(Contains(DayListOf(out), c.selected)) << c.typed << "\n" << out;
        EXPECT_TRUE(Contains(DayListOf(out), c.row)) << c.typed << "\n" << out;
        EXPECT_FALSE(Contains(out, "modal screen")) << out;
        EXPECT_FALSE(Contains(out, "週一覧")) << out;
    }
}

TEST_F(SearchScreen, EnterWhileComposingOnlyConfirmsTheWord)
{
    const std::string out = Drive("key Ctrl+F\npreedit かいぎ\nkey Return\nmonth\ndump\nkey Escape\nmonth\ndump\n");
    const size_t second = out.find("month=", out.find("month=") + 1);
    ASSERT_NE(second, std::string::npos) << out;
    EXPECT_TRUE(Contains(out.substr(0, second), "modal screen title=\"検索\"")) << out;
    EXPECT_TRUE(Contains(out.substr(0, second), "month=2026-12 day=22")) << out;
    EXPECT_FALSE(Contains(out.substr(second), "modal screen")) << out;
    EXPECT_TRUE(Contains(out.substr(second), "month=2026-12 day=22")) << out;
}

}  // namespace
