// The file layer the store's connections open their files through: the
// system's own, except that a savepoint's journal (the pages a savepoint
// may have to put back) stays in memory up to a bound.
//
// SQLite keeps such a journal in memory while it is small and moves it
// into a temporary file for good once one savepoint needs more; a large
// import, whose every event is a savepoint of its own, then writes each
// event's pages to that file with two system calls a page. The journal
// only ever matters inside the transaction (a crash leaves the write-ahead
// log to recover from), so memory serves as well as the file.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/pim/store_internal.h"

namespace {

// Past this size a journal goes to a temporary file after all, so that a
// statement that changes much of a large store costs no more memory.
const size_t MemoryJournalLimit = 16u << 20;

const char *const VfsName = "mebirako-store";

sqlite3_vfs *Underlying = nullptr;

// A journal in memory, or (once too large) the temporary file it moved to.
struct MemoryJournal {
    sqlite3_file base;
    std::string *bytes;     // the content while in memory
    sqlite3_file *onDisk;   // the file it moved to, or null
    int flags;              // as opened
};

MemoryJournal *Of(sqlite3_file *file)
{
    return reinterpret_cast<MemoryJournal *>(file);
}

// Moves the journal into a temporary file of the system's layer.
int MoveToDisk(MemoryJournal *j)
{
    sqlite3_file *disk = (sqlite3_file *)sqlite3_malloc(Underlying->szOsFile);
    if (disk == nullptr)
        return SQLITE_IOERR_NOMEM;
    memset(disk, 0, (size_t)Underlying->szOsFile);
    int rc = Underlying->xOpen(Underlying, nullptr, disk, j->flags, nullptr);
    // In pieces: the system's layer writes at most 128 KiB at a time.
    const size_t piece = 64u << 10;
    for (size_t at = 0; rc == SQLITE_OK && at < j->bytes->size(); at += piece)
        rc = disk->pMethods->xWrite(disk, j->bytes->data() + at, (int)std::min(piece, j->bytes->size() - at),
                                    (sqlite3_int64)at);
    if (rc != SQLITE_OK) {
        if (disk->pMethods)
            disk->pMethods->xClose(disk);
        sqlite3_free(disk);
        return rc;
    }
    j->onDisk = disk;
    std::string().swap(*j->bytes);
    return SQLITE_OK;
}

int JournalClose(sqlite3_file *file)
{
    MemoryJournal *j = Of(file);
    int rc = SQLITE_OK;
    if (j->onDisk) {
        rc = j->onDisk->pMethods->xClose(j->onDisk);
        sqlite3_free(j->onDisk);
    }
    delete j->bytes;
    j->bytes = nullptr;
    j->onDisk = nullptr;
    return rc;
}

int JournalRead(sqlite3_file *file, void *out, int amount, sqlite3_int64 offset)
{
    MemoryJournal *j = Of(file);
    if (j->onDisk)
        return j->onDisk->pMethods->xRead(j->onDisk, out, amount, offset);
    const size_t size = j->bytes->size();
    const size_t from = (size_t)offset;
    const size_t have = from >= size ? 0 : std::min(size - from, (size_t)amount);
    if (have > 0)
        memcpy(out, j->bytes->data() + from, have);
    if (have < (size_t)amount) {
        memset((char *)out + have, 0, (size_t)amount - have);
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

int JournalWrite(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset)
{
    MemoryJournal *j = Of(file);
    const size_t end = (size_t)offset + (size_t)amount;
    if (!j->onDisk && end > MemoryJournalLimit) {
        const int rc = MoveToDisk(j);
        if (rc != SQLITE_OK)
            return rc;
    }
    if (j->onDisk)
        return j->onDisk->pMethods->xWrite(j->onDisk, data, amount, offset);
    try {
        if (j->bytes->size() < end)
            j->bytes->resize(end);
    } catch (const std::bad_alloc &) {
        return SQLITE_IOERR_NOMEM;
    }
    memcpy(&(*j->bytes)[(size_t)offset], data, (size_t)amount);
    return SQLITE_OK;
}

int JournalTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    MemoryJournal *j = Of(file);
    if (j->onDisk)
        return j->onDisk->pMethods->xTruncate(j->onDisk, size);
    if ((size_t)size < j->bytes->size())
        j->bytes->resize((size_t)size);
    return SQLITE_OK;
}

int JournalSync(sqlite3_file *file, int flags)
{
    MemoryJournal *j = Of(file);
    return j->onDisk ? j->onDisk->pMethods->xSync(j->onDisk, flags) : SQLITE_OK;
}

int JournalFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    MemoryJournal *j = Of(file);
    if (j->onDisk)
        return j->onDisk->pMethods->xFileSize(j->onDisk, size);
    *size = (sqlite3_int64)j->bytes->size();
    return SQLITE_OK;
}

int JournalLock(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int JournalCheckReservedLock(sqlite3_file *, int *reserved)
{
    *reserved = 0;
    return SQLITE_OK;
}

int JournalFileControl(sqlite3_file *, int, void *)
{
    return SQLITE_NOTFOUND;
}

int JournalSectorSize(sqlite3_file *)
{
    return 4096;
}

int JournalDeviceCharacteristics(sqlite3_file *)
{
    return 0;
}

const sqlite3_io_methods JournalMethods = {
    1,
    JournalClose,
    JournalRead,
    JournalWrite,
    JournalTruncate,
    JournalSync,
    JournalFileSize,
    JournalLock,
    JournalLock,
    JournalCheckReservedLock,
    JournalFileControl,
    JournalSectorSize,
    JournalDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int Open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    if (!(flags & SQLITE_OPEN_SUBJOURNAL))
        return Underlying->xOpen(Underlying, name, file, flags, outFlags);
    MemoryJournal *j = Of(file);
    j->bytes = new (std::nothrow) std::string();
    if (j->bytes == nullptr) {
        file->pMethods = nullptr;
        return SQLITE_IOERR_NOMEM;
    }
    j->onDisk = nullptr;
    j->flags = flags;
    file->pMethods = &JournalMethods;
    if (outFlags)
        *outFlags = flags;
    return SQLITE_OK;
}

sqlite3_vfs Vfs;

}  // namespace

const char *StoreVfs()
{
    static const bool registered = [] {
        Underlying = sqlite3_vfs_find(nullptr);
        if (Underlying == nullptr)
            return false;
        Vfs = *Underlying;
        Vfs.zName = VfsName;
        Vfs.szOsFile = std::max(Underlying->szOsFile, (int)sizeof(MemoryJournal));
        Vfs.pNext = nullptr;
        Vfs.xOpen = Open;
        return sqlite3_vfs_register(&Vfs, 0) == SQLITE_OK;
    }();
    return registered ? VfsName : nullptr;
}
