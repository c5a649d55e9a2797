// The calendar store's file: what marks it, its schema and the migrations
// from older versions, and opening and closing it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/device_config.h"
#include "platform/pim/search_schema.h"
#include "platform/pim/calendars.h"
#include "platform/pim/store_internal.h"

// "MBPM": marks a calendar store among SQLite files.
static const int StoreApplicationId = 0x4D42504D;
// The schema version this code writes; older stores are migrated.
static const int StoreSchemaVersion = 8;
// The oldest schema a read-only open takes as it is: the steps after it add
// only indexes, which the queries do without.
static const int StoreReadableVersion = 5;

static const char *const StandardCategories[4] = {"会社関係 (取引先)", "季節", "個人", "祝日"};

// Schema of version 1, made in one transaction with the standard categories.
static const char *const SchemaV1 =
    "CREATE TABLE appointment ("
    " id INTEGER PRIMARY KEY,"
    " uid TEXT NOT NULL UNIQUE,"
    " subject TEXT NOT NULL, location TEXT NOT NULL, categories TEXT NOT NULL, notes TEXT NOT NULL,"
    " start INTEGER NOT NULL, \"end\" INTEGER NOT NULL, all_day INTEGER NOT NULL,"
    " busy_status INTEGER NOT NULL, sensitivity INTEGER NOT NULL,"
    " rrule TEXT NOT NULL, tzid TEXT NOT NULL, exdates TEXT NOT NULL, exdays TEXT NOT NULL, rdates TEXT NOT NULL,"
    " created INTEGER NOT NULL, modified INTEGER NOT NULL,"
    " series INTEGER NOT NULL, duration INTEGER NOT NULL,"
    " rule_last INTEGER, span_start INTEGER NOT NULL, span_end INTEGER);"
    "CREATE INDEX appointment_span ON appointment (series, start, \"end\", id);"
    "CREATE INDEX appointment_duration ON appointment (series, duration);"
    "CREATE INDEX appointment_series_span ON appointment (series, span_start);"
    "CREATE TABLE occurrence_change ("
    " series_id INTEGER NOT NULL REFERENCES appointment (id) ON DELETE CASCADE,"
    " recurrence_id INTEGER NOT NULL, cancelled INTEGER NOT NULL,"
    " subject TEXT NOT NULL, location TEXT NOT NULL, categories TEXT NOT NULL, notes TEXT NOT NULL,"
    " start INTEGER NOT NULL, \"end\" INTEGER NOT NULL, all_day INTEGER NOT NULL,"
    " busy_status INTEGER NOT NULL, sensitivity INTEGER NOT NULL, duration INTEGER NOT NULL,"
    " PRIMARY KEY (series_id, recurrence_id));"
    "CREATE INDEX occurrence_change_span ON occurrence_change (start, \"end\");"
    "CREATE INDEX occurrence_change_key ON occurrence_change (recurrence_id);"
    "CREATE INDEX occurrence_change_duration ON occurrence_change (duration);"
    "CREATE TABLE category (number INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);";

// Version 2: the range index carries every column a range row is read
// with, so that a month's single appointments come from a few neighbouring
// index pages instead of one table page each.
static const char *const SchemaV2 =
    "CREATE INDEX appointment_range ON appointment (series, start, \"end\", id, subject, location, categories, "
    "notes, all_day, busy_status, sensitivity);"
    "DROP INDEX appointment_span;";

// Version 4: each event's iCalendar text, kept whole (the fields are read
// from it), the VTIMEZONEs of zones files define, and what the local times
// were computed for. Rows of older versions have no text: the store makes
// it from their fields when it is first needed. Each step can be taken
// again on a file that has it already.
static const char *const SchemaV4Tables =
    "CREATE TABLE IF NOT EXISTS zone (tzid TEXT PRIMARY KEY, vtimezone TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS store_info (key TEXT PRIMARY KEY, value TEXT NOT NULL);";

static int PragmaInt(sqlite3 *db, const char *sql, int *value);

// Adds the text column to a table that has none. Returns an SQLite result code.
static int AddTextColumn(sqlite3 *db, const char *table)
{
    const std::string sql = std::string("SELECT count(*) FROM pragma_table_info('") + table + "') WHERE name = 'ical'";
    int present = 0;
    int rc = PragmaInt(db, sql.c_str(), &present);
    if (rc == SQLITE_OK && !present)
        rc = Exec(db, (std::string("ALTER TABLE ") + table + " ADD COLUMN ical TEXT NOT NULL DEFAULT ''").c_str());
    return rc;
}

static int MigrateToKeptText(sqlite3 *db)
{
    int rc = AddTextColumn(db, "appointment");
    if (rc == SQLITE_OK)
        rc = AddTextColumn(db, "occurrence_change");
    return rc == SQLITE_OK ? Exec(db, SchemaV4Tables) : rc;
}

// Version 5: calendars and the accounts they come from. Every appointment
// belongs to a calendar (1 is the local one). An appointment of a server's
// calendar has a sync_item: where it lives there, the version (etag) last
// seen, and whether it changed here since. The triggers keep that record
// whatever changes an appointment: a change marks it dirty, a deletion or a
// move to another calendar leaves a tombstone for the server's copy, and a
// new appointment goes to the default calendar. The sync drops an item
// before it deletes an appointment the server deleted, so that no
// tombstone is made for it. The steps may run again over a store that has
// them (the calendar column is added by AddCalendarColumn before).
static const char *const SchemaV5 =
    "CREATE TABLE IF NOT EXISTS account (name TEXT PRIMARY KEY, url TEXT NOT NULL, user TEXT NOT NULL,"
    " ca_file TEXT NOT NULL, subscription INTEGER NOT NULL,"
    " last_sync INTEGER NOT NULL DEFAULT 0, last_error TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS calendar (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
    " account TEXT NOT NULL DEFAULT '', url TEXT NOT NULL DEFAULT '', color TEXT NOT NULL DEFAULT '',"
    " read_only INTEGER NOT NULL DEFAULT 0, ctag TEXT NOT NULL DEFAULT '', sync_token TEXT NOT NULL DEFAULT '');"
    "INSERT OR IGNORE INTO calendar (id, name) VALUES (1, '" PIM_LOCAL_CALENDAR_NAME "');"
    "CREATE INDEX IF NOT EXISTS appointment_calendar ON appointment (calendar_id);"
    "CREATE TABLE IF NOT EXISTS sync_item (appointment_id INTEGER PRIMARY KEY, href TEXT NOT NULL,"
    " etag TEXT NOT NULL, dirty INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS sync_tombstone (calendar_id INTEGER NOT NULL, href TEXT NOT NULL, etag TEXT NOT NULL,"
    " PRIMARY KEY (calendar_id, href));"
    "CREATE TRIGGER IF NOT EXISTS appointment_default_calendar AFTER INSERT ON appointment"
    " WHEN NEW.calendar_id = 1 AND EXISTS (SELECT 1 FROM store_info WHERE key = 'default_calendar') BEGIN"
    " UPDATE appointment SET calendar_id = (SELECT CAST(value AS INTEGER) FROM store_info"
    " WHERE key = 'default_calendar') WHERE id = NEW.id; END;"
    "CREATE TRIGGER IF NOT EXISTS appointment_changed AFTER UPDATE ON appointment WHEN OLD.calendar_id = NEW.calendar_id BEGIN"
    " UPDATE sync_item SET dirty = 1 WHERE appointment_id = NEW.id; END;"
    "CREATE TRIGGER IF NOT EXISTS appointment_moved AFTER UPDATE OF calendar_id ON appointment"
    " WHEN OLD.calendar_id <> NEW.calendar_id BEGIN"
    " INSERT OR REPLACE INTO sync_tombstone (calendar_id, href, etag)"
    " SELECT OLD.calendar_id, href, etag FROM sync_item WHERE appointment_id = OLD.id;"
    " DELETE FROM sync_item WHERE appointment_id = OLD.id; END;"
    "CREATE TRIGGER IF NOT EXISTS appointment_deleted AFTER DELETE ON appointment BEGIN"
    " INSERT OR REPLACE INTO sync_tombstone (calendar_id, href, etag)"
    " SELECT OLD.calendar_id, href, etag FROM sync_item WHERE appointment_id = OLD.id;"
    " DELETE FROM sync_item WHERE appointment_id = OLD.id; END;"
    "CREATE TRIGGER IF NOT EXISTS occurrence_change_added AFTER INSERT ON occurrence_change BEGIN"
    " UPDATE sync_item SET dirty = 1 WHERE appointment_id = NEW.series_id; END;"
    "CREATE TRIGGER IF NOT EXISTS occurrence_change_changed AFTER UPDATE ON occurrence_change BEGIN"
    " UPDATE sync_item SET dirty = 1 WHERE appointment_id = NEW.series_id; END;"
    "CREATE TRIGGER IF NOT EXISTS occurrence_change_removed AFTER DELETE ON occurrence_change BEGIN"
    " UPDATE sync_item SET dirty = 1 WHERE appointment_id = OLD.series_id; END;";

// Version 6: the events whose texts hold an alarm, found by an index of
// their own (the reminders read only these, not every text of the store).
// The statement that reads them repeats the condition word for word, so
// that SQLite takes these indexes.
static const char *const SchemaV6 =
    "CREATE INDEX IF NOT EXISTS appointment_alarmed ON appointment (id) WHERE instr(ical, 'BEGIN:VALARM') > 0;"
    "CREATE INDEX IF NOT EXISTS occurrence_change_alarmed ON occurrence_change (series_id)"
    " WHERE instr(ical, 'BEGIN:VALARM') > 0;";

// Version 8: the series by the end of their spans, so that the series
// that end in a stretch of time are found without reading all that begin
// before it.
static const char *const SchemaV8 =
    "CREATE INDEX IF NOT EXISTS appointment_series_end ON appointment (span_end) WHERE series = 1;";

// --- Opening ----------------------------------------------------------------

// Creates the folders above a file path (mode 0700). Returns false with
// errno set when one cannot be made.
static bool MakeParentFolders(const std::string &path)
{
    for (size_t i = 1; i < path.size(); i++) {
        if (path[i] != '/')
            continue;
        const std::string folder = path.substr(0, i);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Reads one integer of a pragma. Returns the SQLite result code.
static int PragmaInt(sqlite3 *db, const char *sql, int *value)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            *value = sqlite3_column_int(st, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    return rc;
}

// What kind of file an opened database is, read without writing to it.
enum FileKind { FILE_EMPTY_DATABASE, FILE_STORE, FILE_NOT_A_STORE, FILE_NEWER_STORE, FILE_DAMAGED, FILE_UNREADABLE };

static FileKind InspectFile(sqlite3 *db, int *version, std::string *why)
{
    int appId = 0, tables = 0;
    int rc = PragmaInt(db, "PRAGMA application_id", &appId);
    if (rc == SQLITE_OK)
        rc = PragmaInt(db, "PRAGMA user_version", version);
    if (rc == SQLITE_OK)
        rc = PragmaInt(db, "SELECT count(*) FROM sqlite_master", &tables);
    if ((rc & 0xFF) == SQLITE_NOTADB) {
        *why = "is not a calendar store (not an SQLite database)";
        return FILE_NOT_A_STORE;
    }
    if ((rc & 0xFF) == SQLITE_CORRUPT) {
        *why = std::string("is damaged: ") + sqlite3_errmsg(db);
        return FILE_DAMAGED;
    }
    if (rc != SQLITE_OK) {
        *why = std::string("cannot be read: ") + sqlite3_errmsg(db);
        return FILE_UNREADABLE;
    }
    if (appId == 0 && *version == 0 && tables == 0)
        return FILE_EMPTY_DATABASE;
    if (appId != StoreApplicationId) {
        *why = "is not a calendar store (an SQLite database of another program)";
        return FILE_NOT_A_STORE;
    }
    if (*version > StoreSchemaVersion) {
        *why = "was made by a newer version of the calendar store (schema " + std::to_string(*version) + ")";
        return FILE_NEWER_STORE;
    }
    return FILE_STORE;
}

// Adds appointment.calendar_id unless it is there. Returns an SQLite
// result code.
static int AddCalendarColumn(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM pragma_table_info('appointment') WHERE name = 'calendar_id'",
                                -1, &st, nullptr);
    bool present = rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) > 0;
    sqlite3_finalize(st);
    if (rc != SQLITE_OK || present)
        return rc;
    return Exec(db, "ALTER TABLE appointment ADD COLUMN calendar_id INTEGER NOT NULL DEFAULT 1");
}

// Brings an empty database or an older store to the current schema, in
// one transaction. Returns an SQLite result code.
static int Migrate(sqlite3 *db)
{
    int rc = Exec(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return rc;
    int version = 0;
    rc = PragmaInt(db, "PRAGMA user_version", &version);
    if (rc == SQLITE_OK && version == 0) {
        rc = Exec(db, SchemaV1);
        for (const char *name : StandardCategories) {
            sqlite3_stmt *st = nullptr;
            if (rc == SQLITE_OK)
                rc = sqlite3_prepare_v2(db, "INSERT INTO category (name) VALUES (?1)", -1, &st, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
                rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
            }
            sqlite3_finalize(st);
        }
        version = 1;
    }
    if (rc == SQLITE_OK && version == 1) {
        rc = Exec(db, SchemaV2);
        version = 2;
    }
    if (rc == SQLITE_OK && version == 2) {
        rc = PimSearchCreateSchema(db);
        version = 3;
    }
    if (rc == SQLITE_OK && version == 3) {
        rc = MigrateToKeptText(db);
        version = 4;
    }
    if (rc == SQLITE_OK && version == 4) {
        rc = AddCalendarColumn(db);
        if (rc == SQLITE_OK)
            rc = Exec(db, SchemaV5);
        version = 5;
    }
    if (rc == SQLITE_OK && version == 5) {
        rc = Exec(db, SchemaV6);
        version = 6;
    }
    // Version 7: the search rows' triggers can be held back by a connection.
    if (rc == SQLITE_OK && version == 6) {
        rc = PimSearchReplaceTriggers(db);
        version = 7;
    }
    if (rc == SQLITE_OK && version == 7) {
        rc = Exec(db, SchemaV8);
        version = 8;
    }
    // Later schema versions add their steps here, each from version n to n + 1.
    if (rc == SQLITE_OK) {
        char sql[96];
        snprintf(sql, sizeof sql, "PRAGMA application_id = %d; PRAGMA user_version = %d", StoreApplicationId,
                 version);
        rc = Exec(db, sql);
    }
    if (rc == SQLITE_OK)
        rc = Exec(db, "COMMIT");
    if (rc != SQLITE_OK)
        Exec(db, "ROLLBACK");
    return rc;
}

// The status a refused file is reported with.
static PimStatus StatusOfKind(FileKind kind)
{
    switch (kind) {
    case FILE_NOT_A_STORE:
        return PIM_NOT_A_STORE;
    case FILE_NEWER_STORE:
        return PIM_NEWER_STORE;
    case FILE_DAMAGED:
        return PIM_DAMAGED;
    default:
        return PIM_ERROR;
    }
}

// Whether this process may change the existing store file: write the file,
// and create the journal files beside it in its folder.
static bool MayWrite(const std::string &file)
{
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    return access(file.c_str(), W_OK) == 0 && access(folder.c_str(), W_OK) == 0;
}

// An SQLite URI that opens file to read. Where the write-ahead log's index
// cannot be made (a folder not ours to write) the file is read as
// immutable: nothing else can change it there either.
static std::string ReadOnlyUri(const std::string &file)
{
    std::string uri = "file:";
    for (unsigned char c : file) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        } else {
            uri += (char)c;
        }
    }
    const bool index = access((file + "-shm").c_str(), R_OK) == 0;
    return uri + (index ? "?mode=ro" : "?mode=ro&immutable=1");
}

// How much of the file a connection maps (all of any store in use).
static const char *const MapTheFile = "PRAGMA mmap_size = 268435456";

void PimStoreReleaseMapping(PimStore *store)
{
    if (store == nullptr || store->depth > 0)
        return;
    // SQLite unmaps the file when the limit falls and maps it again, on the
    // next reading, once it is back.
    Exec(store->db, "PRAGMA mmap_size = 0");
    Exec(store->db, MapTheFile);
    sqlite3_db_release_memory(store->db);
}

PimStore *PimStoreOpen(const char *path, PimStatus *status, std::string *error)
{
    PimStatus dummyStatus;
    std::string dummyError;
    if (!status)
        status = &dummyStatus;
    if (!error)
        error = &dummyError;
    const std::string file = path ? path : DeviceStorePath();
    struct stat st;
    const bool exists = stat(file.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        *status = PIM_NOT_A_STORE;
        *error = file + " is not a calendar store (not a regular file)";
        return nullptr;
    }
    if (!exists && !MakeParentFolders(file)) {
        *status = PIM_ERROR;
        *error = "cannot create the folder of " + file + ": " + strerror(errno);
        return nullptr;
    }
    if (exists && access(file.c_str(), R_OK) != 0) {
        *status = errno == EACCES || errno == EPERM ? PIM_DENIED : PIM_ERROR;
        *error = "cannot read " + file + ": " + strerror(errno);
        return nullptr;
    }
    // An existing file is opened without the right to create anything, and
    // nothing is written before it has shown itself to be a store; one this
    // process may not change is opened to read.
    const bool readOnly = exists && !MayWrite(file);
    const int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX
                               : SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (exists ? 0 : SQLITE_OPEN_CREATE);
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(readOnly ? ReadOnlyUri(file).c_str() : file.c_str(), &db, flags, StoreVfs());
    if (rc != SQLITE_OK) {
        *status = (rc & 0xFF) == SQLITE_PERM ? PIM_DENIED : PIM_ERROR;
        *error = "cannot open " + file + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, PIM_BUSY_TIMEOUT_MS);
    sqlite3_extended_result_codes(db, 1);
    int version = 0;
    std::string why;
    const FileKind kind = exists && st.st_size > 0 ? InspectFile(db, &version, &why) : FILE_EMPTY_DATABASE;
    if (kind != FILE_STORE && kind != FILE_EMPTY_DATABASE) {
        *status = StatusOfKind(kind);
        *error = file + " " + why;
        sqlite3_close(db);
        return nullptr;
    }
    if (readOnly && (kind == FILE_EMPTY_DATABASE || version < StoreReadableVersion)) {
        *status = PIM_READ_ONLY;
        *error = file + " is an older calendar store that cannot be brought up to date where it lies (read-only)";
        sqlite3_close(db);
        return nullptr;
    }
    bool *searchHeldBack = nullptr;
    rc = PimSearchRegisterFunctions(db, &searchHeldBack);
    if (rc == SQLITE_OK)
        rc = Exec(db, "PRAGMA foreign_keys = ON");
    if (rc == SQLITE_OK && !readOnly)
        rc = Exec(db, "PRAGMA journal_mode = WAL");
    if (rc == SQLITE_OK)
        rc = Exec(db, "PRAGMA synchronous = NORMAL");
    // A month's single appointments lie on pages all over the table (ids
    // follow the order they were added in, not their dates). Read through
    // a mapping of the file, each page costs no system call and no copy.
    if (rc == SQLITE_OK)
        rc = Exec(db, MapTheFile);
    // A large import changes the same pages many times over: room for the
    // pages of the indexes being filled keeps most of them from being
    // written more than once, without holding the whole import in memory.
    if (rc == SQLITE_OK)
        rc = Exec(db, "PRAGMA cache_size = -16384");
    // A store opened to read is taken as it is (see StoreReadableVersion).
    if (rc == SQLITE_OK && !readOnly && (kind == FILE_EMPTY_DATABASE || version < StoreSchemaVersion))
        rc = Migrate(db);
    if (rc == SQLITE_OK && kind == FILE_EMPTY_DATABASE) {
        // Another process may have made a different kind of file meanwhile.
        if (InspectFile(db, &version, &why) != FILE_STORE)
            rc = SQLITE_NOTADB;
    }
    if (rc != SQLITE_OK) {
        const int primary = rc & 0xFF;
        *status = primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? PIM_BUSY
                  : primary == SQLITE_CORRUPT                        ? PIM_DAMAGED
                                                                     : PIM_ERROR;
        *error = "cannot prepare the calendar store " + file + ": " + sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    PimStore *store = new PimStore;
    store->db = db;
    store->path = file;
    store->readOnly = readOnly;
    store->searchHeldBack = searchHeldBack;
    NoteWrites(store);
    // The zones files defined, and local times for this machine's zone.
    const PimStatus ready = PimStorePrepareTimes(store);
    if (ready != PIM_OK) {
        *status = ready;
        *error = "cannot prepare the calendar store " + file + ": " + store->error;
        PimStoreClose(store);
        return nullptr;
    }
    *status = PIM_OK;
    error->clear();
    return store;
}

bool PimStoreReadOnly(PimStore *store)
{
    return store && store->readOnly;
}

void PimStoreClose(PimStore *store)
{
    if (!store)
        return;
    if (store->depth > 0)
        Exec(store->db, "ROLLBACK");
    for (sqlite3_stmt *st : store->stmts)
        sqlite3_finalize(st);
    for (auto &entry : store->textStmts)
        sqlite3_finalize(entry.second);
    for (auto &entry : store->levelStmts)
        sqlite3_finalize(entry.second);
    sqlite3_close(store->db);
    delete store;
}

const char *PimStoreError(PimStore *store)
{
    return store->error.c_str();
}

const char *PimStorePath(PimStore *store)
{
    return store->path.c_str();
}
