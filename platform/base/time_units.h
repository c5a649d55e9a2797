// Lengths of the calendar's time units in seconds, for the date arithmetic
// of the program and the layer. Days are days of wall-clock time: no leap
// seconds, and a summer-time change is the zone conversion's business.
#pragma once

#include <cstdint>

constexpr int64_t SecondsPerMinute = 60;
constexpr int64_t SecondsPerHour = 60 * SecondsPerMinute;
constexpr int64_t SecondsPerDay = 24 * SecondsPerHour;
constexpr int64_t SecondsPerWeek = 7 * SecondsPerDay;
