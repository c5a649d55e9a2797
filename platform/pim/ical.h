// iCalendar (RFC 5545) import and export of the calendar store, on libical.
//
// Import reads a file into appointments of the store's own record
// (PimAppointment), each with its VEVENT text kept whole, and writes them
// in one transaction as they are read, so that its memory does not grow
// with the file. An event that cannot be read (a mis-folded line, a
// bad value, a broken nesting) or that the store refuses is left out with a
// warning naming the line of the fault (of its BEGIN:VEVENT for the
// store's refusal); the rest is imported. The file is refused as a whole, the
// store left as it was, only when it is not iCalendar at all or ends inside
// a component (cut off). Appointments are matched by UID, so importing the
// same file twice updates instead of duplicating.
//
// Times: the records hold local wall-clock times of the process's zone
// (TZ), read from the kept text: UTC and zoned times are converted, a
// series keeps the zone it runs in (PimAppointment::tzid: a zone of the
// database, or one only the file defines, expanded by the file's own
// rules), floating times and dates stay as they are. Export writes the
// kept text back, so every time keeps its form.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pim/store.h"

// Largest file the import reads (offsets within it are 32 bits). 256 MiB
// is far beyond any real calendar.
#define ICAL_MAX_FILE_BYTES (256u << 20)

// Years an appointment's dates may lie in, for every door (the program,
// the tool, import and export): from the first year of the platform's file
// times to the last year of four digits.
#define ICAL_MIN_YEAR 1601
#define ICAL_MAX_YEAR 9999

// What an import or a parse reports. On refusal line and error say where
// and why (line 0: the file as a whole). warnings list what was skipped or
// read on a guess (an event that cannot be read, an unknown zone), each
// "LINE: reason" (or the reason alone for the file as a whole).
struct IcalReport {
    int line = 0;
    std::string error;
    std::vector<std::string> warnings;
    int added = 0;    // appointments new to the store
    int updated = 0;  // appointments replaced by UID
    int removed = 0;  // appointments the file cancels (STATUS:CANCELLED)
    int skipped = 0;  // events left out because they could not be read
    int refused = 0;  // of them, those the store refused (read, but not taken)
    size_t firstRefusal = 0;  // the index in warnings of the first refusal
};

// Most warnings a report keeps: a hostile file could otherwise make one a
// line.
#define ICAL_MAX_WARNINGS 1000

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
    // The VTIMEZONEs (TZID, text) of zones the file defines that the zone
    // database does not know and its events use.
    std::vector<std::pair<std::string, std::string>> zones;
};

// Parses iCalendar text into *out. Returns true on success. On failure
// returns false with report->line and report->error set; *out is then
// unspecified. Reads the process's time zone and the zone database; touches
// no store. A change of a series from one occurrence on
// (RANGE=THISANDFUTURE) ends the series there and goes on as a series of
// its own (UID "<uid>/<original start>"); with oneObject (a server's
// calendar object, which must stay one event, or the store's own text read
// again) it changes that occurrence only, with a warning.
bool IcalParse(const char *data, size_t size, IcalCalendar *out, IcalReport *report, bool oneObject = false);

// What a reading of iCalendar text hands on, event by event in file order
// (each returns false to stop the reading, having filled the report):
// a zone only the file defines (TZID, VTIMEZONE text), just before the
// first appointment that uses it; each appointment as IcalCalendar holds
// it, with the line of its BEGIN:VEVENT; the UID of each whole event the
// file cancels.
struct IcalEventSink {
    std::function<bool(const std::string &tzid, const std::string &text)> zone;
    std::function<bool(PimAppointment &appointment, int line)> appointment;
    std::function<bool(const std::string &uid)> cancelled;
};

// How far the reading gets between the calls that tell it may forget
// what lies behind.
#define ICAL_RELEASE_BYTES (4u << 20)

// Reads iCalendar text as IcalParse does, but hands each appointment on as
// soon as its events are read: the file is scanned once for its nesting
// and its events' places (a refused file hands nothing on), then read
// event by event, the events of one UID together. What it holds is a few
// words an event, not the events. release (may be empty) is told, every
// ICAL_RELEASE_BYTES or so, an offset before which the text will not be
// read again. Returns false when the file is refused (report->line and
// error set) or the sink stopped the reading. oneObject as for IcalParse.
bool IcalReadEvents(const char *data, size_t size, IcalReport *report, const IcalEventSink &sink,
                    const std::function<void(size_t)> &release, bool oneObject = false);

// IcalReadEvents of a whole file (not one object) on a thread of its own,
// the sink called on the calling thread, in the same order and with the
// same report as IcalReadEvents gives: the store writes what has been read
// while the next events are read.
bool IcalReadEventsBeside(const char *data, size_t size, IcalReport *report, const IcalEventSink &sink,
                          const std::function<void(size_t)> &release);

// Writes appointments as one VCALENDAR: each one's kept text (made from
// its fields, in the machine's zone, when it has none), CRLF lines folded
// at 75 octets, and a VTIMEZONE for each zone the texts name. Reading the
// text back with IcalParse gives the same appointments. This function
// can't fail.
std::string IcalWrite(const std::vector<PimAppointment> &appointments);

// Imports iCalendar text into the store in one transaction. Returns true on
// success with the counts in *report; false with report->line and
// report->error set (store errors have line 0 or the event's line), the
// store unchanged. oneObject as for IcalParse.
bool IcalImport(PimStore *store, const char *data, size_t size, IcalReport *report, bool oneObject = false);

// Reads the file at path (UTF-8) and parses it as IcalParse does.
bool IcalParseFile(const char *path, IcalCalendar *out, IcalReport *report);

// Reads the file at path (UTF-8) and imports it as IcalImport does.
bool IcalImportFile(PimStore *store, const char *path, IcalReport *report);

// The whole store as iCalendar text in *out. Returns false with the reason
// in *error when the store cannot be read.
bool IcalExport(PimStore *store, std::string *out, std::string *error);
