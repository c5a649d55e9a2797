// Reading the displayed month's appointment occurrences from the calendar
// into MonthAppointments and hanging them on the day cells.
#pragma once

#include "appointments/appt_lists.h"
#include "platform/base/wintypes.h"

// Reads every occurrence touching the month of first (wYear and wMonth;
// the month model's `first`) from the open calendar, copies each into
// MonthAppointments, colours it by BaseColKbn and links it to the cells it
// covers. Returns 0, or 3 when memory runs out, 14 when the month cannot be
// selected, 15 when an occurrence or one of its properties cannot be read,
// 16 when the month's count cannot be read; what was read before a failure
// stays in the lists.
// While the month shows only some of its occurrences (a series repeating
// every second, say) the task bar says 一部省略, and a tap says why.
int QueryMonthAppointments(const SYSTEMTIME *first);

// Installs QueryMonthAppointments and FreeDayAppts as the month model's
// hooks, so that every BuildMonthModel reads the month's appointments.
// This function can't fail.
void InstallMonthQuery(void);

// True when an occurrence from start to end that the month's selection
// returned lies wholly outside the displayed month (MonthModel.first):
// one starting at or after the first moment of the next month, or one
// ending exactly at 00:00 of day 1 after starting earlier. One of zero
// length at 00:00 of day 1 lies inside. This function can't fail.
bool OccurrenceOutsideMonth(const SYSTEMTIME *start, const SYSTEMTIME *end);

// Links item to every cell of the displayed month from its first to its
// last day, marking where it began before or goes on after a cell, and
// gives the cells the date colour of its categories when they have none
// yet. The last day is the end's day, or the day before when the end is
// 00:00 exactly (always for an all-day item) and later than the start.
// Returns 0, or 3 when memory runs out (the links made so far stay).
int LinkApptToCells(ApptItem *item);
