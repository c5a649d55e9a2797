// The month's restriction and copy on stores of 10,000 and 100,000 single
// appointments plus 2% recurring series, as the month view runs it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/common/bench_store.h"
#include "platform/base/time_units.h"
#include "platform/pim/poom.h"
#include "platform/pim/store.h"

namespace {

// A deterministic generator (64-bit LCG), so every run measures the same store.
struct Lcg {
    uint64_t state;
    unsigned Next(unsigned n)
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (unsigned)((state >> 33) % n);
    }
};

// Singles spread over ten years (2020..2029); series of the usual kinds.
void FillStore(PimStore *store, int singles)
{
    Lcg rng{(uint64_t)singles};
    PimTransaction tx(store);
    const PimTime first = PimTimeFromCivil(2020, 1, 1);
    const char *const categories[4] = {"個人", "会社関係 (取引先)", "季節", ""};
    for (int i = 0; i < singles; i++) {
        PimAppointment a;
        a.subject = "予定 " + std::to_string(i);
        a.location = i % 3 ? "会議室" : "";
        a.categories = categories[i % 4];
        const PimTime day = first + (PimTime)rng.Next(3652) * SecondsPerDay;
        if (rng.Next(20) == 0) {
            a.allDay = true;
            a.start = day;
            a.end = day + SecondsPerDay * (1 + rng.Next(3));
        } else {
            a.start = day + (8 + rng.Next(12)) * 3600 + rng.Next(4) * 900;
            a.end = a.start + (1 + rng.Next(12)) * 900;
        }
        a.busyStatus = (int)rng.Next(4);
        PimStoreInsert(store, &a);
    }
    // The kinds calendars hold most: weekly meetings, monthly and yearly
    // dates, short daily runs, fortnightly ones that end.
    static const char *const rules[6] = {"FREQ=WEEKLY;BYDAY=MO", "FREQ=DAILY;COUNT=10", "FREQ=MONTHLY;BYDAY=2TU",
                                         "FREQ=YEARLY", "FREQ=WEEKLY;INTERVAL=2;UNTIL=20280101T000000",
                                         "FREQ=MONTHLY;BYMONTHDAY=-1"};
    for (int i = 0; i < singles / 50; i++) {
        PimAppointment a;
        a.subject = "定例 " + std::to_string(i);
        a.rrule = rules[i % 6];
        a.start = first + (PimTime)rng.Next(1826) * SecondsPerDay + (9 + rng.Next(8)) * 3600;
        a.end = a.start + 3600;
        PimStoreInsert(store, &a);
    }
    tx.Commit();
}

// One store per size, made once for the process.
PimStore *StoreOfSize(int singles)
{
    static std::map<int, PimStore *> stores;
    if (PimStore *s = stores[singles])
        return s;
    const std::string path = BenchDirectory() + "/store-" + std::to_string(singles) + ".vol";
    PimStore *store = PimStoreOpen(path.c_str(), nullptr, nullptr);
    FillStore(store, singles);
    return stores[singles] = store;
}

void BM_StoreMonthQuery(benchmark::State &state)
{
    PimStore *store = StoreOfSize((int)state.range(0));
    IPOutlookApp2 *app;
    PoomCreateApplicationOnStore(store, &app);
    app->Logon(nullptr);
    IFolder *folder;
    app->GetDefaultFolder(olFolderCalendar, &folder);
    IPOutlookItemCollection *items;
    folder->get_Items(&items);
    items->put_IncludeRecurrences(VARIANT_TRUE);
    SYSTEMTIME d1 = {2025, 6, 0, 1, 0, 0, 0, 0}, d2 = {2025, 7, 0, 1, 0, 0, 0, 0};
    DATE v1, v2;
    app->SystemTimeToVariantTime(&d1, &v1);
    app->SystemTimeToVariantTime(&d2, &v2);
    WCHAR filter[200];
    swprintf(filter, 200, L"[Start] <= <%.2f AND [End] >= <%.2f ", v2, v1);
    int count = 0;
    for (auto _ : state) {
        IPOutlookItemCollection *month;
        if (FAILED(items->Restrict(filter, &month))) {
            state.SkipWithError("Restrict failed");
            break;
        }
        month->get_Count(&count);
        // The copy the month view makes of each item.
        for (int i = 1; i <= count; i++) {
            IDispatch *item;
            month->Item(i, &item);
            IAppointment *a = static_cast<IAppointment *>(item);
            BSTR subject, categoriesText, location;
            DATE start, end;
            VARIANT_BOOL allDay, recurring;
            long oid, sensitivity, busy;
            a->get_Start(&start);
            a->get_Subject(&subject);
            a->get_Categories(&categoriesText);
            a->get_Location(&location);
            a->get_End(&end);
            a->get_AllDayEvent(&allDay);
            a->get_IsRecurring(&recurring);
            a->get_Oid(&oid);
            a->get_Sensitivity(&sensitivity);
            a->get_BusyStatus(&busy);
            benchmark::DoNotOptimize(subject);
            SysFreeString(subject);
            SysFreeString(categoriesText);
            SysFreeString(location);
            a->Release();
        }
        month->Release();
    }
    state.counters["items"] = count;
    items->Release();
    folder->Release();
    app->Logoff();
    app->Release();
}

BENCHMARK(BM_StoreMonthQuery)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
