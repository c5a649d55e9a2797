// A stretch of the alarm plan: the alarms of a span of time and when the
// next one after it fires. A process that waits for alarms keeps only this,
// and can have it planned by another process, which hands it over as text.
#pragma once

#include "platform/alarms/alarm_plan.h"

#include <cstdint>
#include <string>
#include <vector>

struct AlarmWindow {
    int64_t lo = 0, hi = 0;         // UTC instants: the span lo <= at < hi
    std::vector<DueAlarm> alarms;   // those that fire in it, in time order
    int64_t nextAt = INT64_MAX;     // the first alarm at or after hi; INT64_MAX: none
};

// The window [lo, hi) of a plan. This function can't fail.
AlarmWindow AlarmWindowOfPlan(const AlarmPlan &plan, int64_t lo, int64_t hi);

// The window as text: a line "window LO HI NEXT", a line for each alarm
// (its fields tab-separated; backslash, tab, CR and LF in the texts
// escaped) and "end". This function can't fail.
std::string AlarmWindowText(const AlarmWindow &window);

// Reads what AlarmWindowText wrote. Returns false (and *out untouched) for
// anything else, a text cut short among it.
bool ReadAlarmWindowText(const std::string &text, AlarmWindow *out);
