#include <benchmark/benchmark.h>

#include "calendar/holidays.h"
#include "calendar/month_model.h"

// One month's holidays, cycling through the months of a year with a
// substitute (2019: the most entries, days between holidays, one-off days).
static void BM_HolidaysOfMonth(benchmark::State &state)
{
    SYSTEMTIME date = {};
    date.wYear = 2019;
    HolidayEntry entries[HolidayEntryCount];
    WORD month = 0;
    for (auto _ : state) {
        date.wMonth = (WORD)(month % 12 + 1);
        month++;
        HolidaysOfMonth(&date, entries);
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(BM_HolidaysOfMonth);

// A month build without appointments (no hooks installed).
static void BM_BuildMonthModelEmpty(benchmark::State &state)
{
    SYSTEMTIME date = {};
    date.wYear = 2019;
    WORD month = 0;
    for (auto _ : state) {
        date.wMonth = (WORD)(month % 12 + 1);
        month++;
        BuildMonthModel(&date);
        benchmark::DoNotOptimize(MonthModel);
    }
}
BENCHMARK(BM_BuildMonthModelEmpty);
