// One week step of the week view across a month border: Down on the
// month's last week, which shows the next month with its 1st selected
// (the model build with the month's query, the month image, the strip and
// the list) and repaints the week window, on the 480 x 640 screen at 192
// DPI. The calendar store holds range(0) appointments and a fiftieth as
// many series, spread over ten years.
#include "appointments/month_query.h"
#include "appointments/session.h"
#include "calendar/month_model.h"
#include "platform/base/device_config.h"
#include "platform/base/kernel.h"
#include "platform/pim/poom.h"
#include "platform/pim/store.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "views/surfaces.h"
#include "weekview/week_window.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include "bench/common/bench_store.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {


void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "mebirako-bench";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

void BM_WeekStep(benchmark::State &state)
{
    EnsureApplication();
    SetDeviceConfig(480, 640, 192);
    ResetSettingsToDefaults();
    PimStore *store = OpenBenchSession(BenchStore((size_t)state.range(0)));
    if (store == nullptr) {
        state.SkipWithError("the store could not be filled");
        return;
    }
    static bool registered = false;
    if (!registered)
        registered = RegisterWeekWindowClass(AppInstance, L"週一覧") != 0;
    CreateViewSurfaces(nullptr);
    SYSTEMTIME month = {};
    month.wYear = BenchFirstYear + 5;
    month.wMonth = 1;
    MonthModel.selection = 10;
    BuildMonthModel(&month);
    if (MonthAppointments == nullptr)
        state.SkipWithError("the month's query found no appointments");
    HWND week = CreateWindow(L"週一覧", L"Mebirako", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, nullptr, nullptr, AppInstance, nullptr);

    size_t rows = 0;
    int steps = 0;
    for (auto _ : state) {
        if (++steps % 48 == 0) {
            month.wYear = BenchFirstYear + 5;
            month.wMonth = 1;
            BuildMonthModel(&month);
        }
        // The last day lies in the month's last week; Down leaves the month.
        MonthModel.selection = (SHORT)CellOfDay(0);
        SendMessage(week, WM_KEYDOWN, VK_DOWN, 0);
        rows += (size_t)SendMessage(WeekList, LB_GETCOUNT, 0, 0);
    }
    state.counters["rows/week"] = (double)rows / (double)(steps ? steps : 1);

    SendMessage(week, WM_CLOSE, 0, 0);
    CloseBenchSession(store);
}
BENCHMARK(BM_WeekStep)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
