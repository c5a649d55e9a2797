// A month build with its appointment query over calendar stores of 10,000
// appointments + 200 series and of 100,000 + 2,000, all spread over the
// same ten years, so that the month holds ten times the items in the
// second.
#include "appointments/month_query.h"
#include "bench/common/bench_store.h"
#include "appointments/session.h"
#include "calendar/month_model.h"
#include "categories/categories.h"
#include "categories/colour_rules.h"
#include "platform/codepage/files.h"
#include "platform/pim/poom.h"
#include "platform/base/kernel.h"
#include "platform/pim/store.h"
#include "settings/settings.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <map>
#include <string>

namespace {

// The four standard categories, two of them date colours.
void MakeCategories()
{
    const wchar_t *names[] = {L"会社関係 (取引先)", L"季節", L"個人", L"祝日"};
    for (const wchar_t *name : names) {
        CategoryEntry *e = AppendCategoryEntry(&CategoryList);
        e->name = wcsdup(name);
        e->forDate = name == names[1] || name == names[3];
    }
}

void BM_BuildMonthModel(benchmark::State &state)
{
    const std::string path = BenchStore((size_t)state.range(0));
    if (path.empty()) {
        state.SkipWithError("the store could not be filled");
        return;
    }
    const std::string dir = BenchDirectory();
    std::wstring exe(dir.begin(), dir.end());
    exe += L"/mebirako";
    SetExecutablePathForTesting(exe.c_str());
    ResetSettingsToDefaults();
    PimStore *store = OpenBenchSession(path);
    if (store == nullptr || LoadColourRules() != 0) {
        state.SkipWithError("the session could not be opened");
        return;
    }
    MakeCategories();

    SYSTEMTIME month = {};
    month.wYear = 2025;
    month.wDay = 1;
    WORD step = 0;
    for (auto _ : state) {
        month.wMonth = (WORD)(step++ % 12 + 1);
        BuildMonthModel(&month);
        benchmark::DoNotOptimize(MonthAppointments);
    }
    size_t items = 0;
    for (WORD m = 1; m <= 12; m++) {
        month.wMonth = m;
        BuildMonthModel(&month);
        for (const ApptItem *i = MonthAppointments; i != nullptr; i = i->next)
            items++;
    }
    state.counters["items/month"] = (double)items / 12;

    CloseBenchSession(store);
    FreeCategories();
    FreeBusyRules();
    FreeSensitivityRules();
    SetExecutablePathForTesting(nullptr);
}
BENCHMARK(BM_BuildMonthModel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
