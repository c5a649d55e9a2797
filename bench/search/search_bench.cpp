// Searching a store of 100,000 single appointments and 2,000 series of
// realistic Japanese texts (made by the project's iCalendar generator and
// imported once), with queries of one to four characters, for the first
// screenful of results and for every result.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/bench_store.h"
#include "platform/pim/ical.h"
#include "platform/pim/search.h"

namespace {

// The generated store, made on first use; "" when it cannot be made.
std::string SearchStorePath()
{
    static std::string path;
    if (!path.empty() || BenchDirectory().empty())
        return path;
    const std::string dir = BenchDirectory();
    const std::string ics = dir + "/search.ics";
    const std::string command = std::string("python3 ") + MEBIRAKO_BENCH_GENERATOR +
                                " --events 100000 --series 2000 -o " + ics;
    if (system(command.c_str()) != 0)
        return path;
    PimStore *store = PimStoreOpen((dir + "/search.vol").c_str(), nullptr, nullptr);
    IcalReport report;
    const bool ok = store && IcalImportFile(store, ics.c_str(), &report);
    PimStoreClose(store);
    if (ok)
        path = dir + "/search.vol";
    return path;
}

// state.range(0): the number of results kept (0: all). afterChange: each
// search follows a change of the store (what the connection held for the
// last search is of no use).
void Search(benchmark::State &state, const char *query, bool afterChange = false)
{
    const std::string path = SearchStorePath();
    PimStore *store = path.empty() ? nullptr : PimStoreOpen(path.c_str(), nullptr, nullptr);
    if (store == nullptr) {
        state.SkipWithError("cannot make the search store");
        return;
    }
    const PimTime now = PimTimeFromCivil(2026, 12, 22, 12);
    std::vector<PimOccurrence> found;
    for (auto _ : state) {
        if (afterChange) {
            state.PauseTiming();
            if (PimStoreBegin(store) == PIM_OK)
                PimStoreRollback(store);
            state.ResumeTiming();
        }
        if (PimStoreSearch(store, query, PIM_SEARCH_NEWEST_FIRST, (size_t)state.range(0), now, &found) != PIM_OK) {
            state.SkipWithError(PimStoreError(store));
            break;
        }
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["found"] = (double)found.size();
    PimStoreClose(store);
}

// Three characters (the index), two and one (the plain table); common
// and rare words (自動車 and 誕 are in the titles of a hundred series or
// so, and in no single appointment).
BENCHMARK_CAPTURE(Search, three_common, "打ち合")->Arg(200)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, three_rare, "自動車")->Arg(200)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, four_halfwidth, "ﾐｰﾃｨ")->Arg(200)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, two, "会議")->Arg(200)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, one_common, "会")->Arg(200)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, one_rare, "誕")->Arg(200)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, one_common_after_change, "会", true)->Arg(200)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
