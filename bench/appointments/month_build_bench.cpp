// A month build with its appointment query over calendar stores of 10,000
// appointments + 200 series and of 100,000 + 2,000, all spread over the
// same ten years, so that the month holds ten times the items in the
// second.
#include "appointments/month_query.h"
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

const int FirstYear = 2020, Years = 10;

// A fixed-seed generator, so that every run measures the same store.
uint64_t Seed = 0x6d656269726b6f31ull;
uint32_t Next(uint32_t bound)
{
    Seed = Seed * 6364136223846793005ull + 1442695040888963407ull;
    return (uint32_t)((Seed >> 33) % bound);
}

const char *const Categories[] = {"", "個人", "季節", "会社関係 (取引先)", "祝日, 個人", "季節, 個人"};

void FillEvent(PimAppointment *a, const char *kind, size_t n)
{
    a->subject = std::string(kind) + " " + std::to_string(n);
    a->location = n % 3 == 0 ? "会議室" : "";
    a->categories = Categories[Next(6)];
    a->busyStatus = (int)Next(4);
    a->sensitivity = (int)Next(4);
    const long day = DaysFromCivil(FirstYear, 1, 1) + (long)Next(Years * 365);
    const PimTime midnight = (PimTime)day * 86400;
    if (Next(10) == 0) {
        a->allDay = true;
        a->start = midnight;
        a->end = midnight + (PimTime)(1 + Next(3)) * 86400;
    } else {
        a->start = midnight + (PimTime)(7 * 60 + Next(13 * 4) * 15) * 60;
        a->end = a->start + (PimTime)(30 + Next(8) * 15) * 60;
    }
}

// Fills a new store at path with singles appointments and series series.
// Returns false when the store refuses.
bool FillStore(const std::string &path, size_t singles, size_t series)
{
    PimStore *store = PimStoreOpen(path.c_str(), nullptr, nullptr);
    if (store == nullptr)
        return false;
    bool ok;
    {
        PimTransaction t(store);
        ok = t.status() == PIM_OK;
        for (size_t n = 0; ok && n < singles; n++) {
            PimAppointment a;
            FillEvent(&a, "予定", n);
            ok = PimStoreInsert(store, &a) == PIM_OK;
        }
        for (size_t n = 0; ok && n < series; n++) {
            PimAppointment a;
            FillEvent(&a, "繰返し", n);
            a.rrule = Next(2) == 0 ? "FREQ=WEEKLY;COUNT=52" : "FREQ=DAILY;INTERVAL=3;COUNT=60";
            ok = PimStoreInsert(store, &a) == PIM_OK;
        }
        ok = ok && t.Commit() == PIM_OK;
    }
    PimStoreClose(store);
    return ok;
}

// The benchmark's private directory, removed with its stores at exit; it
// also stands in for the executable's, so no rule file of a user applies.
std::string Directory()
{
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/mebirako-monthbench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return dir;
        dir = pattern;
        atexit([] { std::filesystem::remove_all(Directory()); });
    }
    return dir;
}

// The path of the store of singles appointments (and a fiftieth as many
// series), made on first use with the generator restarted, so that each
// size always holds the same store.
std::string StoreOf(size_t singles)
{
    static std::map<size_t, std::string> made;
    if (auto it = made.find(singles); it != made.end())
        return it->second;
    const std::string path = Directory() + "/pim-" + std::to_string(singles) + ".vol";
    Seed = 0x6d656269726b6f31ull;
    if (Directory().empty() || !FillStore(path, singles, singles / 50))
        return "";
    made[singles] = path;
    return path;
}

// Opens the calendar session on the store at path as start-up does on the
// device's. Returns the open store (closed by the caller after PoomClose),
// or null.
PimStore *OpenSession(const std::string &path)
{
    PimStore *store = PimStoreOpen(path.c_str(), nullptr, nullptr);
    if (store == nullptr)
        return nullptr;
    bool ok = SUCCEEDED(PoomCreateApplicationOnStore(store, &PoomApp)) && SUCCEEDED(PoomApp->Logon(nullptr)) &&
              SUCCEEDED(PoomApp->GetDefaultFolder(olFolderCalendar, &CalendarFolder)) &&
              SUCCEEDED(CalendarFolder->get_Items(&CalendarItems)) &&
              SUCCEEDED(CalendarItems->put_IncludeRecurrences(VARIANT_TRUE));
    if (!ok) {
        PoomClose();
        PimStoreClose(store);
        return nullptr;
    }
    return store;
}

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
    const std::string path = StoreOf((size_t)state.range(0));
    if (path.empty()) {
        state.SkipWithError("the store could not be filled");
        return;
    }
    const std::string dir = Directory();
    std::wstring exe(dir.begin(), dir.end());
    exe += L"/mebirako";
    SetExecutablePathForTesting(exe.c_str());
    ResetSettingsToDefaults();
    PimStore *store = OpenSession(path);
    if (store == nullptr || LoadColourRules() != 0) {
        state.SkipWithError("the session could not be opened");
        return;
    }
    MakeCategories();
    InstallMonthQuery();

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

    ClearMonthCells();
    FreeMonthAppointments();
    MonthQueryHook = nullptr;
    FreeDayApptsHook = nullptr;
    PoomClose();
    PimStoreClose(store);
    FreeCategories();
    FreeBusyRules();
    FreeSensitivityRules();
    SetExecutablePathForTesting(nullptr);
}
BENCHMARK(BM_BuildMonthModel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
