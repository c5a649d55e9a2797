// iCalendar (RFC 5545) import and export of the calendar store, on libical.
//
// Import reads a whole file into appointments of the store's own record
// (PimAppointment), then writes them in one transaction: all or nothing. A
// file that cannot be read as iCalendar is refused with the line and the
// reason, and the store is left as it was. Appointments are matched by UID,
// so importing the same file twice updates instead of duplicating.
//
// Times: the store holds local wall-clock times (the process's TZ). A time
// with a TZID or in UTC is converted to local time; a recurring series with
// a TZID keeps its zone (PimAppointment::tzid), so that the store expands it
// in that zone and each occurrence lands right on both sides of the zone's
// summer-time change. A TZID that names no zone known here is read as local
// time, with a warning.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/pim/store.h"

// Largest file the import reads: it is held in memory whole. 256 MiB is
// far beyond any real calendar.
#define ICAL_MAX_FILE_BYTES (256u << 20)

// Years an appointment's dates may lie in: from the first year of the
// platform's file times to the last year libical writes a date-time of
// (later ones come out as zeros). RRULE's UNTIL may go on to 9999.
#define ICAL_MIN_YEAR 1601
#define ICAL_MAX_YEAR 3000

// What an import or a parse reports. On refusal line and error say where
// and why (line 0: the file as a whole). warnings list, each with its line,
// what was read on a guess (an unknown zone, an ignored property).
struct IcalReport {
    int line = 0;
    std::string error;
    std::vector<std::string> warnings;
    int added = 0;    // appointments new to the store
    int updated = 0;  // appointments replaced by UID
    int removed = 0;  // appointments the file cancels (STATUS:CANCELLED)
};

// A file read into the store's records.
struct IcalCalendar {
    // Series with their changed and cancelled occurrences as overrides,
    // and single appointments. An occurrence whose series is not in the
    // file becomes a single appointment of UID "<uid>/<original start>".
    // An event without UID gets "mebirako-<hash of its text>", so that the
    // same file imported twice still updates.
    std::vector<PimAppointment> appointments;
    std::vector<int> lines;  // line of each appointment's BEGIN:VEVENT
    // UIDs of whole events the file cancels (STATUS:CANCELLED on the
    // series or single event itself): the import removes them.
    std::vector<std::string> cancelledUids;
};

// Parses iCalendar text into *out. Returns true on success. On failure
// returns false with report->line and report->error set; *out is then
// unspecified. Reads the process's time zone and the zone database; touches
// no store.
bool IcalParse(const char *data, size_t size, IcalCalendar *out, IcalReport *report);

// Writes appointments as one VCALENDAR: CRLF lines folded at 75 octets,
// floating times for local ones, TZID times and a VTIMEZONE for each zone a
// series keeps. Reading the text back with IcalParse gives the same
// appointments. This function can't fail.
std::string IcalWrite(const std::vector<PimAppointment> &appointments);

// Imports iCalendar text into the store in one transaction. Returns true on
// success with the counts in *report; false with report->line and
// report->error set (store errors have line 0 or the event's line), the
// store unchanged.
bool IcalImport(PimStore *store, const char *data, size_t size, IcalReport *report);

// Reads the file at path (UTF-8) and imports it as IcalImport does.
bool IcalImportFile(PimStore *store, const char *path, IcalReport *report);

// The whole store as iCalendar text in *out. Returns false with the reason
// in *error when the store cannot be read.
bool IcalExport(PimStore *store, std::string *out, std::string *error);
