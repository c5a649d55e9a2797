// The start-up chain through the headless driver, over a store file of the
// test's own: one that cannot be opened stops start-up with its message,
// and the program then ends with 0; a month the store can show only some
// of says so on the task bar.

#include "platform/base/device_config.h"
#include "platform/device/device.h"
#include "platform/pim/ical.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "tests/common/temp_folder.h"
#include "tests/common/view_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Each test puts what it needs at the binary's store path.
const std::string &NamedStore = TestStorePath();

struct DriveRun {
    int code;
    std::string output, errors;
};

DriveRun Drive(const std::string &script)
{
    setenv("MEBIRAKO_NOW", "2008-03-10T09:00", 1);
    DriveRun r;
    r.code = DriveProgram(WinMain, ProgramResources(), script, &r.output, &r.errors);
    return r;
}

void RemoveStore()
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(NamedStore + suffix);
}

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(StartupChain, UnopenableStoreStopsWithTheVolumeMessage)
{
    RemoveStore();
    std::ofstream(NamedStore, std::ios::binary) << "this is no calendar store, just text\n";
    const DriveRun r = Drive("dump\nanswer 1\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, "エラー")) << r.output;
    EXPECT_TRUE(Contains(r.output, "PIM.VOLをマウントできませんでした。")) << r.output;
    // The file is left as it was.
    std::ifstream in(NamedStore, std::ios::binary);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "this is no calendar store, just text");
}

TEST(StartupChain, MissingStoreIsCreatedAndTheMonthShown)
{
    RemoveStore();
    const DriveRun r = Drive("dump\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_FALSE(Contains(r.output, "エラー")) << r.output;
    EXPECT_TRUE(Contains(r.output, "window class=\"MEBIRAKO\" title=\"Mebirako\"")) << r.output;
    EXPECT_TRUE(std::filesystem::exists(NamedStore));
}

TEST(StartupChain, AMonthShowingOnlySomeOccurrencesSaysSoOnTheTaskBar)
{
    RemoveStore();
    PimStore *store = PimStoreOpen(NamedStore.c_str(), nullptr, nullptr);
    ASSERT_NE(store, nullptr);
    const std::string ics = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:tick\r\nDTSTART:20080301T000000\r\n"
                            "RRULE:FREQ=SECONDLY;UNTIL=20080331T235959\r\nSUMMARY:tick\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    IcalReport report;
    ASSERT_TRUE(IcalImport(store, ics.data(), ics.size(), &report)) << report.error;
    PimStoreClose(store);
    SetDeviceConfig(480, 640, 192);
    RegisterViewTestCommands();
    const DriveRun r = Drive("dump\ntap 400 10\ndump\nanswer 1\ngoto 2008 4 10\ndump\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    const size_t april = r.output.rfind("window class=\"MEBIRAKO\"");
    ASSERT_NE(april, std::string::npos) << r.output;
    EXPECT_TRUE(Contains(r.output.substr(0, april), "status \"一部省略\"")) << r.output;
    EXPECT_TRUE(Contains(r.output, "1日に1000件までを表示しています。")) << r.output;
    EXPECT_TRUE(Contains(r.output, "tick")) << r.output;
    // A month that shows all it holds says nothing.
    EXPECT_FALSE(Contains(r.output.substr(april), "status \"")) << r.output.substr(april);
}

} // namespace
