// Week numbers in the month view's margin, through the headless driver at
// 192 DPI: ink beside the rows only while the setting shows numbers.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "calendar/week_numbers.h"
#include "monthview/navigation.h"
#include "platform/base/device_config.h"
#include "platform/device/device.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "tests/common/view_commands.h"
#include "views/program.h"

namespace {

// Pixels of the left margin (x < 48 of the 480-pixel screen) over the grid's
// rows that differ from the margin's top-left pixel.
int MarginInk(const QImage &shot)
{
    const QRgb ground = shot.pixel(2, 52 + 2 * 40);
    int ink = 0;
    for (int y = 52 + 2 * 40; y < 52 + 2 * 160; y++)
        for (int x = 0; x < 48; x++)
            ink += shot.pixel(x, y) != ground;
    return ink;
}

}  // namespace

TEST(MonthWeekNumbers, DrawnInTheMarginOnlyWhenChosen)
{
    SetDeviceConfig(480, 640, 192);
    RegisterViewTestCommands();
    const std::string dir = std::filesystem::temp_directory_path() / ("mebirako-weeks-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string output, errors;
    const std::string script = "goto 2027 1 1\nweeknumbers 0\nshot " + dir + "/none.png\nweeknumbers 1\nshot " + dir +
                               "/iso.png\nweeknumbers 2\nshot " + dir + "/sunday.png\nweeknumbers 0\n";
    ASSERT_EQ(DriveProgram(WinMain, ProgramResources(), script, &output, &errors), 0) << errors;
    const QImage none(QString::fromStdString(dir + "/none.png")), iso(QString::fromStdString(dir + "/iso.png")),
        sunday(QString::fromStdString(dir + "/sunday.png"));
    std::filesystem::remove_all(dir);
    ASSERT_FALSE(none.isNull());
    EXPECT_EQ(MarginInk(none), 0);
    EXPECT_GT(MarginInk(iso), 50);
    EXPECT_GT(MarginInk(sunday), 50);
    EXPECT_NE(iso, sunday);  // 53, 1, 2 ... against 1, 2, 3 ...
}
