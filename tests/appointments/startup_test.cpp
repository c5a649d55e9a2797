// The start-up chain through the headless driver, over a store file of the
// test's own: one that cannot be opened stops start-up with its message,
// and the program then ends with 0.

#include "platform/device/device.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "tests/common/temp_folder.h"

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

} // namespace
