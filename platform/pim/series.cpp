// Series expansion: the rule on the series' clock (local or its zone),
// RDATEs added, EXDATEs removed, each start brought back to local time.
#include <libical/ical.h>

#include <algorithm>

#include "platform/pim/recur.h"
#include "platform/pim/ical.h"
#include "platform/base/time_units.h"
#include "platform/pim/zones.h"

// Wall-clock time in a zone of a UTC instant (the form PimRuleUntil takes).
static PimTime ZoneFromUtc(int64_t utc, const void *ctx)
{
    return PimZoneWallFromUtc(utc, (icaltimezone *)ctx);
}

static PimTime LocalFromUtc(int64_t utc, const void *)
{
    return PimUtcToLocal(utc);
}

static int64_t UtcFromZone(PimTime t, icaltimezone *zone)
{
    return PimZoneUtcFromWall(t, zone);
}

// Local time -> the plan's clock, and back.
static PimTime ToClock(const PimSeriesPlan &plan, PimTime local)
{
    return plan.zone ? ZoneFromUtc(PimLocalToUtc(local), plan.zone) : local;
}

static PimTime ToLocal(const PimSeriesPlan &plan, PimTime clock)
{
    return plan.zone ? PimUtcToLocal(UtcFromZone(clock, plan.zone)) : clock;
}

static bool FindZone(const std::string &tzid, icaltimezone **zone, std::string *error)
{
    *zone = nullptr;
    if (tzid.empty())
        return true;
    *zone = PimZoneFind(tzid);
    if (*zone == nullptr) {
        if (error)
            *error = "unknown time zone: " + tzid;
        return false;
    }
    return true;
}

bool PimPrepareSeries(const PimRule *rule, const std::string &tzid, PimTime localStart, PimTime last,
                      PimSeriesPlan *plan, std::string *error)
{
    *plan = PimSeriesPlan();
    if (!FindZone(tzid, &plan->zone, error))
        return false;
    plan->clockStart = ToClock(*plan, localStart);
    if (rule) {
        plan->rule = rule;
        plan->ruleStart = PimRuleStartOf(*rule, plan->clockStart);
        plan->until = PimRuleUntil(*rule, plan->zone ? ZoneFromUtc : LocalFromUtc, plan->zone);
        plan->last = last != PIM_TIME_MAX ? last : PimRuleLastStart(*rule, plan->clockStart, plan->until);
        for (const PimRule &extra : rule->more) {
            PimSeriesPlan p = *plan;
            p.more.clear();
            p.rule = &extra;
            p.ruleStart = PimRuleStartOf(extra, plan->clockStart);
            p.until = PimRuleUntil(extra, plan->zone ? ZoneFromUtc : LocalFromUtc, plan->zone);
            p.last = PimRuleLastStart(extra, plan->clockStart, p.until);
            plan->more.push_back(p);
        }
    }
    return true;
}

// Where a walk of a zone's clock begins for starts from a local time on.
// Summer-time changes move a zone's clock against local time by hours at
// most: a day's margin, then an exact filter. Before the first year the
// store holds, and past the years rules run to (PimRuleHorizon), the walk
// is open: the zone's clock is not read at times it cannot hold.
static PimTime ClockFrom(const PimSeriesPlan &plan, PimTime from)
{
    return from < PimTimeFromCivil(ICAL_MIN_YEAR, 1, 1) ? PIM_TIME_MIN : ToClock(plan, from) - SecondsPerDay;
}

// The local starts of one rule of a plan in [from, to), appended.
static void RuleStarts(const PimSeriesPlan &plan, PimTime from, PimTime to, std::vector<PimTime> *out, size_t limit)
{
    if (!plan.zone) {
        PimRuleExpand(*plan.rule, plan.clockStart, plan.until, plan.last, from, to, out, limit, &plan.ruleStart);
        return;
    }
    const PimTime clockFrom = ClockFrom(plan, from);
    const PimTime clockTo = to > PimRuleHorizon() ? PIM_TIME_MAX : ToClock(plan, to) + SecondsPerDay;
    std::vector<PimTime> clock;
    PimRuleExpand(*plan.rule, plan.clockStart, plan.until, plan.last, clockFrom, clockTo, &clock, limit,
                  &plan.ruleStart);
    // The zone works out its changes a few years past the latest time it
    // was asked about, anew each time: the latest start first has them
    // worked out once instead of year by year along the walk.
    if (!clock.empty())
        ToLocal(plan, clock.back());
    for (PimTime c : clock) {
        const PimTime t = ToLocal(plan, c);
        if (t >= from && t < to)
            out->push_back(t);
    }
}

// Whether a local start is removed by an EXDATE or an exday.
static bool Excluded(PimTime t, const std::vector<PimTime> &exdates, const std::vector<PimTime> &exdays)
{
    return std::binary_search(exdates.begin(), exdates.end(), t) ||
           (!exdays.empty() && std::binary_search(exdays.begin(), exdays.end(), PimDayStart(t)));
}

void PimSeriesStarts(const PimSeriesPlan &plan, PimTime localStart, const std::vector<PimTime> &exdates,
                     const std::vector<PimTime> &exdays, const std::vector<PimTime> &rdates, PimTime from,
                     PimTime to, std::vector<PimTime> *out, size_t limit)
{
    if (from >= to)
        return;
    const size_t first = out->size();
    if (plan.rule) {
        RuleStarts(plan, from, to, out, limit);
        for (const PimSeriesPlan &extra : plan.more)
            RuleStarts(extra, from, to, out, limit);
    } else if (localStart >= from && localStart < to) {
        out->push_back(localStart);  // a series of RDATEs starts with its start
    }
    for (PimTime r : rdates)
        if (r >= from && r < to)
            out->push_back(r);
    if (!rdates.empty() || plan.zone || !plan.more.empty()) {
        std::sort(out->begin() + (long)first, out->end());
        out->erase(std::unique(out->begin() + (long)first, out->end()), out->end());
    }
    if (!exdates.empty() || !exdays.empty())
        out->erase(std::remove_if(out->begin() + (long)first, out->end(),
                                  [&](PimTime t) { return Excluded(t, exdates, exdays); }),
                   out->end());
    if (out->size() - first > limit)
        out->resize(first + limit);
}

// The first local start at or after from of one rule of a plan;
// PIM_TIME_MAX when none comes. A zone's clock is walked from a day early
// (its margin), in batches that grow to pass a busy day quickly.
static PimTime RuleNextStart(const PimSeriesPlan &plan, PimTime from)
{
    PimTime clockFrom = plan.zone ? ClockFrom(plan, from) : from;
    std::vector<PimTime> clock;
    for (size_t batch = 16;; batch *= 2) {
        clock.clear();
        PimRuleExpand(*plan.rule, plan.clockStart, plan.until, plan.last, clockFrom, PIM_TIME_MAX, &clock, batch,
                      &plan.ruleStart);
        for (PimTime c : clock) {
            const PimTime t = ToLocal(plan, c);
            if (t >= from)
                return t;
        }
        if (clock.size() < batch)
            return PIM_TIME_MAX;
        clockFrom = clock.back() + 1;
    }
}

PimTime PimSeriesNextStart(const PimSeriesPlan &plan, PimTime localStart, const std::vector<PimTime> &rdates,
                           PimTime from)
{
    PimTime next = PIM_TIME_MAX;
    if (plan.rule) {
        next = RuleNextStart(plan, from);
        for (const PimSeriesPlan &extra : plan.more)
            next = std::min(next, RuleNextStart(extra, from));
    } else if (localStart >= from) {
        next = localStart;
    }
    for (PimTime r : rdates)
        if (r >= from)
            next = std::min(next, r);
    return next;
}

PimTime PimSeriesLastStart(const PimSeriesPlan &plan, PimTime localStart, const std::vector<PimTime> &rdates)
{
    PimTime last = localStart;
    if (plan.rule) {
        if (plan.last == PIM_TIME_MAX)
            return PIM_TIME_MAX;
        last = std::max(last, ToLocal(plan, plan.last));
        for (const PimSeriesPlan &extra : plan.more) {
            if (extra.last == PIM_TIME_MAX)
                return PIM_TIME_MAX;
            last = std::max(last, ToLocal(extra, extra.last));
        }
    }
    for (PimTime r : rdates)
        last = std::max(last, r);
    return last;
}

bool PimRuleValid(const std::string &rrule, std::string *error)
{
    PimRule rule;
    return PimParseRule(rrule, &rule, error);
}

bool PimExpandSeries(const PimAppointment &series, PimTime from, PimTime to, std::vector<PimTime> *starts,
                     std::string *error)
{
    PimRule rule;
    if (!series.rrule.empty() && !PimParseRule(series.rrule, &rule, error))
        return false;
    PimSeriesPlan plan;
    if (!PimPrepareSeries(series.rrule.empty() ? nullptr : &rule, series.tzid, series.start, PIM_TIME_MAX, &plan,
                          error))
        return false;
    std::vector<PimTime> exdates = series.exdates, exdays = series.exdays;
    std::sort(exdates.begin(), exdates.end());
    std::sort(exdays.begin(), exdays.end());
    starts->clear();
    PimSeriesStarts(plan, series.start, exdates, exdays, series.rdates, from, to, starts, PIM_EXPAND_LIMIT);
    return true;
}
