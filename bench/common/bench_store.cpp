#include "bench/common/bench_store.h"

#include "appointments/appt_lists.h"
#include "appointments/month_query.h"
#include "appointments/session.h"
#include "calendar/month_model.h"
#include "platform/base/kernel.h"
#include "platform/base/time_units.h"
#include "platform/pim/poom.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    const PimTime midnight = (PimTime)day * SecondsPerDay;
    if (Next(10) == 0) {
        a->allDay = true;
        a->start = midnight;
        a->end = midnight + (PimTime)(1 + Next(3)) * SecondsPerDay;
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

// A run stopped by a signal (a timeout, Ctrl+C) never reaches its atexit
// removal, so each folder carries its run's pid and the next run removes the
// folders of this user's runs that have ended.
void RemoveEndedRunsFolders(const std::string &tmp)
{
    const std::string prefix = "mebirako-bench-";
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(tmp, ignored)) {
        const std::string name = entry.path().filename().string();
        struct stat st;
        if (name.compare(0, prefix.size(), prefix) != 0 || lstat(entry.path().c_str(), &st) != 0 ||
            !S_ISDIR(st.st_mode) || st.st_uid != getuid())
            continue;
        const long pid = strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && kill((pid_t)pid, 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), ignored);
    }
}

}  // namespace

std::string BenchDirectory(void)
{
    static std::string dir;
    if (dir.empty()) {
        const char *env = getenv("TMPDIR");
        const std::string tmp = env && *env ? env : "/tmp";
        RemoveEndedRunsFolders(tmp);
        std::string pattern = tmp + "/mebirako-bench-" + std::to_string(getpid()) + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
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

std::string BesideBench(const char *name)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string exe = n > 0 ? std::string(self, (size_t)n) : std::string("./x");
    return exe.substr(0, exe.rfind('/') + 1) + name;
}

bool RunBenchTool(const std::vector<std::string> &argv, const std::string &store, struct rusage *usage)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        setenv("TZ", "Asia/Tokyo", 1);
        if (!store.empty())
            setenv("MEBIRAKO_STORE", store.c_str(), 1);
        if (freopen("/dev/null", "w", stdout) == nullptr)
            _exit(127);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage used = {};
    if (wait4(pid, &status, 0, &used) != pid)
        return false;
    if (usage)
        *usage = used;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Where the made calendars and their stores go: MEBIRAKO_BENCH_KEEP names a
// folder that keeps them from run to run (making the largest takes
// minutes); otherwise the benchmark's private directory.
static std::string CalendarDirectory(void)
{
    const char *keep = getenv("MEBIRAKO_BENCH_KEEP");
    return keep && *keep ? std::string(keep) : BenchDirectory();
}

// Makes path by make(part) into path + ".part", renamed into place once
// complete, so that a kept folder never holds half a file.
template <typename Make>
static bool MakeWhole(const std::string &path, Make make)
{
    if (std::filesystem::exists(path))
        return true;
    const std::string part = path + ".part";
    std::error_code ignored;
    if (!make(part)) {
        for (const char *tail : {"", "-wal", "-shm"})
            std::filesystem::remove(part + tail, ignored);
        return false;
    }
    std::filesystem::rename(part, path, ignored);
    return !ignored;
}

std::string CalendarFile(size_t events, size_t series, const char *first, const char *last)
{
    static std::map<std::string, std::string> made;
    const std::string name = "cal-" + std::to_string(events) + "-" + std::to_string(series) + "-" + first + "-" + last;
    if (auto it = made.find(name); it != made.end())
        return it->second;
    if (CalendarDirectory().empty())
        return "";
    const std::string path = CalendarDirectory() + "/" + name + ".ics";
    const bool ok = MakeWhole(path, [&](const std::string &part) {
        return RunBenchTool({"python3", MEBIRAKO_BENCH_GENERATOR, "-n", std::to_string(events), "-m",
                             std::to_string(series), "--first", first, "--last", last, "-o", part},
                            "", nullptr);
    });
    return ok ? made[name] = path : "";
}

std::string CalendarStore(size_t events, size_t series, const char *first, const char *last)
{
    static std::map<std::string, std::string> made;
    const std::string ics = CalendarFile(events, series, first, last);
    if (ics.empty())
        return "";
    if (auto it = made.find(ics); it != made.end())
        return it->second;
    const std::string path = ics.substr(0, ics.size() - 4) + ".vol";
    if (!MakeWhole(path, [&](const std::string &part) {
            return RunBenchTool({BesideBench("mebirako-pim"), "import", ics}, part, nullptr);
        }))
        return "";
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    return made[ics] = path;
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
