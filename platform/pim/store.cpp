// The calendar store on SQLite: schema and migrations, prepared
// statements, appointments, range queries with series expansion, and the
// category list.
//
// Range queries over single appointments use the index on
// (series, start, end, id, ...): an occurrence with end >= endLo starts no
// earlier than endLo minus the longest duration stored, which the index on
// (series, duration) gives at once, so the scan covers the range and never
// the whole table; the index holds the rows' fields, so the table is not
// visited. Series are few: they are held in memory between queries (see
// SeriesCache), and each is expanded for the range alone.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <unordered_map>

#include "platform/base/device_config.h"
#include "platform/pim/recur.h"
#include "platform/pim/store.h"

// "MBPM": marks a calendar store among SQLite files.
static const int StoreApplicationId = 0x4D42504D;
// The schema version this code writes; older stores are migrated.
static const int StoreSchemaVersion = 2;

static const char *const StandardCategories[4] = {"会社関係 (取引先)", "季節", "個人", "祝日"};

enum StmtId {
    STMT_BEGIN_READ,
    STMT_COMMIT_READ,
    STMT_INSERT,
    STMT_UPDATE,
    STMT_DELETE,
    STMT_GET,
    STMT_GET_BY_UID,
    STMT_ID_BY_UID,
    STMT_LIST_ALL,
    STMT_COUNT,
    STMT_OVERRIDE_INSERT,
    STMT_OVERRIDES_OF,
    STMT_OVERRIDES_ALL,
    STMT_OVERRIDES_DELETE_OF,
    STMT_OVERRIDE_DELETE,
    STMT_MAX_DURATION,
    STMT_RANGE,
    STMT_SERIES_IN_RANGE,
    STMT_OVERRIDE_MAX_DURATION,
    STMT_OVERRIDES_IN_RANGE,
    STMT_OVERRIDE_KEYS,
    STMT_SET_EXDATES,
    STMT_TOUCH,
    STMT_CATEGORY_LIST,
    STMT_CATEGORY_ADD,
    STMT_CATEGORY_FIND,
    STMT_DATA_VERSION,
    STMT_COUNT_OF_STMTS
};

// Columns of an appointment row, in the order of every SELECT of one.
#define APPT_COLUMNS                                                                                          \
    "id, uid, subject, location, categories, notes, start, \"end\", all_day, busy_status, sensitivity, rrule, " \
    "tzid, exdates, exdays, rdates, created, modified, rule_last"
// Columns of a row as it appears in a range: its fields and nothing else.
#define RANGE_COLUMNS \
    "id, subject, location, categories, notes, start, \"end\", all_day, busy_status, sensitivity"
// Columns a series is expanded from: RANGE_COLUMNS, then the rule's.
#define SERIES_COLUMNS RANGE_COLUMNS ", rrule, tzid, exdates, exdays, rdates, rule_last, span_start, span_end"
#define OVERRIDE_COLUMNS                                                                                   \
    "series_id, recurrence_id, cancelled, subject, location, categories, notes, start, \"end\", all_day, " \
    "busy_status, sensitivity"

static const char *const StmtSql[STMT_COUNT_OF_STMTS] = {
    "BEGIN",
    "COMMIT",
    "INSERT INTO appointment (uid, subject, location, categories, notes, start, \"end\", all_day, busy_status, "
    "sensitivity, rrule, tzid, exdates, exdays, rdates, created, modified, series, duration, rule_last, "
    "span_start, span_end) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
    "?18, ?19, ?20, ?21, ?22)",
    "UPDATE appointment SET uid = ?1, subject = ?2, location = ?3, categories = ?4, notes = ?5, start = ?6, "
    "\"end\" = ?7, all_day = ?8, busy_status = ?9, sensitivity = ?10, rrule = ?11, tzid = ?12, exdates = ?13, "
    "exdays = ?14, rdates = ?15, created = CASE WHEN ?16 = 0 THEN created ELSE ?16 END, modified = ?17, "
    "series = ?18, duration = ?19, rule_last = ?20, span_start = ?21, span_end = ?22 WHERE id = ?23",
    "DELETE FROM appointment WHERE id = ?1",
    "SELECT " APPT_COLUMNS " FROM appointment WHERE id = ?1",
    "SELECT " APPT_COLUMNS " FROM appointment WHERE uid = ?1",
    "SELECT id FROM appointment WHERE uid = ?1",
    "SELECT " APPT_COLUMNS " FROM appointment ORDER BY id",
    "SELECT count(*) FROM appointment",
    "INSERT OR REPLACE INTO occurrence_change (" OVERRIDE_COLUMNS ", duration) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
    "?7, ?8, ?9, ?10, ?11, ?12, ?13)",
    "SELECT " OVERRIDE_COLUMNS " FROM occurrence_change WHERE series_id = ?1 ORDER BY recurrence_id",
    "SELECT " OVERRIDE_COLUMNS " FROM occurrence_change ORDER BY series_id, recurrence_id",
    "DELETE FROM occurrence_change WHERE series_id = ?1",
    "DELETE FROM occurrence_change WHERE series_id = ?1 AND recurrence_id = ?2",
    "SELECT max(duration) FROM appointment WHERE series = ?1",
    "SELECT " RANGE_COLUMNS " FROM appointment WHERE series = ?1 AND start BETWEEN ?2 AND ?3 AND \"end\" BETWEEN "
    "?4 AND ?5",
    "SELECT " SERIES_COLUMNS " FROM appointment WHERE series = 1 AND span_start <= ?1 AND (span_end IS NULL OR "
    "span_end >= ?2)",
    "SELECT max(duration) FROM occurrence_change",
    "SELECT " OVERRIDE_COLUMNS " FROM occurrence_change WHERE start BETWEEN ?1 AND ?2 AND \"end\" BETWEEN ?3 AND "
    "?4 AND cancelled = 0",
    "SELECT series_id, recurrence_id FROM occurrence_change WHERE recurrence_id BETWEEN ?1 AND ?2",
    "UPDATE appointment SET exdates = ?2, modified = ?3 WHERE id = ?1",
    "UPDATE appointment SET modified = ?2 WHERE id = ?1",
    "SELECT number, name FROM category ORDER BY number",
    "INSERT INTO category (name) VALUES (?1)",
    "SELECT number FROM category WHERE name = ?1",
    "PRAGMA data_version",
};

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

// A series as the range queries expand it: its fields, its parsed rule
// and the span its occurrences can cover.
struct SeriesEntry {
    int64_t id = 0;
    PimEventFields fields;  // of the first occurrence
    bool hasRule = false;
    bool ruleValid = true;  // false: a rule this version cannot read (never expanded)
    PimRule rule;
    std::string tzid;
    std::vector<PimTime> exdates, exdays, rdates;  // sorted, as stored
    PimTime ruleLast = PIM_TIME_MAX;
    PimTime spanStart = 0;
    PimTime spanEnd = PIM_TIME_MAX;  // PIM_TIME_MAX: endless
};

// An unchanged occurrence of a series found by a range query, before its
// record is made.
struct SeriesStart {
    const SeriesEntry *series;
    PimTime start;
};

// Every series of a store kept in memory between queries, so that a
// month's query reads only its single appointments from the file. Valid
// while the file's data version (changes by other connections) and the
// store's own change count are what they were when it was read.
struct SeriesCache {
    bool loaded = false;
    bool complete = false;  // false: more series than SeriesCacheLimit, none held
    int64_t dataVersion = 0;
    uint64_t generation = 0;
    std::vector<SeriesEntry> series;
};

// A store of more series than this reads them from the file for each query
// instead of holding them all (about 0.5 KB each).
static const size_t SeriesCacheLimit = 20000;

// The sort key of an occurrence in a range (see SortOccurrences).
struct OccurrenceKey {
    PimTime start;
    int64_t id;
    PimTime recurrenceId;
    size_t index;
    bool operator<(const OccurrenceKey &o) const
    {
        if (start != o.start)
            return start < o.start;
        if (id != o.id)
            return id < o.id;
        return recurrenceId < o.recurrenceId;
    }
};


struct PimStore {
    sqlite3 *db = nullptr;
    std::string path;
    std::string error;
    int depth = 0;  // open transaction levels
    uint64_t generation = 0;  // counts transaction steps of this connection
    sqlite3_stmt *stmts[STMT_COUNT_OF_STMTS] = {};
    std::unordered_map<std::string, PimRule> rules;  // parsed rules by text
    SeriesCache seriesCache;
    // A range query's rows and series occurrences before they are put in
    // order, and the series read for one query (a store of very many);
    // kept between queries for their room.
    std::vector<PimOccurrence> rangeRows;
    std::vector<SeriesStart> rangeStarts;
    std::vector<SeriesEntry> seriesScratch;
    std::vector<OccurrenceKey> sortKeys;
    std::vector<OccurrenceKey> sortedKeys;
    std::vector<size_t> radixCounts;
};

// --- Errors and statements ----------------------------------------------------

static PimStatus Fail(PimStore *s, PimStatus status, const std::string &message)
{
    s->error = message;
    return status;
}

// Maps an SQLite failure to a status and records its message.
static PimStatus SqlFail(PimStore *s, int rc, const char *doing)
{
    const int primary = rc & 0xFF;
    const PimStatus status = primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? PIM_BUSY : PIM_ERROR;
    std::string message = std::string(doing) + ": " + sqlite3_errmsg(s->db);
    if (status == PIM_BUSY)
        message = std::string(doing) + ": the calendar store is busy (another program holds it)";
    return Fail(s, status, message);
}

// A prepared statement of the store, reset and unbound when the holder
// goes out of scope.
class Stmt {
public:
    Stmt(PimStore *s, StmtId id) : stmt_(nullptr)
    {
        if (s->stmts[id] == nullptr)
            rc_ = sqlite3_prepare_v3(s->db, StmtSql[id], -1, SQLITE_PREPARE_PERSISTENT, &s->stmts[id], nullptr);
        else
            rc_ = SQLITE_OK;
        stmt_ = s->stmts[id];
    }
    ~Stmt()
    {
        if (stmt_) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    bool ok() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
    int rc() const { return rc_; }
    sqlite3_stmt *get() const { return stmt_; }
    void Int(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
    void Text(int i, const std::string &v) { sqlite3_bind_text(stmt_, i, v.data(), (int)v.size(), SQLITE_TRANSIENT); }
    void Null(int i) { sqlite3_bind_null(stmt_, i); }
    int Step() { return rc_ = sqlite3_step(stmt_); }
    int64_t ColInt(int c) const { return sqlite3_column_int64(stmt_, c); }
    bool ColNull(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
    std::string ColText(int c) const
    {
        const unsigned char *t = sqlite3_column_text(stmt_, c);
        return t ? std::string((const char *)t, (size_t)sqlite3_column_bytes(stmt_, c)) : std::string();
    }

private:
    sqlite3_stmt *stmt_;
    int rc_;
};

// Runs a statement that returns no rows. SQLITE_DONE on success.
static PimStatus RunDone(PimStore *s, Stmt &st, const char *doing)
{
    if (!st.ok())
        return SqlFail(s, st.rc(), doing);
    const int rc = st.Step();
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, doing);
}

static int Exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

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
enum FileKind { FILE_EMPTY_DATABASE, FILE_STORE, FILE_NOT_A_STORE, FILE_NEWER_STORE, FILE_UNREADABLE };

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
    // An existing file is opened without the right to create anything, and
    // nothing is written before it has shown itself to be a store.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (exists ? 0 : SQLITE_OPEN_CREATE);
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        *status = PIM_ERROR;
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
        *status = kind == FILE_NOT_A_STORE ? PIM_NOT_A_STORE : PIM_ERROR;
        *error = file + " " + why;
        sqlite3_close(db);
        return nullptr;
    }
    rc = Exec(db, "PRAGMA foreign_keys = ON");
    if (rc == SQLITE_OK)
        rc = Exec(db, "PRAGMA journal_mode = WAL");
    if (rc == SQLITE_OK)
        rc = Exec(db, "PRAGMA synchronous = NORMAL");
    // A month's single appointments lie on pages all over the table (ids
    // follow the order they were added in, not their dates). Read through
    // a mapping of the file, each page costs no system call and no copy.
    if (rc == SQLITE_OK)
        rc = Exec(db, "PRAGMA mmap_size = 268435456");
    if (rc == SQLITE_OK && (kind == FILE_EMPTY_DATABASE || version < StoreSchemaVersion))
        rc = Migrate(db);
    if (rc == SQLITE_OK && kind == FILE_EMPTY_DATABASE) {
        // Another process may have made a different kind of file meanwhile.
        if (InspectFile(db, &version, &why) != FILE_STORE)
            rc = SQLITE_NOTADB;
    }
    if (rc != SQLITE_OK) {
        const int primary = rc & 0xFF;
        *status = primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? PIM_BUSY : PIM_ERROR;
        *error = "cannot prepare the calendar store " + file + ": " + sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    PimStore *store = new PimStore;
    store->db = db;
    store->path = file;
    *status = PIM_OK;
    error->clear();
    return store;
}

void PimStoreClose(PimStore *store)
{
    if (!store)
        return;
    if (store->depth > 0)
        Exec(store->db, "ROLLBACK");
    for (sqlite3_stmt *st : store->stmts)
        sqlite3_finalize(st);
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

// --- Transactions -------------------------------------------------------------

PimStatus PimStoreBegin(PimStore *s)
{
    char sql[40];
    if (s->depth == 0)
        snprintf(sql, sizeof sql, "BEGIN IMMEDIATE");
    else
        snprintf(sql, sizeof sql, "SAVEPOINT level%d", s->depth);
    s->generation++;  // whatever a change does invalidates what was read before it
    const int rc = Exec(s->db, sql);
    if (rc != SQLITE_OK)
        return SqlFail(s, rc, "begin a change");
    s->depth++;
    s->error.clear();
    return PIM_OK;
}

PimStatus PimStoreCommit(PimStore *s)
{
    if (s->depth == 0)
        return Fail(s, PIM_INVALID, "commit without a transaction");
    char sql[40];
    if (s->depth == 1)
        snprintf(sql, sizeof sql, "COMMIT");
    else
        snprintf(sql, sizeof sql, "RELEASE level%d", s->depth - 1);
    s->generation++;
    const int rc = Exec(s->db, sql);
    if (rc != SQLITE_OK) {
        const PimStatus status = SqlFail(s, rc, "commit a change");
        PimStoreRollback(s);
        return status;
    }
    s->depth--;
    return PIM_OK;
}

void PimStoreRollback(PimStore *s)
{
    if (s->depth == 0)
        return;
    char sql[64];
    if (s->depth == 1)
        snprintf(sql, sizeof sql, "ROLLBACK");
    else
        snprintf(sql, sizeof sql, "ROLLBACK TO level%d; RELEASE level%d", s->depth - 1, s->depth - 1);
    s->generation++;
    Exec(s->db, sql);
    s->depth--;
}

PimTransaction::PimTransaction(PimStore *store) : store_(store), status_(PimStoreBegin(store)), open_(status_ == PIM_OK)
{
}

PimTransaction::~PimTransaction()
{
    if (open_)
        PimStoreRollback(store_);
}

PimStatus PimTransaction::Commit()
{
    if (!open_)
        return status_ != PIM_OK ? status_ : PIM_INVALID;
    open_ = false;
    return status_ = PimStoreCommit(store_);
}

// A read of several statements sees one state of the store: a read
// transaction unless the caller's transaction is open.
class ReadScope {
public:
    explicit ReadScope(PimStore *s) : s_(s), own_(s->depth == 0)
    {
        if (own_) {
            Stmt st(s, STMT_BEGIN_READ);
            own_ = st.ok() && st.Step() == SQLITE_DONE;
        }
    }
    ~ReadScope()
    {
        if (own_) {
            Stmt st(s_, STMT_COMMIT_READ);
            if (st.ok())
                st.Step();
        }
    }

private:
    PimStore *s_;
    bool own_;
};

// --- Helpers ------------------------------------------------------------------

// Saturating arithmetic on times, for open bounds.
static PimTime SatSub(PimTime a, int64_t b)
{
    return a < PIM_TIME_MIN + b ? PIM_TIME_MIN : a - b;
}

static PimTime SatAdd(PimTime a, int64_t b)
{
    return a > PIM_TIME_MAX - b ? PIM_TIME_MAX : a + b;
}

static std::string JoinTimes(std::vector<PimTime> times)
{
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    std::string text;
    for (PimTime t : times) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(t);
    }
    return text;
}

static std::vector<PimTime> SplitTimes(const std::string &text)
{
    std::vector<PimTime> times;
    const char *p = text.c_str();
    while (*p) {
        char *end;
        const long long v = strtoll(p, &end, 10);
        if (end == p)
            break;
        times.push_back(v);
        p = end;
    }
    return times;
}

// The parsed rule of a text, from the store's cache. Null for a bad rule
// (reason in *error).
static const PimRule *CachedRule(PimStore *s, const std::string &text, std::string *error)
{
    auto it = s->rules.find(text);
    if (it != s->rules.end())
        return &it->second;
    PimRule rule;
    if (!PimParseRule(text, &rule, error))
        return nullptr;
    if (s->rules.size() > 10000)  // bounds the cache of a store of many distinct rules
        s->rules.clear();
    return &s->rules.emplace(text, std::move(rule)).first->second;
}

static std::string MakeUid()
{
    std::random_device rd;
    char uid[64];
    snprintf(uid, sizeof uid, "%08x-%04x-%04x-%04x-%04x%08x@mebirako", rd(), rd() & 0xFFFF, rd() & 0xFFFF,
             rd() & 0xFFFF, rd() & 0xFFFF, rd());
    return uid;
}

static void ReadFields(const Stmt &st, int first, PimEventFields *f)
{
    f->subject = st.ColText(first);
    f->location = st.ColText(first + 1);
    f->categories = st.ColText(first + 2);
    f->notes = st.ColText(first + 3);
    f->start = st.ColInt(first + 4);
    f->end = st.ColInt(first + 5);
    f->allDay = st.ColInt(first + 6) != 0;
    f->busyStatus = (int)st.ColInt(first + 7);
    f->sensitivity = (int)st.ColInt(first + 8);
}

// Reads an appointment row (APPT_COLUMNS) without its overrides;
// *ruleLast receives the rule's stored last start (PIM_TIME_MAX: endless).
static void ReadAppointment(const Stmt &st, PimAppointment *a, PimTime *ruleLast)
{
    a->id = st.ColInt(0);
    a->uid = st.ColText(1);
    ReadFields(st, 2, a);
    a->rrule = st.ColText(11);
    a->tzid = st.ColText(12);
    a->exdates = SplitTimes(st.ColText(13));
    a->exdays = SplitTimes(st.ColText(14));
    a->rdates = SplitTimes(st.ColText(15));
    a->created = st.ColInt(16);
    a->modified = st.ColInt(17);
    a->overrides.clear();
    if (ruleLast)
        *ruleLast = st.ColNull(18) ? PIM_TIME_MAX : st.ColInt(18);
}

static void ReadOverride(const Stmt &st, int64_t *seriesId, PimOverride *o)
{
    *seriesId = st.ColInt(0);
    o->recurrenceId = st.ColInt(1);
    o->cancelled = st.ColInt(2) != 0;
    ReadFields(st, 3, o);
}

static void BindFields(Stmt &st, int first, const PimEventFields &f)
{
    st.Text(first, f.subject);
    st.Text(first + 1, f.location);
    st.Text(first + 2, f.categories);
    st.Text(first + 3, f.notes);
    st.Int(first + 4, f.start);
    st.Int(first + 5, f.end);
    st.Int(first + 6, f.allDay ? 1 : 0);
    st.Int(first + 7, f.busyStatus);
    st.Int(first + 8, f.sensitivity);
}

// Series columns computed on save.
struct Derived {
    bool series = false;
    PimTime ruleLast = PIM_TIME_MAX;  // on the series' clock
    PimTime spanStart = 0;
    PimTime spanEnd = PIM_TIME_MAX;  // PIM_TIME_MAX: endless
};

// Checks an appointment and computes its series columns. PIM_INVALID with
// a reason for a bad one.
static PimStatus Derive(PimStore *s, const PimAppointment &a, Derived *d)
{
    if (a.end < a.start)
        return Fail(s, PIM_INVALID, "the appointment ends before it starts");
    for (const PimOverride &o : a.overrides)
        if (!o.cancelled && o.end < o.start)
            return Fail(s, PIM_INVALID, "a changed occurrence ends before it starts");
    d->series = a.IsSeries();
    d->spanStart = a.start;
    d->spanEnd = a.end;
    if (!d->series)
        return PIM_OK;
    std::string error;
    const PimRule *rule = nullptr;
    if (!a.rrule.empty() && (rule = CachedRule(s, a.rrule, &error)) == nullptr)
        return Fail(s, PIM_INVALID, error);
    PimSeriesPlan plan;
    if (!PimPrepareSeries(rule, a.tzid, a.start, PIM_TIME_MAX, &plan, &error))
        return Fail(s, PIM_INVALID, error);
    d->ruleLast = plan.last;
    const PimTime last = PimSeriesLastStart(plan, a.start, a.rdates);
    d->spanEnd = last == PIM_TIME_MAX ? PIM_TIME_MAX : SatAdd(last, a.end - a.start);
    for (PimTime r : a.rdates)
        d->spanStart = std::min(d->spanStart, r);
    return PIM_OK;
}

// Binds the columns shared by insert and update (?1 .. ?22).
static void BindAppointment(Stmt &st, const PimAppointment &a, const Derived &d)
{
    st.Text(1, a.uid);
    BindFields(st, 2, a);
    st.Text(11, a.rrule);
    st.Text(12, a.tzid);
    st.Text(13, JoinTimes(a.exdates));
    st.Text(14, JoinTimes(a.exdays));
    st.Text(15, JoinTimes(a.rdates));
    st.Int(16, a.created);
    st.Int(17, a.modified);
    st.Int(18, d.series ? 1 : 0);
    st.Int(19, a.end - a.start);
    if (d.series && d.ruleLast != PIM_TIME_MAX)
        st.Int(20, d.ruleLast);
    else
        st.Null(20);
    st.Int(21, d.spanStart);
    if (d.spanEnd != PIM_TIME_MAX)
        st.Int(22, d.spanEnd);
    else
        st.Null(22);
}

static PimStatus InsertOverride(PimStore *s, int64_t seriesId, const PimOverride &o)
{
    Stmt st(s, STMT_OVERRIDE_INSERT);
    if (!st.ok())
        return SqlFail(s, st.rc(), "store a changed occurrence");
    st.Int(1, seriesId);
    st.Int(2, o.recurrenceId);
    st.Int(3, o.cancelled ? 1 : 0);
    BindFields(st, 4, o);
    st.Int(13, o.cancelled ? 0 : o.end - o.start);
    return RunDone(s, st, "store a changed occurrence");
}

// Writes an appointment's overrides and the categories it names.
static PimStatus WriteDependents(PimStore *s, const PimAppointment &a)
{
    PimStatus status = PimStoreEnsureCategories(s, a.categories);
    for (size_t i = 0; status == PIM_OK && i < a.overrides.size(); i++) {
        status = InsertOverride(s, a.id, a.overrides[i]);
        if (status == PIM_OK && !a.overrides[i].cancelled)
            status = PimStoreEnsureCategories(s, a.overrides[i].categories);
    }
    return status;
}

// Runs a change as one transaction (a savepoint inside the caller's).
template <typename F>
static PimStatus InTransaction(PimStore *s, F change)
{
    PimStatus status = PimStoreBegin(s);
    if (status != PIM_OK)
        return status;
    status = change();
    if (status != PIM_OK) {
        const std::string error = s->error;
        PimStoreRollback(s);
        s->error = error;
        return status;
    }
    return PimStoreCommit(s);
}

// --- Appointments ---------------------------------------------------------------

PimStatus PimStoreInsert(PimStore *s, PimAppointment *a)
{
    Derived d;
    PimStatus status = Derive(s, *a, &d);
    if (status != PIM_OK)
        return status;
    PimAppointment copy = *a;
    if (copy.uid.empty())
        copy.uid = MakeUid();
    copy.modified = PimNowUtc();
    if (copy.created == 0)
        copy.created = copy.modified;
    status = InTransaction(s, [&] {
        Stmt st(s, STMT_INSERT);
        if (!st.ok())
            return SqlFail(s, st.rc(), "add an appointment");
        BindAppointment(st, copy, d);
        const int rc = st.Step();
        if (rc == SQLITE_CONSTRAINT_UNIQUE)
            return Fail(s, PIM_EXISTS, "an appointment with UID " + copy.uid + " exists already");
        if (rc != SQLITE_DONE)
            return SqlFail(s, rc, "add an appointment");
        copy.id = sqlite3_last_insert_rowid(s->db);
        return WriteDependents(s, copy);
    });
    if (status == PIM_OK) {
        a->id = copy.id;
        a->uid = copy.uid;
        a->created = copy.created;
        a->modified = copy.modified;
    }
    return status;
}

// Replaces appointment a->id; the caller runs the transaction.
static PimStatus UpdateRow(PimStore *s, PimAppointment *a, const Derived &d)
{
    Stmt st(s, STMT_UPDATE);
    if (!st.ok())
        return SqlFail(s, st.rc(), "change an appointment");
    BindAppointment(st, *a, d);
    st.Int(23, a->id);
    const int rc = st.Step();
    if (rc == SQLITE_CONSTRAINT_UNIQUE)
        return Fail(s, PIM_EXISTS, "an appointment with UID " + a->uid + " exists already");
    if (rc != SQLITE_DONE)
        return SqlFail(s, rc, "change an appointment");
    if (sqlite3_changes(s->db) == 0)
        return Fail(s, PIM_NOT_FOUND, "no appointment " + std::to_string(a->id));
    Stmt del(s, STMT_OVERRIDES_DELETE_OF);
    if (!del.ok())
        return SqlFail(s, del.rc(), "change an appointment");
    del.Int(1, a->id);
    PimStatus status = RunDone(s, del, "change an appointment");
    return status == PIM_OK ? WriteDependents(s, *a) : status;
}

PimStatus PimStoreUpdate(PimStore *s, PimAppointment *a)
{
    Derived d;
    PimStatus status = Derive(s, *a, &d);
    if (status != PIM_OK)
        return status;
    PimAppointment copy = *a;
    if (copy.uid.empty())
        copy.uid = MakeUid();
    copy.modified = PimNowUtc();
    status = InTransaction(s, [&] { return UpdateRow(s, &copy, d); });
    if (status == PIM_OK) {
        a->uid = copy.uid;
        a->modified = copy.modified;
    }
    return status;
}

PimStatus PimStoreUpsertByUid(PimStore *s, PimAppointment *a, bool *inserted)
{
    if (a->uid.empty())
        return Fail(s, PIM_INVALID, "an appointment without a UID cannot be matched");
    return InTransaction(s, [&] {
        int64_t id = 0;
        {
            Stmt st(s, STMT_ID_BY_UID);
            if (!st.ok())
                return SqlFail(s, st.rc(), "look up a UID");
            st.Text(1, a->uid);
            const int rc = st.Step();
            if (rc == SQLITE_ROW)
                id = st.ColInt(0);
            else if (rc != SQLITE_DONE)
                return SqlFail(s, rc, "look up a UID");
        }
        if (inserted)
            *inserted = id == 0;
        if (id == 0) {
            a->id = 0;
            return PimStoreInsert(s, a);
        }
        a->id = id;
        return PimStoreUpdate(s, a);
    });
}

PimStatus PimStoreDelete(PimStore *s, int64_t id)
{
    return InTransaction(s, [&] {
        Stmt st(s, STMT_DELETE);
        st.Int(1, id);
        PimStatus status = RunDone(s, st, "delete an appointment");
        if (status == PIM_OK && sqlite3_changes(s->db) == 0)
            status = Fail(s, PIM_NOT_FOUND, "no appointment " + std::to_string(id));
        return status;
    });
}

// Reads the overrides of one appointment into it.
static PimStatus ReadOverridesOf(PimStore *s, PimAppointment *a)
{
    Stmt st(s, STMT_OVERRIDES_OF);
    if (!st.ok())
        return SqlFail(s, st.rc(), "read changed occurrences");
    st.Int(1, a->id);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        PimOverride o;
        int64_t seriesId;
        ReadOverride(st, &seriesId, &o);
        a->overrides.push_back(std::move(o));
    }
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "read changed occurrences");
}

// Reads one appointment by a statement bound to its key.
static PimStatus GetOne(PimStore *s, Stmt &st, const std::string &key, PimAppointment *out, PimTime *ruleLast)
{
    if (!st.ok())
        return SqlFail(s, st.rc(), "read an appointment");
    const int rc = st.Step();
    if (rc == SQLITE_DONE)
        return Fail(s, PIM_NOT_FOUND, "no appointment " + key);
    if (rc != SQLITE_ROW)
        return SqlFail(s, rc, "read an appointment");
    ReadAppointment(st, out, ruleLast);
    return ReadOverridesOf(s, out);
}

static PimStatus GetWithLast(PimStore *s, int64_t id, PimAppointment *out, PimTime *ruleLast)
{
    ReadScope read(s);
    Stmt st(s, STMT_GET);
    st.Int(1, id);
    return GetOne(s, st, std::to_string(id), out, ruleLast);
}

PimStatus PimStoreGet(PimStore *s, int64_t id, PimAppointment *out)
{
    return GetWithLast(s, id, out, nullptr);
}

PimStatus PimStoreGetByUid(PimStore *s, const std::string &uid, PimAppointment *out)
{
    ReadScope read(s);
    Stmt st(s, STMT_GET_BY_UID);
    st.Text(1, uid);
    return GetOne(s, st, "with UID " + uid, out, nullptr);
}

PimStatus PimStoreListAll(PimStore *s, std::vector<PimAppointment> *out)
{
    out->clear();
    ReadScope read(s);
    std::unordered_map<int64_t, size_t> index;
    {
        Stmt st(s, STMT_LIST_ALL);
        if (!st.ok())
            return SqlFail(s, st.rc(), "list appointments");
        int rc;
        while ((rc = st.Step()) == SQLITE_ROW) {
            out->emplace_back();
            ReadAppointment(st, &out->back(), nullptr);
            index[out->back().id] = out->size() - 1;
        }
        if (rc != SQLITE_DONE)
            return SqlFail(s, rc, "list appointments");
    }
    Stmt st(s, STMT_OVERRIDES_ALL);
    if (!st.ok())
        return SqlFail(s, st.rc(), "list changed occurrences");
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        PimOverride o;
        int64_t seriesId;
        ReadOverride(st, &seriesId, &o);
        auto it = index.find(seriesId);
        if (it != index.end())
            (*out)[it->second].overrides.push_back(std::move(o));
    }
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "list changed occurrences");
}

PimStatus PimStoreCount(PimStore *s, int64_t *count)
{
    Stmt st(s, STMT_COUNT);
    if (!st.ok())
        return SqlFail(s, st.rc(), "count appointments");
    const int rc = st.Step();
    if (rc != SQLITE_ROW)
        return SqlFail(s, rc, "count appointments");
    *count = st.ColInt(0);
    return PIM_OK;
}

// --- Range queries ----------------------------------------------------------------

// The longest duration of the rows a statement measures (0 when none).
static PimStatus MaxDuration(PimStore *s, StmtId id, int series, int64_t *out)
{
    Stmt st(s, id);
    if (!st.ok())
        return SqlFail(s, st.rc(), "query the calendar");
    if (id == STMT_MAX_DURATION)
        st.Int(1, series);
    const int rc = st.Step();
    if (rc != SQLITE_ROW)
        return SqlFail(s, rc, "query the calendar");
    *out = st.ColNull(0) ? 0 : std::max<int64_t>(0, st.ColInt(0));
    return PIM_OK;
}

// Rows of one kind (single or series as one item) within bounds.
static PimStatus QueryRows(PimStore *s, const PimBounds &b, int series, std::vector<PimOccurrence> *out)
{
    int64_t longest;
    PimStatus status = MaxDuration(s, STMT_MAX_DURATION, series, &longest);
    if (status != PIM_OK)
        return status;
    Stmt st(s, STMT_RANGE);
    if (!st.ok())
        return SqlFail(s, st.rc(), "query the calendar");
    st.Int(1, series);
    st.Int(2, std::max(b.startLo, SatSub(b.endLo, longest)));
    st.Int(3, b.startHi);
    st.Int(4, b.endLo);
    st.Int(5, b.endHi);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        out->emplace_back();
        PimOccurrence &o = out->back();
        o.id = st.ColInt(0);
        ReadFields(st, 1, &o);
        o.recurring = series != 0;
        o.recurrenceId = o.start;
    }
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "query the calendar");
}

// Reads the series whose span can reach startHi .. endLo into *out (at most
// cap of them; *complete false when there were more). A rule this version
// cannot read marks its entry, which then yields nothing.
static PimStatus LoadSeries(PimStore *s, PimTime startHi, PimTime endLo, size_t cap, std::vector<SeriesEntry> *out,
                            bool *complete)
{
    out->clear();
    *complete = true;
    Stmt st(s, STMT_SERIES_IN_RANGE);
    if (!st.ok())
        return SqlFail(s, st.rc(), "query the calendar");
    st.Int(1, startHi);
    st.Int(2, endLo);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        if (out->size() == cap) {
            *complete = false;
            out->clear();
            return PIM_OK;
        }
        out->emplace_back();
        SeriesEntry &e = out->back();
        e.id = st.ColInt(0);
        ReadFields(st, 1, &e.fields);
        const std::string rrule = st.ColText(10);
        e.tzid = st.ColText(11);
        e.exdates = SplitTimes(st.ColText(12));
        e.exdays = SplitTimes(st.ColText(13));
        e.rdates = SplitTimes(st.ColText(14));
        e.ruleLast = st.ColNull(15) ? PIM_TIME_MAX : st.ColInt(15);
        e.spanStart = st.ColInt(16);
        e.spanEnd = st.ColNull(17) ? PIM_TIME_MAX : st.ColInt(17);
        e.hasRule = !rrule.empty();
        if (e.hasRule) {
            std::string error;
            const PimRule *rule = CachedRule(s, rrule, &error);
            e.ruleValid = rule != nullptr;
            if (rule)
                e.rule = *rule;
        }
    }
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "query the calendar");
}

// The file's data version: it changes when another connection commits.
static PimStatus DataVersion(PimStore *s, int64_t *version)
{
    Stmt st(s, STMT_DATA_VERSION);
    if (!st.ok())
        return SqlFail(s, st.rc(), "query the calendar");
    const int rc = st.Step();
    if (rc != SQLITE_ROW)
        return SqlFail(s, rc, "query the calendar");
    *version = st.ColInt(0);
    return PIM_OK;
}

// The series a query over b has to look at: the store's cache, brought up
// to date first, or (for a store of very many series) those read for b
// alone into *scratch. Runs inside the query's read transaction, so the
// data version and the rows read belong to one state of the file.
static PimStatus SeriesFor(PimStore *s, const PimBounds &b, std::vector<SeriesEntry> *scratch,
                           const std::vector<SeriesEntry> **series)
{
    SeriesCache &c = s->seriesCache;
    int64_t version = 0;
    PimStatus status = DataVersion(s, &version);
    if (status != PIM_OK)
        return status;
    if (!c.loaded || c.dataVersion != version || c.generation != s->generation) {
        c.loaded = false;
        status = LoadSeries(s, PIM_TIME_MAX, PIM_TIME_MIN, SeriesCacheLimit, &c.series, &c.complete);
        if (status != PIM_OK)
            return status;
        c.loaded = true;
        c.dataVersion = version;
        c.generation = s->generation;
    }
    if (!c.complete) {
        bool complete;
        *series = scratch;
        return LoadSeries(s, b.startHi, b.endLo, SIZE_MAX, scratch, &complete);
    }
    *series = &c.series;
    return PIM_OK;
}

// The starts of the series' unchanged occurrences within bounds, each with
// its series (in the store's cache or its scratch array, valid until the
// next query); changed occurrences come from the overrides query.
static PimStatus QuerySeries(PimStore *s, const PimBounds &b, std::vector<SeriesStart> *out)
{
    int64_t longest;
    PimStatus status = MaxDuration(s, STMT_MAX_DURATION, 1, &longest);
    if (status != PIM_OK)
        return status;
    // Occurrences that a change replaces or cancels, by (series, original start).
    std::vector<std::pair<int64_t, PimTime>> changed;
    {
        Stmt st(s, STMT_OVERRIDE_KEYS);
        if (!st.ok())
            return SqlFail(s, st.rc(), "query the calendar");
        st.Int(1, std::max(b.startLo, SatSub(b.endLo, longest)));
        st.Int(2, b.startHi);
        int rc;
        while ((rc = st.Step()) == SQLITE_ROW)
            changed.emplace_back(st.ColInt(0), st.ColInt(1));
        if (rc != SQLITE_DONE)
            return SqlFail(s, rc, "query the calendar");
        std::sort(changed.begin(), changed.end());
    }
    const std::vector<SeriesEntry> *series;
    status = SeriesFor(s, b, &s->seriesScratch, &series);
    if (status != PIM_OK)
        return status;
    std::vector<PimTime> starts;
    for (const SeriesEntry &e : *series) {
        if (e.spanStart > b.startHi || (e.spanEnd != PIM_TIME_MAX && e.spanEnd < b.endLo) || !e.ruleValid)
            continue;
        const int64_t duration = e.fields.end - e.fields.start;
        // start s qualifies when startLo <= s <= startHi and endLo <= s + duration <= endHi.
        const PimTime from = std::max(b.startLo, SatSub(b.endLo, duration));
        const PimTime toIncl = std::min(b.startHi, SatSub(b.endHi, duration));
        if (from > toIncl)
            continue;
        std::string error;
        PimSeriesPlan plan;
        if (!PimPrepareSeries(e.hasRule ? &e.rule : nullptr, e.tzid, e.fields.start, e.ruleLast, &plan, &error))
            continue;  // an unknown zone: nothing to expand
        starts.clear();
        PimSeriesStarts(plan, e.fields.start, e.exdates, e.exdays, e.rdates, from, SatAdd(toIncl, 1), &starts,
                        PIM_EXPAND_LIMIT);
        for (PimTime t : starts) {
            if (!changed.empty() && std::binary_search(changed.begin(), changed.end(), std::make_pair(e.id, t)))
                continue;
            out->push_back({&e, t});
        }
    }
    return PIM_OK;
}

// Changed occurrences within bounds.
static PimStatus QueryOverrides(PimStore *s, const PimBounds &b, std::vector<PimOccurrence> *out)
{
    int64_t longest;
    PimStatus status = MaxDuration(s, STMT_OVERRIDE_MAX_DURATION, 0, &longest);
    if (status != PIM_OK)
        return status;
    Stmt st(s, STMT_OVERRIDES_IN_RANGE);
    if (!st.ok())
        return SqlFail(s, st.rc(), "query the calendar");
    st.Int(1, std::max(b.startLo, SatSub(b.endLo, longest)));
    st.Int(2, b.startHi);
    st.Int(3, b.endLo);
    st.Int(4, b.endHi);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        PimOverride ov;
        int64_t seriesId;
        ReadOverride(st, &seriesId, &ov);
        PimOccurrence o;
        static_cast<PimEventFields &>(o) = std::move(static_cast<PimEventFields &>(ov));
        o.id = seriesId;
        o.recurring = true;
        o.recurrenceId = ov.recurrenceId;
        o.changed = true;
        out->push_back(std::move(o));
    }
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "query the calendar");
}

// The widest digit of the radix sort: its counts (2^11 of them a pass)
// stay in the first-level cache.
static const int RadixDigitBits = 11;
// Passes of the radix sort at most: 33 bits of starts, a year. Wider spans
// go to a comparison sort.
static const int RadixMaxPasses = 3;

// Bits needed for the values 0..v. This function can't fail.
static int BitsFor(uint64_t v)
{
    return v == 0 ? 0 : 64 - __builtin_clzll(v);
}

// Sorts keys by (start, id, recurrenceId): a stable radix sort on the
// start, counted from the smallest (a range's starts lie close together, so
// two passes of 11 bits cover a month), then each run of equal starts by
// the rest of the key (such runs are short: appointments at the same
// hour). A comparison sort of a month's keys spends most of its time on
// mispredicted branches. Returns false, leaving keys unsorted, when the
// starts span more than RadixMaxPasses passes.
static bool RadixSortKeys(PimStore *s, std::vector<OccurrenceKey> *keys)
{
    const size_t n = keys->size();
    PimTime minStart = PIM_TIME_MAX, maxStart = PIM_TIME_MIN;
    for (const OccurrenceKey &k : *keys) {
        minStart = std::min(minStart, k.start);
        maxStart = std::max(maxStart, k.start);
    }
    const int bits = BitsFor((uint64_t)maxStart - (uint64_t)minStart);
    const int passes = (bits + RadixDigitBits - 1) / RadixDigitBits;
    if (passes > RadixMaxPasses)
        return false;
    const int digitBits = passes ? (bits + passes - 1) / passes : 0;
    const uint64_t mask = ((uint64_t)1 << digitBits) - 1;
    const size_t buckets = (size_t)1 << digitBits;
    std::vector<OccurrenceKey> &a = *keys, &b = s->sortedKeys;
    b.resize(n);
    // The counts of every pass are taken in one read; a pass whose digit
    // is the same for every key is skipped.
    std::vector<size_t> &counts = s->radixCounts;
    counts.assign((size_t)passes << digitBits, 0);
    for (const OccurrenceKey &k : a) {
        const uint64_t v = (uint64_t)k.start - (uint64_t)minStart;
        for (int p = 0; p < passes; p++)
            counts[((size_t)p << digitBits) + ((v >> (p * digitBits)) & mask)]++;
    }
    for (int p = 0; p < passes; p++) {
        size_t *count = &counts[(size_t)p << digitBits];
        if (std::find(count, count + buckets, n) != count + buckets)
            continue;
        size_t sum = 0;
        for (size_t d = 0; d < buckets; d++) {
            const size_t c = count[d];
            count[d] = sum;
            sum += c;
        }
        const int shift = p * digitBits;
        for (const OccurrenceKey &k : a)
            b[count[(((uint64_t)k.start - (uint64_t)minStart) >> shift) & mask]++] = k;
        a.swap(b);
    }
    b.clear();
    // Runs of one start, by id and recurrenceId (an insertion sort: the
    // runs are a few keys long).
    for (size_t i = 1; i < n; i++) {
        if (a[i].start != a[i - 1].start || !(a[i] < a[i - 1]))
            continue;
        const OccurrenceKey k = a[i];
        size_t j = i;
        for (; j > 0 && k < a[j - 1]; j--)
            a[j] = a[j - 1];
        a[j] = k;
    }
    return true;
}

// Below this many keys a comparison sort is quicker than the radix sort's
// passes over its 256 buckets.
static const size_t RadixSortMin = 1024;

// Makes *out (whatever it held) the rows and series occurrences of a
// query, by start, id and original start. Occurrences are large records: the order is found on
// small keys, then each record is written once, in its place (a row moved,
// a series occurrence made from its series). rows is left empty.
static void PutInOrder(PimStore *s, std::vector<PimOccurrence> *rows, const std::vector<SeriesStart> &starts,
                       std::vector<PimOccurrence> *out)
{
    std::vector<OccurrenceKey> &keys = s->sortKeys;
    const size_t nRows = rows->size();
    keys.resize(nRows + starts.size());
    for (size_t i = 0; i < nRows; i++) {
        const PimOccurrence &o = (*rows)[i];
        keys[i] = {o.start, o.id, o.recurrenceId, i};
    }
    for (size_t i = 0; i < starts.size(); i++)
        keys[nRows + i] = {starts[i].start, starts[i].series->id, starts[i].start, nRows + i};
    bool sorted = true;
    for (size_t i = 1; sorted && i < keys.size(); i++)
        sorted = !(keys[i] < keys[i - 1]);
    if (!sorted && (keys.size() < RadixSortMin || !RadixSortKeys(s, &keys)))
        std::sort(keys.begin(), keys.end());
    // The records out holds already are written over, so that their strings
    // keep their room (a collection's array comes back for the next query).
    out->reserve(keys.size());
    size_t used = 0;
    for (const OccurrenceKey &k : keys) {
        PimOccurrence &o = used < out->size() ? (*out)[used] : out->emplace_back();
        used++;
        if (k.index < nRows) {
            o = std::move((*rows)[k.index]);
            continue;
        }
        const SeriesEntry &e = *starts[k.index - nRows].series;
        static_cast<PimEventFields &>(o) = e.fields;
        o.start = k.start;
        o.end = k.start + (e.fields.end - e.fields.start);
        o.id = e.id;
        o.recurring = true;
        o.recurrenceId = k.start;
        o.changed = false;
    }
    out->erase(out->begin() + (std::ptrdiff_t)used, out->end());
    rows->clear();
    keys.clear();
}

PimStatus PimStoreQuery(PimStore *s, const PimBounds &bounds, bool expand, std::vector<PimOccurrence> *out)
{
    if (bounds.startLo > bounds.startHi || bounds.endLo > bounds.endHi) {
        out->clear();
        return PIM_OK;
    }
    ReadScope read(s);
    std::vector<PimOccurrence> &rows = s->rangeRows;
    std::vector<SeriesStart> &starts = s->rangeStarts;
    rows.clear();
    starts.clear();
    PimStatus status = QueryRows(s, bounds, 0, &rows);
    if (status == PIM_OK)
        status = expand ? QuerySeries(s, bounds, &starts) : QueryRows(s, bounds, 1, &rows);
    if (status == PIM_OK && expand)
        status = QueryOverrides(s, bounds, &rows);
    if (status != PIM_OK) {
        out->clear();
        rows.clear();
        starts.clear();
        s->seriesScratch.clear();
        return status;
    }
    PutInOrder(s, &rows, starts, out);
    starts.clear();
    s->seriesScratch.clear();
    s->error.clear();
    return PIM_OK;
}

PimStatus PimStoreQueryOverlap(PimStore *s, PimTime rangeStart, PimTime rangeEnd, std::vector<PimOccurrence> *out)
{
    out->clear();
    if (rangeStart >= rangeEnd)
        return PIM_OK;
    PimBounds b;
    b.startHi = rangeEnd - 1;
    b.endLo = rangeStart;
    PimStatus status = PimStoreQuery(s, b, true, out);
    // An appointment that ends exactly as the range begins does not touch it;
    // an instant at the range's beginning does.
    out->erase(std::remove_if(out->begin(), out->end(),
                              [&](const PimOccurrence &o) { return o.end == rangeStart && o.start < o.end; }),
               out->end());
    return status;
}

// --- Occurrences of a series ----------------------------------------------------------

// Whether series a has an unchanged occurrence starting at t by its rule
// (EXDATEs applied).
static bool HasBaseOccurrence(PimStore *s, const PimAppointment &a, PimTime ruleLast, PimTime t)
{
    std::string error;
    const PimRule *rule = nullptr;
    PimSeriesPlan plan;
    if ((!a.rrule.empty() && (rule = CachedRule(s, a.rrule, &error)) == nullptr) ||
        !PimPrepareSeries(rule, a.tzid, a.start, ruleLast, &plan, &error))
        return false;
    std::vector<PimTime> exdates = a.exdates, exdays = a.exdays, starts;
    std::sort(exdates.begin(), exdates.end());
    std::sort(exdays.begin(), exdays.end());
    PimSeriesStarts(plan, a.start, exdates, exdays, a.rdates, t, SatAdd(t, 1), &starts, 1);
    return !starts.empty();
}

static const PimOverride *OverrideOf(const PimAppointment &a, PimTime recurrenceId)
{
    for (const PimOverride &o : a.overrides)
        if (o.recurrenceId == recurrenceId)
            return &o;
    return nullptr;
}

// Reads series id with its stored last start. PIM_NOT_FOUND when id is
// not a series.
static PimStatus GetSeries(PimStore *s, int64_t id, PimAppointment *a, PimTime *ruleLast)
{
    PimStatus status = GetWithLast(s, id, a, ruleLast);
    if (status == PIM_OK && !a->IsSeries())
        status = Fail(s, PIM_NOT_FOUND, "appointment " + std::to_string(id) + " is not recurring");
    return status;
}

PimStatus PimStoreFindOccurrence(PimStore *s, int64_t id, PimTime start, PimOccurrence *out)
{
    PimAppointment a;
    PimTime ruleLast;
    PimStatus status = GetSeries(s, id, &a, &ruleLast);
    if (status != PIM_OK)
        return status;
    for (const PimOverride &o : a.overrides) {
        if (!o.cancelled && o.start == start) {
            static_cast<PimEventFields &>(*out) = o;
            out->id = id;
            out->recurring = true;
            out->recurrenceId = o.recurrenceId;
            out->changed = true;
            return PIM_OK;
        }
    }
    if (OverrideOf(a, start) != nullptr || !HasBaseOccurrence(s, a, ruleLast, start))
        return Fail(s, PIM_NOT_FOUND, "the series has no occurrence at that time");
    const int64_t duration = a.end - a.start;
    static_cast<PimEventFields &>(*out) = a;
    out->start = start;
    out->end = start + duration;
    out->id = id;
    out->recurring = true;
    out->recurrenceId = start;
    out->changed = false;
    return PIM_OK;
}

// Stamps the series as modified now.
static PimStatus Touch(PimStore *s, int64_t id)
{
    Stmt st(s, STMT_TOUCH);
    st.Int(1, id);
    st.Int(2, PimNowUtc());
    return RunDone(s, st, "change a series");
}

PimStatus PimStoreSaveOverride(PimStore *s, int64_t id, const PimOverride &override)
{
    if (!override.cancelled && override.end < override.start)
        return Fail(s, PIM_INVALID, "the occurrence ends before it starts");
    return InTransaction(s, [&] {
        PimAppointment a;
        PimTime ruleLast;
        PimStatus status = GetSeries(s, id, &a, &ruleLast);
        if (status != PIM_OK)
            return status;
        if (OverrideOf(a, override.recurrenceId) == nullptr && !HasBaseOccurrence(s, a, ruleLast, override.recurrenceId))
            return Fail(s, PIM_NOT_FOUND, "the series has no occurrence at that time");
        status = InsertOverride(s, id, override);
        if (status == PIM_OK && !override.cancelled)
            status = PimStoreEnsureCategories(s, override.categories);
        return status == PIM_OK ? Touch(s, id) : status;
    });
}

PimStatus PimStoreDeleteOccurrence(PimStore *s, int64_t id, PimTime recurrenceId)
{
    return InTransaction(s, [&] {
        PimAppointment a;
        PimTime ruleLast;
        PimStatus status = GetSeries(s, id, &a, &ruleLast);
        if (status != PIM_OK)
            return status;
        const PimOverride *o = OverrideOf(a, recurrenceId);
        if ((o == nullptr || o->cancelled) && !HasBaseOccurrence(s, a, ruleLast, recurrenceId))
            return Fail(s, PIM_NOT_FOUND, "the series has no occurrence at that time");
        Stmt del(s, STMT_OVERRIDE_DELETE);
        del.Int(1, id);
        del.Int(2, recurrenceId);
        status = RunDone(s, del, "delete an occurrence");
        if (status != PIM_OK)
            return status;
        a.exdates.push_back(recurrenceId);
        Stmt st(s, STMT_SET_EXDATES);
        st.Int(1, id);
        const std::string exdates = JoinTimes(a.exdates);
        st.Text(2, exdates);
        st.Int(3, PimNowUtc());
        return RunDone(s, st, "delete an occurrence");
    });
}

// --- Categories -------------------------------------------------------------------

// Characters (code points) of a UTF-8 string.
static size_t Utf8Length(const std::string &text)
{
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::vector<std::string> PimSplitCategories(const std::string &joined)
{
    std::vector<std::string> names;
    size_t pos = 0;
    while (pos <= joined.size()) {
        size_t comma = joined.find(',', pos);
        if (comma == std::string::npos)
            comma = joined.size();
        size_t a = pos, b = comma;
        while (a < b && (joined[a] == ' ' || joined[a] == '\t'))
            a++;
        while (b > a && (joined[b - 1] == ' ' || joined[b - 1] == '\t'))
            b--;
        if (b > a)
            names.push_back(joined.substr(a, b - a));
        pos = comma + 1;
    }
    return names;
}

PimStatus PimStoreListCategories(PimStore *s, std::vector<PimCategory> *out)
{
    out->clear();
    Stmt st(s, STMT_CATEGORY_LIST);
    if (!st.ok())
        return SqlFail(s, st.rc(), "list categories");
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW)
        out->push_back({st.ColInt(0), st.ColText(1)});
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "list categories");
}

// The number of a category by name, 0 when there is none.
static PimStatus FindCategory(PimStore *s, const std::string &name, int64_t *number)
{
    Stmt st(s, STMT_CATEGORY_FIND);
    if (!st.ok())
        return SqlFail(s, st.rc(), "find a category");
    st.Text(1, name);
    const int rc = st.Step();
    *number = rc == SQLITE_ROW ? st.ColInt(0) : 0;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "find a category");
}

PimStatus PimStoreAddCategory(PimStore *s, const std::string &name, int64_t *number)
{
    int64_t dummy;
    if (!number)
        number = &dummy;
    if (name.empty() || Utf8Length(name) > PIM_CATEGORY_NAME_MAX || name.find(',') != std::string::npos)
        return Fail(s, PIM_INVALID, "a category name must have 1 to 99 characters and no comma");
    return InTransaction(s, [&] {
        PimStatus status = FindCategory(s, name, number);
        if (status != PIM_OK)
            return status;
        if (*number != 0)
            return Fail(s, PIM_EXISTS, "the category " + name + " exists already");
        Stmt st(s, STMT_CATEGORY_ADD);
        st.Text(1, name);
        status = RunDone(s, st, "add a category");
        if (status == PIM_OK)
            *number = sqlite3_last_insert_rowid(s->db);
        return status;
    });
}

PimStatus PimStoreEnsureCategories(PimStore *s, const std::string &joined)
{
    for (const std::string &name : PimSplitCategories(joined)) {
        if (Utf8Length(name) > PIM_CATEGORY_NAME_MAX)
            continue;
        int64_t number;
        PimStatus status = FindCategory(s, name, &number);
        if (status == PIM_OK && number == 0)
            status = PimStoreAddCategory(s, name, &number);
        if (status != PIM_OK && status != PIM_EXISTS)
            return status;
    }
    return PIM_OK;
}
