// Every page of the settings sheet on upright and sideways screens at 96,
// 131 and 192 DPI, through the headless driver: each control lies across
// the page's width, and what lies below the page is brought up by its
// scroll bar (a press at the bar's end) or by the wheel, so that nothing is
// out of the user's reach; the colour picker holds its controls inside itself.
#include "platform/base/device_config.h"
#include "platform/device/device.h"
#include "resources/resources.h"
#include "screen/scaling.h"
#include "shell/app.h"
#include "shell/drive_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

Rect RectIn(const std::string &line)
{
    Rect r;
    const size_t at = line.find("rect=");
    if (at != std::string::npos)
        sscanf(line.c_str() + at, "rect=%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom);
    return r;
}

// The shown page of a dump: its line and the lines of its controls.
struct Page {
    std::string line;
    std::vector<std::string> controls;
};

Page ShownPage(const std::string &dump)
{
    Page page;
    std::istringstream in(dump);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  window class=\"#32770\"", 0) == 0) {
            inside = line.find(" visible") != std::string::npos;
            if (inside)
                page.line = line;
        } else if (inside && line.rfind("    window ", 0) == 0) {
            if (line.find(" visible") != std::string::npos)
                page.controls.push_back(line);
        } else if (line.rfind("    ", 0) != 0) {
            inside = false;
        }
    }
    return page;
}

// The dumps a script made, one string each.
std::vector<std::string> Dumps(const std::string &output)
{
    std::vector<std::string> dumps;
    size_t at = 0;
    for (size_t next; (next = output.find("menubar owner=\"設定\"", at)) != std::string::npos; at = next + 1)
        dumps.push_back(output.substr(at, next - at));
    return dumps;
}

struct Screen {
    int width, height, dpi;
};

void PrintTo(const Screen &s, std::ostream *out)
{
    *out << s.width << "x" << s.height << "@" << s.dpi;
}

class PageFit : public ::testing::TestWithParam<Screen> {};

}  // namespace

TEST_P(PageFit, EveryControlIsWithinReach)
{
    const Screen screen = GetParam();
    SetDeviceConfig(screen.width, screen.height, screen.dpi);
    if (ScreenDpiX() != screen.dpi)
        GTEST_SKIP() << "this process already reads " << ScreenDpiX() << " DPI";
    setenv("MEBIRAKO_NOW", "2009-03-31T14:30", 1);
    RegisterDriveCommands();
    // Each page as it opens, then after a press at the lower end of its
    // scroll bar; the behaviour page again after the wheel, back up.
    std::string script = "command 32806\n";
    const int pages = 6;
    for (int page = 1000; page < 1000 + pages; page++)
        script += "answer " + std::to_string(page) + "\ndump\nbar\ndump\n";
    script += "answer 1000\nwheel 1200 BAR\ndump\nanswer 2\n";
    // Where the bar is, known only once the sheet is up: a first run finds it.
    std::string output, errors;
    const std::string find = "command 32806\nanswer 1001\ndump\nanswer 2\n";
    ASSERT_EQ(DriveProgram(WinMain, ProgramResources(), find, &output, &errors), 0) << errors;
    const Rect area = RectIn(ShownPage(output).line);
    const Rect change = RectIn(output.substr(output.find("id=1033 ")));
    ASSERT_GT(area.bottom, area.top) << output;
    const std::string barEnd = std::to_string(area.right - 2) + " " + std::to_string(area.bottom - 2);
    for (size_t at; (at = script.find("bar\n")) != std::string::npos;)
        script.replace(at, 4, "tap " + barEnd + "\n");
    script.replace(script.find("BAR"), 3, barEnd);

    output.clear();
    ASSERT_EQ(DriveProgram(WinMain, ProgramResources(), script, &output, &errors), 0) << errors;
    const std::vector<std::string> dumps = Dumps(output);
    const size_t last = 2 * pages;
    ASSERT_EQ(dumps.size(), last + 1) << output;
    for (size_t i = 0; i < last; i += 2) {
        SCOPED_TRACE("page " + std::to_string(i / 2));
        const Page opened = ShownPage(dumps[i]), scrolled = ShownPage(dumps[i + 1]);
        const Rect page = RectIn(opened.line);
        ASSERT_FALSE(opened.controls.empty()) << dumps[i];
        int top = page.bottom, bottom = page.top;
        for (const std::string &control : opened.controls) {
            const Rect r = RectIn(control);
            EXPECT_GE(r.left, page.left) << control;
            EXPECT_LE(r.right, page.right) << control;
            top = std::min(top, r.top);
        }
        for (const std::string &control : scrolled.controls)
            bottom = std::max(bottom, RectIn(control).bottom);
        // Opened at its top; at the bar's end, its last control shows whole.
        EXPECT_GE(top, page.top) << dumps[i];
        EXPECT_LE(bottom, page.bottom) << dumps[i + 1];
    }
    // The wheel away from the user scrolls the behaviour page back to its top.
    const Page back = ShownPage(dumps[last]);
    int top = RectIn(back.line).bottom;
    for (const std::string &control : back.controls)
        top = std::min(top, RectIn(control).top);
    EXPECT_GE(top, RectIn(back.line).top) << dumps[last];

    // The colour picker that 全体背景's 変更 opens holds its sliders, fields
    // and buttons inside itself.
    output.clear();
    const std::string pick = "command 32806\nanswer 1001\ntap " + std::to_string((change.left + change.right) / 2) +
                             " " + std::to_string((change.top + change.bottom) / 2) + "\ndump\nanswer 2\nanswer 2\n";
    ASSERT_EQ(DriveProgram(WinMain, ProgramResources(), pick, &output, &errors), 0) << errors;
    const size_t picker = output.find("window class=\"#32770\" title=\"全体背景\"");
    ASSERT_NE(picker, std::string::npos) << output;
    std::istringstream in(output.substr(picker));
    std::string line;
    std::getline(in, line);
    const Rect dialog = RectIn(line);
    int controls = 0;
    while (std::getline(in, line) && line.rfind("  window ", 0) == 0) {
        const Rect r = RectIn(line);
        EXPECT_TRUE(r.left >= dialog.left && r.right <= dialog.right && r.top >= dialog.top && r.bottom <= dialog.bottom)
            << line << "\n in " << output.substr(picker);
        controls++;
    }
    EXPECT_GE(controls, 11) << output.substr(picker);
}

INSTANTIATE_TEST_SUITE_P(Screens, PageFit,
                         ::testing::Values(Screen{240, 320, 96}, Screen{320, 240, 96}, Screen{328, 437, 131},
                                           Screen{320, 430, 131}, Screen{430, 320, 131}, Screen{480, 640, 192},
                                           Screen{640, 480, 192}, Screen{520, 560, 192}, Screen{240, 232, 96}),
                         [](const ::testing::TestParamInfo<Screen> &info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "at" +
                                    std::to_string(info.param.dpi);
                         });
