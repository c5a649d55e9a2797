// Reminders while the program runs: it owns the alarms unless
// mebirako-remind does already, shows them as desktop notifications, or in
// a message box when the desktop has none, and 開く brings the day and the
// appointment up in the month view.
#pragma once

#include "platform/ui/ui.h"

// Starts reminders for the program whose main window is mainWindow.
// Returns false when the store cannot be opened for them (the program runs
// on without reminders; the reason is on stderr).
bool StartProgramReminders(HWND mainWindow);

// Stops them (before the program ends). This function can't fail.
void StopProgramReminders(void);
