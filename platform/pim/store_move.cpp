// Moving a series, whole or from one occurrence on, with everything that
// names its occurrences: removed and extra dates, the rule's end and days,
// changed and cancelled occurrences.
#include <algorithm>

#include "platform/pim/ical.h"
#include "platform/pim/ical_text.h"
#include "platform/base/time_units.h"
#include "platform/pim/store_internal.h"
#include "platform/pim/zones.h"

namespace {

const char *const WeekdayCodes[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// The series with its rule and RDATEs only: the occurrences nothing removed.
PimAppointment Bare(const PimAppointment &a)
{
    PimAppointment bare = a;
    bare.exdates.clear();
    bare.exdays.clear();
    bare.overrides.clear();
    return bare;
}

// A move of a series by delta, as it moves the local times that name its
// occurrences: on the clock its rule runs on. A zoned series' first start
// moves by as much on its zone's clock (clockDelta) as it does here, and so
// does every occurrence, whatever summer time does between the two zones.
struct SeriesShift {
    _icaltimezone *zone = nullptr;
    PimTime delta = 0;
    PimTime clockDelta = 0;

    SeriesShift(const PimAppointment &a, PimTime d) : zone(a.tzid.empty() ? nullptr : PimZoneFind(a.tzid)), delta(d)
    {
        clockDelta = zone ? Clock(a.start + delta) - Clock(a.start) : delta;
    }
    PimTime Clock(PimTime local) const { return zone ? PimZoneWallFromUtc(PimLocalToUtc(local), zone) : local; }
    PimTime operator()(PimTime local) const
    {
        return zone ? PimUtcToLocal(PimZoneUtcFromWall(Clock(local) + clockDelta, zone)) : local + delta;
    }
    // Whole days the first start crosses on the series' clock.
    int64_t Days(PimTime start) const
    {
        return (PimDayStart(Clock(start) + clockDelta) - PimDayStart(Clock(start))) / SecondsPerDay;
    }
};

// Where the occurrences of removed day `day` land after the move.
void MoveDay(const PimAppointment &before, PimTime day, const SeriesShift &shift, std::vector<PimTime> *out)
{
    std::vector<PimTime> starts;
    if (PimExpandSeries(Bare(before), day, day + SecondsPerDay, &starts, nullptr) && !starts.empty()) {
        for (PimTime t : starts)
            out->push_back(PimDayStart(shift(t)));
        return;
    }
    // No occurrence that day: the day moves as one at the series' time would.
    out->push_back(PimDayStart(shift(day + (before.start - PimDayStart(before.start)))));
}

// Each rule of a series' text (one a line) as change makes it.
template <typename F>
std::string EachRule(const std::string &rrule, F change)
{
    std::string out;
    size_t at = 0;
    while (at < rrule.size()) {
        size_t end = rrule.find('\n', at);
        if (end == std::string::npos)
            end = rrule.size();
        out += (out.empty() ? "" : "\n") + change(rrule.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// An UNTIL moved past the years every door takes ends the rule no sooner
// than their last second does (nor later than their first).
PimTime InsideYears(PimTime until)
{
    return std::clamp(until, PimTimeFromCivil(ICAL_MIN_YEAR, 1, 1), PimTimeFromCivil(ICAL_MAX_YEAR, 12, 31, 23, 59, 59));
}

// One rule of a series moved by shift (days: whole days crossed): UNTIL in
// its own form, plain weekdays and days of the month along. A UTC UNTIL
// moves as an occurrence at that instant does, on the series' clock: across
// a change of summer time its instant moves by an hour more or less.
std::string MovedRule(const std::string &rrule, const SeriesShift &shift, int64_t days)
{
    const PimTime delta = shift.clockDelta;
    PimRule rule;
    if (rrule.empty() || !PimParseRule(rrule, &rule, nullptr))
        return rrule;
    std::string out = rrule;
    if (rule.untilKind == PIM_UNTIL_DATE)
        out = PimRuleWithPart(out, "UNTIL", IcalCivilValue(InsideYears(rule.until + days * SecondsPerDay), false));
    else if (rule.untilKind == PIM_UNTIL_FLOATING)
        out = PimRuleWithPart(out, "UNTIL", IcalCivilValue(InsideYears(rule.until + delta), true));
    else if (rule.untilKind == PIM_UNTIL_UTC)
        out = PimRuleWithPart(out, "UNTIL",
                              IcalCivilValue(InsideYears(PimLocalToUtc(shift(PimUtcToLocal(rule.until)))), true) + "Z");
    const int weekdays = (int)(((days % 7) + 7) % 7);
    bool plainDays = !rule.byday.empty();
    for (const PimByDay &d : rule.byday)
        plainDays = plainDays && d.ordinal == 0;
    if (weekdays != 0 && plainDays) {
        std::string list;
        for (const PimByDay &d : rule.byday)
            list += (list.empty() ? "" : ",") + std::string(WeekdayCodes[(d.weekday + weekdays) % 7]);
        out = PimRuleWithPart(out, "BYDAY", list);
    }
    // Days of the month move when none leaves the days every month has.
    bool inside = days != 0 && !rule.bymonthday.empty();
    for (int d : rule.bymonthday)
        inside = inside && d + days >= 1 && d + days <= 28 && d >= 1;
    if (inside) {
        std::string list;
        for (int d : rule.bymonthday)
            list += (list.empty() ? "" : ",") + std::to_string(d + days);
        out = PimRuleWithPart(out, "BYMONTHDAY", list);
    }
    return out;
}

// Keeps what names occurrences before at (before true) or from at on.
void KeepSide(PimAppointment *a, PimTime at, bool before)
{
    auto drop = [&](PimTime t, PimTime edge) { return (t < edge) != before; };
    auto dropTimes = [&](std::vector<PimTime> &v, PimTime edge) {
        v.erase(std::remove_if(v.begin(), v.end(), [&](PimTime t) { return drop(t, edge); }), v.end());
    };
    dropTimes(a->exdates, at);
    dropTimes(a->rdates, at);
    dropTimes(a->exdays, PimDayStart(at));
    a->overrides.erase(std::remove_if(a->overrides.begin(), a->overrides.end(),
                                      [&](const PimOverride &o) { return drop(o.recurrenceId, at); }),
                       a->overrides.end());
}

// The UNTIL that ends a series just before at, in the form its start is
// written in: a date for dates, UTC for a zoned or UTC start, else floating.
std::string UntilBefore(const PimAppointment &series, PimTime at)
{
    if (series.allDay)
        return IcalCivilValue(PimDayStart(at) - SecondsPerDay, false);
    IcalTimeForm form = IcalLocalForm();
    for (const std::string &line : IcalTextLines(series.ical))
        if (IcalLineName(line) == "DTSTART")
            form = IcalTimeFormOf(line);
    if (form.utc || !form.tzid.empty() || !series.tzid.empty())
        return IcalCivilValue(PimLocalToUtc(at - 1), true) + "Z";
    return IcalCivilValue(at - 1, true);
}

// How many of the first starts from the split on a split must keep (with
// the last start): a rule started again elsewhere shows in its first ones.
const size_t SplitStartsCompared = 100;

// The first starts of a series from `from` on (at most count), EXDATEs
// aside, and the start of its last occurrence (PIM_TIME_MAX: endless).
// False when its rule or zone cannot be expanded.
bool StartsFrom(const PimAppointment &a, PimTime from, size_t count, std::vector<PimTime> *starts, PimTime *last)
{
    PimRule rule;
    if (!a.rrule.empty() && !PimParseRule(a.rrule, &rule, nullptr))
        return false;
    PimSeriesPlan plan;
    if (!PimPrepareSeries(a.rrule.empty() ? nullptr : &rule, a.tzid, a.start, PIM_TIME_MAX, &plan, nullptr))
        return false;
    PimSeriesStarts(plan, a.start, {}, {}, a.rdates, from, PIM_TIME_MAX, starts, count);
    *last = PimSeriesLastStart(plan, a.start, a.rdates);
    return true;
}

}  // namespace

bool PimSplitKeepsStarts(const PimAppointment &series, const PimAppointment &following, PimTime at)
{
    // A lone rule starts again at one of its own occurrences, which keeps
    // them all; the walk of a long COUNT to its last start is spared.
    if (series.rdates.empty() && series.rrule.find('\n') == std::string::npos)
        return true;
    std::vector<PimTime> was, now;
    PimTime wasLast = 0, nowLast = 0;
    return StartsFrom(series, at, SplitStartsCompared, &was, &wasLast) &&
           StartsFrom(following, at, SplitStartsCompared, &now, &nowLast) && was == now && wasLast == nowLast;
}

void PimShiftSeries(PimAppointment *a, PimTime delta)
{
    if (delta == 0)
        return;
    const PimAppointment before = *a;
    const SeriesShift shift(before, delta);
    const int64_t days = shift.Days(a->start);
    std::vector<PimTime> exdays;
    for (PimTime day : before.exdays)
        MoveDay(before, day, shift, &exdays);
    a->exdays = exdays;
    for (PimTime &t : a->exdates)
        t = shift(t);
    for (PimTime &t : a->rdates)
        t = shift(t);
    for (PimOverride &o : a->overrides) {
        o.recurrenceId = shift(o.recurrenceId);
        if (!o.cancelled)
            o.start += delta, o.end += delta;
    }
    a->rrule = EachRule(a->rrule, [&](const std::string &rule) { return MovedRule(rule, shift, days); });
    a->start += delta;
    a->end += delta;
}

bool PimSplitSeries(PimAppointment *series, PimTime at, PimAppointment *following, std::string *error)
{
    std::string why;
    if (!series->IsSeries() || at <= series->start)
        why = "the occurrence is not one after the first of a series";
    else if (!series->rrule.empty() && !PimRuleValid(series->rrule, &why))
        why = "the series' rule cannot be expanded here (" + why + ")";
    if (!why.empty()) {
        if (error)
            *error = why;
        return false;
    }
    *following = *series;
    following->id = 0;
    following->uid.clear();
    following->ical.clear();
    following->created = following->modified = 0;
    for (PimOverride &o : following->overrides)
        o.ical.clear();
    following->start = at;
    following->end = at + (series->end - series->start);
    // Each rule's COUNT counts its own occurrences: the following series
    // has what is left of them.
    following->rrule = EachRule(series->rrule, [&](const std::string &rule) {
        const std::string count = PimRuleParts(rule)["COUNT"];
        if (count.empty())
            return rule;
        PimAppointment one = Bare(*series);
        one.rdates.clear();
        one.rrule = rule;
        std::vector<PimTime> before;
        PimExpandSeries(one, series->start, at, &before, nullptr);
        return PimRuleWithPart(rule, "COUNT", std::to_string(std::max(1L, atol(count.c_str()) - (long)before.size())));
    });
    KeepSide(following, at, false);
    const std::string until = UntilBefore(*series, at);
    series->rrule = EachRule(series->rrule, [&](const std::string &rule) {
        return PimRuleWithPart(PimRuleWithPart(rule, "COUNT", ""), "UNTIL", until);
    });
    KeepSide(series, at, true);
    return true;
}

PimStatus PimStoreMoveSeries(PimStore *s, int64_t id, PimTime from, PimTime delta, int64_t *newId)
{
    if (newId)
        *newId = 0;
    return InTransaction(s, [&] {
        PimAppointment a;
        PimStatus status = PimStoreGet(s, id, &a);
        if (status != PIM_OK)
            return status;
        if (from == PIM_TIME_MIN || from <= a.start || !a.IsSeries()) {
            PimShiftSeries(&a, delta);
            return PimStoreUpdate(s, &a);
        }
        const PimAppointment before = a;
        PimAppointment following;
        std::string why;
        if (!PimSplitSeries(&a, from, &following, &why))
            return Fail(s, PIM_INVALID, "cannot move the occurrences from that one on: " + why);
        if (!PimSplitKeepsStarts(before, following, from))
            return Fail(s, PIM_INVALID, "cannot move the occurrences from that one on: the series' rules would not "
                                        "make the same occurrences from it on");
        PimShiftSeries(&following, delta);
        status = PimStoreUpdate(s, &a);
        if (status == PIM_OK)
            status = PimStoreInsert(s, &following);
        if (status == PIM_OK && newId)
            *newId = following.id;
        return status;
    });
}

PimStatus PimStoreDeleteFollowing(PimStore *s, int64_t id, PimTime from)
{
    return InTransaction(s, [&] {
        PimAppointment a;
        PimStatus status = PimStoreGet(s, id, &a);
        if (status != PIM_OK)
            return status;
        if (from <= a.start)
            return PimStoreDelete(s, id);
        PimAppointment following;
        std::string why;
        if (!PimSplitSeries(&a, from, &following, &why))
            return Fail(s, PIM_INVALID, "cannot delete the occurrences from that one on: " + why);
        return PimStoreUpdate(s, &a);
    });
}
