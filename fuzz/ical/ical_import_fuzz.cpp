// Feeds arbitrary bytes to the iCalendar import of a temporary store.
// Nothing may crash or hang; a refused file must leave the store exactly
// as it was; what the parser accepts, the writer must write so that the
// parser accepts it again with the same number of appointments.
//
// Each input runs inside an outer transaction that is rolled back
// afterwards, so the store stays the small seed store and every input
// meets the same state (the import's own transaction is then a savepoint).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/pim/ical.h"
#include "platform/pim/store.h"

static PimStore *Store;
static std::string Seed;
static std::string Folder;  // the store's, under $TMPDIR

static void RemoveFolder(void)
{
    PimStoreClose(Store);
    Store = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
}

static std::string ExportStore(void)
{
    std::string text, error;
    if (!IcalExport(Store, &text, &error)) {
        fprintf(stderr, "export failed: %s\n", error.c_str());
        abort();
    }
    return text;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("TZ", "Asia/Tokyo", 1);
    const char *tmp = getenv("TMPDIR");
    Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/mebirako-ical-fuzz-XXXXXX";
    if (!mkdtemp(Folder.data()))
        abort();
    atexit(RemoveFolder);
    std::string path = Folder + "/pim.vol";
    PimStatus status;
    std::string error;
    Store = PimStoreOpen(path.c_str(), &status, &error);
    if (!Store) {
        fprintf(stderr, "cannot open %s: %s\n", path.c_str(), error.c_str());
        abort();
    }
    const char seed[] = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:seed\r\nDTSTART:20080301T100000\r\n"
                        "DTEND:20080301T110000\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\nSUMMARY:seed\r\nEND:VEVENT\r\n"
                        "END:VCALENDAR\r\n";
    IcalReport report;
    if (!IcalImport(Store, seed, sizeof seed - 1, &report))
        abort();
    Seed = ExportStore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = (const char *)data;
    IcalCalendar cal;
    IcalReport parsed;
    if (IcalParse(text, size, &cal, &parsed)) {
        std::string written = IcalWrite(cal.appointments);
        IcalCalendar again;
        IcalReport second;
        if (!IcalParse(written.data(), written.size(), &again, &second)) {
            fprintf(stderr, "written text refused at line %d: %s\n%s\n", second.line, second.error.c_str(),
                    written.c_str());
            abort();
        }
        if (again.appointments.size() != cal.appointments.size()) {
            fprintf(stderr, "%zu appointments became %zu\n", cal.appointments.size(), again.appointments.size());
            abort();
        }
    }
    if (PimStoreBegin(Store) != PIM_OK)
        abort();
    IcalReport report;
    if (!IcalImport(Store, text, size, &report)) {
        if (report.error.empty())
            abort();
        if (ExportStore() != Seed) {
            fprintf(stderr, "refused import changed the store: %s\n", report.error.c_str());
            abort();
        }
    }
    PimStoreRollback(Store);
    return 0;
}
