// Time zones: the zone database, zones files define, the machine's zone.
#include "platform/pim/zones.h"

#include <libical/ical.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/time_units.h"

namespace {

// Common Windows zone names (what Outlook writes as TZID) and the IANA
// zone of each. Anything else with a VTIMEZONE uses the file's definition.
const char *const WindowsZones[][2] = {
    {"Tokyo Standard Time", "Asia/Tokyo"},
    {"Korea Standard Time", "Asia/Seoul"},
    {"China Standard Time", "Asia/Shanghai"},
    {"W. Europe Standard Time", "Europe/Berlin"},
    {"Romance Standard Time", "Europe/Paris"},
    {"Central Europe Standard Time", "Europe/Budapest"},
    {"Central European Standard Time", "Europe/Warsaw"},
    {"GMT Standard Time", "Europe/London"},
    {"Eastern Standard Time", "America/New_York"},
    {"Central Standard Time", "America/Chicago"},
    {"Mountain Standard Time", "America/Denver"},
    {"Pacific Standard Time", "America/Los_Angeles"},
    {"AUS Eastern Standard Time", "Australia/Sydney"},
    {"UTC", "Etc/UTC"},
};

// A zone a file defined: its text and the zone made of it.
struct DefinedZone {
    std::string text;
    icaltimezone *zone = nullptr;
};

// The zones files defined, freed when the process ends.
struct DefinedZones : std::map<std::string, DefinedZone> {
    ~DefinedZones()
    {
        for (auto &z : *this)
            icaltimezone_free(z.second.zone, 1);
    }
};

std::map<std::string, DefinedZone> &Defined()
{
    static DefinedZones zones;
    return zones;
}

// Guards Defined() and the two below: an import reads its file on a thread
// of its own while the store, on another, defines the zones it keeps.
std::mutex DefinedLock;
// Threads that may hold a zone of Defined() (PimZoneReadingScope), and the
// zones replaced meanwhile, freed once none does.
int ZoneReaders = 0;
std::vector<icaltimezone *> Retired;

// Frees a zone that Defined() no longer holds, or keeps it while a reading
// thread may still use it. Under DefinedLock.
void Retire(icaltimezone *zone)
{
    if (ZoneReaders > 0)
        Retired.push_back(zone);
    else
        icaltimezone_free(zone, 1);
}

// A process keeps at most this many zones files define; a calendar names a
// handful. (Past it, the ones it holds are forgotten: only a hostile run of
// files gets there.)
const size_t MaxDefinedZones = 10000;

std::string Trimmed(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t");
    size_t b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// True for a zone name we may hand to the zone database: no path tricks.
bool SafeZoneName(const std::string &name)
{
    if (name.empty() || name.size() > 64 || name[0] == '/' || name.find("..") != std::string::npos)
        return false;
    for (char c : name)
        if (!isalnum((unsigned char)c) && c != '/' && c != '_' && c != '-' && c != '+')
            return false;
    return true;
}

icaltimezone *DatabaseZone(const std::string &name, std::string *ianaName)
{
    if (!SafeZoneName(name))
        return nullptr;
    icaltimezone *zone = icaltimezone_get_builtin_timezone(name.c_str());
    if (zone && ianaName)
        *ianaName = zone == icaltimezone_get_utc_timezone() ? "Etc/UTC" : name;
    return zone;
}

// Entries of a libical BY list (ended by ICAL_RECURRENCE_ARRAY_MAX unless full).
template <size_t N>
size_t ByCount(const short (&list)[N])
{
    size_t n = 0;
    while (n < N && list[n] != ICAL_RECURRENCE_ARRAY_MAX)
        n++;
    return n;
}

// True when a sub-component's rule recurs more often than daily: by its
// frequency, or by more than one hour, minute or second a day.
bool RecursTooOften(icalcomponent *part)
{
    for (icalproperty *p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype r = icalproperty_get_rrule(p);
        if (r.freq == ICAL_SECONDLY_RECURRENCE || r.freq == ICAL_MINUTELY_RECURRENCE ||
            r.freq == ICAL_HOURLY_RECURRENCE || ByCount(r.by_hour) > 1 || ByCount(r.by_minute) > 1 ||
            ByCount(r.by_second) > 1)
            return true;
    }
    return false;
}

// The target of /etc/localtime below a zoneinfo folder, "" when none.
std::string LocaltimeLink(void)
{
    char target[PATH_MAX];
    const ssize_t n = readlink("/etc/localtime", target, sizeof target - 1);
    if (n <= 0)
        return std::string();
    target[n] = '\0';
    const char *at = strstr(target, "zoneinfo/");
    return at ? std::string(at + strlen("zoneinfo/")) : std::string();
}

}  // namespace

icaltimezone *PimBuiltinZone(const std::string &tzid, std::string *ianaName)
{
    const std::string t = Trimmed(tzid);
    icaltimezone *zone = DatabaseZone(t, ianaName);
    for (size_t slash = t.find('/'); !zone && slash != std::string::npos; slash = t.find('/', slash + 1))
        zone = DatabaseZone(t.substr(slash + 1), ianaName);
    for (const auto &entry : WindowsZones)
        if (!zone && t == entry[0])
            zone = DatabaseZone(entry[1], ianaName);
    return zone;
}

icaltimezone *PimZoneFromText(const std::string &vtimezone, std::string *error)
{
    icalcomponent *comp = icalparser_parse_string(vtimezone.c_str());
    if (comp && icalcomponent_isa(comp) != ICAL_VTIMEZONE_COMPONENT) {
        icalcomponent_free(comp);
        comp = nullptr;
    }
    if (!comp) {
        *error = "the VTIMEZONE cannot be read";
        return nullptr;
    }
    for (icalcomponent *part = icalcomponent_get_first_component(comp, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(comp, ICAL_ANY_COMPONENT)) {
        if (RecursTooOften(part)) {
            icalcomponent_free(comp);
            *error = "the VTIMEZONE's rules recur more often than daily";
            return nullptr;
        }
    }
    icaltimezone *zone = icaltimezone_new();
    if (!icaltimezone_set_component(zone, comp)) {
        // Refused (no TZID of its own), the zone has not taken comp.
        const bool taken = icaltimezone_get_component(zone) == comp;
        icaltimezone_free(zone, 1);
        if (!taken)
            icalcomponent_free(comp);
        *error = "the VTIMEZONE has no TZID or no rules";
        return nullptr;
    }
    return zone;
}

bool PimZoneDefine(const std::string &tzid, const std::string &vtimezone, std::string *error)
{
    const std::lock_guard<std::mutex> lock(DefinedLock);
    if (Defined().size() >= MaxDefinedZones && !Defined().count(tzid)) {
        for (auto &z : Defined())
            Retire(z.second.zone);
        Defined().clear();
    }
    DefinedZone &entry = Defined()[tzid];
    if (entry.zone && entry.text == vtimezone)
        return true;
    icaltimezone *zone = PimZoneFromText(vtimezone, error);
    if (!zone) {
        if (!entry.zone)
            Defined().erase(tzid);
        return false;
    }
    // A store's held series keep plans that point at a zone between
    // queries; the store writes the new definition next, and that write
    // drops them. So the old one can go once no reading thread holds it.
    // (Another store of the process holding the same TZID under another
    // definition would not see that write.)
    if (entry.zone)
        Retire(entry.zone);
    entry.zone = zone;
    entry.text = vtimezone;
    return true;
}

namespace {
thread_local const std::map<std::string, icaltimezone *> *FileZones = nullptr;
}

PimFileZoneScope::PimFileZoneScope(const std::map<std::string, icaltimezone *> *zones) : previous(FileZones)
{
    FileZones = zones;
}

PimFileZoneScope::~PimFileZoneScope()
{
    FileZones = previous;
}

icaltimezone *PimZoneFind(const std::string &tzid)
{
    if (tzid.empty())
        return nullptr;
    icaltimezone *zone = PimBuiltinZone(tzid, nullptr);
    if (zone)
        return zone;
    if (FileZones) {
        auto file = FileZones->find(tzid);
        if (file != FileZones->end() && file->second)
            return file->second;
    }
    const std::lock_guard<std::mutex> lock(DefinedLock);
    auto it = Defined().find(tzid);
    return it == Defined().end() ? nullptr : it->second.zone;
}

PimZoneReadingScope::PimZoneReadingScope()
{
    const std::lock_guard<std::mutex> lock(DefinedLock);
    ZoneReaders++;
}

PimZoneReadingScope::~PimZoneReadingScope()
{
    const std::lock_guard<std::mutex> lock(DefinedLock);
    if (--ZoneReaders > 0)
        return;
    for (icaltimezone *zone : Retired)
        icaltimezone_free(zone, 1);
    Retired.clear();
}

std::string PimZoneDefinition(const std::string &tzid)
{
    const std::lock_guard<std::mutex> lock(DefinedLock);
    auto it = Defined().find(tzid);
    return it == Defined().end() ? std::string() : it->second.text;
}

std::string PimLocalZoneName(void)
{
    const char *tz = getenv("TZ");
    std::string name;
    if (tz && *tz) {
        name = tz[0] == ':' ? tz + 1 : tz;
        const size_t at = name.find("zoneinfo/");
        if (at != std::string::npos)
            name = name.substr(at + strlen("zoneinfo/"));
        if (name == "UTC" || name == "UTC0" || name == "GMT" || name == "GMT0")
            return "Etc/UTC";
    } else {
        name = LocaltimeLink();
        if (name.empty())
            return "Etc/UTC";  // no zone configured: the C library runs on UTC
    }
    std::string iana;
    return DatabaseZone(name, &iana) ? iana : std::string();
}

std::string PimLocalZoneKey(void)
{
    const char *tz = getenv("TZ");
    if (tz)
        return std::string("TZ=") + tz;
    return "localtime=" + LocaltimeLink();
}

// libical works out a zone's changes up to a few centuries ahead; past
// them it works the whole table out again at every call and reads every time
// with the last offset, summer or not. The calendar repeats itself every 400
// years, weekdays and leap days alike, and a zone's last rules hold for
// ever, so a later time is read the right number of 400 years earlier.
static const int64_t SecondsPer400Years = 146097 * SecondsPerDay;
static const PimTime LatestZoneRead = PimTimeFromCivil(2500, 1, 1);

// How many 400 years to take off t to bring it before LatestZoneRead
// (none for a time far past any calendar's, which would run over).
static int64_t CyclesPast(PimTime t)
{
    static const PimTime farthest = PimTimeFromCivil(1000000, 1, 1);
    return t < LatestZoneRead || t >= farthest ? 0 : (t - LatestZoneRead) / SecondsPer400Years + 1;
}

static PimTime ReadWallFromUtc(int64_t utc, icaltimezone *zone)
{
    const icaltimetype t = icaltime_from_timet_with_zone((time_t)utc, 0, zone);
    return PimTimeFromCivil(t.year, (unsigned)t.month, (unsigned)t.day, (unsigned)t.hour, (unsigned)t.minute,
                            (unsigned)t.second);
}

static int64_t ReadUtcFromWall(PimTime wall, icaltimezone *zone)
{
    icaltimetype it = icaltime_null_time();
    int y;
    unsigned mo, d, h, mi, s;
    PimTimeToCivil(wall, &y, &mo, &d, &h, &mi, &s);
    it.year = y, it.month = (int)mo, it.day = (int)d, it.hour = (int)h, it.minute = (int)mi, it.second = (int)s;
    it.zone = zone;
    return (int64_t)icaltime_as_timet_with_zone(it, zone);
}

PimTime PimZoneWallFromUtc(int64_t utc, icaltimezone *zone)
{
    const int64_t shift = CyclesPast(utc) * SecondsPer400Years;
    return ReadWallFromUtc(utc - shift, zone) + shift;
}

int64_t PimZoneUtcFromWall(PimTime wall, icaltimezone *zone)
{
    const int64_t shift = CyclesPast(wall) * SecondsPer400Years;
    return ReadUtcFromWall(wall - shift, zone) + shift;
}
