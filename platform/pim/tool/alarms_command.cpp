// mebirako-pim alarms FROM TO: the alarms that fire from FROM up to (not
// including) TO, local times, one a line in time order: the alarm's time,
// the occurrence's start, the subject and the UID, tab-separated. And the
// alarms of add --alarm.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/pim/alarm_text.h"
#include "platform/pim/tool/tool_common.h"
#include "platform/alarms/alarm_plan.h"
#include "platform/alarms/alarm_store.h"

int CommandAlarms(int argc, char **argv)
{
    PimTime from, to;
    bool fromDate, toDate;
    if (argc != 2 || !ParseTimeArgument(argv[0], &from, &fromDate) || !ParseTimeArgument(argv[1], &to, &toDate))
        return Error(EXIT_USAGE, "alarms takes FROM TO (YYYY-MM-DDTHH:MM or YYYY-MM-DD)");
    PimStore *store = OpenStore();
    if (!store)
        return EXIT_FAILED;
    std::vector<AlarmEvent> events;
    const PimStatus st = ReadAlarmEvents(store, &events);
    const std::string error = PimStoreError(store);
    PimStoreClose(store);
    if (st != PIM_OK)
        return Error(EXIT_FAILED, "cannot read the alarms: " + error);
    AlarmPlan plan;
    plan.Build(std::move(events));
    std::vector<DueAlarm> due;
    plan.Between(AlarmInstantOf(from), AlarmInstantOf(to), &due);
    for (const DueAlarm &a : due)
        printf("%s\t%s\t%s\t%s\n", FormatTime(PimUtcToLocal(a.at), true, true).c_str(),
               FormatTime(a.start, true, !a.allDay).c_str(), OneCell(a.subject).c_str(), OneCell(a.uid).c_str());
    return fflush(stdout) == 0 ? 0 : Error(EXIT_FAILED, "cannot write to stdout");
}

bool ParseAlarmOption(const char *text, std::vector<int> *minutes)
{
    char *end = nullptr;
    const long m = strtol(text, &end, 10);
    if (end == text || *end != 0 || m < 0 || m > 4 * 7 * 24 * 60)
        return false;
    minutes->push_back((int)m);
    return true;
}

PimStatus InsertWithAlarms(PimStore *store, PimAppointment *a, const std::vector<int> &minutes,
                           const std::function<PimStatus()> &insert)
{
    PimTransaction t(store);
    if (t.status() != PIM_OK)
        return t.status();
    PimStatus st = insert();
    if (st != PIM_OK || minutes.empty())
        return st == PIM_OK ? t.Commit() : st;
    // The store wrote the event's text; the alarms go into it.
    PimAppointment stored;
    st = PimStoreGet(store, a->id, &stored);
    if (st != PIM_OK)
        return st;
    stored.ical = SetReminderAlarms(stored.ical, minutes);
    st = PimStoreUpdate(store, &stored);
    return st == PIM_OK ? t.Commit() : st;
}
