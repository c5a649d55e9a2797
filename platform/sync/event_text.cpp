// Reading and changing calendar objects' text on libical.
#include "platform/sync/event_text.h"

#include <libical/ical.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include <strings.h>

// The parsed object, or null. The caller frees it.
static icalcomponent *Parse(const std::string &ics)
{
    icalcomponent *c = icalparser_parse_string(ics.c_str());
    if (c && icalcomponent_isa(c) != ICAL_VCALENDAR_COMPONENT && icalcomponent_isa(c) != ICAL_VEVENT_COMPONENT) {
        icalcomponent_free(c);
        return nullptr;
    }
    return c;
}

// The VEVENTs of a parsed object (itself when it is one).
static std::vector<icalcomponent *> Events(icalcomponent *root)
{
    std::vector<icalcomponent *> out;
    if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT) {
        out.push_back(root);
        return out;
    }
    for (icalcomponent *e = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT))
        out.push_back(e);
    return out;
}

// The UID line of the first VEVENT read straight from the text (a sync
// reads thousands; parsing each whole here would double the work), ""
// when it is folded, has parameters or is not found: then libical reads it.
static std::string ScanUid(const std::string &ics)
{
    size_t event = ics.find("BEGIN:VEVENT");
    if (event == std::string::npos)
        return "";
    size_t end = ics.find("END:VEVENT", event);
    for (size_t at = ics.find("\nUID:", event); at != std::string::npos && at < end;) {
        size_t b = at + 5, e = ics.find_first_of("\r\n", b);
        if (e == std::string::npos || e + 1 >= ics.size())
            return "";
        size_t next = ics[e] == '\r' && ics[e + 1] == '\n' ? e + 2 : e + 1;
        if (next < ics.size() && (ics[next] == ' ' || ics[next] == '\t'))
            return "";  // folded: left to libical
        return ics.substr(b, e - b);
    }
    return "";
}

bool ObjectUid(const std::string &ics, std::string *uid)
{
    std::string scanned = ScanUid(ics);
    if (!scanned.empty() && scanned.find('\\') == std::string::npos) {
        *uid = scanned;
        return true;
    }
    icalcomponent *root = Parse(ics);
    if (!root)
        return false;
    std::vector<icalcomponent *> events = Events(root);
    const char *value = events.empty() ? nullptr : icalcomponent_get_uid(events[0]);
    bool ok = value && *value;
    if (ok)
        *uid = value;
    icalcomponent_free(root);
    return ok;
}

// Whether line [at, end) is NAME followed by ':' (names are case-insensitive).
static bool LineNamed(const std::string &ics, size_t at, size_t end, const char *name)
{
    const size_t n = strlen(name);
    return end - at > n && ics[at + n] == ':' && strncasecmp(ics.c_str() + at, name, n) == 0;
}

bool EveryEventHasUid(const std::string &ics, const std::string &uid)
{
    if (uid.empty() || uid.find('\\') != std::string::npos)
        return false;
    std::vector<std::string> open;  // the components around the line
    int events = 0, uidsOfEvent = 0;
    for (size_t at = 0; at < ics.size();) {
        size_t end = ics.find('\n', at);
        const size_t next = end == std::string::npos ? ics.size() : end + 1;
        end = end == std::string::npos ? ics.size() : end;
        if (end > at && ics[end - 1] == '\r')
            end--;
        const bool folded = next < ics.size() && (ics[next] == ' ' || ics[next] == '\t');
        const bool begin = LineNamed(ics, at, end, "BEGIN"), finish = LineNamed(ics, at, end, "END");
        const bool uidLine = end - at > 3 && strncasecmp(ics.c_str() + at, "UID", 3) == 0 &&
                             (ics[at + 3] == ':' || ics[at + 3] == ';');
        if ((begin || finish || uidLine) && folded)
            return false;
        std::string name;
        if (begin || finish) {
            name = ics.substr(at + (begin ? 6 : 4), end - at - (begin ? 6 : 4));
            for (char &c : name)
                c = (char)toupper((unsigned char)c);
        }
        if (begin) {
            if (name == "VEVENT" && std::find(open.begin(), open.end(), name) != open.end())
                return false;
            if (name == "VEVENT")
                events++, uidsOfEvent = 0;
            open.push_back(name);
        } else if (finish) {
            if (open.empty() || open.back() != name || (name == "VEVENT" && uidsOfEvent != 1))
                return false;
            open.pop_back();
        } else if (uidLine && !open.empty() && open.back() == "VEVENT") {
            if (ics.compare(at, 4, "UID:") != 0 || ics.compare(at + 4, end - at - 4, uid) != 0)
                return false;
            uidsOfEvent++;
        }
        at = next;
    }
    return events > 0 && open.empty();
}

std::string ConflictCopy(const std::string &ics, const std::string &newUid, const std::string &prefix)
{
    icalcomponent *root = Parse(ics);
    if (!root)
        return "";
    for (icalcomponent *e : Events(root)) {
        icalcomponent_set_uid(e, newUid.c_str());
        const char *summary = icalcomponent_get_summary(e);
        std::string text = summary ? summary : "";
        if (text.compare(0, prefix.size(), prefix) != 0)
            icalcomponent_set_summary(e, (prefix + text).c_str());
    }
    char *out = icalcomponent_as_ical_string_r(root);
    std::string text = out ? out : "";
    free(out);
    icalcomponent_free(root);
    return text;
}

// An event as sorted lines, leaving out what every save changes.
static std::string Canonical(icalcomponent *event)
{
    std::vector<std::string> lines;
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
        icalproperty_kind k = icalproperty_isa(p);
        if (k == ICAL_DTSTAMP_PROPERTY || k == ICAL_LASTMODIFIED_PROPERTY || k == ICAL_CREATED_PROPERTY ||
            k == ICAL_SEQUENCE_PROPERTY)
            continue;
        char *s = icalproperty_as_ical_string_r(p);
        lines.push_back(s ? s : "");
        free(s);
    }
    for (icalcomponent *sub = icalcomponent_get_first_component(event, ICAL_ANY_COMPONENT); sub;
         sub = icalcomponent_get_next_component(event, ICAL_ANY_COMPONENT)) {
        char *s = icalcomponent_as_ical_string_r(sub);
        lines.push_back(s ? s : "");
        free(s);
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string &l : lines)
        out += l;
    return out;
}

bool SameObject(const std::string &a, const std::string &b)
{
    icalcomponent *ra = Parse(a), *rb = Parse(b);
    bool same = ra && rb;
    if (same) {
        std::vector<std::string> ea, eb;
        for (icalcomponent *e : Events(ra))
            ea.push_back(Canonical(e));
        for (icalcomponent *e : Events(rb))
            eb.push_back(Canonical(e));
        std::sort(ea.begin(), ea.end());
        std::sort(eb.begin(), eb.end());
        same = ea == eb;
    }
    if (ra)
        icalcomponent_free(ra);
    if (rb)
        icalcomponent_free(rb);
    return same;
}

std::string ObjectFileName(const std::string &uid)
{
    std::string out;
    for (unsigned char c : uid) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.') {
            out += (char)c;
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "_%02X", c);
            out += hex;
        }
    }
    return out + ".ics";
}

// A component's text, "" when libical cannot write it.
static std::string TextOf(icalcomponent *c)
{
    char *s = icalcomponent_as_ical_string_r(c);
    std::string out = s ? s : "";
    free(s);
    return out;
}

bool SplitObjects(const std::string &ics, std::vector<std::pair<std::string, std::string>> *objects)
{
    objects->clear();
    icalcomponent *root = Parse(ics);
    if (!root)
        return false;
    std::vector<std::pair<std::string, std::string>> zones;  // TZID, text
    for (icalcomponent *z = icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT); z;
         z = icalcomponent_get_next_component(root, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty *id = icalcomponent_get_first_property(z, ICAL_TZID_PROPERTY);
        if (id && icalproperty_get_tzid(id))
            zones.emplace_back(icalproperty_get_tzid(id), TextOf(z));
    }
    std::vector<std::string> order;
    std::map<std::string, std::string> events;
    for (icalcomponent *e : Events(root)) {
        const char *uid = icalcomponent_get_uid(e);
        if (!uid || !*uid)
            continue;
        if (!events.count(uid))
            order.push_back(uid);
        events[uid] += TextOf(e);
    }
    icalcomponent_free(root);
    for (const std::string &uid : order) {
        const std::string &body = events[uid];
        std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mebirako//Subscription//EN\r\n";
        for (const auto &z : zones)
            if (body.find("TZID=" + z.first) != std::string::npos ||
                body.find("TZID=\"" + z.first + "\"") != std::string::npos)
                text += z.second;
        objects->emplace_back(uid, text + body + "END:VCALENDAR\r\n");
    }
    return true;
}
