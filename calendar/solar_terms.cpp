#include "calendar/solar_terms.h"

#include <cmath>

#include "calendar/astronomy.h"
#include "platform/base/kernel.h"

static const double ExtraLongitudes[TermCount - (int)SolarTermCount] = {297, 27, 117, 207, 80, 100};

double LongitudeOfTerm(int term)
{
    return term < SolarTermCount ? 15.0 * term : ExtraLongitudes[term - SolarTermCount];
}

long JstDay(double jd)
{
    return (long)std::floor(jd + JstOffset - JulianDayOf1970);
}

// Each longitude is crossed once a year, so a guess from the mean year
// converges on the crossing within the year.
double ComputeTermInstant(int year, int term)
{
    const double tropicalYear = 365.2422;
    const double equinox = 2451623.81 + tropicalYear * (year - 2000);
    const long firstDay = DaysFromCivil(year, 1, 1), nextYear = DaysFromCivil(year + 1, 1, 1);
    const double longitude = LongitudeOfTerm(term);
    // Longitudes from 280 degrees on fall in January to March, before the
    // year's March equinox.
    const double offset = (longitude < 280.0 ? longitude : longitude - 360.0) / 360.0 * tropicalYear;
    double jd = UniversalFromTerrestrial(JdeOfSunLongitude(longitude, equinox + offset));
    // Over the millennia the calendar drifts from the seasons, and the
    // crossing near a guess in early January may fall in the December
    // before: the year's own crossing is then a year later.
    if (JstDay(jd) < firstDay)
        jd = UniversalFromTerrestrial(JdeOfSunLongitude(longitude, equinox + offset + tropicalYear));
    else if (JstDay(jd) >= nextYear)
        jd = UniversalFromTerrestrial(JdeOfSunLongitude(longitude, equinox + offset - tropicalYear));
    return jd;
}
