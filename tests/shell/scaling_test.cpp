#include "platform/base/device_config.h"
#include "platform/gdi/gdi_qt.h"
#include "resources/resources.h"
#include "screen/scaling.h"
#include "tests/shell/child.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <string>

namespace {

HINSTANCE Instance()
{
    static HINSTANCE__ instance = {ProgramResources()};
    return &instance;
}

void EnsureGui()
{
    static int argc = 1;
    static char name[] = "shell_tests";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);  // the driver tests need widgets
}

}  // namespace

TEST(MulDivRound, RoundsHalvesAwayFromZeroWithTheSignOfA)
{
    const struct {
        int a, b, c, expected;
    } cases[] = {
        {-7, 96, 96, -7}, {1, 192, 96, 2}, {40, 192, 96, 80}, {25, 131, 96, 34}, {40, 131, 96, 55},
        {-25, 131, 96, -34}, {0, 131, 96, 0}, {3, 1, 2, 2}, {-3, 1, 2, -2}, {36, 131, 96, 49},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MulDivRound(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

// ScaleX, ScaleY and the screen's shape on one device each.
TEST(Scaling, LengthsAndScreenShapesFollowTheDevice)
{
    const struct {
        int width, height, dpi;
        const char *expected;  // ScaleX(25) ScaleX(40) ScaleY(20) landscape long
    } devices[] = {
        {480, 640, 96, "25 40 20 0 1"},  {480, 640, 192, "50 80 40 0 0"}, {480, 640, 131, "34 55 27 0 1"},
        {240, 240, 96, "25 40 20 1 0"},  {240, 320, 96, "25 40 20 0 0"},  {240, 400, 96, "25 40 20 0 1"},
        {640, 480, 192, "50 80 40 1 0"}, {800, 480, 192, "50 80 40 1 1"},
    };
    for (const auto &d : devices) {
        const std::string got = RunInChild([&] {
            EnsureGui();
            SetDeviceConfig(d.width, d.height, d.dpi);
            return std::to_string(ScaleX(25)) + " " + std::to_string(ScaleX(40)) + " " +
                   std::to_string(ScaleY(20)) + " " + std::to_string(IsLandscapeScreen()) + " " +
                   std::to_string(IsLongScreen());
        });
        EXPECT_EQ(got, d.expected) << d.width << "x" << d.height << " at " << d.dpi;
    }
}

TEST(Scaling, BitmapWithoutResolutionCountsAs96Dpi)
{
    int x = -1, y = -1;
    ASSERT_TRUE(BitmapResourceDpi(Instance(), MAKEINTRESOURCE(IDB_PREV_MONTH), &x, &y));
    EXPECT_EQ(x, 96);
    EXPECT_EQ(y, 96);
    EXPECT_FALSE(BitmapResourceDpi(Instance(), MAKEINTRESOURCE(999), &x, &y));
    EXPECT_EQ(x, 0);
}

// The month-step strips: image count and size of the list for each DPI.
TEST(Scaling, ImageStripsAreSizedForTheScreen)
{
    const struct {
        int dpi;
        const char *expected;  // count width height
    } cases[] = {{96, "2 36 16"}, {192, "2 72 32"}, {131, "2 49 22"}};
    for (const auto &c : cases) {
        const std::string got = RunInChild([&] {
            EnsureGui();
            SetDeviceConfig(480, 640, c.dpi);
            HIMAGELIST list = LoadScaledImageList(Instance(), MAKEINTRESOURCE(IDB_NEXT_MONTH), 36, 0, CLR_NONE,
                                                  IMAGE_BITMAP, 0);
            if (list == nullptr)
                return std::string("no list");
            int w = 0, h = 0;
            ImageList_GetIconSize(list, &w, &h);
            const std::string r = std::to_string(ImageList_GetImageCount(list)) + " " + std::to_string(w) + " " +
                                  std::to_string(h);
            ImageList_Destroy(list);
            return r;
        });
        EXPECT_EQ(got, c.expected) << "at " << c.dpi << " DPI";
    }
}

// At 192 DPI each pixel of the 36 x 16 picture becomes a 2 x 2 block, and
// neither image bleeds into the other.
TEST(Scaling, ArrowImagesDoubleExactlyAt192Dpi)
{
    const std::string got = RunInChild([] {
        EnsureGui();
        SetDeviceConfig(480, 640, 192);
        HIMAGELIST list = LoadScaledImageList(Instance(), MAKEINTRESOURCE(IDB_PREV_MONTH), 36, 0, CLR_NONE,
                                              IMAGE_BITMAP, 0);
        const ResBitmap *source = FindResBitmap(Instance(), IDB_PREV_MONTH);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP canvas = CreateCompatibleBitmap(screen, 72, 32);
        HGDIOBJ old = SelectObject(dc, canvas);
        int mismatches = 0;
        for (int image = 0; image < 2; image++) {
            ImageList_Draw(list, image, dc, 0, 0, ILD_NORMAL);
            for (int y = 0; y < 32; y++)
                for (int x = 0; x < 72; x++) {
                    const int sx = image * 36 + x / 2, sy = y / 2;
                    const COLORREF want = source->palette[source->pixels[sy * source->width + sx]];
                    if (GetPixel(dc, x, y) != want)
                        mismatches++;
                }
        }
        SelectObject(dc, old);
        DeleteObject(canvas);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        ImageList_Destroy(list);
        return std::to_string(mismatches);
    });
    EXPECT_EQ(got, "0");
}

TEST(Scaling, PointFontCutsALongFaceNameTo31Characters)
{
    EnsureGui();
    const wchar_t *face = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";  // 40 characters
    HDC screen = GetDC(nullptr);
    HFONT font = CreatePointFont(screen, face, 600, 10);
    ASSERT_NE(font, nullptr);
    LOGFONT lf;
    ASSERT_TRUE(GetObject(font, sizeof lf, &lf));
    EXPECT_EQ(std::wstring(lf.lfFaceName), std::wstring(face, 31));
    EXPECT_EQ(lf.lfHeight, -MulDivRound(10, GetDeviceCaps(screen, LOGPIXELSY), 72));
    EXPECT_EQ(lf.lfWeight, 600);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
}
