// What the sync reads and changes in a calendar object's text (a VCALENDAR
// of one UID's events), on libical. Only platform/sync includes it.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The UID of the object's first VEVENT. False when the text is not
// iCalendar or holds no event with a UID.
bool ObjectUid(const std::string &ics, std::string *uid);

// True when the text plainly holds events of this UID alone: every VEVENT
// has one unfolded "UID:" line of that value, read straight from the text.
// False also when the text is unusual enough to need a parser to tell.
bool EveryEventHasUid(const std::string &ics, const std::string &uid);

// The object as a copy of its own: every VEVENT takes newUid, and its
// SUMMARY the prefix (once). Returns "" when the text cannot be read.
std::string ConflictCopy(const std::string &ics, const std::string &newUid, const std::string &prefix);

// True when two objects say the same: the same events with the same
// properties, whatever their order, folding and time stamps (DTSTAMP,
// LAST-MODIFIED, CREATED, SEQUENCE are not compared).
bool SameObject(const std::string &a, const std::string &b);

// A name for a new calendar object resource made of a UID: letters,
// digits, "-" and "." kept, other bytes as "_XX", ".ics" appended; so the
// name needs no percent-encoding and comes back from the server as sent.
std::string ObjectFileName(const std::string &uid);

// The events of a whole iCalendar file as one object per UID, each with
// the VTIMEZONEs its times name, in the file's order. False when the text
// is not iCalendar.
bool SplitObjects(const std::string &ics, std::vector<std::pair<std::string, std::string>> *objects);
