// The alarms kept in the calendar store: reading every appointment that
// has alarms for the plan, and writing the user's answers back into the
// appointment's kept iCalendar text the way calendars read them again:
// ACKNOWLEDGED on the alarms (RFC 9074), X-MOZ-LASTACK and
// X-MOZ-SNOOZE-TIME on the event (as Thunderbird writes them).
#pragma once

#include "platform/pim/alarm_text.h"
#include "platform/pim/store.h"
#include "platform/alarms/alarm_plan.h"

#include <string>
#include <vector>

// Every appointment that has alarms (itself or one of its changed
// occurrences), as the plan reads them. *out is replaced.
PimStatus ReadAlarmEvents(PimStore *store, std::vector<AlarmEvent> *out);

// The appointments of ids (sorted) that have alarms, as the plan reads
// them, into *out (replaced); ids no longer in the store are left out.
PimStatus ReadAlarmEventsOf(PimStore *store, const std::vector<int64_t> &ids, std::vector<AlarmEvent> *out);

// The alarm event of one appointment's record and text; false when it has
// no alarms. This function can't fail.
bool AlarmEventOf(const PimAppointment &appointment, AlarmEvent *out);

// 閉じる: the occurrence's alarms are acknowledged at now (ACKNOWLEDGED
// on each of its alarms, X-MOZ-LASTACK on the event) and its snooze is
// dropped. PIM_NOT_FOUND when the appointment is gone.
PimStatus AcknowledgeAlarm(PimStore *store, const DueAlarm &alarm, int64_t now);

// スヌーズ: the occurrence fires again at until (X-MOZ-SNOOZE-TIME, with
// the occurrence's start in microseconds after the name for one of a
// series), and what fired up to now is acknowledged (X-MOZ-LASTACK).
PimStatus SnoozeAlarm(PimStore *store, const DueAlarm &alarm, int64_t until, int64_t now);

// The name of a series occurrence's snooze: X-MOZ-SNOOZE-TIME-<its start
// as microseconds since 1970 UTC>. This function can't fail.
std::string SnoozePropertyName(PimTime recurrenceId, bool allDay);
