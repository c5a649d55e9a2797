#include "platform/pim/store_backup.h"

#include "platform/base/device_config.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string StorePathOr(const char *storePath)
{
    return storePath ? storePath : DeviceStorePath();
}

// A temporary name beside path, made as an empty file. Empty on failure.
std::string TemporaryBeside(const std::string &path, std::string *error)
{
    std::string name = path + ".tmp-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        *error = "cannot create a file beside " + path + ": " + strerror(errno);
        return std::string();
    }
    close(fd);
    return name;
}

bool SameFile(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

sqlite3 *OpenDatabase(const std::string &path, int flags, std::string *error)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        *error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, PIM_BUSY_TIMEOUT_MS);
    sqlite3_extended_result_codes(db, 1);
    return db;
}

// Copies every page of from into to in one step, which reads one snapshot
// of from. A writer of the destination, or one holding the source's lock
// in the same moment, is waited for up to the store's busy timeout.
PimStatus CopyPages(sqlite3 *from, sqlite3 *to, std::string *error)
{
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (backup == nullptr) {
        *error = sqlite3_errmsg(to);
        return PIM_ERROR;
    }
    int rc;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PIM_BUSY_TIMEOUT_MS);
    while ((rc = sqlite3_backup_step(backup, -1)) != SQLITE_DONE) {
        const int primary = rc & 0xFF;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        return PIM_OK;
    const int primary = rc & 0xFF;
    *error = sqlite3_errstr(rc);
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? PIM_BUSY : PIM_ERROR;
}

// Copies the database at source into the new file target (which exists,
// empty), as a single file without a write-ahead log.
PimStatus CopyDatabase(const std::string &source, const std::string &target, std::string *error)
{
    sqlite3 *from = OpenDatabase(source, SQLITE_OPEN_READONLY, error);
    if (from == nullptr)
        return PIM_ERROR;
    sqlite3 *to = OpenDatabase(target, SQLITE_OPEN_READWRITE, error);
    PimStatus status = to ? CopyPages(from, to, error) : PIM_ERROR;
    if (status == PIM_OK && sqlite3_exec(to, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(to);
        status = PIM_ERROR;
    }
    if (status != PIM_OK && error->find(source) == std::string::npos)
        *error = "cannot copy " + source + ": " + *error;
    sqlite3_close(to);
    sqlite3_close(from);
    return status;
}

// The number of appointments of the store at path; -1 when it cannot be
// read.
int64_t CountAppointments(const std::string &path)
{
    std::string ignored;
    sqlite3 *db = OpenDatabase(path, SQLITE_OPEN_READONLY, &ignored);
    if (db == nullptr)
        return -1;
    sqlite3_stmt *st = nullptr;
    int64_t count = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM appointment", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        count = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return count;
}

// Removes a copy and the files SQLite may have left beside it.
void RemoveDatabase(const std::string &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        unlink((path + suffix).c_str());
}

}  // namespace

PimStatus PimStoreBackup(const char *storePath, const char *target, std::string *error)
{
    const std::string store = StorePathOr(storePath);
    struct stat st;
    if (stat(store.c_str(), &st) != 0) {
        *error = "there is no store " + store + ": " + strerror(errno);
        return PIM_NOT_FOUND;
    }
    if (SameFile(store, target)) {
        *error = std::string(target) + " is the store itself";
        return PIM_INVALID;
    }
    const std::string temporary = TemporaryBeside(target, error);
    if (temporary.empty())
        return PIM_ERROR;
    PimStatus status = CopyDatabase(store, temporary, error);
    if (status == PIM_OK && CountAppointments(temporary) < 0) {
        *error = store + " is not a calendar store";
        status = PIM_NOT_A_STORE;
    }
    if (status == PIM_OK && rename(temporary.c_str(), target) != 0) {
        *error = std::string("cannot write ") + target + ": " + strerror(errno);
        status = PIM_ERROR;
    }
    if (status != PIM_OK)
        RemoveDatabase(temporary);
    return status;
}

PimStatus PimStorePrepareRestore(const char *storePath, const char *source, PimRestore *restore,
                                 std::string *error)
{
    const std::string store = StorePathOr(storePath);
    if (SameFile(store, source)) {
        *error = std::string(source) + " is the store itself";
        return PIM_INVALID;
    }
    struct stat st;
    if (stat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = std::string("cannot read ") + source + ": " + (errno ? strerror(errno) : "not a file");
        return PIM_NOT_FOUND;
    }
    const bool hadStore = stat(store.c_str(), &st) == 0;
    PimStatus status = PIM_OK;
    if (!hadStore) {
        // The ordinary open makes the store's folder and an empty store.
        PimStore *made = PimStoreOpen(store.c_str(), &status, error);
        if (made == nullptr)
            return status;
        PimStoreClose(made);
    }
    // The copy lies beside the store so that no other file system's room
    // decides whether the restore can finish.
    const std::string copy = TemporaryBeside(store, error);
    if (copy.empty())
        return PIM_ERROR;
    status = CopyDatabase(source, copy, error);
    if (status == PIM_OK) {
        PimStore *checked = PimStoreOpen(copy.c_str(), &status, error);
        if (checked)
            PimStoreClose(checked);
        else if (error->compare(0, copy.size(), copy) == 0)
            *error = source + error->substr(copy.size());
    }
    if (status != PIM_OK) {
        RemoveDatabase(copy);
        return status;
    }
    restore->copy = copy;
    restore->appointments = CountAppointments(copy);
    restore->current = hadStore ? CountAppointments(store) : -1;
    return PIM_OK;
}

PimStatus PimStoreFinishRestore(const char *storePath, PimRestore *restore, std::string *error)
{
    const std::string store = StorePathOr(storePath);
    struct stat st;
    PimStatus status = PIM_OK;
    if (stat(store.c_str(), &st) == 0)
        status = PimStoreBackup(store.c_str(), (store + ".before-restore").c_str(), error);
    if (status == PIM_OK) {
        // Opening the store the ordinary way makes it if it is missing and
        // refuses a file that is not one.
        PimStore *opened = PimStoreOpen(store.c_str(), &status, error);
        if (opened)
            PimStoreClose(opened);
    }
    if (status == PIM_OK) {
        sqlite3 *from = OpenDatabase(restore->copy, SQLITE_OPEN_READONLY, error);
        sqlite3 *to = from ? OpenDatabase(store, SQLITE_OPEN_READWRITE, error) : nullptr;
        status = to ? CopyPages(from, to, error) : PIM_ERROR;
        sqlite3_close(to);
        sqlite3_close(from);
    }
    PimStoreAbandonRestore(restore);
    return status;
}

void PimStoreAbandonRestore(PimRestore *restore)
{
    if (!restore->copy.empty())
        RemoveDatabase(restore->copy);
    restore->copy.clear();
}
