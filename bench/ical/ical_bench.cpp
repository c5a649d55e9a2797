// iCalendar import into a new store: BM_Import/N imports N events (98%
// single appointments, 2% weekly series with an EXDATE and a changed
// occurrence; some all-day, most with a category) generated here with a
// fixed seed. The store is created outside the timed part.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>

#include "bench/common/bench_store.h"
#include "platform/base/time_units.h"
#include "platform/pim/ical.h"
#include "platform/pim/store.h"

namespace {

std::string CompactDate(PimTime t, bool withTime)
{
    int y;
    unsigned mo, d, h, mi;
    PimTimeToCivil(t, &y, &mo, &d, &h, &mi);
    char text[32];
    if (withTime)
        snprintf(text, sizeof text, "%04d%02u%02uT%02u%02u00", y, mo, d, h, mi);
    else
        snprintf(text, sizeof text, "%04d%02u%02u", y, mo, d);
    return text;
}

std::string GenerateCalendar(int n)
{
    static const char *const categories[] = {"会社関係 (取引先)", "個人", "季節", "祝日", "出張"};
    std::mt19937 rng(20080301);
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//bench//EN\r\n";
    text.reserve((size_t)n * 260);
    const PimTime base = PimTimeFromCivil(2004, 1, 1);
    for (int i = 0; i < n; i++) {
        PimTime start = base + (PimTime)(rng() % (10 * 365)) * SecondsPerDay + (PimTime)(rng() % 28) * 1800;
        bool allDay = rng() % 10 == 0;
        bool series = i % 50 == 0;
        std::string uid = "bench-" + std::to_string(i) + "@mebirako";
        text += "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20080301T000000Z\r\n";
        if (allDay) {
            PimTime day = PimDayStart(start);
            text += "DTSTART;VALUE=DATE:" + CompactDate(day, false) + "\r\nDTEND;VALUE=DATE:" +
                    CompactDate(day + SecondsPerDay * (1 + rng() % 3), false) + "\r\n";
        } else {
            text += "DTSTART:" + CompactDate(start, true) + "\r\nDTEND:" +
                    CompactDate(start + 1800 * (1 + rng() % 6), true) + "\r\n";
        }
        text += "SUMMARY:打合せ " + std::to_string(i) + "\r\nLOCATION:第" + std::to_string(rng() % 9 + 1) +
                "会議室\r\n";
        if (rng() % 4 != 0)
            text += std::string("CATEGORIES:") + categories[rng() % 5] + "\r\n";
        if (series && !allDay) {
            text += "RRULE:FREQ=WEEKLY;COUNT=" + std::to_string(10 + rng() % 40) + "\r\nEXDATE:" +
                    CompactDate(start + 7 * SecondsPerDay, true) + "\r\nEND:VEVENT\r\n";
            text += "BEGIN:VEVENT\r\nUID:" + uid + "\r\nRECURRENCE-ID:" + CompactDate(start + 14 * SecondsPerDay, true) +
                    "\r\nDTSTART:" + CompactDate(start + 14 * SecondsPerDay + 3600, true) + "\r\nDTEND:" +
                    CompactDate(start + 14 * SecondsPerDay + 7200, true) + "\r\nSUMMARY:打合せ (変更)\r\n";
        }
        text += "END:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

void BM_Import(benchmark::State &state)
{
    setenv("TZ", "Asia/Tokyo", 1);
    const std::string text = GenerateCalendar((int)state.range(0));
    const std::string dir = BenchDirectory();
    if (dir.empty()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string path = dir + "/pim" + std::to_string(round++) + ".vol";
        PimStatus status;
        std::string error;
        PimStore *store = PimStoreOpen(path.c_str(), &status, &error);
        state.ResumeTiming();
        IcalReport report;
        if (!store || !IcalImport(store, text.data(), text.size(), &report)) {
            state.SkipWithError(store ? report.error.c_str() : error.c_str());
            PimStoreClose(store);
            break;
        }
        state.PauseTiming();
        PimStoreClose(store);
        std::filesystem::remove(path);
        std::filesystem::remove(path + "-wal");
        std::filesystem::remove(path + "-shm");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Import)->Arg(10000)->Unit(benchmark::kMillisecond);
// The large calendar once: it takes seconds.
BENCHMARK(BM_Import)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One event whose CATEGORIES names N categories (every name given twice),
// imported into a new store: the time grows with N, not with its square.
void BM_ImportCategories(benchmark::State &state)
{
    const int n = (int)state.range(0);
    std::string line = "CATEGORIES:";
    for (int round = 0; round < 2; round++)
        for (int i = 0; i < n; i++)
            line += "分類" + std::to_string(i) + (round == 1 && i == n - 1 ? "" : ",");
    const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\n"
                             "UID:categories@bench\r\nDTSTART:20250106T100000\r\nDTEND:20250106T110000\r\n"
                             "SUMMARY:分類\r\n" + line + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const std::string path = BenchDirectory() + "/categories.vol";
    for (auto _ : state) {
        state.PauseTiming();
        PimStore *store = PimStoreOpen(path.c_str(), nullptr, nullptr);
        state.ResumeTiming();
        IcalReport report;
        if (!store || !IcalImport(store, text.data(), text.size(), &report)) {
            state.SkipWithError(store ? report.error.c_str() : "no store");
            PimStoreClose(store);
            break;
        }
        state.PauseTiming();
        PimStoreClose(store);
        for (const char *suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(path + suffix);
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ImportCategories)->Arg(12500)->Arg(25000)->Arg(50000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// Parsing alone, to tell libical's and our reading from the store's writes.
void BM_IcalParse(benchmark::State &state)
{
    setenv("TZ", "Asia/Tokyo", 1);
    const std::string text = GenerateCalendar((int)state.range(0));
    for (auto _ : state) {
        IcalCalendar cal;
        IcalReport report;
        if (!IcalParse(text.data(), text.size(), &cal, &report)) {
            state.SkipWithError(report.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(cal.appointments.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IcalParse)->Arg(10000)->Unit(benchmark::kMillisecond);

// The peak resident memory of a whole mebirako-pim import of the
// generator's calendar of state.range(0) events and a fiftieth as many
// series into a new store, under TZ=Asia/Tokyo (the generating is not
// timed; the import is, as a whole process).
void BM_ImportPeakMemory(benchmark::State &state)
{
    const size_t events = (size_t)state.range(0);
    const std::string ics = CalendarFile(events, events / 50, "2023-01-01", "2027-12-31");
    if (ics.empty()) {
        state.SkipWithError("the calendar could not be made");
        return;
    }
    const std::string store = BenchDirectory() + "/import-peak.vol";
    long peakKiB = 0;
    for (auto _ : state) {
        struct rusage used = {};
        const bool ok = RunBenchTool({BesideBench("mebirako-pim"), "import", ics}, store, &used);
        state.PauseTiming();
        for (const char *tail : {"", "-wal", "-shm"})
            std::filesystem::remove(store + tail);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("mebirako-pim import failed");
            break;
        }
        peakKiB = std::max(peakKiB, used.ru_maxrss);
    }
    state.counters["peak MiB"] = (double)peakKiB / 1024;
}
BENCHMARK(BM_ImportPeakMemory)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
