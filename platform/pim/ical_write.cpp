// Writing the store's records as iCalendar text, built as libical
// components so that escaping and folding are libical's.
//
// Local appointments are written with floating times (local time to
// whoever reads them); a series that keeps a zone is written in that zone
// with its VTIMEZONE, so another calendar repeats it in the same zone.
// Cancelled occurrences become EXDATEs. What the store holds that iCalendar
// has no word for goes into the nearest standard property: personal
// sensitivity as CLASS:X-PERSONAL (read as private elsewhere), busy status
// as TRANSP plus X-MICROSOFT-CDO-BUSYSTATUS.
#include <libical/ical.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/pim/ical.h"

namespace {

// A floating time (or a date) of a local wall-clock time.
icaltimetype FloatingTime(PimTime t, bool isDate)
{
    int y;
    unsigned mo, d, h, mi, s;
    PimTimeToCivil(t, &y, &mo, &d, &h, &mi, &s);
    icaltimetype r = icaltime_null_time();
    r.year = y, r.month = (int)mo, r.day = (int)d;
    if (isDate) {
        r.is_date = 1;
    } else {
        r.hour = (int)h, r.minute = (int)mi, r.second = (int)s;
    }
    return r;
}

// The wall-clock time in zone of a local time, zone left off the value
// (the TZID parameter carries it).
icaltimetype ZoneTime(PimTime local, icaltimezone *zone)
{
    icaltimetype r = icaltime_from_timet_with_zone((time_t)PimLocalToUtc(local), 0, zone);
    r.zone = nullptr;
    return r;
}

// How the times of one series are written: as dates, in a zone, or
// floating.
struct TimeForm {
    bool allDay = false;
    icaltimezone *zone = nullptr;
    std::string tzid;
};

// Sets the time of a DTSTART-like property and its TZID parameter.
icalproperty *TimeProperty(icalproperty *(*make)(icaltimetype), PimTime t, const TimeForm &form)
{
    if (form.allDay)
        return make(FloatingTime(t, true));
    if (!form.zone)
        return make(FloatingTime(t, false));
    icalproperty *p = make(ZoneTime(t, form.zone));
    icalproperty_add_parameter(p, icalparameter_new_tzid(form.tzid.c_str()));
    return p;
}

icalproperty *MakeDtstart(icaltimetype t) { return icalproperty_new_dtstart(t); }
icalproperty *MakeDtend(icaltimetype t) { return icalproperty_new_dtend(t); }
icalproperty *MakeExdate(icaltimetype t) { return icalproperty_new_exdate(t); }
icalproperty *MakeRecurrenceId(icaltimetype t) { return icalproperty_new_recurrenceid(t); }
icalproperty *MakeRdate(icaltimetype t)
{
    icaldatetimeperiodtype dp;
    memset(&dp, 0, sizeof dp);
    dp.time = t;
    dp.period = icalperiodtype_null_period();
    return icalproperty_new_rdate(dp);
}

// UTC instant as an iCalendar UTC date-time.
icaltimetype UtcTime(int64_t instant)
{
    return icaltime_from_timet_with_zone((time_t)instant, 0, icaltimezone_get_utc_timezone());
}

// Adds the properties every event and changed occurrence carries.
void AddFields(icalcomponent *ev, const PimEventFields &f, const TimeForm &form)
{
    TimeForm own = form;
    own.allDay = f.allDay;
    // A changed occurrence's own times are written floating: they are
    // local in the store whatever zone the series keeps.
    if (f.allDay)
        own.zone = nullptr;
    icalcomponent_add_property(ev, TimeProperty(MakeDtstart, f.start, own));
    icalcomponent_add_property(ev, TimeProperty(MakeDtend, f.end, own));
    if (!f.subject.empty())
        icalcomponent_add_property(ev, icalproperty_new_summary(f.subject.c_str()));
    if (!f.location.empty())
        icalcomponent_add_property(ev, icalproperty_new_location(f.location.c_str()));
    if (!f.notes.empty())
        icalcomponent_add_property(ev, icalproperty_new_description(f.notes.c_str()));
    // One CATEGORIES property a name: libical would escape the commas of
    // a joined list.
    for (const std::string &name : PimSplitCategories(f.categories))
        icalcomponent_add_property(ev, icalproperty_new_categories(name.c_str()));
    static const char *const classes[] = {"CLASS:PUBLIC", "CLASS:X-PERSONAL", "CLASS:PRIVATE", "CLASS:CONFIDENTIAL"};
    int s = f.sensitivity >= 0 && f.sensitivity <= 3 ? f.sensitivity : 0;
    icalcomponent_add_property(ev, icalproperty_new_from_string(classes[s]));
    icalcomponent_add_property(ev, icalproperty_new_transp(f.busyStatus == 0 ? ICAL_TRANSP_TRANSPARENT
                                                                              : ICAL_TRANSP_OPAQUE));
    static const char *const busy[] = {"FREE", "TENTATIVE", "BUSY", "OOF"};
    int b = f.busyStatus >= 0 && f.busyStatus <= 3 ? f.busyStatus : 2;
    icalproperty *x = icalproperty_new_x(busy[b]);
    icalproperty_set_x_name(x, "X-MICROSOFT-CDO-BUSYSTATUS");
    icalcomponent_add_property(ev, x);
}

// The rule as stored: its UNTIL (UTC, floating or a date) means the same
// on the series' clock to any reader.
icalproperty *RuleProperty(const PimAppointment &a)
{
    return icalproperty_new_rrule(icalrecurrencetype_from_string(a.rrule.c_str()));
}

// The VEVENTs of one appointment: the series or single event, then one a
// changed occurrence.
void AddAppointment(icalcomponent *cal, const PimAppointment &a, const TimeForm &form)
{
    icalcomponent *ev = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(ev, icalproperty_new_uid(a.uid.c_str()));
    int64_t stamp = a.modified ? a.modified : (a.created ? a.created : PimNowUtc());
    icalcomponent_add_property(ev, icalproperty_new_dtstamp(UtcTime(stamp)));
    if (a.created)
        icalcomponent_add_property(ev, icalproperty_new_created(UtcTime(a.created)));
    if (a.modified)
        icalcomponent_add_property(ev, icalproperty_new_lastmodified(UtcTime(a.modified)));
    AddFields(ev, a, form);
    if (!a.rrule.empty())
        icalcomponent_add_property(ev, RuleProperty(a));
    for (PimTime t : a.rdates)
        icalcomponent_add_property(ev, TimeProperty(MakeRdate, t, form));
    for (PimTime t : a.exdates)
        icalcomponent_add_property(ev, TimeProperty(MakeExdate, t, form));
    for (const PimOverride &o : a.overrides)
        if (o.cancelled)
            icalcomponent_add_property(ev, TimeProperty(MakeExdate, o.recurrenceId, form));
    for (PimTime day : a.exdays) {
        TimeForm dates = form;
        dates.allDay = true;
        icalcomponent_add_property(ev, TimeProperty(MakeExdate, day, dates));
    }
    icalcomponent_add_component(cal, ev);
    for (const PimOverride &o : a.overrides) {
        if (o.cancelled)
            continue;
        icalcomponent *oc = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_add_property(oc, icalproperty_new_uid(a.uid.c_str()));
        icalcomponent_add_property(oc, icalproperty_new_dtstamp(UtcTime(stamp)));
        icalcomponent_add_property(oc, TimeProperty(MakeRecurrenceId, o.recurrenceId, form));
        TimeForm floating;
        AddFields(oc, o, floating);
        icalcomponent_add_component(cal, oc);
    }
}

// A VTIMEZONE of the zone database under our own TZID (the plain IANA
// name), cut to the years from `from` (local) on, or null when the zone has
// none to give.
icalcomponent *ZoneComponent(icaltimezone *zone, const std::string &tzid, PimTime from)
{
    icalcomponent *c = icaltimezone_get_component(zone);
    if (!c)
        return nullptr;
    c = icalcomponent_new_clone(c);
    // The zone's whole history since 1900 is of no use to the series.
    icaltimezone_truncate_vtimezone(c, UtcTime(PimLocalToUtc(from - 366 * 86400)), icaltime_null_time(), 0);
    icalproperty *p = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
    if (p)
        icalproperty_set_tzid(p, tzid.c_str());
    // Vendor location and URL properties would point readers elsewhere.
    while ((p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY)) != nullptr) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
    while ((p = icalcomponent_get_first_property(c, ICAL_TZURL_PROPERTY)) != nullptr) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
    return c;
}

}  // namespace

std::string IcalWrite(const std::vector<PimAppointment> &appointments)
{
    std::string out =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mebirako//mebirako-pim//JA\r\nCALSCALE:GREGORIAN\r\n";
    std::map<std::string, icaltimezone *> zones;
    std::map<std::string, PimTime> firstStart;
    for (const PimAppointment &a : appointments) {
        if (a.tzid.empty() || a.allDay)
            continue;
        if (!zones.count(a.tzid)) {
            zones[a.tzid] = icaltimezone_get_builtin_timezone(a.tzid.c_str());
            firstStart[a.tzid] = a.start;
        }
        firstStart[a.tzid] = std::min(firstStart[a.tzid], a.start);
    }
    for (auto &z : zones) {
        if (!z.second || z.second == icaltimezone_get_utc_timezone())
            continue;
        icalcomponent *c = ZoneComponent(z.second, z.first, firstStart[z.first]);
        if (c) {
            char *text = icalcomponent_as_ical_string_r(c);
            out += text;
            icalmemory_free_buffer(text);
            icalcomponent_free(c);
        }
    }
    // One small VCALENDAR a record, taken apart again: libical's text of a
    // whole store at once would be one more copy of everything.
    for (const PimAppointment &a : appointments) {
        TimeForm form;
        form.allDay = a.allDay;
        if (!a.tzid.empty() && !a.allDay) {
            form.zone = zones[a.tzid];
            form.tzid = a.tzid;
        }
        icalcomponent *cal = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
        AddAppointment(cal, a, form);
        for (icalcomponent *ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
             ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
            char *text = icalcomponent_as_ical_string_r(ev);
            out += text;
            icalmemory_free_buffer(text);
        }
        icalcomponent_free(cal);
    }
    out += "END:VCALENDAR\r\n";
    return out;
}
