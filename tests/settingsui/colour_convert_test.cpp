// RGB <-> HSL: the fixed cases, and round trips over the colour cube.
#include "settingsui/colour_convert.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct RgbHsl {
    int r, g, b;
    int h, s, l;
};

TEST(ColourConvert, RgbToHslFixedCases)
{
    const RgbHsl cases[] = {
        {255, 0, 0, 0, 100, 50},     {0, 255, 0, 120, 100, 50},  {0, 0, 255, 240, 100, 50},
        {255, 255, 0, 59, 100, 50},  {255, 250, 205, 54, 100, 90}, {255, 255, 255, 0, 0, 100},
        {0, 0, 0, 0, 0, 0},          {128, 128, 128, 0, 0, 50},  {1, 2, 3, 210, 50, 0},
    };
    for (const RgbHsl &c : cases) {
        int h, s, l;
        RgbToHsl((BYTE)c.r, (BYTE)c.g, (BYTE)c.b, &h, &s, &l);
        EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(s, c.s) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(l, c.l) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(ColourConvert, HslToRgbFixedCases)
{
    const RgbHsl cases[] = {
        {255, 0, 0, 0, 100, 50},     {254, 255, 0, 60, 100, 50},  {63, 191, 191, 180, 50, 50},
        {127, 127, 127, 0, 0, 50},   {255, 255, 255, 0, 0, 100},  {255, 0, 4, 359, 100, 50},
        {255, 0, 0, 360, 100, 50},   {127, 63, 0, 30, 100, 25},
    };
    for (const RgbHsl &c : cases) {
        BYTE r, g, b;
        HslToRgb(c.h, c.s, c.l, &r, &g, &b);
        EXPECT_EQ(r, c.r) << c.h << "," << c.s << "," << c.l;
        EXPECT_EQ(g, c.g) << c.h << "," << c.s << "," << c.l;
        EXPECT_EQ(b, c.b) << c.h << "," << c.s << "," << c.l;
    }
}

TEST(ColourConvert, TruncationLosesUnitsThereAndBack)
{
    BYTE r, g, b;
    int h, s, l;
    RgbToHsl(128, 128, 128, &h, &s, &l);
    HslToRgb(h, s, l, &r, &g, &b);
    EXPECT_EQ(RGB(r, g, b), RGB(127, 127, 127));
    RgbToHsl(1, 2, 3, &h, &s, &l);
    HslToRgb(h, s, l, &r, &g, &b);
    EXPECT_EQ(RGB(r, g, b), RGB(0, 0, 0));
}

// Over the whole cube at a coarse step: the HSL form is in range, and going
// back loses at most what three truncations to whole percent and degrees
// can lose (a percent of lightness is 2.55 units of a channel).
TEST(ColourConvert, RoundTripsOverTheCube)
{
    int worst = 0;
    for (int r = 0; r <= 255; r += 15)
        for (int g = 0; g <= 255; g += 15)
            for (int b = 0; b <= 255; b += 15) {
                int h, s, l;
                RgbToHsl((BYTE)r, (BYTE)g, (BYTE)b, &h, &s, &l);
                ASSERT_TRUE(h >= 0 && h < 360 && s >= 0 && s <= 100 && l >= 0 && l <= 100)
                    << r << "," << g << "," << b << " -> " << h << "," << s << "," << l;
                if (r == g && g == b) {
                    EXPECT_EQ(s, 0);
                }
                BYTE r2, g2, b2;
                HslToRgb(h, s, l, &r2, &g2, &b2);
                const int d = std::max({abs(r - r2), abs(g - g2), abs(b - b2)});
                worst = std::max(worst, d);
                EXPECT_LE(d, 10) << r << "," << g << "," << b << " -> " << h << "," << s << "," << l << " -> "
                                << (int)r2 << "," << (int)g2 << "," << (int)b2;
            }
    EXPECT_GT(worst, 0);  // the conversions are not inverse to each other
}

// From HSL: pure hues at full saturation and half lightness come back to
// their hue within the two degrees that truncation can cost.
TEST(ColourConvert, HueRoundTripsAtFullSaturation)
{
    for (int hue = 0; hue < 360; hue += 5) {
        BYTE r, g, b;
        HslToRgb(hue, 100, 50, &r, &g, &b);
        int h, s, l;
        RgbToHsl(r, g, b, &h, &s, &l);
        const int d = std::min(abs(h - hue), 360 - abs(h - hue));
        EXPECT_LE(d, 2) << hue << " -> " << h;
        EXPECT_GE(s, 98) << hue;
        EXPECT_TRUE(l == 49 || l == 50) << hue << " -> " << l;
    }
}

TEST(ColourConvert, InputsOutOfRangeGiveBytesWithoutFailing)
{
    const int cases[][3] = {{999, 100, 50}, {-30, 100, 50}, {0, 999, 50}, {120, -50, 50},
                            {60, 100, 999}, {60, 100, -999}, {2147483647, 2147483647, 2147483647}};
    for (const auto &c : cases) {
        BYTE r = 1, g = 1, b = 1;
        HslToRgb(c[0], c[1], c[2], &r, &g, &b);  // any bytes; no overflow or trap
        SUCCEED();
    }
    BYTE r, g, b;
    HslToRgb(0, 0, 999, &r, &g, &b);
    EXPECT_EQ(RGB(r, g, b), RGB(255, 255, 255));
}

TEST(ColourConvert, MinAndMaxOfThree)
{
    EXPECT_EQ(MinOf3(3, 1, 2), 1);
    EXPECT_EQ(MinOf3(1, 1, 0), 0);
    EXPECT_EQ(MaxOf3(1, 3, 2), 3);
    EXPECT_EQ(MaxOf3(3, 1, 4), 4);
    EXPECT_EQ(MaxOf3(2, 2, 1), 2);
}

}  // namespace
