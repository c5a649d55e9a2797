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

// mebirako-remind's 開く starts the program with the command line
// "--alarm TEXT", TEXT the alarm as AlarmWindowText writes it.

// When commandLine is one, hands the alarm to the program already running
// as running and returns true; false for any other command line.
bool PassAlarmTo(HWND running, LPCWSTR commandLine);

// When commandLine is one, shows the alarm's day and appointment once the
// message loop runs (after StartProgramReminders) and returns true; false
// for any other command line. A text that is not an alarm is reported on
// stderr and shows nothing.
bool OpenAlarmOfCommandLine(LPCWSTR commandLine);
