// Equinox days in Japan Standard Time, the days of the two equinox holidays.
#pragma once

#include "platform/base/wintypes.h"

// Day of the month of the vernal (March) or autumnal (September) equinox of
// year, as published for Japan (1900-2099) or computed from the sun's
// position (later years). Always a day of the equinox month.
// This function can't fail.
BYTE EquinoxDay(unsigned year, bool autumnal);

// The equinox day computed from the sun's apparent longitude alone, for any
// year from 1000 on; EquinoxDay uses it after 2099. Exposed so that it can
// be checked against the published days. This function can't fail.
BYTE AstronomicalEquinoxDay(unsigned year, bool autumnal);
