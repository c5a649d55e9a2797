// The instants of the sun's longitudes the almanac uses: the 24 節気 and
// the starts of 土用, 入梅 and 半夏生, found by solving the sun's series
// (calendar/astronomy.h). The almanac reads the years around the present
// from a table that the build makes with these same functions
// (solar_terms_table.cpp), so a start-up costs no series.
#pragma once

#include "calendar/almanac.h"

// Terms by index: the 24 節気 by longitude / 15 degrees, then the four 土用
// starts, 入梅 and 半夏生.
enum { DoyoWinter = SolarTermCount, DoyoSpring, DoyoSummer, DoyoAutumn, NyubaiTerm, HangeshoTerm, TermCount };

// Day numbers are the platform's days since 1970-01-01 (DaysFromCivil),
// counted in Japan Standard Time, nine hours east of Greenwich.
constexpr double JstOffset = 9.0 / 24.0;

// The sun's longitude of a term in degrees.
double LongitudeOfTerm(int term);

// JST day number of an instant in Universal Time.
long JstDay(double jd);

// The instant (JD, Universal Time) at which the sun reaches the term's
// longitude on a JST day of year. This function can't fail.
double ComputeTermInstant(int year, int term);
