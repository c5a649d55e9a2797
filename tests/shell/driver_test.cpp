// The program as a user meets it, through the headless driver.
#include "platform/base/device_config.h"
#include "platform/device/device.h"
#include "platform/pim/store.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "shell/drive_commands.h"
#include "tests/common/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

struct DriveRun {
    int code;
    std::string output;
    std::string errors;
};

DriveRun Drive(const std::string &script)
{
    setenv("MEBIRAKO_NOW", "2009-03-31T14:30", 1);
    RegisterDriveCommands();
    DriveRun r;
    r.code = DriveProgram(WinMain, ProgramResources(), script, &r.output, &r.errors);
    return r;
}

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(Startup, MainWindowWithTitleAndSoftKeys)
{
    const DriveRun r = Drive("dump\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, "window class=\"MEBIRAKO\" title=\"Mebirako\"")) << r.output;
    EXPECT_TRUE(Contains(r.output, "left=\"週表示\" right=\"メニュー\" shown")) << r.output;
    // The main window ends where the soft-key bar begins.
    EXPECT_TRUE(Contains(r.output, "rect=0,52,480,588 visible active")) << r.output;
}

TEST(Startup, MenuPopUpListsTheMenuItems)
{
    const DriveRun r = Drive("key F2\ndump\nkey Escape\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    // At start the grid is active and the clipboard empty: the item
    // commands and the paste are greyed.
    EXPECT_TRUE(Contains(r.output, "modal popup | コピー (32808) [grayed] | カット (32801) [grayed] | "
                                   "ペースト (32802) [grayed] | - | 新規追加 (32803) | 編集 (32804) [grayed] | "
                                   "削除 (32805) [grayed] | - | ジャンプ > | 年表示 (32841) | 検索 (32840) | 印刷 (32845) | 同期 (32853) | - | 設定 (32806) | - | 終了 (32807)"))
        << r.output;
}

TEST(Startup, ExitCommandEndsTheProgramWithZero)
{
    // 終了 from the menu; the lines after it never run.
    const DriveRun r = Drive("key F2\nanswer 32807\nwait 10\ndump\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_FALSE(Contains(r.output, "MEBIRAKO")) << r.output;
}

TEST(Startup, ControlAAndControlQDoNothing)
{
    const DriveRun r = Drive("key Ctrl+A\nkey Ctrl+Q\ndump\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, "title=\"Mebirako\"")) << r.output;
}

TEST(Startup, SettingsDefaultsWithoutASettingsFile)
{
    const DriveRun r = Drive("settings\n");
    EXPECT_TRUE(Contains(r.output, "BaseBg=255,250,205\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "FSTimeBar=8\n"));
    EXPECT_TRUE(Contains(r.output, "BaseFontName=Tahoma\n"));
}

TEST(Driver, UnknownCommandIsAnErrorWithItsLine)
{
    const DriveRun r = Drive("dump\nfrobnicate 3\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.errors, "line 2: unknown command 'frobnicate'\n");
}

TEST(Driver, ClockSetsTheDeviceClock)
{
    // MEBIRAKO_NOW fixes the start; clock moves it; a bad one is an error
    // with its line.
    DriveRun r = Drive("clock\nclock 2010-01-02T03:04\nclock\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_EQ(r.output.substr(0, 23), "clock=2009-03-31T14:30:") << r.output;
    EXPECT_NE(r.output.find("\nclock=2010-01-02T03:04:0"), std::string::npos) << r.output;
    for (const char *bad : {"clock 2010-02-30T03:04\n", "clock tomorrow\n", "clock 2010-01-02\n"}) {
        r = Drive(bad);
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_EQ(r.errors, "line 1: clock needs YYYY-MM-DDTHH:MM\n") << bad;
    }
    // The next run starts from MEBIRAKO_NOW again.
    r = Drive("clock\n");
    EXPECT_EQ(r.output.substr(0, 23), "clock=2009-03-31T14:30:") << r.output;
}

// Whether this process maps the device's store file now.
std::string StoreMapped(const std::string &)
{
    const std::string store = std::string(" ") + DeviceStorePath() + "\n";
    FILE *maps = fopen("/proc/self/maps", "r");
    char line[4096];
    bool mapped = false;
    while (maps && fgets(line, sizeof line, maps)) {
        const size_t n = strlen(line);
        mapped = mapped || (n >= store.size() && store == line + n - store.size());
    }
    if (maps)
        fclose(maps);
    return mapped ? "mapped\n" : "not mapped\n";
}

TEST(Device, AtRestTheProgramHoldsNoMappingOfTheStore)
{
    // A second or two after the last press the store's pages go back to the
    // system; the steps after it read the store again. The store is made and
    // closed first: one just made holds its pages in the journal, which
    // readings take without mapping the file, so only the start's mapping
    // would show, gone once the first rest comes before the tap.
    DriveRegisterCommand("mapped", StoreMapped);
    PimStore *made = PimStoreOpen(nullptr, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    PimStoreClose(made);
    const DriveRun r = Drive("tap 440 72\nmapped\nwait 3500\nmapped\ntap 40 72\ntap 40 72\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_EQ(r.output.substr(0, 18), "mapped\nnot mapped\n") << r.output;
}

TEST(Device, TurningTheScreenLaysTheMonthViewOutAgain)
{
    // Portrait: the list under the month image; landscape: on its right, the
    // main window still ending where the soft-key bar begins, the list too.
    const DriveRun r = Drive("screen 640x480\ndump\nscreen 480x640\ndump\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, "title=\"Mebirako\" rect=0,52,640,428 visible active")) << r.output;
    EXPECT_TRUE(Contains(r.output, "id=1013 title=\"\" rect=350,92,640,428")) << r.output;
    EXPECT_TRUE(Contains(r.output, "id=1013 title=\"\" rect=0,432,480,588")) << r.output;
}

TEST(Startup, FixedClockAcrossTheCalendarsRangeAndABadOneNamed)
{
    RegisterDriveCommands();
    const struct {
        const char *now;
        const char *month;  // what "month" prints; empty: refused
    } cases[] = {
        {"1965-05-10T10:00", "month=1965-05 day=10\n"},
        {"1601-01-01", "month=1601-01 day=1\n"},
        {"1969-12-31T23:59:59", "month=1969-12 day=31\n"},
        {"9999-12-31T23:59", "month=9999-12 day=31\n"},
        {"1965-13-01", ""},
        {"2009-02-29T10:00", ""},
        {"2009-03-31T25:00", ""},
        {"1600-12-31", ""},
        {"2009-03-31T14:30x", ""},
        {"yesterday", ""},
    };
    for (const auto &c : cases) {
        setenv("MEBIRAKO_NOW", c.now, 1);
        std::string output, errors;
        const int code = DriveProgram(WinMain, ProgramResources(), "month\n", &output, &errors);
        if (*c.month) {
            EXPECT_EQ(code, 0) << c.now << ": " << errors;
            EXPECT_EQ(output, c.month) << c.now;
        } else {
            EXPECT_EQ(code, 2) << c.now;
            EXPECT_TRUE(Contains(errors, std::string("MEBIRAKO_NOW=") + c.now + " is not a date")) << errors;
        }
    }
}

TEST(Startup, SoftKeysShowTheirKeysAsToolTips)
{
    // The soft-key bar lies at the bottom of the 480 x 640 screen.
    const DriveRun r = Drive("hover 100 630\ndump\nhover 380 630\ndump\n");
    EXPECT_TRUE(Contains(r.output, "tooltip \"週表示 (F1)\"")) << r.output;
    EXPECT_TRUE(Contains(r.output, "tooltip \"メニュー (F2)\"")) << r.output;
}

TEST(Startup, ABrokenSettingsFileIsToldOnceAndTheDefaultsUsed)
{
    const TempFolder folder("mebirako-broken");
    const std::string config = folder.path();
    ASSERT_EQ(system(("mkdir -p " + config + "/mebirako && printf '<mebirako><mode' > " + config +
                      "/mebirako/Mebirako.config")
                         .c_str()),
              0);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const DriveRun r = Drive("dump\nanswer 1\ndump\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, config + "/mebirako/Mebirako.config")) << r.output;
    EXPECT_TRUE(Contains(r.output, "「.broken」")) << r.output;
    const size_t second = r.output.find("window class=\"MEBIRAKO\"", r.output.find("「.broken」"));
    ASSERT_NE(second, std::string::npos) << r.output;
    EXPECT_FALSE(Contains(r.output.substr(second), "「.broken」")) << "the message shows once";
    setenv("XDG_CONFIG_HOME", (TestStoreFolder() + "/config").c_str(), 1);
}
