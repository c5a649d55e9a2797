// One alarm of an appointment (an iCalendar VALARM) and the instants it
// fires at for one occurrence. Instants are UTC seconds since 1970; the
// occurrence's start and end come as UTC instants too (an all-day
// occurrence's as the instants of its local midnights).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum AlarmRelation {
    AlarmBeforeStart,  // TRIGGER a duration, relative to the start (the default)
    AlarmBeforeEnd,    // TRIGGER;RELATED=END
    AlarmAbsolute,     // TRIGGER;VALUE=DATE-TIME
};

struct AlarmRule {
    AlarmRelation relation = AlarmBeforeStart;
    int64_t offset = 0;        // seconds after the start or end (negative: before)
    int64_t at = 0;            // the instant of an absolute trigger
    int repeat = 0;            // REPEAT: further times after the first
    int64_t interval = 0;      // DURATION between them, seconds
    int64_t acknowledged = 0;  // ACKNOWLEDGED instant, 0 for none
    std::string action = "DISPLAY";
};

// The largest REPEAT taken (a guard against a rule that would fire for
// years): further repeats are ignored.
#define ALARM_REPEAT_MAX 1000

// Parses an RFC 5545 duration ("-PT15M", "P1D", "-P1W", "PT1H30M") into
// seconds. Days count as 24 hours here. Returns false for anything else.
bool ParseIcalDuration(const std::string &text, int64_t *seconds);

// Parses a UTC date-time "YYYYMMDDTHHMMSSZ" into an instant. Returns false
// for anything else (a local time is no instant).
bool ParseIcalUtc(const std::string &text, int64_t *instant);

// Writes an instant as "YYYYMMDDTHHMMSSZ". This function can't fail.
std::string FormatIcalUtc(int64_t instant);

// Reads a VALARM's TRIGGER (its value and its RELATED and VALUE
// parameters, "" when absent), REPEAT and DURATION ("" when absent) and
// ACKNOWLEDGED ("" when absent). A REPEAT without a valid DURATION, or the
// reverse, is ignored, as RFC 5545 requires both or neither. Returns false
// when the trigger cannot be read (the alarm is then left out).
bool ReadAlarmRule(const std::string &trigger, const std::string &related, const std::string &valueType,
                   const std::string &repeat, const std::string &duration, const std::string &acknowledged,
                   AlarmRule *rule);

// The instants the rule fires at for an occurrence from start to end, in
// time order: the trigger, then each repeat. out is replaced. This function
// can't fail.
void AlarmInstants(const AlarmRule &rule, int64_t start, int64_t end, std::vector<int64_t> *out);

// How far before (positive) the occurrence's start the rule can fire at the
// earliest, and how far after it at the latest, for an occurrence lasting
// length seconds; absolute rules give 0 and 0 (they do not move with the
// occurrence). This function can't fail.
void AlarmReach(const AlarmRule &rule, int64_t length, int64_t *before, int64_t *after);
