// The month's appointments: a private copy of every occurrence that
// touches the displayed month, and the links that hang them on the day
// cells of the month model.
#pragma once

#include "calendar/month_model.h"
#include "platform/base/wintypes.h"

// One occurrence of an appointment, as read from the calendar.
struct ApptItem {
    SYSTEMTIME start;     // local start
    SYSTEMTIME end;       // local end; all-day: 00:00 after the last day
    WCHAR *subject;       // owned, never null once read
    COLORREF colour;      // chosen by the colour mode BaseColKbn
    WCHAR *categories;    // owned; names separated by a comma and a space
    WCHAR *location;      // owned
    LONG oid;             // the calendar item's identifier
    BYTE allDay;          // 1 for an all-day appointment
    BYTE recurring;       // 1 for an occurrence of a series
    float startHour;      // start hour + minute / 60
    float endHour;        // end hour + minute / 60
    LONG sensitivity;
    LONG busyStatus;
    ApptItem *prev, *next;
};

// One entry of a day cell's list.
struct DayApptLink {
    ApptItem *appt;        // not owned: MonthAppointments owns it
    BYTE startsBefore;     // 1 when the appointment began before this day
    BYTE continuesAfter;   // 1 when it goes on after this day
    DayApptLink *prev, *next;
};

// Every ApptItem of the displayed month in read order; owns the items and
// their strings. Null while empty.
extern ApptItem *MonthAppointments;

// Appends a zeroed item to MonthAppointments. Returns it, or null when
// memory runs out (the list is unchanged).
ApptItem *AppendApptItem(void);

// Appends a link to item (startsBefore and continuesAfter 0) to the list of
// cell (0..41) and counts it in the cell's apptCount. Returns the link, or
// null when memory runs out (the cell is unchanged).
DayApptLink *AppendDayApptLink(int cell, ApptItem *item);

// Frees every item with its strings and empties MonthAppointments. Links
// still pointing at the items must be freed first (ClearMonthCells).
// This function can't fail.
void FreeMonthAppointments(void);

// Frees the links of cell (0..41), not their items, and empties its list;
// apptCount becomes 0. This function can't fail.
void FreeDayAppts(int cell);
