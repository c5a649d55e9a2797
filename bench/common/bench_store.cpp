#include "bench/common/bench_store.h"

#include "appointments/appt_lists.h"
#include "appointments/month_query.h"
#include "appointments/session.h"
#include "calendar/month_model.h"
#include "platform/base/kernel.h"
#include "platform/pim/poom.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

// A fixed-seed generator.
uint64_t Seed;
uint32_t Next(uint32_t bound)
{
    Seed = Seed * 6364136223846793005ull + 1442695040888963407ull;
    return (uint32_t)((Seed >> 33) % bound);
}

const char *const Categories[] = {"", "個人", "季節", "会社関係 (取引先)", "祝日, 個人", "季節, 個人"};

// One appointment somewhere in the ten years: a tenth all-day over one to
// three days, the others 30 to 135 minutes between 07:00 and 20:00.
void FillEvent(PimAppointment *a, const char *kind, size_t n)
{
    a->subject = std::string(kind) + " " + std::to_string(n);
    a->location = n % 3 == 0 ? "会議室" : "";
    a->categories = Categories[Next(6)];
    a->busyStatus = (int)Next(4);
    a->sensitivity = (int)Next(4);
    const long day = DaysFromCivil(BenchFirstYear, 1, 1) + (long)Next(BenchYears * 365);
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

}  // namespace

std::string BenchDirectory(void)
{
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/mebirako-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return dir;
        dir = pattern;
        atexit([] { std::filesystem::remove_all(BenchDirectory()); });
    }
    return dir;
}

std::string BenchStore(size_t singles)
{
    static std::map<size_t, std::string> made;
    if (auto it = made.find(singles); it != made.end())
        return it->second;
    const std::string path = BenchDirectory() + "/pim-" + std::to_string(singles) + ".vol";
    Seed = 0x6d656269726b6f31ull;  // each size always holds the same store
    if (BenchDirectory().empty() || !FillStore(path, singles, singles / 50))
        return "";
    made[singles] = path;
    return path;
}

PimStore *OpenBenchSession(const std::string &path)
{
    PimStore *store = PimStoreOpen(path.c_str(), nullptr, nullptr);
    if (store == nullptr)
        return nullptr;
    const bool ok = SUCCEEDED(PoomCreateApplicationOnStore(store, &PoomApp)) && SUCCEEDED(PoomApp->Logon(nullptr)) &&
                    SUCCEEDED(PoomApp->GetDefaultFolder(olFolderCalendar, &CalendarFolder)) &&
                    SUCCEEDED(CalendarFolder->get_Items(&CalendarItems)) &&
                    SUCCEEDED(CalendarItems->put_IncludeRecurrences(VARIANT_TRUE));
    if (!ok) {
        PoomClose();
        PimStoreClose(store);
        return nullptr;
    }
    InstallMonthQuery();
    return store;
}

void CloseBenchSession(PimStore *store)
{
    ClearMonthCells();
    FreeMonthAppointments();
    MonthQueryHook = nullptr;
    FreeDayApptsHook = nullptr;
    PoomClose();
    PimStoreClose(store);
}
