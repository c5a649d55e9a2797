#include <benchmark/benchmark.h>

#include "calendar/almanac.h"

// A month of a year not yet cached: every month of a new year each round
// (the cache keeps four years, so a year twenty years away is always cold).
static void BM_KoyomiOfMonthCold(benchmark::State &state)
{
    KoyomiDay days[31];
    int year = 1700;
    for (auto _ : state) {
        year = year >= 2300 ? 1700 : year + 20;
        benchmark::DoNotOptimize(KoyomiOfMonth(year, 6, days));
    }
}
BENCHMARK(BM_KoyomiOfMonthCold);

// A month of a year already computed: the month view moving through 2026.
static void BM_KoyomiOfMonthWarm(benchmark::State &state)
{
    KoyomiDay days[31];
    int month = 0;
    KoyomiOfMonth(2026, 1, days);
    for (auto _ : state) {
        month = month % 12 + 1;
        benchmark::DoNotOptimize(KoyomiOfMonth(2026, month, days));
    }
}
BENCHMARK(BM_KoyomiOfMonthWarm);

// The day pane's line of every day of a warm month.
static void BM_KoyomiLinesOfMonth(benchmark::State &state)
{
    KoyomiDay days[31];
    WCHAR line[80];
    KoyomiOfMonth(2026, 12, days);
    for (auto _ : state) {
        const int count = KoyomiOfMonth(2026, 12, days);
        for (int d = 0; d < count; d++)
            benchmark::DoNotOptimize(FormatKoyomi(&days[d], KoyomiAll, line, 80));
    }
}
BENCHMARK(BM_KoyomiLinesOfMonth);
