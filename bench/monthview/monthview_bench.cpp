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

void SetUpMonthView(int storeSize)
{
    SetDeviceConfig(480, 640, 192);
    ResetSettingsToDefaults();
    Store = OpenBenchSession(BenchStore((size_t)storeSize));
    CreateViewSurfaces(nullptr);
    SYSTEMTIME start = {};
    start.wYear = BenchFirstYear + 5;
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
    SetUpMonthView((int)state.range(0));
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

// An arrow key inside the month: the day pane and the cursor only.
static void BM_SelectionMove(benchmark::State &state)
{
    SetUpMonthView((int)state.range(0));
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
