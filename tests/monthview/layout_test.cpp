// The month view laid out on a landscape screen at 96, 131 and 192 DPI,
// through the headless driver: the whole hour scale above the soft-key bar,
// and beside the grid a list whose rows show both times and ten characters
// of the subject, even with a scroll bar; turned upright, the portrait
// layout exactly as ever.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "platform/base/device_config.h"
#include "platform/device/device.h"
#include "platform/pim/store.h"
#include "resources/resources.h"
#include "screen/scaling.h"
#include "shell/app.h"
#include "shell/drive_commands.h"
#include "tests/common/temp_folder.h"
#include "tests/common/view_commands.h"

namespace {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The rect of the first window line of dump that holds key, from the last
// dump in output when last is set.
Rect RectOf(const std::string &output, const std::string &key, bool last = false)
{
    const size_t line = last ? output.rfind(key) : output.find(key);
    Rect r;
    if (line == std::string::npos)
        return r;
    const size_t at = output.find("rect=", line);
    sscanf(output.c_str() + at, "rect=%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom);
    return r;
}

// Pixels in the box of shot that differ from the list's white ground.
int Ink(const QImage &shot, int left, int top, int right, int bottom)
{
    int ink = 0;
    for (int y = top; y < bottom; y++)
        for (int x = left; x < right; x++)
            ink += (shot.pixel(x, y) & 0xffffff) != 0xffffff;
    return ink;
}

struct Screen {
    int dpi, width, height;
};

void PrintTo(const Screen &s, std::ostream *out)
{
    *out << s.width << "x" << s.height << "@" << s.dpi;
}

class LandscapeLayout : public ::testing::TestWithParam<Screen> {};

}  // namespace

TEST_P(LandscapeLayout, HourScaleWholeAndTheListReadable)
{
    const Screen screen = GetParam();
    SetDeviceConfig(screen.width, screen.height, screen.dpi);
    if (ScreenDpiX() != screen.dpi)
        GTEST_SKIP() << "this process already reads " << ScreenDpiX() << " DPI";
    // Enough rows for a scroll bar, the first with a long subject.
    PimStore *store = PimStoreOpen(TestStorePath().c_str(), nullptr, nullptr);
    ASSERT_NE(store, nullptr);
    for (int i = 0; i < 8; i++) {
        PimAppointment a;
        a.subject = i == 0 ? "送別会の二次会はカラオケ" : "朝会";
        a.start = PimTimeFromCivil(2009, 3, 10, 10 + i, 0);
        a.end = a.start + 2 * 3600 + 50 * 60;
        ASSERT_EQ(PimStoreInsert(store, &a), PIM_OK);
    }
    PimStoreClose(store);

    TempFolder folder("mebirako-layout");
    const std::string landscape = folder.File("landscape.png");
    const std::string upright = std::to_string(screen.height) + "x" + std::to_string(screen.width);
    setenv("MEBIRAKO_NOW", "2009-03-10T09:00", 1);
    RegisterDriveCommands();
    RegisterViewTestCommands();
    // Where day 20 (Friday of the third row) lies in the fitted grid.
    std::string output, errors;
    ASSERT_EQ(DriveProgram(WinMain, ProgramResources(), "dump\n", &output, &errors), 0) << errors;
    const Rect first = RectOf(output, "id=1012");
    const int cellW = (first.right - first.left) / 7, cellH = (first.bottom - first.top - ScaleY(14 + 30)) / 6;
    const std::string tap = "tap " + std::to_string(first.left + 5 * cellW + cellW / 2) + " " +
                            std::to_string(first.top + ScaleY(14) + 2 * cellH + cellH / 2) + "\nmonth\n";
    output.clear();
    const std::string script = "shot " + landscape + "\ndump\n" + tap + "screen " + upright + "\ndump\n";
    ASSERT_EQ(DriveProgram(WinMain, ProgramResources(), script, &output, &errors), 0) << errors;

    const Rect main = RectOf(output, "title=\"Mebirako\""), image = RectOf(output, "id=1012"),
               list = RectOf(output, "id=1013");
    // The month image, hour scale included, ends above the soft-key bar; the
    // list lies right of it, inside the window.
    EXPECT_LE(image.bottom, main.bottom) << output;
    EXPECT_GE(list.left, image.right) << output;
    EXPECT_EQ(list.right, screen.width) << output;
    EXPECT_LE(list.bottom, main.bottom) << output;
    // A tap on a day of the fitted grid selects that day.
    EXPECT_NE(output.find("2009-03-20 sel=19"), std::string::npos) << output;

    const QImage shot(QString::fromStdString(landscape));
    ASSERT_FALSE(shot.isNull());
    // The first row, "10:00-12:50" over its subject: ink in the end time's
    // last digit and in the subject's tenth character, none of it cut by
    // the scroll bar at the list's right.
    const int row = list.top + 1, half = row + ScaleY(14), rowEnd = row + ScaleY(28);
    const int em = MulDivRound(9, screen.dpi, 72), digit = em / 2;
    const int textRight = list.right - 1 - GetSystemMetrics(SM_CXVSCROLL);
    const int lastDigit = list.left + 1 + ScaleX(40) + 4 * digit;
    EXPECT_LE(lastDigit + digit, textRight);
    EXPECT_GT(Ink(shot, lastDigit, row, lastDigit + digit, half), 0);
    const int tenth = list.left + 1 + ScaleX(10) + 9 * em;
    EXPECT_LE(tenth + em, textRight) << "list " << list.left << "-" << list.right;
    EXPECT_GT(Ink(shot, tenth, half, tenth + em, rowEnd), 0);
    // The next row's two-character subject leaves that place white.
    EXPECT_EQ(Ink(shot, tenth, half + ScaleY(28), tenth + em, rowEnd + ScaleY(28)), 0);

    // Upright again: the grid at its margin, the list under it, as ever.
    const Rect image2 = RectOf(output, "id=1012", true), list2 = RectOf(output, "id=1013", true);
    EXPECT_EQ(image2.left, ScaleX(25));
    EXPECT_EQ(image2.right - image2.left, ScaleX(210));
    EXPECT_EQ(image2.bottom - image2.top, ScaleY(170));
    EXPECT_EQ(list2.left, 0);
    EXPECT_EQ(list2.top, image2.bottom);
    EXPECT_EQ(list2.right, ScaleX(240));
}

// The smallest window the program allows (a little wider than high, so
// laid out sideways) keeps cells wide enough for a day's two digits; the
// list beside them takes what is left.
TEST_P(LandscapeLayout, TheSmallestWindowKeepsCellsForTwoDigits)
{
    SetDeviceConfig(GetParam().width, GetParam().height, GetParam().dpi);
    if (ScreenDpiX() != GetParam().dpi)
        GTEST_SKIP() << "this process already reads " << ScreenDpiX() << " DPI";
    setenv("MEBIRAKO_NOW", "2009-03-10T09:00", 1);
    RegisterDriveCommands();
    std::string output, errors;
    ASSERT_EQ(DriveProgram(WinMain, ProgramResources(), "screen 160x160\ndump\n", &output, &errors), 0) << errors;
    const Rect main = RectOf(output, "title=\"Mebirako\""), image = RectOf(output, "id=1012"),
               list = RectOf(output, "id=1013");
    EXPECT_EQ(main.right, ScaleX(240)) << output;
    EXPECT_GE(image.right - image.left, ScaleX(7 * 20)) << output;
    EXPECT_GE(list.left, image.right) << output;
    EXPECT_GT(list.right - list.left, ScaleX(40)) << output;
}

// The tighter margin of a landscape grid still holds the week numbers.
TEST(LandscapeLayoutWeekNumbers, InTheTighterMargin)
{
    SetDeviceConfig(430, 320, 131);
    if (ScreenDpiX() != 131)
        GTEST_SKIP() << "this process already reads " << ScreenDpiX() << " DPI";
    RegisterDriveCommands();
    RegisterViewTestCommands();
    TempFolder folder("mebirako-layout");
    const std::string none = folder.File("none.png"), iso = folder.File("iso.png");
    std::string output, errors;
    const std::string script = "shot " + none + "\nweeknumbers 1\nshot " + iso + "\ndump\nweeknumbers 0\n";
    ASSERT_EQ(DriveProgram(WinMain, ProgramResources(), script, &output, &errors), 0) << errors;
    const Rect image = RectOf(output, "id=1012");
    ASSERT_GT(image.left, 0) << output;
    const QImage before(QString::fromStdString(none)), after(QString::fromStdString(iso));
    ASSERT_FALSE(after.isNull());
    // Ink left of the grid's rows only with the numbers, and the grid as it was.
    auto margin = [&](const QImage &shot) {
        int ink = 0;
        const QRgb ground = shot.pixel(1, image.top + ScaleY(20));
        for (int y = image.top + ScaleY(14); y < image.top + ScaleY(14 + 6 * 19); y++)
            for (int x = 0; x < image.left; x++)
                ink += shot.pixel(x, y) != ground;
        return ink;
    };
    EXPECT_EQ(margin(before), 0);
    EXPECT_GT(margin(after), 50);
    EXPECT_EQ(before.copy(image.left, image.top, image.right - image.left, image.bottom - image.top),
              after.copy(image.left, image.top, image.right - image.left, image.bottom - image.top));
}

INSTANTIATE_TEST_SUITE_P(Dpi, LandscapeLayout,
                         ::testing::Values(Screen{96, 320, 240}, Screen{131, 430, 320}, Screen{192, 640, 480}),
                         [](const ::testing::TestParamInfo<Screen> &info) { return std::to_string(info.param.dpi); });
