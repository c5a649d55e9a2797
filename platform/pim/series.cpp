// Series expansion: the rule on the series' clock (local or its zone),
// RDATEs added, EXDATEs removed, each start brought back to local time.
#include <libical/ical.h>

#include <algorithm>

#include "platform/pim/recur.h"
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
        plan->until = PimRuleUntil(*rule, plan->zone ? ZoneFromUtc : LocalFromUtc, plan->zone);
        plan->last = last != PIM_TIME_MAX ? last : PimRuleLastStart(*rule, plan->clockStart, plan->until);
        for (const PimRule &extra : rule->more) {
            PimSeriesPlan p = *plan;
            p.more.clear();
            p.rule = &extra;
            p.until = PimRuleUntil(extra, plan->zone ? ZoneFromUtc : LocalFromUtc, plan->zone);
            p.last = PimRuleLastStart(extra, plan->clockStart, p.until);
            plan->more.push_back(p);
        }
    }
    return true;
}

// The local starts of one rule of a plan in [from, to), appended.
static void RuleStarts(const PimSeriesPlan &plan, PimTime from, PimTime to, std::vector<PimTime> *out, size_t limit)
{
    if (!plan.zone) {
        PimRuleExpand(*plan.rule, plan.clockStart, plan.until, plan.last, from, to, out, limit);
        return;
    }
    // Summer-time changes move a zone's clock against local time by hours
    // at most; a day's margin each side, then an exact filter.
    const PimTime clockFrom = ToClock(plan, from) - SecondsPerDay;
    const PimTime clockTo = ToClock(plan, to) + SecondsPerDay;
    std::vector<PimTime> clock;
    PimRuleExpand(*plan.rule, plan.clockStart, plan.until, plan.last, clockFrom, clockTo, &clock, limit);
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
