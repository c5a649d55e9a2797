// Time zones of the calendar store (inside platform/pim only): the zone
// database, the zones calendar files define for themselves, and the
// machine's own zone.
//
// A TZID is placed by the zone database first (by the name itself, by its
// tail after a vendor prefix such as "/mozilla.org/20050126_1/Europe/Madrid",
// by the Windows name Outlook writes), then by the VTIMEZONE a file gave
// for it (PimZoneDefine). Zones are held for the life of the process.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/pim/store.h"

struct _icaltimezone;

// The zone database's zone a TZID names, or null. *ianaName (may be null)
// receives its database name ("Etc/UTC" for UTC). This function can't fail.
_icaltimezone *PimBuiltinZone(const std::string &tzid, std::string *ianaName);

// A zone made from VTIMEZONE text (one BEGIN:VTIMEZONE .. END:VTIMEZONE
// block), or null with a reason in *error. A zone whose rules recur more
// often than daily is refused: no zone changes its offset so often, and
// expanding one would take minutes and gigabytes. The caller frees the
// zone with icaltimezone_free(zone, 1).
_icaltimezone *PimZoneFromText(const std::string &vtimezone, std::string *error);

// Makes the zone a file defines known under its TZID, replacing an
// earlier definition of that name. Returns false with a reason (the
// definition is refused, see PimZoneFromText).
bool PimZoneDefine(const std::string &tzid, const std::string &vtimezone, std::string *error);

// The zone a TZID names: the zone database's, else the definition given
// to PimZoneDefine; null when neither knows it. This function can't fail.
_icaltimezone *PimZoneFind(const std::string &tzid);

// While it lives, PimZoneFind on this thread knows the zones of *zones
// (by TZID; null entries stand for none) after the database's and before
// PimZoneDefine's: the zones of a file being read, which mean what its own
// VTIMEZONEs say. The map stays the caller's and may grow meanwhile.
class PimFileZoneScope {
public:
    explicit PimFileZoneScope(const std::map<std::string, _icaltimezone *> *zones);
    ~PimFileZoneScope();
    PimFileZoneScope(const PimFileZoneScope &) = delete;
    PimFileZoneScope &operator=(const PimFileZoneScope &) = delete;

private:
    const std::map<std::string, _icaltimezone *> *previous;
};

// While one lives, a zone PimZoneDefine replaces stays valid: a thread
// that reads a file beside the store's own (which may define zones
// meanwhile) holds one while it may use zones PimZoneFind gave it.
class PimZoneReadingScope {
public:
    PimZoneReadingScope();
    ~PimZoneReadingScope();
    PimZoneReadingScope(const PimZoneReadingScope &) = delete;
    PimZoneReadingScope &operator=(const PimZoneReadingScope &) = delete;
};

// The VTIMEZONE text PimZoneDefine was given for tzid, "" for none.
std::string PimZoneDefinition(const std::string &tzid);

// The zone database name of the machine's zone (TZ, else /etc/localtime):
// "Asia/Tokyo", "Etc/UTC" for UTC, "" when the machine's zone has no name
// the database knows (a POSIX rule in TZ). This function can't fail.
std::string PimLocalZoneName(void);

// What the local times of a store were computed for: the machine's zone
// as TZ or /etc/localtime name it. Changes when the machine's zone does.
std::string PimLocalZoneKey(void);

// The wall-clock time in zone of a UTC instant, and the UTC instant of a
// wall-clock time in zone (a time skipped by summer time moves forward by
// the gap). These functions can't fail.
PimTime PimZoneWallFromUtc(int64_t utc, _icaltimezone *zone);
int64_t PimZoneUtcFromWall(PimTime wall, _icaltimezone *zone);
