// Showing alarms as they come due, in whichever process owns them (the
// program or mebirako-remind; see DesktopTryOwnAlarms). The owner waits
// for the next alarm on the layer's timer, plans again when the store is
// written or the clock jumps, shows what it missed (after a sleep, a clock
// jump or at its start) once, together, and writes the user's answers to
// the store: 閉じる acknowledges, スヌーズ brings the alarm back.
#pragma once

#include "platform/desktop/desktop.h"
#include "platform/alarms/alarm_plan.h"
#include "reminders/alarm_window.h"

#include <string>
#include <vector>

struct ReminderHooks {
    // Opens the program on the occurrence's day with the appointment shown.
    void (*open)(const DueAlarm &alarm) = nullptr;
    // Shows alarms when the desktop has no notification service or the
    // service refuses a notice (null: the process cannot, and leaves the
    // alarms to another one); it answers through ReminderAnswer.
    void (*fallback)(const std::vector<DueAlarm> &alarms) = nullptr;
    // Plan the alarms and write the answers in another process (each
    // returns false with *error set when it could not). Null: in this
    // process, which then keeps the store's alarms in memory; a process that
    // only waits for alarms keeps a window of them and never touches the
    // store itself.
    bool (*planElsewhere)(const std::string &store, int64_t lo, int64_t hi, AlarmWindow *out,
                          std::string *error) = nullptr;
    bool (*answerElsewhere)(const std::string &store, const DueAlarm &alarm, DesktopNoticeAction action, int64_t now,
                            std::string *error) = nullptr;
    // Tells the user that the alarms cannot be read (why in error): called
    // once, and again only after they could be read meanwhile (null: it is
    // said on stderr, as often).
    void (*unreadable)(const std::string &error) = nullptr;
    // The device's store as this process keeps it open on this thread (the
    // program's own), open until StopReminders: the plan is read through it
    // instead of opening the file again. Null: opened for each reading.
    PimStore *openStore = nullptr;
};

// The alarms a window planned ahead holds beyond what was asked for, so that
// a new one is planned about once a day.
#define REMINDER_WINDOW_SECONDS (24 * 3600)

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

// What another process asks a planning process for: the window [lo, hi)
// of the store's alarms; false with *error set when the store cannot be
// read.
bool PlanAlarmsOfStore(const std::string &store, int64_t lo, int64_t hi, AlarmWindow *out, std::string *error);

// The user's answer to one alarm written to the store (閉じる, スヌーズ
// from now); false with *error set when it cannot be.
bool AnswerAlarmInStore(const std::string &store, const DueAlarm &alarm, DesktopNoticeAction action, int64_t now,
                        std::string *error);
