// Planning reminders over a store of 10,000 single appointments and 200
// series (the project's iCalendar generator, every event with an alarm 15
// minutes before it): the next alarm from a plan in memory, what a day's
// alarms are, and reading the plan again after the store changed, all of
// it or only what this process wrote.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/bench_store.h"
#include "platform/pim/ical.h"
#include "platform/alarms/alarm_plan.h"
#include "platform/alarms/alarm_store.h"

namespace {

// The generated store with an alarm in every event, made on first use; ""
// when it cannot be made.
std::string AlarmStorePath()
{
    static std::string path;
    if (!path.empty() || BenchDirectory().empty())
        return path;
    const std::string dir = BenchDirectory();
    const std::string ics = dir + "/alarms.ics";
    const std::string command =
        std::string("python3 ") + MEBIRAKO_BENCH_GENERATOR + " --events 10000 --series 200 -o " + ics;
    if (system(command.c_str()) != 0)
        return path;
    std::ifstream in(ics, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string calendar = text.str();
    const std::string end = "END:VEVENT\r\n";
    const std::string alarm = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
    for (size_t at = calendar.find(end); at != std::string::npos; at = calendar.find(end, at + alarm.size() + 1))
        calendar.insert(at, alarm);
    std::ofstream(ics, std::ios::binary | std::ios::trunc) << calendar;
    PimStore *store = PimStoreOpen((dir + "/alarms.vol").c_str(), nullptr, nullptr);
    IcalReport report;
    const bool ok = store && IcalImportFile(store, ics.c_str(), &report);
    PimStoreClose(store);
    if (ok)
        path = dir + "/alarms.vol";
    return path;
}

// The plan of the generated store; false when it cannot be made.
bool MakePlan(AlarmPlan *plan, benchmark::State &state)
{
    const std::string path = AlarmStorePath();
    PimStore *store = path.empty() ? nullptr : PimStoreOpen(path.c_str(), nullptr, nullptr);
    std::vector<AlarmEvent> events;
    if (store == nullptr || ReadAlarmEvents(store, &events) != PIM_OK) {
        state.SkipWithError("cannot make the alarm store");
        PimStoreClose(store);
        return false;
    }
    PimStoreClose(store);
    state.counters["appointments"] = (double)events.size();
    plan->Build(std::move(events));
    return true;
}

// A Tuesday noon in the middle of the generated years.
int64_t Noon()
{
    return AlarmInstantOf(PimTimeFromCivil(2025, 6, 17, 12));
}

void AlarmPlanNext(benchmark::State &state)
{
    AlarmPlan plan;
    if (!MakePlan(&plan, state))
        return;
    std::vector<DueAlarm> next;
    for (auto _ : state) {
        plan.Next(Noon(), &next);
        benchmark::DoNotOptimize(next.data());
    }
}
BENCHMARK(AlarmPlanNext)->Unit(benchmark::kMillisecond);

void AlarmPlanDay(benchmark::State &state)
{
    AlarmPlan plan;
    if (!MakePlan(&plan, state))
        return;
    std::vector<DueAlarm> due;
    for (auto _ : state) {
        plan.Between(Noon() - 43200, Noon() + 43200, &due);
        benchmark::DoNotOptimize(due.data());
    }
    state.counters["alarms"] = (double)due.size();
}
BENCHMARK(AlarmPlanDay)->Unit(benchmark::kMillisecond);

// What a store change costs: the alarms read again and planned.
void AlarmPlanRead(benchmark::State &state)
{
    const std::string path = AlarmStorePath();
    PimStore *store = path.empty() ? nullptr : PimStoreOpen(path.c_str(), nullptr, nullptr);
    if (store == nullptr) {
        state.SkipWithError("cannot make the alarm store");
        return;
    }
    AlarmPlan plan;
    for (auto _ : state) {
        std::vector<AlarmEvent> events;
        ReadAlarmEvents(store, &events);
        plan.Build(std::move(events));
    }
    PimStoreClose(store);
}
BENCHMARK(AlarmPlanRead)->Unit(benchmark::kMillisecond);

// What an edit through the connection the plan was read on costs: the
// appointment it wrote read again and the plan brought up to date.
void AlarmPlanUpdate(benchmark::State &state)
{
    AlarmPlan plan;
    if (!MakePlan(&plan, state))
        return;
    PimStore *store = PimStoreOpen(AlarmStorePath().c_str(), nullptr, nullptr);
    PimAppointment edited;
    if (store == nullptr || PimStoreGet(store, plan.events()[plan.events().size() / 2].id, &edited) != PIM_OK) {
        state.SkipWithError("cannot read an appointment");
        PimStoreClose(store);
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        PimStoreUpdate(store, &edited);
        state.ResumeTiming();
        std::vector<int64_t> ids;
        std::vector<AlarmEvent> fresh;
        if (!PimStoreTakeWritten(store, &ids) || ReadAlarmEventsOf(store, ids, &fresh) != PIM_OK)
            state.SkipWithError("the write cannot be named");
        plan.Update(ids, std::move(fresh));
    }
    PimStoreClose(store);
}
BENCHMARK(AlarmPlanUpdate)->Unit(benchmark::kMillisecond);

}  // namespace
