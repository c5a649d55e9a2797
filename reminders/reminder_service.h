// Showing alarms as they come due, in whichever process owns them (the
// program or mebirako-remind; see DesktopTryOwnAlarms). The owner waits
// for the next alarm on the layer's timer, plans again when the store is
// written or the clock jumps, shows what it missed (after a sleep, a clock
// jump or at its start) once, together, and writes the user's answers to
// the store: 閉じる acknowledges, スヌーズ brings the alarm back.
#pragma once

#include "platform/desktop/desktop.h"
#include "platform/alarms/alarm_plan.h"

#include <string>
#include <vector>

struct ReminderHooks {
    // Opens the program on the occurrence's day with the appointment shown.
    void (*open)(const DueAlarm &alarm) = nullptr;
    // Shows alarms when the desktop has no notification service (null: the
    // process cannot, and leaves the alarms to another one); it answers
    // through ReminderAnswer.
    void (*fallback)(const std::vector<DueAlarm> &alarms) = nullptr;
};

// Alarms that fired this long before a process took them over are shown
// as missed; older ones are left (a calendar brought in from elsewhere
// would otherwise greet the user with years of them).
#define REMINDER_MISSED_SECONDS (24 * 3600)

// Starts reminders on the device's store: owns the alarms now or waits to.
// Returns false with *error set when the store cannot be opened.
bool StartReminders(const ReminderHooks &hooks, std::string *error);

// Stops: withdraws nothing shown, gives the alarms up, closes the store.
// This function can't fail.
void StopReminders(void);

// True while this process owns the alarms.
bool RemindersOwned(void);

// The user's answer to alarms shown together. This function can't fail
// (a store that cannot be written is reported on stderr).
void ReminderAnswer(const std::vector<DueAlarm> &alarms, DesktopNoticeAction action);

// The store the reminders read (null when stopped).
const char *RemindersStorePath(void);

// The device clock now as a UTC instant. This function can't fail.
int64_t ReminderNow(void);

// Plans again from the store at once (after this process changed it).
void RemindersStoreChanged(void);
