#include "settingsui/colour_convert.h"

// The exact constants and the order of the operations decide the last unit
// of the truncated results; inputs are scaled by multiplying with these
// reciprocals, never by dividing.
static const double OneOver255 = 1.0 / 255.0;
static const double OneOver360 = 1.0 / 360.0;
static const double OneHundredth = 0.01;
static const double OneSixth = 1.0 / 6.0;
static const double OneThird = 1.0 / 3.0;
static const double TwoThirds = 2.0 / 3.0;

double MinOf3(double a, double b, double c)
{
    double m = a;
    if (m > b)
        m = b;
    if (m > c)
        m = c;
    return m;
}

double MaxOf3(double a, double b, double c)
{
    if (a > b)
        return c > a ? c : a;
    return c > b ? c : b;
}

void RgbToHsl(BYTE red, BYTE green, BYTE blue, int *hue, int *saturation, int *lightness)
{
    const double R = red * OneOver255, G = green * OneOver255, B = blue * OneOver255;
    const double mn = MinOf3(R, G, B), mx = MaxOf3(R, G, B);
    const double del = mx - mn, sum = mx + mn, L = sum * 0.5;
    double H = 0.0, S = 0.0;
    if (del != 0.0) {
        S = L < 0.5 ? del / sum : del / ((2.0 - mx) - mn);
        const double half = del * 0.5, inv = 1.0 / del;
        const double dR = ((mx - R) * OneSixth + half) * inv;
        const double dG = ((mx - G) * OneSixth + half) * inv;
        const double dB = ((mx - B) * OneSixth + half) * inv;
        // On a tie red wins over the others, and green over blue.
        if (R == mx)
            H = dB - dG;
        else if (G == mx)
            H = (dR + OneThird) - dB;
        else
            H = (dG + TwoThirds) - dR;
        if (H < 0.0)
            H += 1.0;
        if (H > 1.0)
            H -= 1.0;
    }
    *hue = (int)(H * 360.0);
    *saturation = (int)(S * 100.0);
    *lightness = (int)(L * 100.0);
}

double HueToChannel(double p, double q, double t)
{
    if (t < 0.0)
        t = t + 1.0;
    if (t > 1.0)
        t = t - 1.0;
    if (t * 6.0 < 1.0)
        return ((q - p) * t) * 6.0 + p;
    if (t * 2.0 < 1.0)
        return q;
    if (t * 3.0 < 2.0)
        return ((q - p) * (TwoThirds - t)) * 6.0 + p;
    return p;
}

// A channel 0..1 as a byte, truncated; out of range (or not a number, from
// inputs far out of range) it is held to 0..255.
static BYTE ChannelByte(double channel)
{
    const double v = channel * 255.0;
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return (BYTE)(unsigned)v;
}

void HslToRgb(int hue, int saturation, int lightness, BYTE *red, BYTE *green, BYTE *blue)
{
    const double H = hue * OneOver360, S = saturation * OneHundredth, L = lightness * OneHundredth;
    double R = L, G = L, B = L;
    if (saturation != 0) {
        const double q = L < 0.5 ? (S + 1.0) * L : (L + S) - (L * S);
        const double p = L * 2.0 - q;
        R = HueToChannel(p, q, H + OneThird);
        G = HueToChannel(p, q, H);
        B = HueToChannel(p, q, H - OneThird);
    }
    *red = ChannelByte(R);
    *green = ChannelByte(G);
    *blue = ChannelByte(B);
}
