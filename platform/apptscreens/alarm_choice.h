// The editor's 通知: one choice of when an appointment reminds, read from
// and written into its kept iCalendar text. Alarms no choice can show (two
// of them, one after the start or before the end, an absolute time, a
// repeat) read as その他 and stay as they are unless the user picks another.
#pragma once

#include "platform/apptscreens/alarm_choices.h"
#include "platform/pim/store.h"

#include <string>
#include <vector>

// Index of the choice the text's alarms are (among those of an all-day
// appointment or a timed one), or -1 for その他. This function can't fail.
int AlarmChoiceOfText(const std::string &vevent, bool allDay);

// What the summary shows for the text's alarms: a choice's label, or
// "その他 (N件)". This function can't fail.
std::wstring DescribeAlarms(const std::string &vevent, bool allDay);

// The text with its alarms replaced by those of choice index (none for
// なし). This function can't fail.
std::string ApplyAlarmChoice(const std::string &vevent, int index);

// The choice a new appointment starts with: the program's function set at
// start-up (from its settings) answers; なし without one. This function
// can't fail.
void SetNewAppointmentAlarmHook(int (*choice)(bool allDay));
int NewAppointmentAlarm(bool allDay);

// Writes choice index into the alarms of appointment id (for recurrenceId
// of a series: its changed occurrence's own text when it has one, else the
// series'), in one transaction.
PimStatus SaveAlarmChoice(PimStore *store, int64_t id, bool occurrence, PimTime recurrenceId, int index);
