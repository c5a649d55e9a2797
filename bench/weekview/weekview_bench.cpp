// One week step of the week view across a month border: Down on the
// month's last week, which shows the next month with its 1st selected
// (the model build with the month's query, the month image, the strip and
// the list) and repaints the week window, on the 480 x 640 screen at 192
// DPI. The calendar store holds range(0) appointments and a fiftieth as
// many series, spread over ten years.
#include "appointments/month_query.h"
#include "appointments/session.h"
#include "calendar/month_model.h"
#include "monthview/surfaces.h"
#include "platform/base/device_config.h"
#include "platform/base/kernel.h"
#include "platform/pim/poom.h"
#include "platform/pim/store.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "weekview/week_window.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const int FirstYear = 2020, Years = 10;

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

// A fixed-seed generator, so that every run measures the same store.
uint64_t Seed;
uint32_t Next(uint32_t bound)
{
    Seed = Seed * 6364136223846793005ull + 1442695040888963407ull;
    return (uint32_t)((Seed >> 33) % bound);
}

// One appointment somewhere in the ten years: a tenth all-day over one to
// three days, the others 30 to 135 minutes between 07:00 and 20:00.
void FillEvent(PimAppointment *a, size_t n)
{
    a->subject = "予定 " + std::to_string(n);
    a->location = n % 3 == 0 ? "会議室" : "";
    const PimTime midnight = (PimTime)(DaysFromCivil(FirstYear, 1, 1) + (long)Next(Years * 365)) * 86400;
    a->allDay = Next(10) == 0;
    if (a->allDay) {
        a->start = midnight;
        a->end = midnight + (PimTime)(1 + Next(3)) * 86400;
    } else {
        a->start = midnight + (PimTime)(7 * 60 + Next(13 * 4) * 15) * 60;
        a->end = a->start + (PimTime)(30 + Next(8) * 15) * 60;
    }
}

// A new store at path with singles appointments and a fiftieth as many
// weekly or three-daily series. Returns the open store, or null.
PimStore *MakeStore(const std::string &path, size_t singles)
{
    PimStore *store = PimStoreOpen(path.c_str(), nullptr, nullptr);
    if (store == nullptr)
        return nullptr;
    Seed = 0x6d656269726b6f32ull;
    bool ok;
    {
        PimTransaction t(store);
        ok = t.status() == PIM_OK;
        for (size_t n = 0; ok && n < singles + singles / 50; n++) {
            PimAppointment a;
            FillEvent(&a, n);
            if (n >= singles)
                a.rrule = Next(2) == 0 ? "FREQ=WEEKLY;COUNT=52" : "FREQ=DAILY;INTERVAL=3;COUNT=60";
            ok = PimStoreInsert(store, &a) == PIM_OK;
        }
        ok = ok && t.Commit() == PIM_OK;
    }
    if (!ok) {
        PimStoreClose(store);
        return nullptr;
    }
    return store;
}

// The calendar session on store, as start-up opens it on the device's.
bool OpenSession(PimStore *store)
{
    return SUCCEEDED(PoomCreateApplicationOnStore(store, &PoomApp)) && SUCCEEDED(PoomApp->Logon(nullptr)) &&
           SUCCEEDED(PoomApp->GetDefaultFolder(olFolderCalendar, &CalendarFolder)) &&
           SUCCEEDED(CalendarFolder->get_Items(&CalendarItems)) &&
           SUCCEEDED(CalendarItems->put_IncludeRecurrences(VARIANT_TRUE));
}

void BM_WeekStep(benchmark::State &state)
{
    EnsureApplication();
    SetDeviceConfig(480, 640, 192);
    ResetSettingsToDefaults();
    char pattern[] = "/tmp/mebirako-weekbench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string dir = pattern;
    PimStore *store = MakeStore(dir + "/pim.vol", (size_t)state.range(0));
    if (store == nullptr || !OpenSession(store)) {
        state.SkipWithError("the store could not be filled");
        PoomClose();
        PimStoreClose(store);
        std::filesystem::remove_all(dir);
        return;
    }
    InstallMonthQuery();
    static bool registered = false;
    if (!registered)
        registered = RegisterWeekWindowClass(AppInstance, L"週一覧") != 0;
    CreateViewSurfaces(nullptr);
    SYSTEMTIME month = {};
    month.wYear = FirstYear + 5;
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
            month.wYear = FirstYear + 5;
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
    ClearMonthCells();
    FreeMonthAppointments();
    MonthQueryHook = nullptr;
    FreeDayApptsHook = nullptr;
    PoomClose();
    PimStoreClose(store);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WeekStep)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
