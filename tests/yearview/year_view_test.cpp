// The year view through the headless driver: opened from the month view's
// menu on the selected day, arrows across months and years, taps on a day,
// 前年 / 翌年, Enter back into the month view; the twelve months laid out
// 3 x 4 in portrait and 4 x 3 in landscape at 96, 131 and 192 DPI.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/device_config.h"
#include "platform/device/device.h"
#include "resources/resources.h"
#include "screen/scaling.h"
#include "shell/app.h"
#include "tests/common/view_commands.h"
#include "yearview/year_drawing.h"
#include "yearview/year_window.h"

namespace {

const int FixedClock = setenv("MEBIRAKO_NOW", "2026-12-22T09:00", 1);

std::string Drive(const std::string &script, int width = 480, int height = 640, int dpi = 192)
{
    EXPECT_EQ(FixedClock, 0);
    SetDeviceConfig(width, height, dpi);
    RegisterViewTestCommands();
    DriveRegisterCommand("year", [](const std::string &) {
        int y, m, d;
        YearViewSelection(&y, &m, &d);
        char text[40];
        snprintf(text, sizeof text, "year %04d-%02d-%02d\n", y, m, d);
        return std::string(text);
    });
    std::string output, errors;
    EXPECT_EQ(DriveProgram(WinMain, ProgramResources(), script, &output, &errors), 0) << errors;
    return output;
}

const std::string Open = "goto 2026 12 30\ncommand " + std::to_string(IDM_YEAR_VIEW) + "\n";

}  // namespace

TEST(YearView, KeysAndCommandsMoveTheSelection)
{
    const struct {
        const char *steps;
        const char *expect;
    } cases[] = {
        {"", "year 2026-12-30"},
        {"key Right\nkey Right\n", "year 2027-01-01"},  // into the next year
        {"key Up\n", "year 2026-12-23"},
        {"key Down\n", "year 2027-01-06"},
        {"command 32843\n", "year 2025-12-30"},           // 前年
        {"command 32844\ncommand 32844\n", "year 2028-12-30"},  // 翌年 twice
    };
    for (const auto &c : cases)
        EXPECT_EQ(Drive(Open + c.steps + "year\n"), std::string(c.expect) + "\n") << c.steps;
}

TEST(YearView, EnterAndTheSoftKeyOpenTheSelectedMonth)
{
    for (const char *open : {"key Return\n", "command 32842\n", "key Escape\n"}) {
        const std::string out = Drive(Open + "key Right\nkey Right\n" + open + "month\nyear\n");
        EXPECT_EQ(out, "2027-01-01 sel=5\nyear 0000-00-00\n") << open;
    }
}

// Opened from the week view: Escape goes back to the week view, on the
// selected day's week; Enter and 月表示 open the month view, the week view
// gone.
TEST(YearView, LeavingItReturnsToTheWeekViewItWasOpenedFrom)
{
    const std::string fromWeek = "goto 2026 12 22\ncommand " + std::to_string(IDM_WEEK_VIEW) + "\ncommand " +
                                 std::to_string(IDM_YEAR_VIEW) + "\nkey Right\nkey Down\n";
    const std::string week = "window class=\"週一覧\" title=\"Mebirako\" rect=0,52,480,588 visible focus active";
    std::string out = Drive(fromWeek + "key Escape\ndump\nmonth\nyear\n");
    EXPECT_NE(out.find(week), std::string::npos) << out;
    EXPECT_NE(out.find("2026-12-30 "), std::string::npos) << out;
    EXPECT_NE(out.find("year 0000-00-00"), std::string::npos) << out;
    for (const char *open : {"key Return\n", "command 32842\n"}) {
        out = Drive(fromWeek + open + "dump\nmonth\n");
        EXPECT_EQ(out.find("週一覧"), std::string::npos) << open << out;
        EXPECT_NE(out.find("window class=\"MEBIRAKO\" title=\"Mebirako\" rect=0,52,480,588 visible focus active"),
                  std::string::npos)
            << open << out;
        EXPECT_NE(out.find("2026-12-30 "), std::string::npos) << open << out;
    }
}

// A tap on a day's cell selects it, in every orientation and density: the
// point tapped is the middle of the cell the layout gives the window.
TEST(YearView, TapsSelectTheDayUnderThemAtEveryDensity)
{
    const struct {
        int width, height, dpi;
    } screens[] = {{240, 320, 96}, {320, 427, 131}, {480, 640, 192}, {320, 240, 96}, {427, 320, 131}, {640, 480, 192}};
    for (const auto &s : screens) {
        DriveRegisterCommand("tapday", [](const std::string &words) {
            int month, day;
            sscanf(words.c_str(), "%d %d", &month, &day);
            RECT client;
            GetClientRect(YearWindow, &client);
            POINT origin = {0, 0};
            ClientToScreen(YearWindow, &origin);
            client.top += ScaleY(20);  // the year's title line
            const YearLayout l = LayOutYear(&client, IsLandscapeScreen() ? 4 : 3);
            const RECT r = YearDayRect(l, 2026, month, day);
            return "tap " + std::to_string(origin.x + (r.left + r.right) / 2) + " " +
                   std::to_string(origin.y + (r.top + r.bottom) / 2) + "\n";
        });
        // The first run asks where day 2026-03-17 lies; the second taps it.
        const std::string where = Drive(Open + "tapday 3 17\n", s.width, s.height, s.dpi);
        const std::string out = Drive(Open + where + "year\n", s.width, s.height, s.dpi);
        EXPECT_EQ(out, "year 2026-03-17\n") << s.width << "x" << s.height << " at " << s.dpi << "\n" << where;
    }
}
