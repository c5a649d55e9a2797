// Writing the store's records as iCalendar text: each event's kept text
// (made from its fields when it has none), folded, and a VTIMEZONE for
// every zone the events name: the file's own definition of a zone the zone
// database does not know, else the database's.
#include <libical/ical.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/pim/ical.h"
#include "platform/base/time_units.h"
#include "platform/pim/ical_text.h"
#include "platform/pim/zones.h"

namespace {

icaltimetype UtcTime(int64_t instant)
{
    return icaltime_from_timet_with_zone((time_t)instant, 0, icaltimezone_get_utc_timezone());
}

// A VTIMEZONE of the zone database under the TZID the events spell, cut
// to the years from `from` (local) on, or "" when the zone has none to
// give.
std::string DatabaseZoneText(icaltimezone *zone, const std::string &tzid, PimTime from)
{
    icalcomponent *c = icaltimezone_get_component(zone);
    if (!c)
        return std::string();
    c = icalcomponent_new_clone(c);
    // The zone's whole history since 1900 is of no use to the events.
    icaltimezone_truncate_vtimezone(c, UtcTime(PimLocalToUtc(from - 366 * SecondsPerDay)), icaltime_null_time(), 0);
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
    char *text = icalcomponent_as_ical_string_r(c);
    std::string out = text ? text : "";
    icalmemory_free_buffer(text);
    icalcomponent_free(c);
    return out;
}

// The texts of one appointment: the event, then each changed occurrence.
std::vector<std::string> TextsOf(const PimAppointment &a, int64_t now)
{
    std::vector<std::string> texts;
    texts.push_back(a.ical.empty() ? IcalMakeEvent(a, now) : a.ical);
    for (const PimOverride &o : a.overrides)
        texts.push_back(o.ical.empty() ? IcalPatchOccurrence("", texts[0], nullptr, o, now) : o.ical);
    return texts;
}

// The earliest time an appointment's texts name: an extra date, a removed
// one or a changed occurrence may come before its start.
PimTime EarliestTime(const PimAppointment &a)
{
    PimTime t = a.start;
    for (const std::vector<PimTime> *list : {&a.rdates, &a.exdates, &a.exdays})
        for (PimTime x : *list)
            t = std::min(t, x);
    for (const PimOverride &o : a.overrides)
        t = std::min({t, o.recurrenceId, o.cancelled ? o.recurrenceId : o.start});
    return t;
}

}  // namespace

std::string IcalWrite(const std::vector<PimAppointment> &appointments)
{
    std::string out =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mebirako//mebirako-pim//JA\r\nCALSCALE:GREGORIAN\r\n";
    const int64_t now = PimNowUtc();
    std::string events;
    // The zones the events name, each with the earliest time that uses it.
    std::map<std::string, PimTime> zones;
    for (const PimAppointment &a : appointments) {
        const PimTime earliest = EarliestTime(a);
        for (const std::string &text : TextsOf(a, now)) {
            for (const std::string &tzid : IcalTzidsOf(text)) {
                auto it = zones.emplace(tzid, earliest).first;
                it->second = std::min(it->second, earliest);
            }
            events += IcalFold(text);
        }
    }
    for (const auto &z : zones) {
        std::string text = PimZoneDefinition(z.first);
        if (text.empty()) {
            icaltimezone *zone = PimBuiltinZone(z.first, nullptr);
            if (zone && zone != icaltimezone_get_utc_timezone())
                text = DatabaseZoneText(zone, z.first, z.second);
        }
        out += IcalFold(text);
    }
    out += events;
    out += "END:VCALENDAR\r\n";
    return out;
}
