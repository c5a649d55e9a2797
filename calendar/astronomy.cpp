#include "calendar/astronomy.h"
#include "platform/base/time_units.h"

#include <cmath>

// J2000.0, the epoch of the series.
static const double J2000 = 2451545.0;

static double Radians(double degrees)
{
    return degrees * (M_PI / 180.0);
}

// degrees reduced to 0 <= result < 360.
static double Normalized(double degrees)
{
    const double d = std::fmod(degrees, 360.0);
    return d < 0.0 ? d + 360.0 : d;
}

// degrees reduced to -180 <= result < 180.
static double Signed(double degrees)
{
    return Normalized(degrees + 180.0) - 180.0;
}

double DecimalYearOfJulianDay(double jd)
{
    return 2000.0 + (jd - J2000) / 365.2425;
}

// Horner's rule: c[0] + c[1] t + c[2] t^2 + ...
template <int N> static double Polynomial(const double (&c)[N], double t)
{
    double sum = 0.0;
    for (int i = N - 1; i >= 0; i--)
        sum = sum * t + c[i];
    return sum;
}

double DeltaTSeconds(double y)
{
    if (y < 1700) {
        static const double c[] = {120.0, -0.9808, -0.01532, 1.0 / 7129.0};
        return Polynomial(c, y - 1600.0);
    }
    if (y < 1800) {
        static const double c[] = {8.83, 0.1603, -0.0059285, 0.00013336, -1.0 / 1174000.0};
        return Polynomial(c, y - 1700.0);
    }
    if (y < 1860) {
        static const double c[] = {13.72, -0.332447, 0.0068612, 0.0041116, -0.00037436,
                                   0.0000121272, -0.0000001699, 0.000000000875};
        return Polynomial(c, y - 1800.0);
    }
    if (y < 1900) {
        static const double c[] = {7.62, 0.5737, -0.251754, 0.01680668, -0.0004473624,
                                   1.0 / 233174.0};
        return Polynomial(c, y - 1860.0);
    }
    if (y < 1920) {
        static const double c[] = {-2.79, 1.494119, -0.0598939, 0.0061966, -0.000197};
        return Polynomial(c, y - 1900.0);
    }
    if (y < 1941) {
        static const double c[] = {21.20, 0.84493, -0.076100, 0.0020936};
        return Polynomial(c, y - 1920.0);
    }
    if (y < 1961) {
        static const double c[] = {29.07, 0.407, -1.0 / 233.0, 1.0 / 2547.0};
        return Polynomial(c, y - 1950.0);
    }
    if (y < 1986) {
        static const double c[] = {45.45, 1.067, -1.0 / 260.0, -1.0 / 718.0};
        return Polynomial(c, y - 1975.0);
    }
    if (y < 2005) {
        static const double c[] = {63.86, 0.3345, -0.060374, 0.0017275, 0.000651814,
                                   0.00002373599};
        return Polynomial(c, y - 2000.0);
    }
    if (y < 2050) {
        static const double c[] = {62.92, 0.32217, 0.005589};
        return Polynomial(c, y - 2000.0);
    }
    const double u = (y - 1820.0) / 100.0;
    const double parabola = -20.0 + 32.0 * u * u;
    if (y < 2150)
        return parabola - 0.5628 * (2150.0 - y);
    return parabola;
}

double UniversalFromTerrestrial(double jde)
{
    return jde - DeltaTSeconds(DecimalYearOfJulianDay(jde)) / SecondsPerDay;
}

// One periodic term of VSOP87: amplitude * cos(phase + frequency * tau).
struct VsopTerm {
    double amplitude, phase, frequency;
};

// The Earth's heliocentric ecliptic longitude, in units of 1e-8 radian,
// one series per power of tau (Julian millennia from J2000).
static const VsopTerm EarthL0[] = {
    {175347046, 0, 0}, {3341656, 4.6692568, 6283.0758500}, {34894, 4.62610, 12566.15170},
    {3497, 2.7441, 5753.3849}, {3418, 2.8289, 3.5231}, {3136, 3.6277, 77713.7715},
    {2676, 4.4181, 7860.4194}, {2343, 6.1352, 3930.2097}, {1324, 0.7425, 11506.7698},
    {1273, 2.0371, 529.6910}, {1199, 1.1096, 1577.3435}, {990, 5.233, 5884.927},
    {902, 2.045, 26.298}, {857, 3.508, 398.149}, {780, 1.179, 5223.694},
    {753, 2.533, 5507.553}, {505, 4.583, 18849.228}, {492, 4.205, 775.523},
    {357, 2.920, 0.067}, {317, 5.849, 11790.629}, {284, 1.899, 796.298},
    {271, 0.315, 10977.079}, {243, 0.345, 5486.778}, {206, 4.806, 2544.314},
    {205, 1.869, 5573.143}, {202, 2.458, 6069.777}, {156, 0.833, 213.299},
    {132, 3.411, 2942.463}, {126, 1.083, 20.775}, {115, 0.645, 0.980},
    {103, 0.636, 4694.003}, {102, 0.976, 15720.839}, {102, 4.267, 7.114},
    {99, 6.21, 2146.17}, {98, 0.68, 155.42}, {86, 5.98, 161000.69},
    {85, 1.30, 6275.96}, {85, 3.67, 71430.70}, {80, 1.81, 17260.15},
    {79, 3.04, 12036.46}, {75, 1.76, 5088.63}, {74, 3.50, 3154.69},
    {74, 4.68, 801.82}, {70, 0.83, 9437.76}, {62, 3.98, 8827.39},
    {61, 1.82, 7084.90}, {57, 2.78, 6286.60}, {56, 4.39, 14143.50},
    {56, 3.47, 6279.55}, {52, 0.19, 12139.55}, {52, 1.33, 1748.02},
    {51, 0.28, 5856.48}, {49, 0.49, 1194.45}, {41, 5.37, 8429.24},
    {41, 2.40, 19651.05}, {39, 6.17, 10447.39}, {37, 6.04, 10213.29},
    {37, 2.57, 1059.38}, {36, 1.71, 2352.87}, {36, 1.78, 6812.77},
    {33, 0.59, 17789.85}, {30, 0.44, 83996.85}, {30, 2.74, 1349.87},
    {25, 3.16, 4690.48},
};
static const VsopTerm EarthL1[] = {
    {628331966747, 0, 0}, {206059, 2.678235, 6283.075850}, {4303, 2.6351, 12566.1517},
    {425, 1.590, 3.523}, {119, 5.796, 26.298}, {109, 2.966, 1577.344},
    {93, 2.59, 18849.23}, {72, 1.14, 529.69}, {68, 1.87, 398.15},
    {67, 4.41, 5507.55}, {59, 2.89, 5223.69}, {56, 2.17, 155.42},
    {45, 0.40, 796.30}, {36, 0.47, 775.52}, {29, 2.65, 7.11},
    {21, 5.34, 0.98}, {19, 1.85, 5486.78}, {19, 4.97, 213.30},
    {17, 2.99, 6275.96}, {16, 0.03, 2544.31}, {16, 1.43, 2146.17},
    {15, 1.21, 10977.08}, {12, 2.83, 1748.02}, {12, 3.26, 5088.63},
    {12, 5.27, 1194.45}, {12, 2.08, 4694.00}, {11, 0.77, 553.57},
    {10, 1.30, 6286.60}, {10, 4.24, 1349.87}, {9, 2.70, 242.73},
    {9, 5.64, 951.72}, {8, 5.30, 2352.87}, {6, 2.65, 9437.76},
    {6, 4.67, 4690.48},
};
static const VsopTerm EarthL2[] = {
    {52919, 0, 0}, {8720, 1.0721, 6283.0758}, {309, 0.867, 12566.152},
    {27, 0.05, 3.52}, {16, 5.19, 26.30}, {16, 3.68, 155.42},
    {10, 0.76, 18849.23}, {9, 2.06, 77713.77}, {7, 0.83, 775.52},
    {5, 4.66, 1577.34}, {4, 1.03, 7.11}, {4, 3.44, 5573.14},
    {3, 5.14, 796.30}, {3, 6.05, 5507.55}, {3, 1.19, 242.73},
    {3, 6.12, 529.69}, {3, 0.31, 398.15}, {3, 2.28, 553.57},
    {2, 4.38, 5223.69}, {2, 3.75, 0.98},
};
static const VsopTerm EarthL3[] = {
    {289, 5.844, 6283.076}, {35, 0, 0}, {17, 5.49, 12566.15},
    {3, 5.20, 155.42}, {1, 4.72, 3.52}, {1, 5.30, 18849.23},
    {1, 5.97, 242.73},
};
static const VsopTerm EarthL4[] = {{114, 3.142, 0}, {8, 4.13, 6283.08}, {1, 3.84, 12566.15}};
static const VsopTerm EarthL5[] = {{1, 3.14, 0}};

// The Earth's distance from the sun in 1e-8 AU: only its largest terms, as
// the distance enters the longitude through the aberration alone
// (20.5" / R), where 1e-5 AU is worth a ten-thousandth of an arcsecond.
static const VsopTerm EarthR0[] = {
    {100013989, 0, 0}, {1670700, 3.0984635, 6283.0758500}, {13956, 3.05525, 12566.15170},
    {3084, 5.1985, 77713.7715}, {1628, 1.1739, 5753.3849}, {1576, 2.8469, 7860.4194},
};
static const VsopTerm EarthR1[] = {{103019, 1.107490, 6283.075850}, {1721, 1.0644, 12566.1517}};

template <int N> static double Series(const VsopTerm (&terms)[N], double tau)
{
    double sum = 0.0;
    for (const VsopTerm &t : terms)
        sum += t.amplitude * std::cos(t.phase + t.frequency * tau);
    return sum;
}

// One term of the nutation in longitude: multiples of D, M, M', F and
// Omega, and the coefficient in 0.0001" (constant and per century).
struct NutationTerm {
    signed char d, m, mp, f, om;
    double sine, sinePerCentury;
};

// The thirty largest terms of the IAU 1980 theory; the rest add up to
// less than 0.01", a quarter of a second of the sun's motion.
static const NutationTerm NutationTerms[] = {
    {0, 0, 0, 0, 1, -171996, -174.2}, {-2, 0, 0, 2, 2, -13187, -1.6},
    {0, 0, 0, 2, 2, -2274, -0.2}, {0, 0, 0, 0, 2, 2062, 0.2},
    {0, 1, 0, 0, 0, 1426, -3.4}, {0, 0, 1, 0, 0, 712, 0.1},
    {-2, 1, 0, 2, 2, -517, 1.2}, {0, 0, 0, 2, 1, -386, -0.4},
    {0, 0, 1, 2, 2, -301, 0}, {-2, -1, 0, 2, 2, 217, -0.5},
    {-2, 0, 1, 0, 0, -158, 0}, {-2, 0, 0, 2, 1, 129, 0.1},
    {0, 0, -1, 2, 2, 123, 0}, {2, 0, 0, 0, 0, 63, 0},
    {0, 0, 1, 0, 1, 63, 0.1}, {2, 0, -1, 2, 2, -59, 0},
    {0, 0, -1, 0, 1, -58, -0.1}, {0, 0, 1, 2, 1, -51, 0},
    {-2, 0, 2, 0, 0, 48, 0}, {0, 0, -2, 2, 1, 46, 0},
    {2, 0, 0, 2, 2, -38, 0}, {0, 0, 2, 2, 2, -31, 0},
    {0, 0, 2, 0, 0, 29, 0}, {-2, 0, 1, 2, 2, 29, 0},
    {0, 0, 0, 2, 0, 26, 0}, {-2, 0, 0, 2, 0, -22, 0},
    {0, 0, -1, 2, 1, 21, 0}, {0, 2, 0, 0, 0, 17, -0.1},
    {2, 0, -1, 0, 1, 16, 0}, {-2, 2, 0, 2, 2, -16, 0.1},
};

// Nutation in longitude, degrees, T in Julian centuries from J2000.
static double NutationInLongitude(double t)
{
    const double d = Radians(297.85036 + 445267.111480 * t - 0.0019142 * t * t + t * t * t / 189474.0);
    const double m = Radians(357.52772 + 35999.050340 * t - 0.0001603 * t * t - t * t * t / 300000.0);
    const double mp = Radians(134.96298 + 477198.867398 * t + 0.0086972 * t * t + t * t * t / 56250.0);
    const double f = Radians(93.27191 + 483202.017538 * t - 0.0036825 * t * t + t * t * t / 327270.0);
    const double om = Radians(125.04452 - 1934.136261 * t + 0.0020708 * t * t + t * t * t / 450000.0);
    double sum = 0.0;
    for (const NutationTerm &n : NutationTerms)
        sum += (n.sine + n.sinePerCentury * t) * std::sin(n.d * d + n.m * m + n.mp * mp + n.f * f + n.om * om);
    return sum * 0.0001 / 3600.0;
}

double SunApparentLongitude(double jde)
{
    const double tau = (jde - J2000) / 365250.0;
    const double l = Series(EarthL0, tau) +
                     tau * (Series(EarthL1, tau) +
                            tau * (Series(EarthL2, tau) +
                                   tau * (Series(EarthL3, tau) +
                                          tau * (Series(EarthL4, tau) + tau * Series(EarthL5, tau)))));
    const double r = (Series(EarthR0, tau) + tau * Series(EarthR1, tau)) * 1e-8;
    // Geocentric: the Earth's longitude turned half round; then to the FK5
    // frame, the true equinox (nutation) and the apparent place (aberration).
    const double geometric = l * 1e-8 * (180.0 / M_PI) + 180.0;
    const double fk5 = -0.09033 / 3600.0;
    const double aberration = -20.4898 / 3600.0 / r;
    return Normalized(geometric + fk5 + NutationInLongitude(tau * 10.0) + aberration);
}

double JdeOfSunLongitude(double degrees, double jdeGuess)
{
    // Newton's method with the sun's rate from its orbit's eccentricity
    // (0.953..1.020 degrees a day, highest at perihelion): each round gains
    // a factor of several hundred, so three or four reach a millisecond.
    double jde = jdeGuess;
    for (int round = 0; round < 8; round++) {
        const double anomaly = Radians(357.529 + 0.98560028 * (jde - J2000));
        const double rate = 0.98564736 * (1.0 + 2.0 * 0.0167 * std::cos(anomaly));
        const double step = Signed(degrees - SunApparentLongitude(jde)) / rate;
        jde += step;
        if (std::fabs(step) < 1e-7)
            break;
    }
    return jde;
}

// The new moon of 6 January 2000 and the mean synodic month.
static const double FirstNewMoon = 2451550.09766, SynodicMonth = 29.530588861;

long NewMoonNumberBefore(double jde)
{
    return (long)std::floor((jde - FirstNewMoon) / SynodicMonth);
}

// Periodic terms of a new moon, in days: coefficient, the power of E
// (the eccentricity factor) and the multiples of M, M', F and Omega.
struct NewMoonTerm {
    double coefficient;
    signed char e, m, mp, f, om;
};

static const NewMoonTerm NewMoonTerms[] = {
    {-0.40720, 0, 0, 1, 0, 0}, {0.17241, 1, 1, 0, 0, 0}, {0.01608, 0, 0, 2, 0, 0},
    {0.01039, 0, 0, 0, 2, 0}, {0.00739, 1, -1, 1, 0, 0}, {-0.00514, 1, 1, 1, 0, 0},
    {0.00208, 2, 2, 0, 0, 0}, {-0.00111, 0, 0, 1, -2, 0}, {-0.00057, 0, 0, 1, 2, 0},
    {0.00056, 1, 1, 2, 0, 0}, {-0.00042, 0, 0, 3, 0, 0}, {0.00042, 1, 1, 0, 2, 0},
    {0.00038, 1, 1, 0, -2, 0}, {-0.00024, 1, -1, 2, 0, 0}, {-0.00017, 0, 0, 0, 0, 1},
    {-0.00007, 0, 2, 1, 0, 0}, {0.00004, 0, 0, 2, -2, 0}, {0.00004, 0, 3, 0, 0, 0},
    {0.00003, 0, 1, 1, -2, 0}, {0.00003, 0, 0, 2, 2, 0}, {-0.00003, 0, 1, 1, 2, 0},
    {0.00003, 0, -1, 1, 2, 0}, {-0.00002, 0, -1, 1, -2, 0}, {-0.00002, 0, 1, 3, 0, 0},
    {0.00002, 0, 0, 4, 0, 0},
};

// The planetary arguments of a new moon: phase and rate per lunation (degrees)
// and the coefficient in days.
static const double PlanetaryTerms[14][3] = {
    {299.77, 0.107408, 0.000325}, {251.88, 0.016321, 0.000165}, {251.83, 26.651886, 0.000164},
    {349.42, 36.412478, 0.000126}, {84.66, 18.206239, 0.000110}, {141.74, 53.303771, 0.000062},
    {207.14, 2.453732, 0.000060}, {154.84, 7.306860, 0.000056}, {34.52, 27.261239, 0.000047},
    {207.19, 0.121824, 0.000042}, {291.34, 1.844379, 0.000040}, {161.72, 24.198154, 0.000037},
    {239.56, 25.513099, 0.000035}, {331.55, 3.592518, 0.000023},
};

double JdeOfNewMoon(long lunation)
{
    const double k = (double)lunation;
    const double t = k / 1236.85;
    const double t2 = t * t, t3 = t2 * t, t4 = t3 * t;
    const double mean = FirstNewMoon + SynodicMonth * k + 0.00015437 * t2 - 0.000000150 * t3 + 0.00000000073 * t4;
    const double e = 1.0 - 0.002516 * t - 0.0000074 * t2;
    const double m = Radians(2.5534 + 29.10535670 * k - 0.0000014 * t2 - 0.00000011 * t3);
    const double mp = Radians(201.5643 + 385.81693528 * k + 0.0107582 * t2 + 0.00001238 * t3 - 0.000000058 * t4);
    const double f = Radians(160.7108 + 390.67050284 * k - 0.0016118 * t2 - 0.00000227 * t3 + 0.000000011 * t4);
    const double om = Radians(124.7746 - 1.56375588 * k + 0.0020672 * t2 + 0.00000215 * t3);
    double sum = 0.0;
    for (const NewMoonTerm &n : NewMoonTerms) {
        const double factor = n.e == 0 ? 1.0 : n.e == 1 ? e : e * e;
        sum += n.coefficient * factor * std::sin(n.m * m + n.mp * mp + n.f * f + n.om * om);
    }
    for (int i = 0; i < 14; i++) {
        const double phase = PlanetaryTerms[i][0] + PlanetaryTerms[i][1] * k - (i == 0 ? 0.009173 * t2 : 0.0);
        sum += PlanetaryTerms[i][2] * std::sin(Radians(phase));
    }
    return mean + sum;
}

double AlmanacUncertainty(double jd)
{
    // A minute for the theories; Delta T's spread after Morrison and
    // Stephenson, about 4 s times the square of the centuries from 1820
    // (20 s in 1600, half a minute in 2100, hours by 9999).
    const double centuries = (DecimalYearOfJulianDay(jd) - 1820.0) / 100.0;
    return 60.0 + 4.0 * centuries * centuries;
}
