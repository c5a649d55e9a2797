#include "reminders/reminder_service.h"

#include "platform/base/device_config.h"
#include "platform/base/kernel.h"
#include "platform/alarms/alarm_store.h"
#include "reminders/notice_text.h"

#include <cstdio>

namespace {

// The store is opened for each reading and answer and closed again, so that
// a process that waits for alarms keeps none of it in memory.
struct Service {
    bool started = false;
    std::string path;  // the store's file
    ReminderHooks hooks;
    AlarmPlan plan;
    bool owning = false;
    int64_t delivered = 0;  // alarms up to this instant were shown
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
    if (DesktopNotify(title, body, [alarms](DesktopNoticeAction a) { ReminderAnswer(alarms, a); }) == 0)
        fprintf(stderr, "mebirako: cannot show the notice \"%s\"\n", title.c_str());
}

void Rebuild()
{
    std::vector<AlarmEvent> events;
    std::string error;
    PimStore *store = PimStoreOpen(S.path.c_str(), nullptr, &error);
    if (store == nullptr || ReadAlarmEvents(store, &events) != PIM_OK)
        fprintf(stderr, "mebirako: cannot read the alarms: %s\n", store ? PimStoreError(store) : error.c_str());
    PimStoreClose(store);
    S.plan.Build(std::move(events));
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
    S.plan.Between(S.delivered + 1, now + 1, &due);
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
    std::vector<DueAlarm> next;
    if (!S.plan.Next(S.delivered + 1, &next)) {
        DesktopCancelWake();
        return;
    }
    DesktopWakeAt(next.front().at, [] {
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
    Rebuild();
    CatchUp();
    Arm();
}

void Replan()
{
    if (!S.owning)
        return;
    Rebuild();
    Arm();
}

void ClockJumped()
{
    if (!S.owning)
        return;
    CatchUp();
    Arm();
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
    PimStore *store = PimStoreOpen(nullptr, nullptr, error);
    if (store == nullptr)
        return false;
    S.path = PimStorePath(store);
    PimStoreClose(store);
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
    const int minutes = action == NoticeSnooze5 ? 5 : action == NoticeSnooze10 ? 10 : 15;
    std::string error;
    PimStore *store = PimStoreOpen(S.path.c_str(), nullptr, &error);
    for (const DueAlarm &a : alarms) {
        const PimStatus st = store == nullptr           ? PIM_ERROR
                             : action == NoticeDismiss ? AcknowledgeAlarm(store, a, now)
                                                       : SnoozeAlarm(store, a, now + minutes * 60, now);
        if (st != PIM_OK)
            fprintf(stderr, "mebirako: cannot keep the answer to \"%s\": %s\n", a.subject.c_str(),
                    store ? PimStoreError(store) : error.c_str());
    }
    PimStoreClose(store);
    Replan();
}
