#include "reminders/reminder_service.h"

#include "platform/base/device_config.h"
#include "platform/base/kernel.h"
#include "platform/alarms/alarm_store.h"
#include "reminders/notice_text.h"

#include <algorithm>
#include <cstdio>

namespace {

// Alarms that cannot be read (a store locked or gone for a moment) are
// tried again this much later.
const int64_t RetrySeconds = 60;

// The store is opened for each reading and answer and closed again, so that
// a process that waits for alarms keeps none of it in memory.
struct Service {
    bool started = false;
    std::string path;  // the store's file
    ReminderHooks hooks;
    AlarmPlan plan;  // planning in this process: the store's alarms
    bool planned = false;
    int64_t version = 0;  // the data version of hooks.openStore the plan was read at
    AlarmWindow window;  // the alarms around now
    bool windowed = false;
    bool owning = false;
    int64_t delivered = 0;  // alarms up to this instant were shown
    bool unreadableTold = false;  // the alarms could not be read, and that was said
};
Service S;

void Show(const std::vector<DueAlarm> &alarms)
{
    if (!DesktopNotificationsAvailable() && S.hooks.fallback) {
        S.hooks.fallback(alarms);
        return;
    }
    std::string title, body;
    AlarmNoticeText(alarms, &title, &body);
    if (DesktopNotify(title, body, [alarms](DesktopNoticeAction a) { ReminderAnswer(alarms, a); }) != 0)
        return;
    // The service refused the notice (too many shown, a policy of the
    // desktop, a fault of its own): a process with a window of its own shows
    // the alarms there rather than lose them.
    fprintf(stderr, "mebirako: the notification service refused the notice \"%s\"\n", title.c_str());
    if (S.hooks.fallback)
        S.hooks.fallback(alarms);
}

// Reads the alarms of the store at path (or of open, the same store kept
// open, noting its data version in *version) into plan; an unreadable
// store plans none.
bool ReadPlan(const std::string &path, PimStore *open, AlarmPlan *plan, std::string *error, int64_t *version = nullptr)
{
    std::vector<AlarmEvent> events;
    if (open) {
        // What this connection wrote before is in what is read now.
        std::vector<int64_t> written;
        PimStoreTakeWritten(open, &written);
        if (version && PimStoreDataVersion(open, version) != PIM_OK)
            *version = -1;
    }
    PimStore *store = open ? open : PimStoreOpen(path.c_str(), nullptr, error);
    const bool ok = store != nullptr && ReadAlarmEvents(store, &events) == PIM_OK;
    if (store != nullptr && !ok)
        *error = PimStoreError(store);
    if (store != open)
        PimStoreClose(store);
    plan->Build(std::move(events));
    return ok;
}

// The alarms cannot be read: said once while that lasts, not at each of
// the retries.
void TellUnreadable(const std::string &error)
{
    if (S.unreadableTold)
        return;
    S.unreadableTold = true;
    if (S.hooks.unreadable)
        S.hooks.unreadable(error);
    else
        fprintf(stderr, "mebirako: cannot read the alarms: %s\n", error.c_str());
}

// Makes the window [lo, hi) and a day beyond it, unless the one held has it.
// Returns false when the alarms cannot be read (none is held then).
bool Cover(int64_t lo, int64_t hi)
{
    if (S.windowed && lo >= S.window.lo && hi <= S.window.hi)
        return true;
    const int64_t until = std::max(hi, lo) + REMINDER_WINDOW_SECONDS;
    std::string error;
    bool ok = true;
    if (S.hooks.planElsewhere) {
        ok = S.hooks.planElsewhere(S.path, lo, until, &S.window, &error);
    } else {
        if (!S.planned)
            ok = ReadPlan(S.path, S.hooks.openStore, &S.plan, &error, &S.version);
        S.planned = ok;
        S.window = AlarmWindowOfPlan(S.plan, lo, until);
    }
    S.windowed = ok;
    if (ok)
        S.unreadableTold = false;
    else
        TellUnreadable(error);
    return ok;
}

// The alarms at lo <= at < hi; false when they cannot be read.
bool Between(int64_t lo, int64_t hi, std::vector<DueAlarm> *due)
{
    due->clear();
    if (hi <= lo)
        return true;
    if (!Cover(lo, hi))
        return false;
    for (const DueAlarm &a : S.window.alarms)
        if (a.at >= lo && a.at < hi)
            due->push_back(a);
    return true;
}

// The instant of the first alarm at or after from; INT64_MAX: none. False
// when the alarms cannot be read.
bool NextAt(int64_t from, int64_t *at)
{
    if (!Cover(from, from))
        return false;
    *at = S.window.nextAt;
    for (const DueAlarm &a : S.window.alarms)
        if (a.at >= from) {
            *at = a.at;
            break;
        }
    return true;
}

void Forget()
{
    S.planned = false;
    S.windowed = false;
}

// After a write to the store. When the plan was read through the store
// this process keeps open and no other connection has written since, only
// the appointments this one wrote are read again: an edit in the program
// costs a few rows, not every alarm of the store. Else everything is.
void Refresh()
{
    S.windowed = false;
    PimStore *open = S.hooks.openStore;
    if (!S.planned || open == nullptr || S.hooks.planElsewhere)
        return Forget();
    std::vector<int64_t> ids;
    std::vector<AlarmEvent> fresh;
    int64_t version = 0;
    if (!PimStoreTakeWritten(open, &ids) || PimStoreDataVersion(open, &version) != PIM_OK || version != S.version ||
        ReadAlarmEventsOf(open, ids, &fresh) != PIM_OK)
        return Forget();
    S.plan.Update(ids, std::move(fresh));
}

void Arm();

// Shows every alarm since the last shown one up to now: on time one notice
// each, late ones (missed in a sleep, across a clock jump, before the
// start) in one notice together.
void CatchUp()
{
    const int64_t now = ReminderNow();
    if (now < S.delivered)
        S.delivered = now;  // the clock went back: what lies ahead fires again
    std::vector<DueAlarm> due;
    if (!Between(S.delivered + 1, now + 1, &due))
        return;  // shown once they can be read (Arm tries again)
    S.delivered = now;
    DesktopWriteAlarmMark(now);
    std::vector<DueAlarm> late;
    for (const DueAlarm &a : due) {
        if (a.at < now - 60)
            late.push_back(a);
        else
            Show({a});
    }
    if (!late.empty())
        Show(late);
}

void Arm()
{
    int64_t at = INT64_MAX;
    if (!NextAt(S.delivered + 1, &at))
        at = ReminderNow() + RetrySeconds;
    if (at == INT64_MAX) {
        DesktopCancelWake();
        return;
    }
    DesktopWakeAt(at, [] {
        CatchUp();
        Arm();
    });
}

void TakeOver()
{
    S.owning = true;
    const int64_t now = ReminderNow();
    int64_t mark = 0;
    S.delivered = now - REMINDER_MISSED_SECONDS;
    // Another owner of this session showed alarms up to its mark.
    if (DesktopReadAlarmMark(&mark) && mark > S.delivered && mark <= now)
        S.delivered = mark;
    Forget();
    CatchUp();
    Arm();
}

void Replan()
{
    if (!S.owning)
        return;
    Refresh();
    Arm();
}

void ClockJumped()
{
    if (!S.owning)
        return;
    // The plan's instants were reckoned in the zone of then; a jump may be
    // a change of zone, which moves every alarm kept in local time.
    Forget();
    CatchUp();
    Arm();
}

// The answer written through store, open.
bool AnswerAlarmThrough(PimStore *store, const DueAlarm &alarm, DesktopNoticeAction action, int64_t now,
                        std::string *error)
{
    if (action == NoticeOpen)
        return true;
    const int minutes = action == NoticeSnooze5 ? 5 : action == NoticeSnooze10 ? 10 : 15;
    const PimStatus st = action == NoticeDismiss ? AcknowledgeAlarm(store, alarm, now)
                                                 : SnoozeAlarm(store, alarm, now + minutes * 60, now);
    if (st != PIM_OK)
        *error = PimStoreError(store);
    return st == PIM_OK;
}

}  // namespace

int64_t ReminderNow(void)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    PimTime local = 0;
    PimTimeFromSystemTime(&now, &local);
    return AlarmInstantOf(local);
}

bool StartReminders(const ReminderHooks &hooks, std::string *error)
{
    StopReminders();
    if (hooks.planElsewhere) {
        // The planning process opens (and makes) the store.
        AlarmWindow none;
        if (!hooks.planElsewhere(DeviceStorePath(), 0, 0, &none, error))
            return false;
        S.path = DeviceStorePath();
    } else if (hooks.openStore) {
        S.path = PimStorePath(hooks.openStore);
    } else {
        PimStore *store = PimStoreOpen(nullptr, nullptr, error);
        if (store == nullptr)
            return false;
        S.path = PimStorePath(store);
        PimStoreClose(store);
    }
    S.started = true;
    S.hooks = hooks;
    DesktopWatchStore(S.path, Replan);
    DesktopOnClockJump(ClockJumped);
    if (DesktopTryOwnAlarms())
        TakeOver();
    else
        DesktopWaitToOwnAlarms(TakeOver);
    return true;
}

void StopReminders(void)
{
    if (!S.started)
        return;
    DesktopCancelWake();
    DesktopOnClockJump(nullptr);
    DesktopWatchStore("", nullptr);
    DesktopReleaseAlarms();
    S = Service();
}

const char *RemindersStorePath(void)
{
    return S.started ? S.path.c_str() : nullptr;
}

bool RemindersOwned(void)
{
    return S.owning;
}

void RemindersStoreChanged(void)
{
    Replan();
}

void ReminderAnswer(const std::vector<DueAlarm> &alarms, DesktopNoticeAction action)
{
    if (!S.started || alarms.empty())
        return;
    if (action == NoticeOpen) {
        if (S.hooks.open)
            S.hooks.open(alarms.front());
        return;
    }
    const int64_t now = ReminderNow();
    for (const DueAlarm &a : alarms) {
        std::string error;
        // Through the store kept open, the plan reads again only what the
        // answer wrote.
        const bool ok = S.hooks.answerElsewhere ? S.hooks.answerElsewhere(S.path, a, action, now, &error)
                        : S.hooks.openStore     ? AnswerAlarmThrough(S.hooks.openStore, a, action, now, &error)
                                                : AnswerAlarmInStore(S.path, a, action, now, &error);
        if (!ok)
            fprintf(stderr, "mebirako: cannot keep the answer to \"%s\": %s\n", a.subject.c_str(), error.c_str());
    }
    Replan();
}

bool PlanAlarmsOfStore(const std::string &store, int64_t lo, int64_t hi, AlarmWindow *out, std::string *error)
{
    AlarmPlan plan;
    if (!ReadPlan(store, nullptr, &plan, error))
        return false;
    *out = AlarmWindowOfPlan(plan, lo, hi);
    return true;
}

bool AnswerAlarmInStore(const std::string &path, const DueAlarm &alarm, DesktopNoticeAction action, int64_t now,
                        std::string *error)
{
    if (action == NoticeOpen)
        return true;
    PimStore *store = PimStoreOpen(path.c_str(), nullptr, error);
    if (store == nullptr)
        return false;
    const bool ok = AnswerAlarmThrough(store, alarm, action, now, error);
    PimStoreClose(store);
    return ok;
}
