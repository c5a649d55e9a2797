// The settings sheet as a user meets it, through the headless driver: the
// month view's 設定 command opens it over a private directory that stands
// in for the executable's, so the four files it writes can be watched.
//
// Screen pixels below are those of the default device (480 x 640 at 192
// DPI), taken from the driver's dump.
#include "calendar/month_model.h"
#include "platform/base/device_config.h"
#include "platform/codepage/files.h"
#include "platform/device/device.h"
#include "platform/pim/calendars.h"
#include "platform/pim/store.h"
#include "resources/resources.h"
#include "resources/version.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "shell/drive_commands.h"
#include "tests/common/temp_folder.h"

#include <memory>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string StoreDir = TestStoreFolder();

const char *const Files[] = {"Mebirako.config", "catcol.config", "busycol.config", "sensicol.config"};

// Where the controls are.
const char *const OpenSheet = "command 32806\n";
const char *const Confirm = "answer 1\n";
const char *const Cancel = "answer 2\n";
const char *const FirstDayCombo = "tap 300 75\n";
const char *const StartHourBox = "tap 265 120\n";
const char *const EndHourBox = "tap 265 165\n";
const char *const BaseBgChange = "tap 410 86\n";  // background page, "全体背景"
const char *const PickerOk = "tap 140 512\n";
const char *const PickerRedBox = "tap 436 85\n";
const char *const PickerGreenBox = "tap 436 126\n";
const char *const PickerHueBar = "tap 282 262\n";  // the middle: hue 180
const char *const ColourByCombo = "tap 200 126\n";
const char *const RokuyoCheckBox = "tap 100 254\n";

struct DriveRun {
    int code;
    std::string output;
    std::string errors;
};

class SheetTest : public ::testing::Test {
protected:
    std::unique_ptr<TempFolder> folder;
    std::string dir;

    void SetUp() override
    {
        folder = std::make_unique<TempFolder>("mebirako-sheet");
        dir = folder->path();
        std::wstring exe(dir.begin(), dir.end());
        exe += L"/mebirako";
        SetExecutablePathForTesting(exe.c_str());
        for (const char *suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(StoreDir + "/pim.vol" + suffix);
    }

    void TearDown() override
    {
        SetExecutablePathForTesting(nullptr);
        folder.reset();
    }

    static DriveRun Drive(const std::string &script)
    {
        setenv("MEBIRAKO_NOW", "2009-03-31T14:30", 1);
        RegisterDriveCommands();
        DriveRegisterCommand("selection", [](const std::string &) {
            const int s = MonthModel.selection;
            return "selection=" + std::to_string(s) +
                   " day=" + std::to_string(s >= 0 && s < MonthCellCount ? MonthModel.cells[s].day : 0) + "\n";
        });
        DriveRegisterCommand("addcategory", [](const std::string &name) {
            PimStore *store = PimStoreOpen(nullptr, nullptr, nullptr);
            int64_t number = 0;
            if (store) {
                PimStoreAddCategory(store, name, &number);
                PimStoreClose(store);
            }
            return std::string();
        });
        DriveRun r;
        r.code = DriveProgram(WinMain, ProgramResources(), script, &r.output, &r.errors);
        return r;
    }

    bool Exists(const char *name) const { return std::filesystem::exists(dir + "/" + name); }

    int FilesWritten() const
    {
        int n = 0;
        for (const char *f : Files)
            n += Exists(f);
        return n;
    }

    std::string Read(const char *name) const
    {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(SheetTest, OpensOnTheBehaviourPageWithTheDefaults)
{
    const DriveRun r = Drive(std::string(OpenSheet) + "dump\n" + Cancel);
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, "modal sheet caption=\"設定\" page=0 | 動作 @")) << r.output;
    EXPECT_TRUE(Contains(r.output, "| 背景色 @") && Contains(r.output, "| 文字色 @") &&
                Contains(r.output, "| 予定の色 @") && Contains(r.output, "| アカウント @") &&
                Contains(r.output, "| About @"));
    EXPECT_TRUE(Contains(r.output, "id=1030 title=\"日\"")) << r.output;
    EXPECT_TRUE(Contains(r.output, "id=1031 title=\"8\""));
    EXPECT_TRUE(Contains(r.output, "id=1032 title=\"20\""));
    EXPECT_TRUE(Contains(r.output, "id=1073 title=\"文字色\""));
    EXPECT_TRUE(Contains(r.output, "menubar owner=\"設定\" left=\"OK\" right=\"キャンセル\" shown"));
    EXPECT_TRUE(Contains(r.output, "title=\"Mebirako Version " MEBIRAKO_VERSION "\"")) << "the project's one version";
}

// 六曜をセルに表示 on the 動作 page: off by default, saved in the options
// element after the first files' lines; the 文字色 page lists the 大安 and
// 仏滅 colours after the old eleven.
TEST_F(SheetTest, RokuyoInCellsIsSavedAfterTheFirstFilesKeys)
{
    const DriveRun r = Drive(std::string(OpenSheet) + "dump\n" + RokuyoCheckBox + "answer 1002\ndump\n" + Confirm +
                             "settings\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, "id=1074 title=\"六曜をセルに表示\"")) << r.output;
    EXPECT_TRUE(Contains(r.output, "id=1066 title=\"\" rect=0,52,480,402 visible rows=13")) << r.output;
    EXPECT_TRUE(Contains(r.output, "RokuyoInCells=1\n")) << r.output;
    const std::string file = Read("Mebirako.config");
    EXPECT_TRUE(Contains(file, "    BaseFontName =\"Tahoma\" />\r\n  <options \r\n    RokuyoInCells =\"1\"\r\n")) << file;

    const DriveRun again = Drive(std::string(OpenSheet) + RokuyoCheckBox + Confirm + "settings\n");
    EXPECT_TRUE(Contains(again.output, "RokuyoInCells=0\n")) << again.output;
}

TEST_F(SheetTest, ConfirmWithoutAnEditWritesNothing)
{
    const DriveRun r = Drive(std::string(OpenSheet) + "answer 1001\nanswer 1002\nanswer 1003\n" + Confirm + "dump\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_FALSE(Contains(r.output, "mebirako_propsheet")) << "the sheet closed";
    EXPECT_EQ(FilesWritten(), 0);
}

TEST_F(SheetTest, OneEditRewritesAllFourFiles)
{
    const DriveRun r = Drive(std::string(OpenSheet) + StartHourBox + "key 7\n" + EndHourBox + "key 2\nkey 1\n" +
                             Confirm + "settings\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, "BarStartTime=7\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "BarEndTime=21\n"));
    EXPECT_EQ(FilesWritten(), 4);
    EXPECT_TRUE(Contains(Read("Mebirako.config"), "    BarStartTime =\"7\"\r\n"));
    EXPECT_TRUE(Contains(Read("busycol.config"), "0,255,140,0;\r\n")) << Read("busycol.config");
    EXPECT_TRUE(Contains(Read("catcol.config"), ",19,255,13,0;\r\n")) << Read("catcol.config");
}

TEST_F(SheetTest, ClearedStartHourIsMidnight)
{
    const DriveRun r = Drive(std::string(OpenSheet) + StartHourBox + "key Backspace\n" + Confirm + "settings\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, "BarStartTime=0\n")) << r.output;
}

TEST_F(SheetTest, HoursTheBarsCannotShowAreRefusedAndTheSheetStays)
{
    // 20 to 8, then 8 to 25: each confirm shows the message and keeps the
    // sheet open; nothing is committed or written.
    const DriveRun r = Drive(std::string(OpenSheet) + StartHourBox + "key 2\nkey 0\n" + EndHourBox + "key 8\n" +
                             Confirm + "dump\nanswer 1\n" + StartHourBox + "key 8\n" + EndHourBox + "key 2\nkey 5\n" +
                             Confirm + "dump\nanswer 1\ndump\n" + Cancel + "settings\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    const size_t first = r.output.find("modal messagebox");
    ASSERT_NE(first, std::string::npos) << r.output;
    EXPECT_TRUE(Contains(r.output, "タイムバーの時刻を見直してください")) << r.output;
    EXPECT_NE(r.output.find("modal messagebox", first + 1), std::string::npos) << "refused twice";
    EXPECT_TRUE(Contains(r.output, "modal sheet caption=\"設定\" page=0"));
    EXPECT_TRUE(Contains(r.output, "BarStartTime=8\n"));
    EXPECT_TRUE(Contains(r.output, "BarEndTime=20\n"));
    EXPECT_EQ(FilesWritten(), 0);
}

TEST_F(SheetTest, CancelDiscardsEveryPageIncludingTheColourBySwitch)
{
    const DriveRun r =
        Drive(std::string(OpenSheet) + FirstDayCombo + "key Down\nkey Enter\n" + StartHourBox + "key 6\n" +
              "answer 1003\n" + ColourByCombo + "key Down\nkey Enter\ndump\n" + Cancel + "settings\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, "id=1068 title=\"公開方法\"")) << r.output;
    EXPECT_TRUE(Contains(r.output, "FirstDayWeek=0\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "BarStartTime=8\n"));
    EXPECT_TRUE(Contains(r.output, "BaseColKbn=0\n"));
    EXPECT_EQ(FilesWritten(), 0);
}

TEST_F(SheetTest, SetAndSetBackIsNoChange)
{
    // The first day forth and back, and the colour-by choice to busy status
    // and back: the comparison is by value at confirm.
    const DriveRun r = Drive(std::string(OpenSheet) + FirstDayCombo + "key Down\nkey Enter\n" + FirstDayCombo +
                             "key Up\nkey Enter\nanswer 1003\n" + ColourByCombo + "key Down\nkey Enter\n" +
                             "dump\n" + ColourByCombo + "key Up\nkey Enter\n" + Confirm + "settings\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    // While busy status is chosen the list shows its four rules and no marks.
    EXPECT_TRUE(Contains(r.output, "row 0: \"空き時間\"")) << r.output;
    EXPECT_TRUE(Contains(r.output, "row 3: \"外出中\""));
    EXPECT_TRUE(Contains(r.output, "id=1069 title=\"日付用\" rect=14,159,123,188 hidden"));
    EXPECT_TRUE(Contains(r.output, "FirstDayWeek=0\n"));
    EXPECT_EQ(FilesWritten(), 0);
}

TEST_F(SheetTest, FirstDayOfTheWeekMovesTheSameDayIntoItsNewCell)
{
    // 31 March 2009 is a Tuesday: with Monday first it stands in column 1.
    const DriveRun r = Drive("selection\n" + std::string(OpenSheet) + FirstDayCombo + "key Down\nkey Enter\n" +
                             Confirm + "selection\nsettings\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, "selection=30 day=31\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "selection=36 day=31\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "FirstDayWeek=1\n"));
    EXPECT_TRUE(Contains(Read("Mebirako.config"), "    FirstDayWeek =\"1\"\r\n"));
}

TEST_F(SheetTest, PickerByHueAndByRedGreenBlue)
{
    // Hue: a tap on the hue bar moves the colour off 255,250,205; then the
    // red and green boxes set 10,20 by hand, blue as the hue left it.
    const DriveRun r = Drive(std::string(OpenSheet) + "answer 1001\n" + BaseBgChange + "dump\n" + PickerHueBar +
                             "dump\n" + PickerRedBox + "key 1\nkey 0\n" + PickerGreenBox + "key 2\nkey 0\n" +
                             "dump\n" + PickerOk + "answer 1000\n" + Confirm + "settings\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, "id=1018 title=\"54\"")) << r.output;   // hue of 255,250,205
    EXPECT_TRUE(Contains(r.output, "id=1015 title=\"180\"")) << r.output;  // the hue bar's middle
    EXPECT_TRUE(Contains(r.output, "id=1018 title=\"180\""));
    EXPECT_TRUE(Contains(r.output, "id=1023 title=\"10\""));
    EXPECT_TRUE(Contains(r.output, "BaseBg=10,20,")) << r.output;
    EXPECT_EQ(FilesWritten(), 4);
}

TEST_F(SheetTest, PickerCancelLeavesTheColour)
{
    const DriveRun r = Drive(std::string(OpenSheet) + "answer 1001\n" + BaseBgChange + PickerRedBox +
                             "key 1\nanswer 1022\n" + Confirm + "settings\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, "BaseBg=255,250,205\n")) << r.output;
    EXPECT_EQ(FilesWritten(), 0);
}

TEST_F(SheetTest, PickerConfirmedAtOnceKeepsTheBytes)
{
    // Yellow shows hue 59 but is stored back as loaded, not converted back.
    const DriveRun r = Drive(std::string(OpenSheet) + "answer 1001\n" + BaseBgChange + PickerRedBox + "key 2\nkey 5\nkey 5\n" +
                             PickerGreenBox + "key 2\nkey 5\nkey 5\n" + "tap 436 170\nkey 0\n" + "dump\n" + PickerOk +
                             Confirm + "settings\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, "id=1018 title=\"59\"")) << r.output;
    EXPECT_TRUE(Contains(r.output, "BaseBg=255,255,0\n")) << r.output;
}

TEST_F(SheetTest, TextColourChangeWithoutASelectedRowOpensNoPicker)
{
    const DriveRun r = Drive(std::string(OpenSheet) + "answer 1002\ntap 240 452\ndump\n" + Confirm);
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_FALSE(Contains(r.output, "modal dialog")) << r.output;
    EXPECT_TRUE(Contains(r.output, "row 5: \"　　　　　　土曜日\""));
    EXPECT_EQ(FilesWritten(), 0);
}

TEST_F(SheetTest, SaturdayRowChangesSaturday)
{
    // Row 5 (土曜日) selected, 変更, red 0 in the picker: SatdayFg, not
    // SundayFg, changes; afterwards no row is selected.
    const DriveRun r = Drive(std::string(OpenSheet) + "answer 1002\ntap 100 290\ntap 240 452\n" + PickerRedBox +
                             "key 0\n" + PickerOk + "dump\n" + Confirm + "settings\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, "SatdayFg=0,0,255\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "SundayFg=255,0,0\n"));
    EXPECT_TRUE(Contains(r.output, "rows=13 selected=-1"));
}

TEST_F(SheetTest, MarkColumnTapTogglesTheDateMark)
{
    // A tap in the mark column of "季節" marks it; a tap right of it only
    // selects; confirming writes the mark into catcol.config.
    const DriveRun r = Drive(std::string(OpenSheet) + "answer 1003\ntap 40 245\ntap 300 287\ndump\n" + Confirm);
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, "row 1: \"■ 季節\"")) << r.output;
    EXPECT_TRUE(Contains(r.output, "row 2: \"□ 個人\""));
    EXPECT_TRUE(Contains(Read("catcol.config"), "季節") || Contains(Read("catcol.config"), ",53,167,236,1;"))
        << Read("catcol.config");
    EXPECT_TRUE(Contains(Read("catcol.config"), ",53,167,236,1;\r\n"));
}

TEST_F(SheetTest, MarkToggledTwiceIsNoChange)
{
    const DriveRun r = Drive(std::string(OpenSheet) + "answer 1003\ntap 40 245\ntap 40 245\n" + Confirm);
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_EQ(FilesWritten(), 0);
}

TEST_F(SheetTest, CategoryAddedWhileRunningAppearsNextTime)
{
    const DriveRun r = Drive(std::string(OpenSheet) + "answer 1003\ndump\n" + Cancel + "addcategory 仕事\n" +
                             OpenSheet + "answer 1003\ndump\n" + Cancel);
    EXPECT_EQ(r.code, 0) << r.errors;
    const size_t second = r.output.rfind("modal sheet");
    ASSERT_NE(second, std::string::npos);
    EXPECT_FALSE(Contains(r.output.substr(0, r.output.find("modal sheet")), "仕事"));
    EXPECT_TRUE(Contains(r.output, "\"□ 仕事\"")) << r.output;
}

TEST_F(SheetTest, FileThatCannotBeWrittenIsReported)
{
    // A directory in the settings file's place cannot be replaced, and the
    // user's folder cannot be made (its place lies under a file). The
    // directory is told about at start-up as a settings file not read.
    std::filesystem::create_directory(dir + "/Mebirako.config");
    std::ofstream(dir + "/file") << "x";
    setenv("XDG_CONFIG_HOME", (dir + "/file/config").c_str(), 1);
    const DriveRun r = Drive("dump\nanswer 1\n" + std::string(OpenSheet) + StartHourBox + "key 7\n" + Confirm +
                             "dump\nanswer 1\nsettings\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, dir + "/Mebirako.config\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "設定ファイルに書き込めませんでした")) << r.output;
    EXPECT_TRUE(Contains(r.output, "BarStartTime=7\n")) << "the live settings keep the commit";
}

TEST_F(SheetTest, OpeningAndCancellingManyTimesLeavesNoWindowsBehind)
{
    std::string script;
    for (int i = 0; i < 10; i++)
        script += std::string(OpenSheet) + "answer 1001\n" + Cancel;
    const DriveRun r = Drive(script + "dump\n");
    EXPECT_EQ(r.code, 0) << r.errors;
    EXPECT_FALSE(Contains(r.output, "mebirako_propsheet"));
    EXPECT_FALSE(Contains(r.output, "menubar owner=\"設定\""));
}

}  // namespace

TEST_F(SheetTest, ThePickerIsTitledWithTheColourItChanges)
{
    const struct {
        std::string opening;
        const char *title;
    } cases[] = {
        {std::string("answer 1001\n") + BaseBgChange, "全体背景"},
        {"answer 1002\ntap 100 290\ntap 240 452\n", "日付文字色 土曜日"},
    };
    for (const auto &c : cases) {
        const DriveRun r = Drive(std::string(OpenSheet) + c.opening + "dump\n" + PickerOk + Cancel);
        EXPECT_TRUE(Contains(r.output, std::string("modal dialog caption=\"") + c.title + "\"")) << r.output;
    }
}

// Controls that belong together stay in line at the dialog font's own
// size: each swatch left of its "変更" button and centred on it, the
// 予定の色 list under its "日付用" heading, the About texts inside the
// page with a margin.
TEST_F(SheetTest, PagesKeepTheirControlsInLineAndInside)
{
    const DriveRun r = Drive(std::string(OpenSheet) + "answer 1001\nanswer 1003\nanswer 1005\ndump\n" + Cancel);
    auto rectOf = [&](const std::string &key) {
        const size_t at = r.output.find(key);
        int l = 0, t = 0, rr = 0, b = 0;
        if (at != std::string::npos)
            sscanf(r.output.c_str() + r.output.find("rect=", at), "rect=%d,%d,%d,%d", &l, &t, &rr, &b);
        return std::vector<int>{l, t, rr, b};
    };
    for (int i = 0; i < 7; i++) {
        const auto swatch = rectOf("id=" + std::to_string(1047 + i) + " ");
        const auto button = rectOf("id=" + std::to_string(1033 + i) + " ");
        SCOPED_TRACE(i);
        EXPECT_LT(swatch[2], button[0]) << r.output;
        EXPECT_LE(std::abs((swatch[1] + swatch[3]) - (button[1] + button[3])), 1) << r.output;
    }
    const auto defaultSwatch = rectOf("id=1064 "), defaultButton = rectOf("id=1063 ");
    EXPECT_LT(defaultSwatch[2], defaultButton[0]);
    EXPECT_LE(std::abs((defaultSwatch[1] + defaultSwatch[3]) - (defaultButton[1] + defaultButton[3])), 1);
    EXPECT_GE(rectOf("id=1060 ")[1], rectOf("id=1069 ")[3]) << r.output;
    const auto page = rectOf("title=\"バージョン情報\""), notice = rectOf("id=1003 title=\"©");
    EXPECT_GT(page[2], 0) << r.output;
    EXPECT_LE(notice[2], page[2] - 8) << r.output;
}

// Six tabs are wider than the screen: the row slides so that the chosen
// tab and a part of each neighbour show, and a tap on the part of a tab
// that shows chooses it.
TEST_F(SheetTest, ATabRowWiderThanTheScreenSlidesToTheChosenTab)
{
    auto centres = [](const std::string &out, size_t from) {
        const size_t line = out.find("modal sheet", from);
        const std::string text = out.substr(line, out.find('\n', line) - line);
        std::vector<int> xs;
        for (size_t at = text.find(" @"); at != std::string::npos; at = text.find(" @", at + 1))
            xs.push_back(atoi(text.c_str() + at + 2));
        return xs;
    };
    const DriveRun first = Drive(std::string(OpenSheet) + "dump\n" + Cancel);
    const std::vector<int> start = centres(first.output, 0);
    ASSERT_EQ(start.size(), 6u) << first.output;
    int l = 0, t = 0, width = 0, b = 0;
    const size_t about = first.output.find("title=\"バージョン情報\"");
    ASSERT_NE(about, std::string::npos);
    sscanf(first.output.c_str() + first.output.find("rect=", about), "rect=%d,%d,%d,%d", &l, &t, &width, &b);
    EXPECT_GT(start[0], 0);
    EXPECT_GT(start[5], width) << "About is off the screen while 動作 shows";
    // アカウント shows in part at the right edge: a tap there chooses it,
    // then About.
    const std::string tapEdge = "tap " + std::to_string(width - 4) + " " +
                                std::to_string(atoi(first.output.c_str() + first.output.find(",", first.output.find(" @")) + 1)) +
                                "\n";
    const DriveRun r = Drive(std::string(OpenSheet) + tapEdge + "dump\n" + tapEdge + "dump\n" + Cancel);
    EXPECT_TRUE(Contains(r.output, "modal sheet caption=\"設定\" page=4")) << r.output;
    EXPECT_TRUE(Contains(r.output, "modal sheet caption=\"設定\" page=5")) << r.output;
    const std::vector<int> last = centres(r.output, r.output.rfind("modal sheet"));
    ASSERT_EQ(last.size(), 6u);
    EXPECT_LT(last[5], width) << r.output;
    EXPECT_LT(last[0], start[0]) << r.output;
}

// 予定表 colours by calendar: the list shows the store's calendars in their
// servers' colours (the local one in the default colour), and a colour
// changed there goes to calcol.config by the calendar's name.
TEST_F(SheetTest, ColourByCalendarListsTheCalendarsAndKeepsAChangedColour)
{
    PimStore *store = PimStoreOpen(nullptr, nullptr, nullptr);
    ASSERT_NE(store, nullptr);
    PimAccount account;
    account.name = "work";
    account.url = "http://127.0.0.1:9/";  // nothing answers the start's sync
    std::vector<PimCalendar> calendars(1);
    calendars[0].name = "work/仕事";
    calendars[0].account = "work";
    calendars[0].url = "http://127.0.0.1:9/cal/";
    calendars[0].color = "#00FF00";
    PimStoreRemoveAccount(store, "work", nullptr);
    ASSERT_EQ(PimStoreAddAccount(store, account, &calendars), PIM_OK);
    PimStoreClose(store);

    const std::string byCalendar = std::string(OpenSheet) + "answer 1003\n" + ColourByCombo +
                                   "key Down\nkey Down\nkey Down\nkey Enter\n";
    const DriveRun shown = Drive(byCalendar + "dump\n" + Cancel);
    EXPECT_TRUE(Contains(shown.output, "id=1068 title=\"予定表\"")) << shown.output;
    EXPECT_TRUE(Contains(shown.output, "row 0: \"ローカル\"")) << shown.output;
    EXPECT_TRUE(Contains(shown.output, "row 1: \"work/仕事\"")) << shown.output;
    int l = 0, t = 0, r = 0, b = 0;
    const size_t list = shown.output.find("id=1060 ");
    ASSERT_NE(list, std::string::npos);
    sscanf(shown.output.c_str() + shown.output.find("rect=", list), "rect=%d,%d,%d,%d", &l, &t, &r, &b);
    const int rowHeight = 21 * DeviceDpi() / 96;
    const std::string secondRow = "tap " + std::to_string((l + r) / 2) + " " + std::to_string(t + rowHeight * 3 / 2) + "\n";
    const size_t button = shown.output.find("id=1046 ");
    ASSERT_NE(button, std::string::npos);
    sscanf(shown.output.c_str() + shown.output.find("rect=", button), "rect=%d,%d,%d,%d", &l, &t, &r, &b);
    const std::string change = "tap " + std::to_string((l + r) / 2) + " " + std::to_string((t + b) / 2) + "\n";

    const DriveRun edited = Drive(byCalendar + secondRow + change + PickerRedBox + "key 2\nkey 5\nkey 5\n" +
                                  PickerOk + Confirm + "settings\n");
    EXPECT_EQ(edited.code, 0) << edited.errors;
    EXPECT_TRUE(Contains(edited.output, "BaseColKbn=3\n")) << edited.output;
    const std::string kept = Read("calcol.config");
    EXPECT_EQ(kept.rfind("work/", 0), 0u) << kept;
    EXPECT_TRUE(Contains(kept, ",255,") && kept.find('\n') == kept.size() - 1) << kept;  // that one alone
}
