// The appointment summary at 96, 131 and 192 DPI, through the headless
// driver: its captions (日時, 場所 …, drawn in their blue) are readable,
// their text at least 70% as high as the value under them.
#include "platform/base/device_config.h"
#include "platform/device/device.h"
#include "platform/pim/store.h"
#include "resources/resources.h"
#include "screen/scaling.h"
#include "shell/app.h"
#include "shell/drive_commands.h"
#include "tests/common/temp_folder.h"
#include "tests/common/view_commands.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Ink { None, Caption, Value };

Ink InkOf(QRgb p)
{
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if (b > r + 40 && b > 100 && r < 140)
        return Ink::Caption;
    if (r < 100 && g < 100 && b < 100)
        return Ink::Value;
    return Ink::None;
}

struct Band {
    Ink ink;
    int top, height;
};

// Runs of pixel rows between top and bottom that hold caption ink, or else
// value ink, left of right.
std::vector<Band> Bands(const QImage &shot, int top, int bottom, int right)
{
    std::vector<Band> bands;
    for (int y = top; y < bottom; y++) {
        Ink row = Ink::None;
        for (int x = 0; x < right && row != Ink::Caption; x++)
            if (const Ink ink = InkOf(shot.pixel(x, y)); ink != Ink::None)
                row = ink;
        if (row == Ink::None)
            continue;
        if (!bands.empty() && bands.back().ink == row && bands.back().top + bands.back().height == y)
            bands.back().height++;
        else
            bands.push_back({row, y, 1});
    }
    return bands;
}

struct Screen {
    int width, height, dpi;
};

void PrintTo(const Screen &s, std::ostream *out)
{
    *out << s.width << "x" << s.height << "@" << s.dpi;
}

class SummaryLayout : public ::testing::TestWithParam<Screen> {};

}  // namespace

TEST_P(SummaryLayout, CaptionsAreNearlyAsHighAsTheirValues)
{
    const Screen screen = GetParam();
    SetDeviceConfig(screen.width, screen.height, screen.dpi);
    if (ScreenDpiX() != screen.dpi)
        GTEST_SKIP() << "this process already reads " << ScreenDpiX() << " DPI";
    for (const char *suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(TestStorePath() + suffix);
    PimStore *store = PimStoreOpen(TestStorePath().c_str(), nullptr, nullptr);
    ASSERT_NE(store, nullptr);
    PimAppointment a;
    a.subject = "打合せ";
    a.location = "会議室";
    a.start = PimTimeFromCivil(2009, 3, 10, 14, 30);
    a.end = PimTimeFromCivil(2009, 3, 10, 15, 30);
    ASSERT_EQ(PimStoreInsert(store, &a), PIM_OK);
    PimStoreClose(store);

    setenv("MEBIRAKO_NOW", "2009-03-10T09:00", 1);
    RegisterDriveCommands();
    RegisterViewTestCommands();
    TempFolder folder("mebirako-summary");
    const std::string shot = folder.File("summary.png");
    std::string output, errors;
    const std::string script = "goto 2009 3 10\nkey Enter\nkey Right\nshot " + shot + "\nanswer 1\n";
    ASSERT_EQ(DriveProgram(WinMain, ProgramResources(), script, &output, &errors), 0) << errors;
    const QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull());
    // Between the title bar and the soft keys, left of the scroll bar.
    const std::vector<Band> bands =
        Bands(image, ScaleY(30), image.height() - ScaleY(30), image.width() - ScaleX(20));
    int checked = 0;
    for (size_t i = 0; i + 1 < bands.size(); i++) {
        if (bands[i].ink != Ink::Caption || bands[i + 1].ink != Ink::Value)
            continue;
        SCOPED_TRACE("caption at y " + std::to_string(bands[i].top));
        EXPECT_GE(bands[i].height * 10, bands[i + 1].height * 7)
            << bands[i].height << " px over a value of " << bands[i + 1].height << " px";
        checked++;
    }
    // 日時, 六曜 and 場所 at least show on every screen.
    EXPECT_GE(checked, 3);
    std::filesystem::remove(shot);
}

INSTANTIATE_TEST_SUITE_P(Dpi, SummaryLayout,
                         ::testing::Values(Screen{240, 320, 96}, Screen{328, 437, 131}, Screen{480, 640, 192}),
                         [](const ::testing::TestParamInfo<Screen> &info) { return std::to_string(info.param.dpi); });
