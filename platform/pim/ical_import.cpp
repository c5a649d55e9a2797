// iCalendar import into the store and export of the whole store.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// About what an event takes in a calendar file, for the number of events a
// file brings.
const size_t BytesPerEvent = 256;

// Reads text into the store in one transaction, each appointment stored
// as soon as it is read. Returns false with report->line and error set,
// the store as it was.
bool ImportText(PimStore *store, const char *data, size_t size, IcalReport *report,
                const std::function<void(size_t)> &release, bool oneObject = false)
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
        if (PimStoreUpsertByUid(store, &a, &inserted) != PIM_OK)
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
    if (!IcalReadEvents(data, size, report, sink, release, oneObject)) {
        // A refused file leaves the counts as they were: none.
        report->added = report->updated = report->removed = 0;
        return false;
    }
    if (tx.Commit() != PIM_OK)
        return StoreFailure(store, report, 0, "cannot commit the import");
    return true;
}

// A file mapped into memory to be read once from its beginning to its end:
// what lies behind the reading is given back (the pages stay in the
// system's cache), so that a large file costs the process little.
class MappedFile {
public:
    // Maps the regular file at path. False (nothing mapped) for another
    // kind of file or when it cannot be mapped; *error says why when the
    // file cannot be opened or is too large, and is empty otherwise.
    bool Map(const char *path, std::string *error)
    {
        error->clear();
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            *error = std::string("cannot open ") + path + ": " + strerror(errno);
            return false;
        }
        struct stat st;
        bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (ok && (uint64_t)st.st_size > ICAL_MAX_FILE_BYTES) {
            *error = std::string(path) + ": file too large";
            ok = false;
        }
        size_ = ok ? (size_t)st.st_size : 0;
        if (ok && size_ > 0) {
            void *at = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
            ok = at != MAP_FAILED;
            data_ = ok ? (const char *)at : nullptr;
            if (ok)
                madvise(at, size_, MADV_SEQUENTIAL);
        }
        close(fd);
        return ok;
    }
    ~MappedFile()
    {
        if (data_)
            munmap(const_cast<char *>(data_), size_);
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
            madvise(const_cast<char *>(data_) + released_, upTo - released_, MADV_DONTNEED);
        released_ = std::max(released_, upTo);
    }

private:
    const char *data_ = nullptr;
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
        return ImportText(store, file.data(), file.size(), report, [&file](size_t offset) { file.Release(offset); });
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
