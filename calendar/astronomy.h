// The sun's apparent longitude and the instants of new moons, for the
// almanac. Instants are Julian days: "JDE" in Terrestrial Time (the time of
// the theories), "JD" in Universal Time. Pure functions over doubles, with
// no tables read at run time.
//
// The theories (after Meeus, Astronomical Algorithms): the Earth from the
// truncated VSOP87 series of its appendix III, with the FK5 correction,
// nutation in longitude (chapter 22) and aberration (chapter 25); new moons
// from the series of chapter 49. Within 1900-2100 both agree with the
// published instants to well within a minute; farther away the error is
// dominated by Delta T, which nobody can know exactly (AlmanacUncertainty).
#pragma once

// Julian day of 1970-01-01 00:00 UT, the origin of the platform's day
// numbers (DaysFromCivil).
constexpr double JulianDayOf1970 = 2440587.5;

// Terrestrial minus Universal Time in seconds for a decimal year, from the
// polynomials of Espenak and Meeus (the NASA eclipse canon); past 2150 the
// long-term parabola. This function can't fail.
double DeltaTSeconds(double year);

// The decimal year of a Julian day (either time scale; the difference does
// not matter for Delta T). This function can't fail.
double DecimalYearOfJulianDay(double jd);

// The sun's apparent geocentric longitude in degrees, 0 <= result < 360,
// referred to the true equinox of the date, at the instant jde.
// This function can't fail.
double SunApparentLongitude(double jde);

// The instant (JDE) nearest jdeGuess at which the sun's apparent longitude
// is `degrees` (0..360). jdeGuess must lie within about two months of the
// answer. This function can't fail.
double JdeOfSunLongitude(double degrees, double jdeGuess);

// The instant (JDE) of new moon number k, counted from the new moon of
// 6 January 2000 (k = 0); k is an integer. This function can't fail.
double JdeOfNewMoon(long k);

// The number k of the last new moon at or before jde (within a day or so;
// callers check the neighbours). This function can't fail.
long NewMoonNumberBefore(double jde);

// Universal Time of an instant given in Terrestrial Time.
// This function can't fail.
double UniversalFromTerrestrial(double jde);

// How far (seconds) a computed instant near jd may lie from the true one:
// the theories' own error plus the uncertainty of Delta T, which grows
// with the square of the distance in centuries from the well-observed
// early nineteenth century. This function can't fail.
double AlmanacUncertainty(double jd);
