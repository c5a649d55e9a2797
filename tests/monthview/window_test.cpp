// The month view through the headless driver: taps and holds, Enter into
// and out of the list, arrow keys across month borders, the month-step
// buttons, 前年 / 翌年 / 今日へ and the portrait layout at 192 DPI. The
// device clock reads 31 March 2009 (a Tuesday; Sunday is the first day of
// the week by default).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "calendar/month_model.h"
#include "monthview/main_window.h"
#include "monthview/navigation.h"
#include "platform/base/device_config.h"
#include "platform/device/device.h"
#include "resources/resources.h"
#include "screen/scaling.h"
#include "shell/app.h"
#include "shell/drive_commands.h"
#include "tests/common/view_commands.h"

namespace {

const int FixedClock = setenv("MEBIRAKO_NOW", "2009-03-31T14:30", 1);

std::string Drive(const std::string &script)
{
    EXPECT_EQ(FixedClock, 0);
    return DriveViews(script);
}

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Screen pixels of the middle of day cell (row, column) at 192 DPI: the main
// window's client area starts below the 52-pixel task bar.
std::string CellAt(int row, int column)
{
    return std::to_string(2 * (25 + column * 30 + 15)) + " " + std::to_string(52 + 2 * (20 + 14 + row * 21 + 10));
}

}  // namespace

// Arrow keys inside the month and across its borders, and the ends of the
// years the view shows.
TEST(MonthWindow, ArrowKeys)
{
    const struct {
        const char *start;
        const char *key;
        const char *expect;
    } cases[] = {
        {"2009 3 31", "Right", "2009-04-01 sel=3"},  // Tuesday in row 5 to Wednesday in row 1
        {"2009 3 1", "Left", "2009-02-28 sel=27"},
        {"2009 3 3", "Up", "2009-02-24 sel=23"},
        {"2009 3 30", "Down", "2009-04-06 sel=8"},
        {"2009 3 10", "Right", "2009-03-11 sel=10"},
        {"2009 3 10", "Up", "2009-03-03 sel=2"},
        {"1601 1 1", "Left", "1601-01-01 sel=1"},
        {"1601 1 1", "Up", "1601-01-01 sel=1"},
        {"9999 12 31", "Right", "9999-12-31 sel=33"},
        {"9999 12 31", "Down", "9999-12-31 sel=33"},
    };
    for (const auto &c : cases) {
        const std::string out = Drive(std::string("goto ") + c.start + "\nkey " + c.key + "\nmonth\n");
        EXPECT_EQ(out, std::string(c.expect) + "\n") << c.start << " " << c.key;
    }
}

// The month-step buttons keep the day number (or take the month's last
// day); January goes back to December of the year before.
TEST(MonthWindow, StepButtons)
{
    const std::string prev = "tap 40 70\nmonth\n", next = "tap 440 70\nmonth\n";
    EXPECT_EQ(Drive(prev), "2009-02-28 sel=27\n");
    EXPECT_EQ(Drive("goto 2009 1 15\n" + prev), "2008-12-15 sel=15\n");
    EXPECT_EQ(Drive("goto 2008 12 31\n" + next), "2009-01-31 sel=34\n");
    EXPECT_EQ(Drive("goto 1601 1 5\n" + prev), "1601-01-05 sel=5\n");
    EXPECT_EQ(Drive("goto 9999 12 5\n" + next), "9999-12-05 sel=7\n");
}

// 29 February → 前年 gives 28 February of the year before; 翌年 from there
// keeps the 28th; 今日へ comes back to today.
TEST(MonthWindow, YearStepsAndToday)
{
    EXPECT_EQ(Drive("goto 2008 2 29\ncommand 32829\nmonth\ncommand 32830\nmonth\ncommand 32828\nmonth\n"),
              "2007-02-28 sel=31\n2008-02-28 sel=32\n2009-03-31 sel=30\n");
    EXPECT_EQ(Drive("goto 1601 3 1\ncommand 32829\nmonth\n"), "1601-03-01 sel=4\n");
}

// Taps: the header row and cells outside the month do nothing; a day cell
// takes the selection; a hold on a day cell opens menu 140 there, on the
// list's empty row nothing.
TEST(MonthWindow, TapsAndHolds)
{
    EXPECT_EQ(Drive("tap 100 110\nmonth\n"), "2009-03-31 sel=30\n");           // weekday header
    EXPECT_EQ(Drive("tap " + CellAt(5, 3) + "\nmonth\n"), "2009-03-31 sel=30\n");  // after the month
    EXPECT_EQ(Drive("tap " + CellAt(2, 4) + "\nmonth\n"), "2009-03-19 sel=18\n");

    const std::string held = Drive("hold " + CellAt(1, 1) + "\nmonth\ndump\n");
    EXPECT_TRUE(Contains(held, "2009-03-09 sel=8\n")) << held;
    EXPECT_TRUE(Contains(held, "modal popup | ペースト (32812) | 新規追加 (32822)")) << held;

    const std::string list = Drive("hold 100 450\ndump\n");
    EXPECT_FALSE(Contains(list, "modal popup")) << list;
    EXPECT_TRUE(Contains(list, "rows=1 selected=0")) << list;
}

// Enter on the grid focuses the list's row 0 and enables the item commands;
// Enter in the list returns to the grid and greys them again.
TEST(MonthWindow, EnterIntoAndOutOfTheList)
{
    const std::string out = Drive("key Enter\ndump\nkey Enter\ndump\n");
    const size_t second = out.find("window class=\"MEBIRAKO\"", 1);
    ASSERT_NE(second, std::string::npos) << out;
    const std::string inList = out.substr(0, second), back = out.substr(second);
    EXPECT_TRUE(Contains(inList, "visible focus rows=1 selected=0")) << inList;
    EXPECT_TRUE(Contains(inList, "コピー (32808)\n")) << inList;
    EXPECT_TRUE(Contains(inList, "削除 (32805)\n")) << inList;
    EXPECT_TRUE(Contains(back, "rows=1 selected=-1\n")) << back;
    EXPECT_TRUE(Contains(back, "MEBIRAKO\" title=\"Mebirako\" rect=0,52,480,588 visible focus")) << back;
    EXPECT_TRUE(Contains(back, "コピー (32808) [grayed]")) << back;
    EXPECT_TRUE(Contains(back, "削除 (32805) [grayed]")) << back;
}

// At 192 DPI in portrait the list starts at 380 client pixels and ends at
// the bottom of the client area (the window ends at 588 on screen).
TEST(MonthWindow, PortraitListFillsTheRest)
{
    const std::string out = Drive("dump\n");
    EXPECT_TRUE(Contains(out, "class=\"LISTBOX\" id=1013 title=\"\" rect=0,432,480,588 visible")) << out;
    EXPECT_TRUE(Contains(out, "class=\"STATIC\" id=1012 title=\"\" rect=50,92,470,432 visible")) << out;
    EXPECT_TRUE(Contains(out, "class=\"BUTTON\" id=1010 title=\"\" rect=400,52,480,92 visible")) << out;
}

// The info box's lines as the day pane composes them for the selected day:
// the notes (holiday, 六曜, 節気, 雑節) and the 和暦 with the 旧暦 date and
// its marks; days before 1873 have no era.
TEST(MonthWindow, InfoBoxNotesOfTheSelectedDay)
{
    RegisterDriveCommands();
    const struct {
        const char *day;
        const char *expect;
    } cases[] = {
        {"2026 12 22", "daynotes \"赤口 冬至\" \"令和8年 旧11月14日\"\n"},
        {"2017 2 26", "daynotes \"友引\" \"平成29年 旧2月1日\"\n"},
        {"2033 12 22", "daynotes \"大安\" \"令和15年 旧閏11月1日 異説\"\n"},
        {"2019 5 1", "daynotes \"即位の日 "},  // the holiday first
    };
    for (const auto &c : cases) {
        const std::string out = Drive(std::string("goto ") + c.day + "\ndaynotes\n");
        EXPECT_TRUE(Contains(out, c.expect)) << c.day << ": " << out;
    }
    const std::string before = Drive("goto 1872 12 31\ndaynotes\n");
    EXPECT_TRUE(Contains(before, "\" \"旧")) << before;
}

// A desktop's keys and the wheel: PageDown / PageUp and the wheel over the
// grid step months, Home goes to today, Ctrl+G asks for a date; the wheel
// over the list leaves the month alone.
TEST(MonthWindow, DesktopKeysAndTheWheel)
{
    const std::string overGrid = CellAt(2, 3), overList = "100 560";
    const struct {
        const char *keys;
        const char *expect;
    } cases[] = {
        {"key PageDown\n", "2009-04-10 sel=12\n"},
        {"key PageUp\nkey PageUp\n", "2009-01-10 sel=13\n"},
        {"key PageDown\nkey Home\n", "2009-03-31 sel=30\n"},
        {"key Ctrl+G\nkey 2\nkey 0\nkey 1\nkey 0\nkey 0\nkey 5\nkey 0\nkey 5\nkey Enter\n", "2010-05-05 sel=10\n"},
        {"key F5\n", "2009-03-10 sel=9\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Drive(std::string("goto 2009 3 10\n") + c.keys + "month\n"), c.expect) << c.keys;
    EXPECT_EQ(Drive("goto 2009 3 10\nwheel -120 " + overGrid + "\nmonth\nwheel 240 " + overGrid + "\nmonth\n" +
                    "wheel -120 " + overList + "\nmonth\n"),
              "2009-04-10 sel=12\n2009-02-10 sel=9\n2009-02-10 sel=9\n");
}
