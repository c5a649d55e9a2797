#include "calendar/equinox.h"

#include <cmath>

#include "platform/base/kernel.h"
#include "platform/base/time_units.h"

// The published days follow day = floor(base + 0.242194 (year - 1980) - L),
// where L counts the leap days since a reference leap year (the equinox
// moves 0.242194 days a year and back one day in each leap year). The
// observatory's days for 1900-2099 agree with these two rows; 1960 is the
// nearest case (20 March, at 23:43).
struct EquinoxEra {
    unsigned from, to;
    double vernal, autumnal;
    // true: L = floor((year - 1980) / 4); false: L = -floor((1983 - year) / 4).
    bool fromLeap1980;
};

static const EquinoxEra EquinoxEras[] = {
    {1900, 1979, 20.8357, 23.2588, false},
    {1980, 2099, 20.8431, 23.2488, true},
};

// Periodic terms of the equinox instant (amplitude in 1e-5 days, phase and
// rate in degrees), after Meeus, Astronomical Algorithms, chapter 27.
static const double EquinoxTerms[24][3] = {
    {485, 324.96, 1934.136}, {203, 337.23, 32964.467}, {199, 342.08, 20.186},
    {182, 27.85, 445267.112}, {156, 73.14, 45036.886}, {136, 171.52, 22518.443},
    {77, 222.54, 65928.934}, {74, 296.72, 3034.906}, {70, 243.58, 9037.513},
    {58, 119.81, 33718.147}, {52, 297.17, 150.678}, {50, 21.02, 2281.226},
    {45, 247.54, 29929.562}, {44, 325.15, 31555.956}, {29, 60.93, 4443.417},
    {18, 155.12, 67555.328}, {17, 288.79, 4562.452}, {16, 198.04, 62894.029},
    {14, 199.76, 31436.921}, {12, 95.39, 14577.848}, {12, 287.11, 31931.756},
    {12, 320.81, 34777.259}, {9, 227.73, 1222.114}, {8, 15.45, 16859.074},
};

static double Radians(double degrees)
{
    return degrees * (M_PI / 180.0);
}

// The mean-equinox polynomials are fitted to 1000-3000. The Gregorian
// calendar repeats every 400 years and the equinox drifts about one day in
// ten thousand years against it, so a later year takes the day of its
// counterpart in 2600-2999.
static const unsigned LastFittedYear = 2999;

BYTE AstronomicalEquinoxDay(unsigned year, bool autumnal)
{
    if (year > LastFittedYear)
        year = 2600 + (year - 2600) % 400;
    if (year < 1000)
        year = 1000;
    const double y = ((double)year - 2000.0) / 1000.0;
    // Julian Ephemeris Day of the mean equinox.
    const double mean = autumnal
        ? 2451810.21715 + 365242.01767 * y - 0.11575 * y * y + 0.00337 * y * y * y + 0.00078 * y * y * y * y
        : 2451623.80984 + 365242.37404 * y + 0.05169 * y * y - 0.00411 * y * y * y - 0.00057 * y * y * y * y;
    const double t = (mean - 2451545.0) / 36525.0;
    const double w = Radians(35999.373 * t - 2.47);
    const double lambda = 1.0 + 0.0334 * std::cos(w) + 0.0007 * std::cos(2.0 * w);
    double sum = 0.0;
    for (const auto &term : EquinoxTerms)
        sum += term[0] * std::cos(Radians(term[1] + term[2] * t));
    const double ephemeris = mean + 0.00001 * sum / lambda;
    // Terrestrial to universal time: the long-term parabola of Morrison and
    // Stephenson, in seconds; then nine hours east of Greenwich.
    const double u = ((double)year - 1820.0) / 100.0;
    const double deltaT = -20.0 + 32.0 * u * u;
    const double jst = ephemeris - deltaT / SecondsPerDay + 9.0 / 24.0;
    // Julian day 2440587.5 is 1970-01-01 00:00.
    const long days = (long)std::floor(jst - 2440587.5);
    int civilYear;
    unsigned month, day;
    CivilFromDays(days, &civilYear, &month, &day);
    if (month != (autumnal ? 9u : 3u))
        return autumnal ? 23 : 20;
    return (BYTE)day;
}

BYTE EquinoxDay(unsigned year, bool autumnal)
{
    for (const EquinoxEra &era : EquinoxEras) {
        if (year < era.from || year > era.to)
            continue;
        const double leaps = era.fromLeap1980 ? std::floor(((double)year - 1980.0) / 4.0)
                                              : -std::floor((1983.0 - (double)year) / 4.0);
        const double base = autumnal ? era.autumnal : era.vernal;
        return (BYTE)std::floor(base + 0.242194 * ((double)year - 1980.0) - leaps);
    }
    return AstronomicalEquinoxDay(year, autumnal);
}
