// The iCalendar text the store keeps of each event (inside platform/pim
// only).
//
// The store keeps every VEVENT as it came: its unfolded content lines, each
// ending in CRLF, from BEGIN:VEVENT to END:VEVENT, alarms and every property
// the store does not use included. Export writes that text back folded; a
// change made through the program rewrites only the properties it changes
// (in the time form they had: UTC, a TZID, floating or a date) and stamps
// SEQUENCE, LAST-MODIFIED and DTSTAMP.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pim/store.h"

// How a time property is written: a date, UTC, a wall-clock time of a
// zone (tzid, as the file spells it), or floating.
struct IcalTimeForm {
    bool date = false;
    bool utc = false;
    std::string tzid;
    bool quoted = false;  // the TZID parameter was written in quotes
};

// The unfolded content lines of kept text, without their CRLF. This
// function can't fail.
std::vector<std::string> IcalTextLines(const std::string &text);

// The property name of a content line, upper case ("" for none).
std::string IcalLineName(const std::string &line);

// The text folded for a file: lines of at most 75 octets, never splitting
// a UTF-8 character, continued with a space. This function can't fail.
std::string IcalFold(const std::string &text);

// The TZIDs the text's properties name (each once, as spelled).
std::vector<std::string> IcalTzidsOf(const std::string &text);

// The time form of a property line (DTSTART, RECURRENCE-ID, ...).
IcalTimeForm IcalTimeFormOf(const std::string &line);

// The form new times are written in: the machine's zone by its TZID, UTC
// when the machine runs on UTC, floating when its zone has no name.
IcalTimeForm IcalLocalForm(void);

// The digits of t as it stands, converted to no zone: "20240301T100000",
// or "20240301" without withTime.
std::string IcalCivilValue(PimTime t, bool withTime);

// A time value of a local wall-clock time in form ("20240301T100000Z",
// "20240301", ...), written here for every year 1601..9999.
std::string IcalTimeValue(PimTime local, const IcalTimeForm &form);

// A whole property line: NAME, the form's parameters, the value.
std::string IcalTimeLine(const char *name, PimTime local, const IcalTimeForm &form);

// A UTC instant as an iCalendar UTC date-time value.
std::string IcalUtcValue(int64_t instant);

// The text of an event after a change through the program: the properties
// whose fields differ between before and after are rewritten, SEQUENCE is
// incremented, LAST-MODIFIED and DTSTAMP become now. With before null every
// field is written (a new event). The caller makes sure text is VEVENT
// text. This function can't fail.
std::string IcalPatchEvent(const std::string &text, const PimAppointment *before, const PimAppointment &after,
                           int64_t now);

// The same for a changed occurrence: before is its earlier state (null:
// the occurrence is changed for the first time, its text made from the
// series' text). seriesText is the series' kept text; seriesForm the form
// of its DTSTART.
std::string IcalPatchOccurrence(const std::string &text, const std::string &seriesText, const PimOverride *before,
                                const PimOverride &after, int64_t now);

// The text of an event made in the program: UID, stamps, its fields in the
// machine's zone. This function can't fail.
std::string IcalMakeEvent(const PimAppointment &a, int64_t now);
