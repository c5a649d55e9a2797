// iCalendar import into the store and export of the whole store.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/pim/ical.h"
#include "platform/pim/search.h"

namespace {

// Reads a whole file. Returns false with the reason in *error.
bool ReadWholeFile(const char *path, std::string *data, std::string *error)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        *error = std::string("cannot open ") + path + ": " + strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    size_t n;
    bool ok = true;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (data->size() + n > ICAL_MAX_FILE_BYTES) {
            *error = std::string(path) + ": file too large";
            ok = false;
            break;
        }
        data->append(buffer, n);
    }
    if (ok && ferror(f)) {
        *error = std::string("cannot read ") + path + ": " + strerror(errno);
        ok = false;
    }
    fclose(f);
    return ok;
}

// A store failure as a report line: the store's message with the event's
// line when one is to blame.
bool StoreFailure(PimStore *store, IcalReport *report, int line, const std::string &what)
{
    report->line = line;
    report->error = what + ": " + PimStoreError(store);
    report->added = report->updated = report->removed = 0;
    return false;
}

// Whether the store refused an event for what it holds (a value it does
// not take), as opposed to failing as a store (I/O, a lock, a damaged
// file), which ends the import.
bool RefusedForItsValues(PimStatus status)
{
    return status == PIM_INVALID || status == PIM_EXISTS;
}

// An event the store refused: left out with a warning naming its line, the
// rest of the file still imported.
void SkipRefusedEvent(PimStore *store, IcalReport *report, int line, const std::string &uid)
{
    if (report->refused++ == 0)
        report->firstRefusal = report->warnings.size();
    report->skipped++;
    report->warnings.push_back(std::to_string(line) + ": the store refused the event of UID \"" + uid +
                               "\" (" + PimStoreError(store) + "): the event was skipped");
}

// About what an event takes in a calendar file, for the number of events a
// file brings.
const size_t BytesPerEvent = 256;

// Reads text into the store in one transaction, each appointment stored
// as soon as it is read. Returns false with report->line and error set,
// the store as it was.
// unchanged (may be empty) says before the commit whether the text is still
// the file's.
bool ImportText(PimStore *store, const char *data, size_t size, IcalReport *report,
                const std::function<void(size_t)> &release, bool oneObject = false,
                const std::function<bool()> &unchanged = nullptr)
{
    report->added = report->updated = report->removed = 0;
    PimTransaction tx(store);
    if (tx.status() != PIM_OK)
        return StoreFailure(store, report, 0, "cannot begin the import");
    IcalEventSink sink;
    size_t stored = 0;
    sink.zone = [&](const std::string &tzid, const std::string &text) {
        if (PimStoreDefineZone(store, tzid, text) == PIM_OK)
            return true;
        return StoreFailure(store, report, 0, "cannot keep the time zone \"" + tzid + "\"");
    };
    sink.appointment = [&](PimAppointment &a, int line) {
        // From the 64th event on, the search rows of what the import
        // changes are written at its commit, not with each event, and so
        // are the range indexes when the file brings many events; a small
        // file does without the notes that takes.
        if (++stored == 64 && PimStoreHoldBackSearch(store) != PIM_OK)
            return StoreFailure(store, report, line, "cannot prepare the search index for the import");
        if (stored == 64 && PimStoreHoldBackIndexes(store, size / BytesPerEvent) != PIM_OK)
            return StoreFailure(store, report, line, "cannot prepare the calendar's indexes for the import");
        bool inserted = false;
        const PimStatus status = PimStoreUpsertByUid(store, &a, &inserted);
        if (RefusedForItsValues(status)) {
            SkipRefusedEvent(store, report, line, a.uid);
            return true;
        }
        if (status != PIM_OK)
            return StoreFailure(store, report, line, "cannot store the event of UID \"" + a.uid + "\"");
        if (inserted)
            report->added++;
        else
            report->updated++;
        return true;
    };
    sink.cancelled = [&](const std::string &uid) {
        PimAppointment old;
        PimStatus st = PimStoreGetByUid(store, uid, &old);
        if (st == PIM_NOT_FOUND)
            return true;
        if (st != PIM_OK || PimStoreDelete(store, old.id) != PIM_OK)
            return StoreFailure(store, report, 0, "cannot remove the cancelled event of UID \"" + uid + "\"");
        report->removed++;
        return true;
    };
    const bool read = oneObject ? IcalReadEvents(data, size, report, sink, release, true)
                                : IcalReadEventsBeside(data, size, report, sink, release);
    if (!read) {
        // A refused file leaves the counts as they were: none.
        report->added = report->updated = report->removed = 0;
        return false;
    }
    if (unchanged && !unchanged()) {
        report->line = 0;
        report->error = "the file changed while it was read";
        report->warnings.clear();  // they tell of what was read after the change
        report->added = report->updated = report->removed = 0;
        return false;
    }
    if (tx.Commit() != PIM_OK)
        return StoreFailure(store, report, 0, "cannot commit the import");
    return true;
}

// The file mapped now, one at a time in the process: a file cut short
// while it is read leaves pages of its mapping without content, and reading
// them raises SIGBUS. The handler puts a page of zeros in each such place
// and notes the loss, so that the reading goes on over zeros (which the
// import refuses at its end) instead of ending the process.
std::mutex MappingInUse;
std::atomic<char *> MappedBegin{nullptr};
std::atomic<size_t> MappedBytes{0};
volatile sig_atomic_t MappedPageLost = 0;
struct sigaction BusBefore;

void OnBusError(int, siginfo_t *info, void *)
{
    char *begin = MappedBegin.load();
    char *at = (char *)info->si_addr;
    if (begin != nullptr && at >= begin && at < begin + MappedBytes.load()) {
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        char *lost = begin + (size_t)(at - begin) / page * page;
        if (mmap(lost, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            MappedPageLost = 1;
            return;
        }
    }
    // Not ours: the fault comes again under the disposition before.
    sigaction(SIGBUS, &BusBefore, nullptr);
}

// A file mapped into memory to be read once from its beginning to its end:
// what lies behind the reading is given back (the pages stay in the
// system's cache), so that a large file costs the process little.
class MappedFile {
public:
    // Maps the regular file at path. False (nothing mapped) for another
    // kind of file, when it cannot be mapped or while another file is;
    // *error says why when the file cannot be opened or is too large, and
    // is empty otherwise.
    bool Map(const char *path, std::string *error)
    {
        error->clear();
        fd_ = open(path, O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            *error = std::string("cannot open ") + path + ": " + strerror(errno);
            return false;
        }
        bool ok = fstat(fd_, &stat_) == 0 && S_ISREG(stat_.st_mode);
        if (ok && (uint64_t)stat_.st_size > ICAL_MAX_FILE_BYTES) {
            *error = std::string(path) + ": file too large";
            ok = false;
        }
        size_ = ok ? (size_t)stat_.st_size : 0;
        if (ok && size_ > 0) {
            ok = MappingInUse.try_lock();
            void *at = ok ? mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0) : MAP_FAILED;
            if (ok && at == MAP_FAILED)
                MappingInUse.unlock();
            ok = at != MAP_FAILED;
            data_ = ok ? (char *)at : nullptr;
            if (ok)
                Watch();
        }
        return ok;
    }
    ~MappedFile()
    {
        if (data_) {
            sigaction(SIGBUS, &BusBefore, nullptr);
            MappedBegin = nullptr;
            munmap(data_, size_);
            MappingInUse.unlock();
        }
        if (fd_ >= 0)
            close(fd_);
    }
    const char *data() const { return data_ ? data_ : ""; }
    size_t size() const { return size_; }
    // Gives back the whole pages before offset (an offset behind the last
    // one begins another reading from the start). This function can't fail.
    void Release(size_t offset)
    {
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        const size_t upTo = offset / page * page;
        if (upTo < released_)
            released_ = 0;
        if (data_ && upTo > released_)
            madvise(data_ + released_, upTo - released_, MADV_DONTNEED);
        released_ = std::max(released_, upTo);
    }
    // Whether what was read is the file as it was mapped: no page lost, its
    // size and modification time as they were.
    bool Unchanged() const
    {
        struct stat now;
        return !MappedPageLost && fstat(fd_, &now) == 0 && now.st_size == stat_.st_size &&
               now.st_mtim.tv_sec == stat_.st_mtim.tv_sec && now.st_mtim.tv_nsec == stat_.st_mtim.tv_nsec;
    }

private:
    // Takes the mapping under the SIGBUS handler.
    void Watch()
    {
        madvise(data_, size_, MADV_SEQUENTIAL);
        MappedPageLost = 0;
        MappedBytes = size_;
        MappedBegin = data_;
        struct sigaction bus = {};
        bus.sa_sigaction = OnBusError;
        bus.sa_flags = SA_SIGINFO;
        sigemptyset(&bus.sa_mask);
        sigaction(SIGBUS, &bus, &BusBefore);
    }

    int fd_ = -1;
    struct stat stat_ = {};
    char *data_ = nullptr;
    size_t size_ = 0;
    size_t released_ = 0;
};

}  // namespace

bool IcalImport(PimStore *store, const char *data, size_t size, IcalReport *report, bool oneObject)
{
    return ImportText(store, data, size, report, nullptr, oneObject);
}

bool IcalImportFile(PimStore *store, const char *path, IcalReport *report)
{
    MappedFile file;
    std::string error;
    if (file.Map(path, &error))
        return ImportText(
            store, file.data(), file.size(), report, [&file](size_t offset) { file.Release(offset); }, false,
            [&file] { return file.Unchanged(); });
    std::string data;
    if (!error.empty() || !ReadWholeFile(path, &data, &error)) {
        report->line = 0;
        report->error = error;
        return false;
    }
    return IcalImport(store, data.data(), data.size(), report);
}

bool IcalParseFile(const char *path, IcalCalendar *out, IcalReport *report)
{
    std::string data;
    std::string error;
    if (!ReadWholeFile(path, &data, &error)) {
        report->line = 0;
        report->error = error;
        return false;
    }
    return IcalParse(data.data(), data.size(), out, report);
}

bool IcalExport(PimStore *store, std::string *out, std::string *error)
{
    std::vector<PimAppointment> all;
    if (PimStoreListAll(store, &all) != PIM_OK) {
        *error = std::string("cannot read the store: ") + PimStoreError(store);
        return false;
    }
    *out = IcalWrite(all);
    return true;
}
