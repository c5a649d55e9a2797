// The calendar session: the application object, the calendar folder and
// its item collection, from start-up to exit.
#pragma once

#include "platform/pim/poom.h"

// The session's objects; null while no session is open.
extern IPOutlookApp2 *PoomApp;
extern IFolder *CalendarFolder;
extern IPOutlookItemCollection *CalendarItems;

// Creates the application object and logs on with the main window.
// Returns 0, 9 when the object cannot be made, 10 when the log-on fails
// (the object is released again).
int PoomCreate(HWND mainWindow);

// Opens the calendar folder and its collection, with each series yielding
// one item per occurrence. Returns 0, or 11 (folder), 12 (collection),
// 13 (recurrences); what was opened before a failure stays for PoomClose.
int PoomOpenCalendar(void);

// Releases the collection and the folder, logs off and releases the
// application object; every pointer is cleared. Safe to call at any point
// of the session, and twice. This function can't fail.
void PoomClose(void);
