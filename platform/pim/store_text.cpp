// The store's kept iCalendar text: the text of records about to be
// written, the zones files defined, local times computed again for another
// zone, alarms and whole calendar objects.
#include <libical/ical.h>

#include <cstring>
#include <set>
#include <strings.h>

#include "platform/pim/ical.h"
#include "platform/pim/ical_text.h"
#include "platform/pim/store_internal.h"
#include "platform/pim/zones.h"

namespace {

// The key under which store_info keeps what the local times are for.
const char *const LocalZoneKey = "local_zone";

// The old change of an occurrence that o continues: the one with the same
// text, else the one of the same original start.
const PimOverride *EarlierChange(const PimAppointment &old, const PimOverride &o)
{
    if (!o.ical.empty())
        for (const PimOverride &x : old.overrides)
            if (x.ical == o.ical)
                return &x;
    for (const PimOverride &x : old.overrides)
        if (x.recurrenceId == o.recurrenceId)
            return &x;
    return nullptr;
}

// The kept text of an occurrence changed through the program (old: its
// earlier change, null for none); seriesText is the series' text.
std::string OccurrenceText(const std::string &seriesText, const PimOverride *old, const PimOverride &o, int64_t now)
{
    const bool continued = old && !old->ical.empty();
    return IcalPatchOccurrence(continued ? old->ical : std::string(), seriesText, continued ? old : nullptr, o, now);
}

PimStatus ReadInfo(PimStore *s, const char *key, std::string *value)
{
    Stmt st(s, STMT_INFO_GET);
    if (!st.ok())
        return SqlFail(s, st.rc(), "read the store's settings");
    st.Text(1, key);
    const int rc = st.Step();
    if (rc == SQLITE_ROW)
        *value = st.ColText(0);
    else if (rc != SQLITE_DONE)
        return SqlFail(s, rc, "read the store's settings");
    return PIM_OK;
}

PimStatus WriteInfo(PimStore *s, const char *key, const std::string &value)
{
    Stmt st(s, STMT_INFO_PUT);
    if (!st.ok())
        return SqlFail(s, st.rc(), "write the store's settings");
    st.Text(1, key);
    st.Text(2, value);
    return RunDone(s, st, "write the store's settings");
}

PimStatus LoadZones(PimStore *s)
{
    Stmt st(s, STMT_ZONE_LIST);
    if (!st.ok())
        return SqlFail(s, st.rc(), "read the time zones");
    int rc;
    std::string error;
    while ((rc = st.Step()) == SQLITE_ROW)
        PimZoneDefine(st.ColText(0), st.ColText(1), &error);  // a refused one stays unknown
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "read the time zones");
}

// The event's texts as one VCALENDAR with the definitions of the zones it
// names that the zone database does not know.
std::string CalendarOfTexts(const PimAppointment &a)
{
    std::string events = a.ical, zones;
    for (const PimOverride &o : a.overrides)
        events += o.ical;
    for (const std::string &tzid : IcalTzidsOf(events))
        zones += PimZoneDefinition(tzid);
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + zones + events + "END:VCALENDAR\r\n";
}

// Reads a's fields again from its texts for the machine's zone. False when
// the texts no longer read as one event (a is then left as it was).
bool ReadAgain(PimAppointment *a)
{
    const std::string text = CalendarOfTexts(*a);
    IcalCalendar cal;
    IcalReport report;
    if (!IcalParse(text.data(), text.size(), &cal, &report, true) || cal.appointments.size() != 1)
        return false;
    PimAppointment &b = cal.appointments[0];
    b.id = a->id;
    b.uid = a->uid;
    b.created = a->created;
    b.modified = a->modified;
    *a = std::move(b);
    return true;
}

// Computes every kept event's local times again for the machine's zone.
PimStatus Relocalize(PimStore *s)
{
    std::vector<PimAppointment> all;
    PimStatus status = PimStoreListAll(s, &all);
    for (size_t i = 0; status == PIM_OK && i < all.size(); i++) {
        PimAppointment &a = all[i];
        if (!a.ical.empty() && ReadAgain(&a))
            status = StoreRewrite(s, &a);
    }
    return status;
}

// A TRIGGER's duration or date-time into the alarm.
bool ReadTrigger(icalproperty *p, PimAlarm *alarm)
{
    const icaltriggertype t = icalproperty_get_trigger(p);
    if (!icaltime_is_null_time(t.time)) {
        alarm->absolute = true;
        alarm->at = (int64_t)icaltime_as_timet_with_zone(t.time, icaltimezone_get_utc_timezone());
        return true;
    }
    if (icaldurationtype_is_bad_duration(t.duration))
        return false;
    alarm->offset = icaldurationtype_as_int(t.duration);
    icalparameter *related = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
    alarm->fromEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
    return true;
}

// The alarm of one VALARM component; false when its trigger cannot be read.
bool ReadAlarm(icalcomponent *c, PimAlarm *alarm)
{
    icalproperty *trigger = icalcomponent_get_first_property(c, ICAL_TRIGGER_PROPERTY);
    if (!trigger || !ReadTrigger(trigger, alarm))
        return false;
    char *text = icalcomponent_as_ical_string_r(c);
    alarm->ical = text ? text : "";
    icalmemory_free_buffer(text);
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
        const char *value = nullptr;
        switch (icalproperty_isa(p)) {
        case ICAL_ACTION_PROPERTY:
            value = icalproperty_get_value_as_string(p);
            alarm->action = value ? value : "";
            for (char &ch : alarm->action)
                ch = (char)toupper((unsigned char)ch);
            break;
        case ICAL_REPEAT_PROPERTY:
            alarm->repeat = icalproperty_get_repeat(p);
            break;
        case ICAL_DURATION_PROPERTY:
            alarm->interval = icaldurationtype_as_int(icalproperty_get_duration(p));
            break;
        case ICAL_SUMMARY_PROPERTY:
            alarm->summary = icalproperty_get_summary(p) ? icalproperty_get_summary(p) : "";
            break;
        case ICAL_DESCRIPTION_PROPERTY:
            alarm->description = icalproperty_get_description(p) ? icalproperty_get_description(p) : "";
            break;
        case ICAL_UID_PROPERTY:
            alarm->uid = icalproperty_get_uid(p) ? icalproperty_get_uid(p) : "";
            break;
        default:
            break;
        }
    }
    return true;
}

}  // namespace

void PrepareEventText(const PimAppointment *old, PimAppointment *a, int64_t now)
{
    const bool fromProgram = old && (a->ical.empty() || a->ical == old->ical);
    if (!old && a->ical.empty())
        a->ical = IcalMakeEvent(*a, now);
    else if (fromProgram)
        a->ical = IcalPatchEvent(old->ical.empty() ? IcalMakeEvent(*old, now) : old->ical, old, *a, now);
    for (PimOverride &o : a->overrides) {
        const PimOverride *earlier = old ? EarlierChange(*old, o) : nullptr;
        if (o.ical.empty() || (earlier && o.ical == earlier->ical))
            o.ical = OccurrenceText(a->ical, earlier, o, now);
    }
}

void PrepareOccurrenceText(const PimAppointment &a, const PimOverride *old, PimOverride *o, int64_t now)
{
    if (!o->ical.empty() && !(old && o->ical == old->ical))
        return;
    o->ical = OccurrenceText(a.ical.empty() ? IcalMakeEvent(a, now) : a.ical, old, *o, now);
}

PimStatus PimStorePrepareTimes(PimStore *s)
{
    PimStatus status = LoadZones(s);
    std::string stored;
    if (status == PIM_OK)
        status = ReadInfo(s, LocalZoneKey, &stored);
    const std::string key = PimLocalZoneKey();
    // A store opened to read keeps the times it has.
    if (status != PIM_OK || stored == key || s->readOnly)
        return status;
    return InTransaction(s, [&] {
        PimStatus st = stored.empty() ? PIM_OK : Relocalize(s);
        return st == PIM_OK ? WriteInfo(s, LocalZoneKey, key) : st;
    });
}

PimStatus PimStoreDefineZone(PimStore *s, const std::string &tzid, const std::string &vtimezone)
{
    std::string error;
    if (!PimZoneDefine(tzid, vtimezone, &error))
        return Fail(s, PIM_INVALID, "time zone \"" + tzid + "\": " + error);
    return InTransaction(s, [&] {
        Stmt st(s, STMT_ZONE_PUT);
        if (!st.ok())
            return SqlFail(s, st.rc(), "keep a time zone");
        st.Text(1, tzid);
        st.Text(2, vtimezone);
        return RunDone(s, st, "keep a time zone");
    });
}

namespace {

// Whether the line at text[at, end) is word, letter case aside.
bool LineIs(const std::string &text, size_t at, size_t end, const char *word)
{
    const size_t n = strlen(word);
    return end - at == n && strncasecmp(text.c_str() + at, word, n) == 0;
}

// The VALARM components of a kept event's text (unfolded lines, each
// ending in a line break) in a VEVENT of their own, so that the parser
// reads the few lines of the alarms rather than the whole event; an event
// without them gives "". Texts of another shape (a VALARM left open, a
// component of another kind in the event) are given whole.
std::string AlarmsAlone(const std::string &vevent)
{
    std::string alarms;
    bool inside = false;
    size_t from = 0;
    for (size_t at = vevent.find('\n') + 1; at > 0 && at < vevent.size();) {
        size_t next = vevent.find('\n', at);
        next = next == std::string::npos ? vevent.size() : next + 1;
        size_t end = next;
        while (end > at && (vevent[end - 1] == '\n' || vevent[end - 1] == '\r'))
            end--;
        if (!inside && LineIs(vevent, at, end, "BEGIN:VALARM")) {
            inside = true;
            from = at;
        } else if (inside && LineIs(vevent, at, end, "END:VALARM")) {
            inside = false;
            alarms.append(vevent, from, next - from);
        } else if (end - at >= 6 && strncasecmp(vevent.c_str() + at, "BEGIN:", 6) == 0) {
            return vevent;
        }
        at = next;
    }
    if (inside)
        return vevent;
    return alarms.empty() ? alarms : "BEGIN:VEVENT\r\n" + alarms + "END:VEVENT\r\n";
}

}  // namespace

std::vector<PimAlarm> PimAlarmsOfText(const std::string &vevent)
{
    std::vector<PimAlarm> alarms;
    const std::string text = AlarmsAlone(vevent);
    if (text.empty())
        return alarms;
    icalcomponent *ev = icalparser_parse_string(text.c_str());
    if (!ev)
        return alarms;
    for (icalcomponent *c = icalcomponent_get_first_component(ev, ICAL_VALARM_COMPONENT); c;
         c = icalcomponent_get_next_component(ev, ICAL_VALARM_COMPONENT)) {
        PimAlarm alarm;
        if (ReadAlarm(c, &alarm))
            alarms.push_back(std::move(alarm));
    }
    icalcomponent_free(ev);
    return alarms;
}

PimStatus PimStoreGetAlarms(PimStore *s, int64_t id, PimTime recurrenceId, std::vector<PimAlarm> *out)
{
    out->clear();
    PimAppointment a;
    PimStatus status = PimStoreGet(s, id, &a);
    if (status != PIM_OK)
        return status;
    std::string text = a.ical.empty() ? IcalMakeEvent(a, a.modified) : a.ical;
    for (const PimOverride &o : a.overrides)
        if (recurrenceId != PIM_TIME_MIN && o.recurrenceId == recurrenceId && !o.ical.empty())
            text = o.ical;
    *out = PimAlarmsOfText(text);
    return PIM_OK;
}

PimStatus PimStoreGetObject(PimStore *s, const std::string &uid, std::string *ics)
{
    PimAppointment a;
    PimStatus status = PimStoreGetByUid(s, uid, &a);
    if (status == PIM_OK)
        *ics = IcalWrite({a});
    return status;
}

PimStatus PimStorePutObject(PimStore *s, const std::string &ics, std::string *uid, std::vector<std::string> *warnings)
{
    IcalCalendar cal;
    IcalReport report;
    if (!IcalParse(ics.data(), ics.size(), &cal, &report, true))
        return Fail(s, PIM_INVALID, std::to_string(report.line) + ": " + report.error);
    std::set<std::string> uids(cal.cancelledUids.begin(), cal.cancelledUids.end());
    for (const PimAppointment &a : cal.appointments)
        uids.insert(a.uid);
    if (uids.empty())
        return Fail(s, PIM_INVALID,
                    "the calendar object holds no event that can be read" +
                        (report.warnings.empty() ? std::string() : " (line " + report.warnings.front() + ")"));
    if (uids.size() > 1)
        return Fail(s, PIM_INVALID, "the calendar object holds events of more than one UID");
    // The import reads the object again: its report alone, or each warning twice.
    IcalReport imported;
    if (!IcalImport(s, ics.data(), ics.size(), &imported, true))
        return Fail(s, PIM_ERROR, imported.error);
    if (imported.added + imported.updated + imported.removed == 0 && imported.skipped > 0)
        return Fail(s, PIM_INVALID, imported.warnings.empty() ? "the event was refused" : imported.warnings.back());
    if (uid)
        *uid = *uids.begin();
    if (warnings)
        *warnings = imported.warnings;
    return PIM_OK;
}
