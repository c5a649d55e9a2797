// One month step of the month view (the model build with its appointments,
// the grid, the day pane and the cursor) and one selection move inside the
// month, on the 480 x 640 screen at 192 DPI.
//
// The month's appointments come from a stand-in query that spreads a store
// of range(0) appointments over ten years (plus one series a fiftieth of
// that size, weekly) and links a month's share of them to the cells with
// the appointment lists' own functions, so the drawing sees a realistic
// number of bars; reading them from the calendar store is timed by the
// appointment store's own benchmark.
#include <benchmark/benchmark.h>

#include "appointments/appt_lists.h"
#include "calendar/month_model.h"
#include "monthview/day_pane.h"
#include "monthview/month_grid.h"
#include "monthview/navigation.h"
#include "monthview/surfaces.h"
#include "platform/base/device_config.h"
#include "settings/settings.h"

namespace {

int StoreSize = 10000;

// Links this month's share of the stand-in store to the cells: every
// fifth appointment runs over two days, every seventh is all-day.
int StandInQuery(const SYSTEMTIME *)
{
    FreeMonthAppointments();
    const int single = StoreSize / 120, series = StoreSize / 50 / 120 * 4 + 4;
    int first = 0;
    while (MonthModel.cells[first].kind != CellInMonth)
        first++;
    for (int i = 0; i < single + series; i++) {
        ApptItem *a = AppendApptItem();
        if (a == nullptr)
            return 3;
        const int cell = first + (i * 7) % 28;
        a->startHour = (float)(7 + i % 14) + 0.5f;
        a->endHour = a->startHour + 1.5f;
        a->colour = RGB(40 * (i % 6), 90, 160);
        a->allDay = i % 7 == 0;
        a->recurring = i >= single;
        DayApptLink *link = AppendDayApptLink(cell, a);
        if (link && i % 5 == 0 && cell + 1 < MonthCellCount && MonthModel.cells[cell + 1].kind == CellInMonth) {
            link->continuesAfter = 1;
            if (DayApptLink *next = AppendDayApptLink(cell + 1, a))
                next->startsBefore = 1;
        }
    }
    return 0;
}

void SetUpMonthView(int storeSize)
{
    SetDeviceConfig(480, 640, 192);
    ResetSettingsToDefaults();
    StoreSize = storeSize;
    MonthQueryHook = StandInQuery;
    FreeDayApptsHook = FreeDayAppts;
    CreateViewSurfaces(nullptr);
    SYSTEMTIME start = {};
    start.wYear = 2009;
    start.wMonth = 3;
    MonthModel.selection = 10;
    BuildMonthModel(&start);
    RenderMonthGrid();
    RenderDayPane();
    DrawCursor(NoSelection);
}

void TearDownMonthView()
{
    ClearMonthCells();
    FreeMonthAppointments();
    MonthQueryHook = nullptr;
    FreeDayApptsHook = nullptr;
}

}  // namespace

// GoNextMonth as the next-month button runs it, wrapping back every ten
// years so that the months stay in range.
static void BM_MonthStep(benchmark::State &state)
{
    SetUpMonthView((int)state.range(0));
    int steps = 0;
    for (auto _ : state) {
        if (++steps % 120 == 0) {
            SYSTEMTIME back = MonthModel.first;
            back.wYear = 2009;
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
