#include "platform/alarms/alarm_plan.h"
#include "platform/base/time_units.h"

#include <algorithm>
#include <climits>

int64_t AlarmInstantOf(PimTime local)
{
    return PimLocalToUtc(local);
}

// An alarm instant is done when the user acknowledged at or after it.
static bool Acknowledged(const AlarmRule &rule, int64_t lastAck, int64_t at)
{
    return at <= std::max(rule.acknowledged, lastAck);
}

void AlarmPlan::AddFixed(size_t event, const std::vector<AlarmRule> &rules, PimTime start, PimTime end,
                         PimTime recurrenceId, int64_t lastAck)
{
    std::vector<int64_t> instants;
    for (const AlarmRule &rule : rules) {
        AlarmInstants(rule, AlarmInstantOf(start), AlarmInstantOf(end), &instants);
        for (int64_t at : instants)
            if (!Acknowledged(rule, lastAck, at))
                fixed_.push_back({at, event, start, end, recurrenceId, false});
    }
}

void AlarmPlan::Update(const std::vector<int64_t> &ids, std::vector<AlarmEvent> fresh)
{
    std::vector<AlarmEvent> events = std::move(events_);
    events.erase(std::remove_if(events.begin(), events.end(),
                                [&ids](const AlarmEvent &e) { return std::binary_search(ids.begin(), ids.end(), e.id); }),
                 events.end());
    for (AlarmEvent &e : fresh)
        events.push_back(std::move(e));
    Build(std::move(events));
}

void AlarmPlan::Build(std::vector<AlarmEvent> events)
{
    events_ = std::move(events);
    fixed_.clear();
    series_.clear();
    reachBefore_.assign(events_.size(), 0);
    reachAfter_.assign(events_.size(), 0);
    for (size_t i = 0; i < events_.size(); i++) {
        const AlarmEvent &e = events_[i];
        const PimTime length = e.end - e.start;
        if (!e.series) {
            AddFixed(i, e.alarms, e.start, e.end, e.start, e.lastAck);
        } else {
            series_.push_back(i);
            std::vector<AlarmRule> absolute;
            for (const AlarmRule &rule : e.alarms) {
                int64_t before, after;
                AlarmReach(rule, length, &before, &after);
                reachBefore_[i] = std::max(reachBefore_[i], before);
                reachAfter_[i] = std::max(reachAfter_[i], after);
                if (rule.relation == AlarmAbsolute)
                    absolute.push_back(rule);
            }
            // An absolute trigger fires once for the whole series.
            AddFixed(i, absolute, e.start, e.end, e.start, e.lastAck);
            for (const AlarmChanged &c : e.changed)
                if (!c.cancelled)
                    AddFixed(i, c.alarms, c.start, c.end, c.recurrenceId, e.lastAck);
        }
        for (const AlarmSnooze &z : e.snoozes) {
            if (z.until <= e.lastAck)
                continue;
            PimTime start = z.recurrenceId, end = z.recurrenceId + length;
            for (const AlarmChanged &c : e.changed)
                if (c.recurrenceId == z.recurrenceId)
                    start = c.start, end = c.end;
            fixed_.push_back({z.until, i, start, end, z.recurrenceId, true});
        }
    }
    std::sort(fixed_.begin(), fixed_.end(), [](const Fixed &a, const Fixed &b) { return a.at < b.at; });
}

DueAlarm AlarmPlan::Due(size_t event, int64_t at, PimTime start, PimTime end, PimTime recurrenceId,
                        bool snoozed) const
{
    const AlarmEvent &e = events_[event];
    DueAlarm d;
    d.at = at;
    d.id = e.id;
    d.uid = e.uid;
    d.subject = e.subject;
    d.location = e.location;
    for (const AlarmChanged &c : e.changed)
        if (c.recurrenceId == recurrenceId && e.series)
            d.subject = c.subject, d.location = c.location;
    d.start = start;
    d.end = end;
    d.recurrenceId = recurrenceId;
    d.recurring = e.series != nullptr;
    d.allDay = e.allDay;
    d.snoozed = snoozed;
    return d;
}

// The relative alarms of one series' unchanged occurrences at lo <= at < hi.
void AlarmPlan::SeriesBetween(size_t event, int64_t lo, int64_t hi, std::vector<DueAlarm> *out) const
{
    const AlarmEvent &e = events_[event];
    const PimAppointment &s = *e.series;
    // A start lies within the alarms' reach of the window; a day each side
    // covers any zone offset between local and UTC.
    const PimTime from = PimUtcToLocal(lo) - reachAfter_[event] - SecondsPerDay;
    const PimTime to = PimUtcToLocal(hi) + reachBefore_[event] + SecondsPerDay;
    std::vector<PimTime> starts;
    if (!PimExpandSeries(s, std::max(from, s.start), to, &starts, nullptr))
        return;
    std::vector<int64_t> instants;
    for (PimTime start : starts) {
        bool changed = false;
        for (const AlarmChanged &c : e.changed)
            changed = changed || c.recurrenceId == start;
        if (changed)
            continue;
        const PimTime end = start + (s.end - s.start);
        for (const AlarmRule &rule : e.alarms) {
            if (rule.relation == AlarmAbsolute)
                continue;
            AlarmInstants(rule, AlarmInstantOf(start), AlarmInstantOf(end), &instants);
            for (int64_t at : instants)
                if (at >= lo && at < hi && !Acknowledged(rule, e.lastAck, at))
                    out->push_back(Due(event, at, start, end, start, false));
        }
    }
}

void AlarmPlan::Between(int64_t lo, int64_t hi, std::vector<DueAlarm> *out) const
{
    out->clear();
    if (hi <= lo)
        return;
    auto first = std::lower_bound(fixed_.begin(), fixed_.end(), lo,
                                  [](const Fixed &f, int64_t at) { return f.at < at; });
    for (auto it = first; it != fixed_.end() && it->at < hi; ++it)
        out->push_back(Due(it->event, it->at, it->start, it->end, it->recurrenceId, it->snoozed));
    for (size_t event : series_)
        SeriesBetween(event, lo, hi, out);
    std::sort(out->begin(), out->end(), [](const DueAlarm &a, const DueAlarm &b) {
        if (a.at != b.at)
            return a.at < b.at;
        if (a.start != b.start)
            return a.start < b.start;
        return a.id < b.id;
    });
}

bool AlarmPlan::Next(int64_t from, std::vector<DueAlarm> *out) const
{
    out->clear();
    // The nearest fixed alarm bounds the search for the series.
    auto fixed = std::lower_bound(fixed_.begin(), fixed_.end(), from,
                                  [](const Fixed &f, int64_t at) { return f.at < at; });
    const int64_t limit = from + (int64_t)ALARM_LOOKAHEAD_DAYS * SecondsPerDay;
    const int64_t pastFixed = fixed != fixed_.end() ? fixed->at + 1 : INT64_MAX;
    std::vector<DueAlarm> found;
    for (int64_t span = SecondsPerDay;; span *= 8) {
        const int64_t hi = std::min({from + span, limit, pastFixed});
        Between(from, hi, &found);
        if (!found.empty() || hi == pastFixed || hi == limit)
            break;
    }
    if (found.empty())
        return false;
    for (const DueAlarm &d : found)
        if (d.at == found.front().at)
            out->push_back(d);
    return true;
}
