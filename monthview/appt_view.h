// The appointment records the month view draws from: the appointment
// store's ApptItem and the cells' DayApptLink lists. The view only reads
// them; the store builds and frees them with each month.
#pragma once

#if __has_include("appointments/appt_lists.h")
#include "appointments/appt_lists.h"
#else
// Until the appointment store's lists are part of the build, the view is
// compiled against their record layout; the month model's hooks are then
// unset, so no cell holds a link and none of these is ever made.
#include "platform/base/wintypes.h"

struct ApptItem {
    SYSTEMTIME start;
    SYSTEMTIME end;
    WCHAR *subject;
    COLORREF colour;
    WCHAR *categories;
    WCHAR *location;
    LONG oid;
    BYTE allDay;
    BYTE recurring;
    float startHour;
    float endHour;
    LONG sensitivity;
    LONG busyStatus;
    ApptItem *prev;
    ApptItem *next;
};

struct DayApptLink {
    ApptItem *appt;
    BYTE startsBefore;
    BYTE continuesAfter;
    DayApptLink *prev;
    DayApptLink *next;
};
#endif
