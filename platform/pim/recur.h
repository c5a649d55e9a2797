// Recurrence rules of the calendar store (inside platform/pim only).
//
// A rule is parsed once (libical's parser, so every rule libical accepts is
// accepted) into a PimRule. The rules calendars actually write - DAILY,
// WEEKLY, MONTHLY and YEARLY with INTERVAL, COUNT, UNTIL, BYDAY (ordinals
// where RFC 5545 allows them), BYMONTHDAY (negatives too), BYMONTH,
// BYSETPOS and WKST - are expanded by a small exact expander that jumps
// straight to the period of interest; anything else goes to libical's
// iterator, which walks from the first occurrence. A differential test keeps
// the two equal.
//
// All times here are wall-clock times of one clock (local, or the zone of
// a series); the caller converts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pim/store.h"

enum PimFreq { PIM_FREQ_DAILY, PIM_FREQ_WEEKLY, PIM_FREQ_MONTHLY, PIM_FREQ_YEARLY, PIM_FREQ_OTHER };

// How UNTIL was written: it is resolved to the expansion clock by the caller.
enum PimUntilKind { PIM_UNTIL_NONE, PIM_UNTIL_FLOATING, PIM_UNTIL_DATE, PIM_UNTIL_UTC };

struct PimByDay {
    int ordinal;  // 0 = every such weekday of the period, else nth (negative from the end)
    int weekday;  // 0 Sunday .. 6 Saturday
};

struct PimRule {
    std::string text;  // the RRULE value as given
    PimFreq freq = PIM_FREQ_OTHER;
    int interval = 1;
    int count = 0;  // 0 = no COUNT
    PimUntilKind untilKind = PIM_UNTIL_NONE;
    PimTime until = 0;  // floating/date: wall-clock (a date: its 00:00); UTC: Unix seconds
    int wkst = 1;       // Monday unless WKST says otherwise
    std::vector<PimByDay> byday;
    std::vector<int> bymonthday;
    unsigned bymonthMask = 0;  // bit m for month m (1..12); 0 = no BYMONTH
    std::vector<int> bysetpos;
    bool repeatedByDay = false;  // a BYDAY entry named twice
    bool native = false;  // the small expander handles it
    // The further rules of a series with several RRULEs (text: one rule a
    // line): its occurrences are the union of all, each rule counting its
    // own COUNT.
    std::vector<PimRule> more;
};

// What the small expander works out of a rule's first start before it
// walks: the start's day and date, the first day of its week and the
// days of a week the rule takes. A series' plan keeps it, so that each
// query's expansion begins from it.
struct PimRuleStart {
    int64_t day = 0;
    int year = 0, month = 0, dom = 0;
    int64_t week0 = 0;      // first day of the start's week (by WKST)
    unsigned weekDays = 0;  // weekly: bit i for day week0 + i of a period when the rule takes its weekday
};

// The start of the walk of rule from dtstart. This function can't fail.
PimRuleStart PimRuleStartOf(const PimRule &rule, PimTime dtstart);

// Parses an RRULE value. Returns false with a reason in *error (may be null).
bool PimParseRule(const std::string &text, PimRule *rule, std::string *error);

// The last wall-clock moment UNTIL allows (inclusive), given the UTC
// offset function of the expansion clock for a UTC UNTIL; PIM_TIME_MAX when
// the rule has none. toClock converts Unix seconds to the clock.
PimTime PimRuleUntil(const PimRule &rule, PimTime (*toClock)(int64_t utc, const void *ctx), const void *ctx);

// The starts of the rule's occurrences in [from, to), ascending, dtstart
// counted as the first occurrence. until is PimRuleUntil's result; last is
// the start of the last occurrence when already known (PIM_TIME_MAX
// otherwise): with it, a COUNT rule needs no walk from the first
// occurrence. At most limit starts are appended. Returns false only when
// libical's iterator refuses the rule.
// start, when not null, is PimRuleStartOf(rule, dtstart), made before.
bool PimRuleExpand(const PimRule &rule, PimTime dtstart, PimTime until, PimTime last, PimTime from, PimTime to,
                   std::vector<PimTime> *out, size_t limit, const PimRuleStart *start = nullptr);

// The same expansion by each engine alone, for the differential test.
// The native one requires rule.native.
void PimRuleExpandNative(const PimRule &rule, PimTime dtstart, PimTime until, PimTime last, PimTime from,
                         PimTime to, std::vector<PimTime> *out, size_t limit, const PimRuleStart *start = nullptr);
bool PimRuleExpandLibical(const PimRule &rule, PimTime dtstart, PimTime until, PimTime last, PimTime from,
                          PimTime to, std::vector<PimTime> *out, size_t limit);

// The start of the last occurrence of a rule with COUNT or UNTIL,
// PIM_TIME_MAX when it goes on for ever (or past year 9999).
PimTime PimRuleLastStart(const PimRule &rule, PimTime dtstart, PimTime until);

// A moment later than every start a rule yields, on any clock: the end of
// the last year rules run to, and a day for the clock's offset.
PimTime PimRuleHorizon();

// --- Series ------------------------------------------------------------------

struct _icaltimezone;

// A series ready to expand: its rule, the clock it runs in and the bounds
// of its walk. The rule is not owned: it must outlive the plan.
struct PimSeriesPlan {
    const PimRule *rule = nullptr;      // null: only RDATEs
    _icaltimezone *zone = nullptr;      // null: local time
    PimTime clockStart = 0;             // the first start on the series' clock
    PimTime until = PIM_TIME_MAX;       // UNTIL on that clock
    PimTime last = PIM_TIME_MAX;        // the rule's last start on that clock (PIM_TIME_MAX: endless)
    PimRuleStart ruleStart;             // PimRuleStartOf(*rule, clockStart)
    std::vector<PimSeriesPlan> more;    // the plans of rule->more, in order
};

// Prepares the plan of a series: rule may be null when only RDATEs make
// the series; last is the rule's last start on its clock when known
// (PIM_TIME_MAX: computed here). Returns false with a reason for an unknown
// zone.
bool PimPrepareSeries(const PimRule *rule, const std::string &tzid, PimTime localStart, PimTime last,
                      PimSeriesPlan *plan, std::string *error);

// Local starts of the series' occurrences in [from, to), ascending:
// the rule's (dtstart first), RDATEs added, EXDATEs and exdays (both
// sorted) removed. At most limit starts.
void PimSeriesStarts(const PimSeriesPlan &plan, PimTime localStart, const std::vector<PimTime> &exdates,
                     const std::vector<PimTime> &exdays, const std::vector<PimTime> &rdates, PimTime from,
                     PimTime to, std::vector<PimTime> *out, size_t limit);

// The first local start at or after from that the series' rules or RDATEs
// make, EXDATEs and exdays aside; PIM_TIME_MAX when none comes.
PimTime PimSeriesNextStart(const PimSeriesPlan &plan, PimTime localStart, const std::vector<PimTime> &rdates,
                           PimTime from);

// The local start of the series' last occurrence (rule and RDATEs), or
// PIM_TIME_MAX when it is endless.
PimTime PimSeriesLastStart(const PimSeriesPlan &plan, PimTime localStart, const std::vector<PimTime> &rdates);
