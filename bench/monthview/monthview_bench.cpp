// One month step of the month view (the model build with its query over the
// calendar store, the grid, the day pane and the cursor) and one selection
// move inside the month, on the 480 x 640 screen at 192 DPI, over stores of
// 10,000 appointments + 200 series and 100,000 + 2,000.
#include <benchmark/benchmark.h>

#include "bench/common/bench_store.h"

#include "appointments/appt_lists.h"
#include "calendar/month_model.h"
#include "monthview/day_pane.h"
#include "monthview/month_grid.h"
#include "monthview/navigation.h"
#include "platform/base/device_config.h"
#include "settings/settings.h"
#include "views/surfaces.h"

namespace {

PimStore *Store;

// Opens the month view on the store at path, on March of year.
void SetUpMonthView(const std::string &path, int year)
{
    SetDeviceConfig(480, 640, 192);
    ResetSettingsToDefaults();
    Store = path.empty() ? nullptr : OpenBenchSession(path);
    CreateViewSurfaces(nullptr);
    SYSTEMTIME start = {};
    start.wYear = (WORD)year;
    start.wMonth = 3;
    MonthModel.selection = 10;
    BuildMonthModel(&start);
    RenderMonthGrid();
    RenderDayPane();
    DrawCursor(NoSelection);
}

void TearDownMonthView()
{
    CloseBenchSession(Store);
    Store = nullptr;
}

}  // namespace

// GoNextMonth as the next-month button runs it, wrapping back every four
// years so that the months stay among the store's.
static void BM_MonthStep(benchmark::State &state)
{
    SetUpMonthView(BenchStore((size_t)state.range(0)), BenchFirstYear + 5);
    if (Store == nullptr) {
        state.SkipWithError("the store could not be opened");
        return;
    }
    int steps = 0;
    for (auto _ : state) {
        if (++steps % 48 == 0) {
            SYSTEMTIME back = MonthModel.first;
            back.wYear = BenchFirstYear + 5;
            BuildMonthModel(&back);
        }
        GoNextMonth(MonthModel.selection, StepKeepDay);
        benchmark::DoNotOptimize(MonthModel.selection);
    }
    TearDownMonthView();
}
BENCHMARK(BM_MonthStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Steps the month view on a month at a time, back to year (and month, when
// not 0) after every `every` steps so that the months stay in the
// calendar's span; counts the items of the last month shown, and ends the
// view.
static void StepMonths(benchmark::State &state, int year, int month, int every)
{
    int steps = 0;
    for (auto _ : state) {
        if (++steps % every == 0) {
            SYSTEMTIME back = MonthModel.first;
            back.wYear = (WORD)year;
            if (month != 0)
                back.wMonth = (WORD)month;
            BuildMonthModel(&back);
        }
        GoNextMonth(MonthModel.selection, StepKeepDay);
        benchmark::DoNotOptimize(MonthModel.selection);
    }
    size_t items = 0;
    for (const ApptItem *i = MonthAppointments; i != nullptr; i = i->next)
        items++;
    state.counters["items"] = (double)items;
    TearDownMonthView();
}

// The same step over a store imported from a calendar made like a real one
// (the generator's: zones, EXDATEs, all-day and multi-day events):
// state.range(0) events and a fiftieth as many series spread over
// state.range(1) years around 2025, from March 2025 on, back there every
// two years.
static void BM_MonthStepCalendar(benchmark::State &state)
{
    const int years = (int)state.range(1), first = 2025 - years / 2;
    const std::string from = std::to_string(first) + "-01-01", to = std::to_string(first + years - 1) + "-12-31";
    SetUpMonthView(CalendarStore((size_t)state.range(0), (size_t)state.range(0) / 50, from.c_str(), to.c_str()), 2025);
    if (Store == nullptr) {
        state.SkipWithError("the store could not be made or opened");
        return;
    }
    StepMonths(state, 2025, 0, 24);
}
BENCHMARK(BM_MonthStepCalendar)
    ->Args({10000, 5})
    ->Args({100000, 5})
    ->Args({1000000, 100})
    ->Args({1000000, 5})
    ->Unit(benchmark::kMillisecond);

// A step into a month without appointments (1980: the calendar's events
// and series begin later, its yearly ones in 1990), over stores of
// state.range(0) events made as above: what the store's size alone costs a
// step.
static void BM_MonthStepIntoEmptyMonth(benchmark::State &state)
{
    SetUpMonthView(CalendarStore((size_t)state.range(0), (size_t)state.range(0) / 50, "2023-01-01", "2027-12-31"),
                   1980);
    if (Store == nullptr) {
        state.SkipWithError("the store could not be made or opened");
        return;
    }
    StepMonths(state, 1980, 1, 10);  // its items counter stays 0
}
BENCHMARK(BM_MonthStepIntoEmptyMonth)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// An arrow key inside the month: the day pane and the cursor only.
static void BM_SelectionMove(benchmark::State &state)
{
    SetUpMonthView(BenchStore((size_t)state.range(0)), BenchFirstYear + 5);
    int previous = MonthModel.selection;
    for (auto _ : state) {
        MonthModel.selection = (SHORT)(previous == 10 ? 11 : 10);
        MoveSelection(previous);
        previous = MonthModel.selection;
        benchmark::DoNotOptimize(MonthModel.selection);
    }
    TearDownMonthView();
}
BENCHMARK(BM_SelectionMove)->Arg(10000)->Unit(benchmark::kMillisecond);
