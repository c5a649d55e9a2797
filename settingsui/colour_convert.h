// Conversions between red, green, blue bytes and hue, saturation, lightness
// (HSL: lightness is the mean of the largest and smallest channel). Every
// result is truncated toward zero, so the two are not inverse to each
// other: RGB -> HSL -> RGB gives back the same bytes only for some colours.
#pragma once

#include "platform/base/wintypes.h"

// The smallest and the largest of three numbers. These functions can't
// fail.
double MinOf3(double a, double b, double c);
double MaxOf3(double a, double b, double c);

// Hue 0..359 degrees, saturation and lightness 0..100 percent of a colour.
// This function can't fail.
void RgbToHsl(BYTE red, BYTE green, BYTE blue, int *hue, int *saturation, int *lightness);

// One channel (0..1 for inputs in range) of HslToRgb for the hue offset t.
// This function can't fail.
double HueToChannel(double p, double q, double t);

// The bytes of hue 0..360, saturation and lightness 0..100. Inputs outside
// those ranges (typed into the colour picker) give channels clamped to
// 0..255. This function can't fail.
void HslToRgb(int hue, int saturation, int lightness, BYTE *red, BYTE *green, BYTE *blue);
