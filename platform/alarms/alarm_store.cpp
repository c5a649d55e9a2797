#include "platform/alarms/alarm_store.h"

#include <cctype>
#include <malloc.h>
#include <cstdlib>
#include <cstring>

namespace {

const char *const LastAck = "X-MOZ-LASTACK";
const char *const Snooze = "X-MOZ-SNOOZE-TIME";

AlarmRule RuleOf(const PimAlarm &a)
{
    AlarmRule r;
    r.relation = a.absolute ? AlarmAbsolute : a.fromEnd ? AlarmBeforeEnd : AlarmBeforeStart;
    r.offset = a.offset;
    r.at = a.at;
    r.repeat = std::min(a.repeat, ALARM_REPEAT_MAX);
    r.interval = a.interval;
    r.action = a.action;
    ParseIcalUtc(AlarmTextProperty(a.ical, "ACKNOWLEDGED"), &r.acknowledged);
    return r;
}

std::vector<AlarmRule> RulesOf(const std::string &vevent)
{
    std::vector<AlarmRule> rules;
    if (vevent.find("BEGIN:VALARM") == std::string::npos)
        return rules;
    for (const PimAlarm &a : PimAlarmsOfText(vevent))
        rules.push_back(RuleOf(a));
    return rules;
}

// The snoozes an event's text holds: X-MOZ-SNOOZE-TIME for a single one,
// X-MOZ-SNOOZE-TIME-<microseconds> for occurrences of a series.
std::vector<AlarmSnooze> SnoozesOf(const PimAppointment &a)
{
    std::vector<AlarmSnooze> snoozes;
    for (const auto &[name, value] : EventPropertiesNamed(a.ical, Snooze)) {
        AlarmSnooze z;
        if (!ParseIcalUtc(value, &z.until))
            continue;
        if (name == Snooze) {
            z.recurrenceId = a.start;
        } else if (name[strlen(Snooze)] == '-') {
            const long long micros = atoll(name.c_str() + strlen(Snooze) + 1);
            const int64_t instant = micros / 1000000;
            z.recurrenceId = a.allDay ? instant : PimUtcToLocal(instant);
        } else {
            continue;
        }
        snoozes.push_back(z);
    }
    return snoozes;
}

// The appointment's text that holds the occurrence's alarms: a changed
// occurrence's own, else the series'.
std::string *AlarmTextOf(PimAppointment *a, PimTime recurrenceId)
{
    for (PimOverride &o : a->overrides)
        if (o.recurrenceId == recurrenceId && !o.ical.empty())
            return &o.ical;
    return &a->ical;
}

}  // namespace

std::string SnoozePropertyName(PimTime recurrenceId, bool allDay)
{
    const int64_t instant = allDay ? recurrenceId : PimLocalToUtc(recurrenceId);
    return std::string(Snooze) + "-" + std::to_string(instant * 1000000);
}

bool AlarmEventOf(const PimAppointment &a, AlarmEvent *out)
{
    AlarmEvent e;
    e.alarms = RulesOf(a.ical);
    bool any = !e.alarms.empty();
    for (const PimOverride &o : a.overrides) {
        AlarmChanged c;
        c.recurrenceId = o.recurrenceId;
        c.start = o.start, c.end = o.end;
        c.subject = o.subject, c.location = o.location;
        c.cancelled = o.cancelled;
        c.alarms = RulesOf(o.ical);
        any = any || !c.alarms.empty();
        e.changed.push_back(std::move(c));
    }
    if (!any)
        return false;
    e.id = a.id;
    e.uid = a.uid;
    e.subject = a.subject;
    e.location = a.location;
    e.allDay = a.allDay;
    ParseIcalUtc(EventProperty(a.ical, LastAck), &e.lastAck);
    e.snoozes = SnoozesOf(a);
    // The series' record without its texts: the plan keeps many of these.
    e.start = a.start, e.end = a.end;
    if (a.IsSeries()) {
        auto series = std::make_shared<PimAppointment>();
        series->start = a.start, series->end = a.end, series->allDay = a.allDay;
        series->rrule = a.rrule, series->tzid = a.tzid;
        series->exdates = a.exdates, series->exdays = a.exdays, series->rdates = a.rdates;
        e.series = std::move(series);
    }
    *out = std::move(e);
    return true;
}

PimStatus ReadAlarmEvents(PimStore *store, std::vector<AlarmEvent> *out)
{
    out->clear();
    // Only a text with a VALARM yields alarms (RulesOf).
    std::vector<PimAppointment> all;
    const PimStatus st = PimStoreListAlarmed(store, &all);
    if (st != PIM_OK)
        return st;
    for (const PimAppointment &a : all) {
        AlarmEvent e;
        if (AlarmEventOf(a, &e))
            out->push_back(std::move(e));
    }
    // The records and their texts are many times what the plan keeps; a
    // process that waits for alarms gives their memory back.
    all = std::vector<PimAppointment>();
    malloc_trim(0);
    return PIM_OK;
}

PimStatus ReadAlarmEventsOf(PimStore *store, const std::vector<int64_t> &ids, std::vector<AlarmEvent> *out)
{
    out->clear();
    for (int64_t id : ids) {
        PimAppointment a;
        const PimStatus st = PimStoreGet(store, id, &a);
        if (st == PIM_NOT_FOUND)
            continue;
        if (st != PIM_OK)
            return st;
        AlarmEvent e;
        if (AlarmEventOf(a, &e))
            out->push_back(std::move(e));
    }
    return PIM_OK;
}

PimStatus AcknowledgeAlarm(PimStore *store, const DueAlarm &alarm, int64_t now)
{
    PimTransaction t(store);
    if (t.status() != PIM_OK)
        return t.status();
    PimAppointment a;
    PimStatus st = PimStoreGet(store, alarm.id, &a);
    if (st != PIM_OK)
        return st;
    const std::string stamp = FormatIcalUtc(now);
    std::string *text = AlarmTextOf(&a, alarm.recurrenceId);
    *text = SetAlarmsProperty(*text, "ACKNOWLEDGED", stamp);
    a.ical = SetEventProperty(a.ical, LastAck, stamp);
    a.ical = SetEventProperty(a.ical, alarm.recurring ? SnoozePropertyName(alarm.recurrenceId, alarm.allDay) : Snooze, "");
    st = PimStoreUpdate(store, &a);
    return st == PIM_OK ? t.Commit() : st;
}

PimStatus SnoozeAlarm(PimStore *store, const DueAlarm &alarm, int64_t until, int64_t now)
{
    PimTransaction t(store);
    if (t.status() != PIM_OK)
        return t.status();
    PimAppointment a;
    PimStatus st = PimStoreGet(store, alarm.id, &a);
    if (st != PIM_OK)
        return st;
    a.ical = SetEventProperty(a.ical, LastAck, FormatIcalUtc(now));
    a.ical = SetEventProperty(a.ical, alarm.recurring ? SnoozePropertyName(alarm.recurrenceId, alarm.allDay) : Snooze,
                              FormatIcalUtc(until));
    st = PimStoreUpdate(store, &a);
    return st == PIM_OK ? t.Commit() : st;
}
