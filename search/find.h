// Finding an appointment from the views: the search screen over the
// calendar session's store, then the month view on the chosen
// appointment's day with its row of the day list selected.
#pragma once

#include "platform/ui/ui.h"

// Opens the search screen over window (the month view or the week view).
// When an appointment is chosen, the week view (when open) gives way to the
// month view, which shows the appointment's day with its row selected, as
// Enter on the grid selects a row. Nothing changes when the screen is
// closed. This function can't fail.
void FindAppointment(HWND window);

// Makes FindAppointment the views' 検索 (IDM_SEARCH). This function can't
// fail.
void InstallFindCommand(void);
