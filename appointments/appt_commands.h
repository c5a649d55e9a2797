// The appointment commands behind the menus, keys and pop-ups of both
// views: show, edit, delete, copy, cut, paste and new, and the clipboard.
// Each fetches the calendar item again by the identifier its ApptItem
// keeps; an occurrence of a series is reached through the series'
// recurrence pattern.
#pragma once

#include "appointments/appt_lists.h"
#include "platform/pim/poom.h"
#include "platform/ui/ui.h"

// What copy or cut put aside: the calendar object itself, so it survives
// month changes. clipMode: 0 empty, 1 copied, 2 cut.
struct ApptClipboardRecord {
    IAppointment *appointment;
    BYTE clipMode;
};
extern ApptClipboardRecord ApptClipboard;

// Opens the summary screen of item. Returns 0, 20 for an occurrence that
// cannot be shown, 17 for a single appointment that cannot.
int ShowAppointment(HWND window, const ApptItem *item);

// Opens the editor on item. Returns 0 or 20.
int EditAppointment(HWND window, const ApptItem *item);

// Deletes item: with answer 7 only its occurrence, with 4 it and the later
// ones of its series, otherwise the single appointment or the whole
// series. Returns 0 or 21.
int DeleteAppointment(const ApptItem *item, int answer);

// Puts item on the clipboard, completing a pending cut first (the cut
// appointment is deleted then). Returns 0, 21 when the store refused that
// delete, or 15 when item can no longer be fetched (the clipboard is then
// empty).
int CopyAppointment(const ApptItem *item);
int CutAppointment(const ApptItem *item);

// Puts the clipboard's appointment on the selected day of the month model
// at its own time of day: a copy for a copied one (it can be pasted again),
// the appointment itself for a cut one (the clipboard empties, whether the
// move was stored or not). Nothing without a selected day of the month.
// Returns 0, or 17 when the store refused the appointment.
int PasteAppointment(void);

// Opens the editor on a new appointment on the selected day, at the next
// full hour of the device's clock. Returns 0 or 17.
int NewAppointment(HWND window);

// Lets go of the clipboard's object without completing a pending cut (the
// cut appointment stays where it is). This function can't fail.
void ReleaseApptClipboard(void);
