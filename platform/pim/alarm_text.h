// Editing the alarms and the alarm state in an event's kept iCalendar text
// (PimAppointment::ical): the few lines reminders write, every other line
// kept as it is.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Content lines of an unfolded VEVENT text (CRLF line ends). "Event lines"
// are those outside its VALARMs.

// The value of the event's first property called name ("" when none).
std::string EventProperty(const std::string &text, const std::string &name);

// The event's properties whose names begin with prefix, as (name upper
// case, value) pairs in text order. This function can't fail.
std::vector<std::pair<std::string, std::string>> EventPropertiesNamed(const std::string &text,
                                                                      const std::string &prefix);

// The value of property name of one VALARM's text (PimAlarm::ical), ""
// when none. This function can't fail.
std::string AlarmTextProperty(const std::string &valarm, const std::string &name);

// Sets (value not empty) or removes (value empty) the event's property
// name, keeping every other line as it is. This function can't fail.
std::string SetEventProperty(const std::string &text, const std::string &name, const std::string &value);

// Sets the property name to value in each of the text's VALARMs.
// This function can't fail.
std::string SetAlarmsProperty(const std::string &text, const std::string &name, const std::string &value);

// The text with its alarms replaced by one DISPLAY alarm for each entry of
// minutes (that many minutes before the start; 0 at the start).
// This function can't fail.
std::string SetReminderAlarms(const std::string &text, const std::vector<int> &minutes);

// Seconds as an RFC 5545 duration: whole weeks as weeks ("P2W"), else days
// and a time ("-PT15M", "-P1D", "P1DT2H", "PT0S"). This function can't fail.
std::string IcalDuration(int64_t seconds);
