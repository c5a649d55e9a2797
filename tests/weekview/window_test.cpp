// The week view through the headless driver at 192 DPI over a store of the
// test's own: switching both ways, arrow keys across week and month
// borders, the month-step buttons, taps and holds on the strip and the
// list, Enter into and out of the list, and the week's rows. The device
// clock reads 18 March 2009 (a Wednesday); Sunday is the first day of the
// week, so March 2009 begins in cell 0 and the 18th is cell 17.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "calendar/month_model.h"
#include "monthview/navigation.h"
#include "platform/base/device_config.h"
#include "platform/device/device.h"
#include "platform/pim/store.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "tests/common/view_commands.h"
#include "tests/common/temp_folder.h"

namespace {

// Each run puts its appointments in the binary's store afresh.
const std::string &NamedStore = TestStorePath();

PimTime At(int year, int month, int day, int hour = 0, int minute = 0)
{
    return PimTimeFromCivil(year, (unsigned)month, (unsigned)day, (unsigned)hour, (unsigned)minute);
}

void Insert(PimStore *store, const char *subject, const char *location, PimTime start, PimTime end,
            bool allDay = false, const char *rrule = "")
{
    PimAppointment a;
    a.subject = subject;
    a.location = location;
    a.start = start;
    a.end = end;
    a.allDay = allDay;
    a.rrule = rrule;
    ASSERT_EQ(PimStoreInsert(store, &a), PIM_OK) << PimStoreError(store);
}

// A busy week of 15 to 21 March 2009, and one appointment earlier in the
// month that ends before that week begins.
void PutBusyWeek()
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(NamedStore + suffix);
    PimStore *store = PimStoreOpen(NamedStore.c_str(), nullptr, nullptr);
    ASSERT_NE(store, nullptr);
    Insert(store, "早い", "", At(2009, 3, 2, 10), At(2009, 3, 2, 11));
    Insert(store, "出張", "大阪", At(2009, 3, 10, 9), At(2009, 3, 16, 14));
    Insert(store, "定例", "", At(2009, 3, 4, 12), At(2009, 3, 4, 13), false, "FREQ=WEEKLY;COUNT=8");
    Insert(store, "会議", "", At(2009, 3, 17, 10), At(2009, 3, 17, 11, 30));
    Insert(store, "研修", "本社", At(2009, 3, 19, 14), At(2009, 3, 25, 9));
    Insert(store, "春分の日", "", At(2009, 3, 20), At(2009, 3, 21), true);
    PimStoreClose(store);
}

std::string Drive(const std::string &script)
{
    setenv("MEBIRAKO_NOW", "2009-03-18T09:10", 1);
    PutBusyWeek();
    return DriveViews(script);
}

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The week window's screen pixels at 192 DPI: it begins below the 52-pixel
// task bar; the strip's tap band lies from 68 to 152 in the window, and
// its columns are 60 pixels wide; the list begins at 180.
std::string StripAt(int column)
{
    return std::to_string(column * 60 + 30) + " " + std::to_string(52 + 110);
}
std::string ListRowAt(int row)
{
    return "100 " + std::to_string(52 + 180 + 1 + row * 32 + 16);
}

const std::string Week = "command 32785\n";

}  // namespace

// The switch shows the week of the selected day with its rows in the
// order of the month's list, only appointments on a day of that week, and
// "月表示" on the left soft key with the item commands and paste greyed;
// "月表示" brings the month view back with the week's month and day.
TEST(WeekWindow, SwitchBothWaysAndTheWeekRows)
{
    const std::string out = Drive(Week + "dump\nkey Down\n" + Week + "month\ndump\n");
    const std::string week = out.substr(0, out.find("sel="));
    EXPECT_TRUE(Contains(week, "menubar owner=\"Mebirako\" left=\"月表示\" right=\"メニュー\" shown")) << week;
    EXPECT_TRUE(Contains(week, "コピー (32808) [grayed]")) << week;
    EXPECT_TRUE(Contains(week, "ペースト (32802) [grayed]")) << week;
    EXPECT_TRUE(Contains(week, "window class=\"MEBIRAKO\" title=\"Mebirako\" rect=0,52,480,588 hidden")) << week;
    EXPECT_TRUE(Contains(week,
                         "rows=6 selected=-1\n"
                         "    row 0: \"- 14:00 出張（大阪）\"\n"
                         "    row 1: \"10:00 - 11:30 会議\"\n"
                         "    row 2: \"12:00 - 13:00 定例\"\n"
                         "    row 3: \"14:00 研修（本社）\"\n"
                         "    row 4: \"春分の日\"\n"
                         "    row 5: \"\"\n"))
        << week;
    EXPECT_FALSE(Contains(week, "早い")) << week;

    EXPECT_TRUE(Contains(out, "2009-03-25 sel=24\n")) << out;
    const std::string month = out.substr(out.find("sel=24"));
    EXPECT_TRUE(Contains(month, "window class=\"MEBIRAKO\" title=\"Mebirako\" rect=0,52,480,588 visible")) << month;
    EXPECT_FALSE(Contains(month, "週一覧")) << month;
    EXPECT_TRUE(Contains(month, "left=\"週表示\"")) << month;
}

// Arrow keys in the week view: across week rows, into cells outside the
// month (the first day of the month in that row), and across the month's
// borders (the previous month's last day, the next month's 1st).
TEST(WeekWindow, ArrowKeys)
{
    const struct {
        const char *start;
        const char *key;
        const char *expect;
    } cases[] = {
        {"2009 3 18", "Right", "2009-03-19 sel=18"},
        {"2009 3 18", "Down", "2009-03-25 sel=24"},
        {"2009 4 1", "Left", "2009-04-01 sel=3"},   // the 1st in the fourth column stays
        {"2009 4 2", "Up", "2009-03-31 sel=30"},    // from the first row: the previous month's last day
        {"2009 3 31", "Down", "2009-04-01 sel=3"},  // into a row without days: the next month's 1st
        {"2009 3 26", "Down", "2009-03-29 sel=28"}, // into the last row: its first day
        {"2009 3 31", "Right", "2009-03-29 sel=28"},// the last day: the first day of its row
        {"2009 3 1", "Left", "2009-02-28 sel=27"},
        {"2009 2 28", "Right", "2009-03-01 sel=0"},
    };
    for (const auto &c : cases) {
        const std::string out = Drive(std::string("goto ") + c.start + "\n" + Week + "key " + c.key + "\nmonth\n");
        EXPECT_EQ(out, std::string(c.expect) + "\n") << c.start << " " << c.key;
    }
}

// The arrow buttons step by a month: 31 March back to 28 February, 31
// January on to 28 February; January back to December of the year before.
TEST(WeekWindow, StepButtons)
{
    const std::string prev = "tap 40 70\nmonth\n", next = "tap 440 70\nmonth\n";
    EXPECT_EQ(Drive("goto 2009 3 31\n" + Week + prev), "2009-02-28 sel=27\n");
    EXPECT_EQ(Drive("goto 2009 1 31\n" + Week + next), "2009-02-28 sel=27\n");
    EXPECT_EQ(Drive("goto 2009 1 15\n" + Week + prev), "2008-12-15 sel=15\n");
}

// A desktop's keys and the wheel in the week view: PageDown / PageUp and the
// wheel over the strip step a week as Down and Up do, across a month's end
// too; Home goes to today; the wheel over the list scrolls it and leaves the
// week alone.
TEST(WeekWindow, DesktopKeysAndTheWheelStepWeeks)
{
    const std::string overStrip = StripAt(3), overList = ListRowAt(1);
    const struct {
        const char *start;
        std::string input;
        const char *expect;
    } cases[] = {
        {"2009 3 18", "key PageDown\n", "2009-03-25 sel=24"},
        {"2009 3 28", "key PageDown\n", "2009-03-29 sel=28"},    // into the last row: its first day
        {"2009 3 4", "key PageUp\nkey PageUp\n", "2009-02-21 sel=20"},  // from the first row: the last day before
        {"2009 5 6", "key Home\n", "2009-03-18 sel=17"},
        {"2009 3 18", "wheel -120 " + overStrip + "\n", "2009-03-25 sel=24"},
        {"2009 3 18", "wheel 240 " + overStrip + "\n", "2009-03-04 sel=3"},
        {"2009 3 18", "wheel -120 " + overList + "\n", "2009-03-18 sel=17"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Drive(std::string("goto ") + c.start + "\n" + Week + c.input + "month\n"),
                  std::string(c.expect) + "\n")
            << c.start << " " << c.input;
}

// A sideways window too narrow for seven 50-pixel columns (the smallest
// one allowed, 480 x 464) narrows them, so that Saturday stays on the
// screen and a tap on it selects it.
TEST(WeekWindow, ASmallSidewaysWindowKeepsSaturday)
{
    // Columns of 34 units (68 pixels): Saturday's middle at 442.
    EXPECT_EQ(Drive("goto 2009 3 18\nscreen 480x464\n" + Week + "tap 442 162\nmonth\n"), "2009-03-21 sel=20\n");
}

// Taps on the strip: another day of the week takes the selection; a column
// outside the month, or right of the seventh column, changes nothing; a
// hold on the selected day's column offers menu 140.
TEST(WeekWindow, StripTapsAndHolds)
{
    EXPECT_EQ(Drive(Week + "tap " + StripAt(5) + "\nmonth\n"), "2009-03-20 sel=19\n");
    EXPECT_EQ(Drive("goto 2009 3 31\n" + Week + "tap " + StripAt(4) + "\nmonth\n"), "2009-03-31 sel=30\n");
    EXPECT_EQ(Drive(Week + "tap 450 162\nmonth\n"), "2009-03-18 sel=17\n");
    EXPECT_EQ(Drive(Week + "tap " + StripAt(1) + "\nmonth\n"), "2009-03-16 sel=15\n");
    EXPECT_EQ(Drive(Week + "tap 100 110\nmonth\n"), "2009-03-18 sel=17\n");  // the strip's weekday header

    const std::string held = Drive(Week + "hold " + StripAt(3) + "\nmonth\ndump\n");
    EXPECT_TRUE(Contains(held, "2009-03-18 sel=17\n")) << held;
    EXPECT_TRUE(Contains(held, "modal popup | ペースト (32812) | 新規追加 (32822)")) << held;
}

// Enter moves into the list (first row selected, item commands enabled)
// and back out (no row, greyed). A hold on an appointment row offers menu
// 141; on the empty last row nothing.
TEST(WeekWindow, ListFocusAndHolds)
{
    const std::string out = Drive(Week + "key Return\ndump\nkey Return\ndump\n");
    const size_t second = out.find("window class=\"週一覧\"", out.find("window class=\"週一覧\"") + 1);
    const std::string in = out.substr(0, second), back = out.substr(second);
    EXPECT_TRUE(Contains(in, "id=1006 title=\"\" rect=0,232,480,588 visible focus rows=6 selected=0")) << in;
    EXPECT_TRUE(Contains(in, "    コピー (32808)\n")) << in;
    EXPECT_TRUE(Contains(in, "    削除 (32805)\n")) << in;
    EXPECT_TRUE(Contains(back, "rows=6 selected=-1")) << back;
    EXPECT_TRUE(Contains(back, "コピー (32808) [grayed]")) << back;
    EXPECT_TRUE(Contains(back, "window class=\"週一覧\" title=\"Mebirako\" rect=0,52,480,588 visible focus")) << back;

    const std::string row = Drive(Week + "hold " + ListRowAt(2) + "\ndump\n");
    EXPECT_TRUE(Contains(row, "modal popup | コピー (32816) | カット (32817) | 編集 (32818) | 削除 (32820)")) << row;
    EXPECT_TRUE(Contains(row, "rows=6 selected=2")) << row;
    const std::string empty = Drive(Week + "hold " + ListRowAt(5) + "\ndump\n");
    EXPECT_FALSE(Contains(empty, "modal popup")) << empty;
    EXPECT_TRUE(Contains(empty, "rows=6 selected=5")) << empty;
}

// The rows of the week list in a dump, from its header line to the empty
// row.
std::string WeekRows(const std::string &dump)
{
    const size_t list = dump.rfind("id=1006");
    if (list == std::string::npos)
        return "";
    const size_t first = dump.find('\n', list) + 1;
    const size_t end = dump.find("row", dump.find("\"\"\n", first));
    std::string rows;
    for (size_t at = first; at < dump.size() && at < end;) {
        const size_t eol = dump.find('\n', at);
        const std::string line = dump.substr(at, eol - at);
        if (line.rfind("    row ", 0) != 0)
            break;
        rows += line.substr(line.find('"')) + "\n";
        at = eol + 1;
    }
    return rows;
}

// Commands from the week list and its pop-ups: delete with the recurring
// question, copy and paste twice, cut and paste into the next week, new
// and show from the list, and the messages without a selected appointment.
TEST(WeekWindow, Commands)
{
    const std::string rows18 = "\"- 14:00 出張（大阪）\"\n\"10:00 - 11:30 会議\"\n\"12:00 - 13:00 定例\"\n"
                               "\"14:00 研修（本社）\"\n\"春分の日\"\n\"\"\n";
    const std::string select定例 = "key Return\nkey Down\nkey Down\n";

    // 今回のみ deletes this week's occurrence; the next week keeps its own.
    std::string out = Drive(Week + select定例 + "command 32805\ndump\nanswer 7\ndump\nkey Down\ndump\n");
    EXPECT_TRUE(Contains(out, "modal dialog caption=\"繰返し予定の削除確認\"")) << out;
    const size_t second = out.find("window class=\"週一覧\"", out.find("modal dialog"));
    EXPECT_EQ(WeekRows(out.substr(second, out.rfind("window class=\"週一覧\"") - second)),
              "\"- 14:00 出張（大阪）\"\n\"10:00 - 11:30 会議\"\n\"14:00 研修（本社）\"\n\"春分の日\"\n\"\"\n");
    EXPECT_EQ(WeekRows(out), "\"- 09:00 研修（本社）\"\n\"12:00 - 13:00 定例\"\n\"\"\n");
    // キャンセル leaves it; so does the pop-up's 削除 answered so.
    EXPECT_EQ(WeekRows(Drive(Week + select定例 + "command 32805\nanswer 2\ndump\n")), rows18);
    EXPECT_EQ(WeekRows(Drive(Week + "hold " + ListRowAt(2) + "\nanswer 32820\nanswer 2\ndump\n")), rows18);

    // Copy 会議 (17th, 10:00), paste twice on the 20th: the menu's paste
    // follows the clipboard, which keeps a copy.
    out = Drive(Week + "key Return\nkey Down\ncommand 32808\ndump\ntap " + StripAt(5) +
                "\ncommand 32802\ncommand 32812\ndump\n");
    EXPECT_TRUE(Contains(out, "rows=6 selected=-1")) << out;
    EXPECT_TRUE(Contains(out, "    ペースト (32802)\n")) << out;
    EXPECT_EQ(WeekRows(out), "\"- 14:00 出張（大阪）\"\n\"10:00 - 11:30 会議\"\n\"12:00 - 13:00 定例\"\n"
                             "\"14:00 研修（本社）\"\n\"春分の日\"\n\"10:00 - 11:30 会議\"\n\"10:00 - 11:30 会議\"\n\"\"\n");
    EXPECT_TRUE(Contains(out.substr(out.rfind("menubar owner")), "    ペースト (32802)\n")) << out;

    // Cut it from the pop-up, paste on the 25th: it moves; the clipboard
    // is empty and paste greyed, and pasting again only says so.
    out = Drive(Week + "hold " + ListRowAt(1) + "\nanswer 32817\nkey Down\ncommand 32802\ndump\ncommand 32802\ndump\n" +
                "answer 1\nkey Up\ndump\n");
    const size_t message = out.find("ペーストする予定はありません。");
    ASSERT_NE(message, std::string::npos) << out;
    EXPECT_EQ(WeekRows(out.substr(0, message)), "\"- 09:00 研修（本社）\"\n\"10:00 - 11:30 会議\"\n\"12:00 - 13:00 定例\"\n\"\"\n");
    EXPECT_TRUE(Contains(out.substr(0, message), "ペースト (32802) [grayed]")) << out;
    EXPECT_FALSE(Contains(WeekRows(out), "会議")) << out;

    // 編集 and コピー with the empty row, or without any row, name what to
    // select.
    EXPECT_TRUE(Contains(Drive(Week + "key Return\nkey Up\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\ncommand "
                               "32804\ndump\nanswer 1\n"),
                         "編集する予定を選択してください。"));
    EXPECT_TRUE(Contains(Drive(Week + "command 32808\ndump\nanswer 1\n"), "コピーする予定を選択してください。"));

    // Right on an appointment row shows it; on the empty row it makes a new
    // one on the selected day at the next full hour, listed once saved.
    EXPECT_TRUE(Contains(Drive(Week + "key Return\nkey Right\ndump\nanswer 1\n"),
                         "label \"2009/03/10(火) 09:00 ～ 2009/03/16(月) 14:00\""));
    out = Drive(Week + "key Return\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Right\ntext 打合せ\nanswer 1\ndump\n");
    EXPECT_TRUE(Contains(WeekRows(out), "\"10:00 - 11:00 打合せ\"\n")) << out;
}
