// The desktop session's services for reminders: a wake-up at an instant of
// the device clock, word of clock jumps and store changes, notifications
// over org.freedesktop.Notifications, the alarm owner's lock and the
// autostart entry. Callbacks run on the thread of the Qt event loop (the
// program's message loop or DesktopRunLoop), never from inside another one
// of these calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// --- A process without windows ------------------------------------------

// Makes the core application of a process without windows when there is
// none yet. This function can't fail.
void DesktopPrepareLoop(void);

// Runs the event loop of a process without windows (prepared as above)
// until DesktopQuitLoop or SIGTERM/SIGINT; returns the code given there
// (0 for a signal).
int DesktopRunLoop(void);
void DesktopQuitLoop(int code);

// Calls run once from the event loop, after the current event (a signal
// of the notification service, say) is done and ms milliseconds more.
// This function can't fail.
void DesktopLater(std::function<void()> run, int ms = 0);

// --- Waking up ----------------------------------------------------------

// Calls due once when the device clock reaches the UTC instant at (at once,
// from the event loop, when it has passed). A new call replaces the earlier
// wait; at = INT64_MAX or DesktopCancelWake waits for nothing. Between the
// two the process sleeps: no timer runs more often than the instant needs.
// With the system's clock the wait follows that clock through a suspend.
void DesktopWakeAt(int64_t at, std::function<void()> due);
void DesktopCancelWake(void);

// Called when the clock jumps: the device clock set (the driver's clock
// command), the system clock set, or the local time zone changed. Null
// stops it. This function can't fail.
void DesktopOnClockJump(std::function<void()> jumped);

// Called once, shortly after the calendar store at path (or its write-ahead
// log) was written by any process; null stops watching. Returns false when
// the store's folder cannot be watched.
bool DesktopWatchStore(const std::string &path, std::function<void()> changed);

// --- Notifications --------------------------------------------------------

enum DesktopNoticeAction {
    NoticeSnooze5,
    NoticeSnooze10,
    NoticeSnooze15,
    NoticeOpen,
    NoticeDismiss,
};

// True when the session bus has a notification service. This function
// can't fail (false without a session bus).
bool DesktopNotificationsAvailable(void);

// Calls ready once, from the event loop, as soon as the session bus has a
// notification service (at once when it has one now): a process started at
// login may come before the desktop's. Returns false, calling nothing,
// when there is no session bus to wait on.
bool DesktopWaitForNotifications(std::function<void()> ready);

// Shows a notice titled title with body (plain text) and the actions
// スヌーズ 5分 / 10分 / 15分, 開く and 閉じる; acted is called with the
// action the user chose (at most once; a notice closed without an action
// calls nothing). Returns the service's id, 0 when the notice could not be
// shown.
uint32_t DesktopNotify(const std::string &title, const std::string &body,
                       std::function<void(DesktopNoticeAction)> acted);

// Shows a notice of a problem the user must know of (no actions; it stays
// until the user closes it). Returns the service's id, 0 when it could not
// be shown.
uint32_t DesktopNotifyProblem(const std::string &title, const std::string &body);

// --- The alarm owner ------------------------------------------------------

// One process of the user's session shows alarms at a time: it holds a
// lock in the user's runtime folder ($XDG_RUNTIME_DIR, else /tmp/mebirako-UID).
// Tries to take it; returns true when this process holds it now.
bool DesktopTryOwnAlarms(void);

// Waits in the background for the lock; owned is called from the event loop
// once this process holds it. A second call replaces the first.
void DesktopWaitToOwnAlarms(std::function<void()> owned);

// Gives the lock up (and stops a wait). This function can't fail.
void DesktopReleaseAlarms(void);

// The owner's mark beside the lock: the instant up to which alarms were
// shown, so that the next owner of the session does not show them again.
// Reading returns false when there is none (a new session); writing
// replaces the file whole, and a failure is only reported on stderr.
bool DesktopReadAlarmMark(int64_t *instant);
void DesktopWriteAlarmMark(int64_t instant);

// The file of the lock (for messages and tests).
std::string DesktopAlarmLockPath(void);

// --- Autostart --------------------------------------------------------------

// Writes the desktop's autostart entry that starts command (an absolute
// path) at login: $XDG_CONFIG_HOME/autostart/mebirako-remind.desktop. Returns
// the file written, or "" with *error set.
std::string DesktopInstallAutostart(const std::string &command, std::string *error);
