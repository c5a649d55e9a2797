// The month's appointments: a private copy of every occurrence that
// touches the displayed month, and the links that hang them on the day
// cells of the month model.
#pragma once

#include "calendar/month_model.h"
#include "platform/base/wintypes.h"

struct IPOutlookItemCollection;

// The texts of an item that only a row showing it needs: read from the
// month's source when first asked for (ApptSubject, ApptLocation), since a
// month draws the texts of a few of its items only.
struct ApptTexts {
    WCHAR *subject;       // in the month's blocks; null until read
    WCHAR *location;      // in the month's blocks; null until read
    BYTE read;            // 1 once the source was asked
};

// One occurrence of an appointment, as read from the calendar.
struct ApptItem {
    SYSTEMTIME start;     // local start
    SYSTEMTIME end;       // local end; all-day: 00:00 after the last day
    int index;            // its item in the month's source (1-based); 0: none
    mutable ApptTexts texts;
    COLORREF colour;      // chosen by the colour mode BaseColKbn
    const WCHAR *categories;  // in the month's blocks; names separated by a comma and a space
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

// Every ApptItem of the displayed month in read order. Null while empty.
// The items, their links and their strings lie in the month's blocks,
// given back together by FreeMonthAppointments.
extern ApptItem *MonthAppointments;

// A copy of length characters of text with a terminator in the month's
// blocks (freed with the month's items). Null when memory runs out.
WCHAR *CopyMonthString(const WCHAR *text, size_t length);

// Makes source the collection the month's items are read from (their
// `index`), holding a reference on it until FreeMonthAppointments, so
// that their texts can be read when a row shows them. This function can't
// fail.
void SetMonthSource(IPOutlookItemCollection *source);

// The item's subject and location, read from the month's source on the
// first call for the item; "" when it has none or they cannot be read
// (memory running out). Never null. This function can't fail.
const WCHAR *ApptSubject(const ApptItem *item);
const WCHAR *ApptLocation(const ApptItem *item);

// Appends a zeroed item to MonthAppointments. Returns it, or null when
// memory runs out (the list is unchanged).
ApptItem *AppendApptItem(void);

// Appends a link to item (startsBefore and continuesAfter 0) to the list of
// cell (0..41) and counts it in the cell's apptCount. Returns the link, or
// null when memory runs out (the cell is unchanged).
DayApptLink *AppendDayApptLink(int cell, ApptItem *item);

// Frees every item with its strings and every link, lets the month's
// source go, and empties MonthAppointments. The cells' lists must be emptied first
// (ClearMonthCells). This function can't fail.
void FreeMonthAppointments(void);

// Empties the list of cell (0..41), whose links go with the month's items;
// apptCount becomes 0. This function can't fail.
void FreeDayAppts(int cell);
