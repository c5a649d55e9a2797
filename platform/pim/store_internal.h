// What the store's source files share: the prepared statements, the store
// record, the series held between range queries, and the helpers every part
// of the store calls. Only platform/pim/store*.cpp include it.
#pragma once

#include <sqlite3.h>

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/pim/recur.h"
#include "platform/pim/store.h"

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
    STMT_SERIES_MAX_DURATION,
    STMT_RANGE,
    STMT_SERIES_RANGE,
    STMT_SERIES_IN_RANGE,
    STMT_SERIES_STARTING,
    STMT_SERIES_ENDING,
    STMT_OVERRIDE_MAX_DURATION,
    STMT_OVERRIDES_IN_RANGE,
    STMT_OVERRIDE_KEYS,
    STMT_SET_EXDATES,
    STMT_TOUCH,
    STMT_CATEGORY_LIST,
    STMT_CATEGORY_ADD,
    STMT_CATEGORY_FIND,
    STMT_DATA_VERSION,
    STMT_ZONE_PUT,
    STMT_ZONE_LIST,
    STMT_INFO_GET,
    STMT_INFO_PUT,
    STMT_LIST_ALARMED,
    STMT_COUNT_OF_STMTS
};

// A series as the range queries expand it: its fields, its parsed rule
// and the span its occurrences can cover.
struct SeriesEntry {
    int64_t id = 0;
    PimEventFields fields;  // of the first occurrence
    bool hasRule = false;
    bool ruleValid = true;  // false: a rule this version cannot read (never expanded)
    // The store's parsed rule of its text, shared by the series that have
    // the same rule and kept while any of them is held.
    std::shared_ptr<const PimRule> rule;
    std::string tzid;
    std::vector<PimTime> exdates, exdays, rdates;  // sorted, as stored
    PimTime ruleLast = PIM_TIME_MAX;
    PimTime spanStart = 0;
    PimTime spanEnd = PIM_TIME_MAX;  // PIM_TIME_MAX: endless
    // The expansion's plan, made at the first query that expands the
    // series (its zone found once, not by name each query): it points into
    // the rule the entry keeps.
    enum { PlanNotMade, PlanMade, PlanImpossible } plan = PlanNotMade;
    PimSeriesPlan expansion;
};

// An unchanged occurrence of a series found by a range query, before its
// record is made.
struct SeriesStart {
    const SeriesEntry *series;
    PimTime start;
};

// The series of a stretch of time kept in memory between queries, so that
// a month's query reads only its single appointments from the file (see
// store_series.cpp). Every series whose span meets lo .. hi is held. Valid
// while the file's data version (changes by other connections) and the
// store's own change count are what they were when it was read.
struct SeriesCache {
    bool loaded = false;
    int64_t dataVersion = 0;
    uint64_t generation = 0;
    PimTime lo = 0, hi = 0;
    std::deque<SeriesEntry> entries;  // where they stay while held (plans point into them)
    // The same by id, with their spans: a query reads these, not every
    // entry, to find the series that can touch its range.
    struct Held {
        int64_t id;
        PimTime spanStart, spanEnd;
        SeriesEntry *entry;
    };
    std::vector<Held> byId;
};

// The held series that a query over b has to look at (and others), by id
// (the order a query puts its occurrences in when their starts are equal): those of the stretch held, brought up to date and widened to
// b first. Runs inside the query's read transaction, so the data version
// and the rows read belong to one state of the file.
PimStatus HeldSeriesFor(PimStore *s, const PimBounds &b, const std::vector<SeriesCache::Held> **series);

// After a query: lets go of the held series if there are very many.
// This function can't fail.
void LetGoOfManySeries(PimStore *s);

// The folded texts of every appointment held between searches of one or
// two characters, which the index cannot answer: such a search then reads
// memory, not every row of the file. Valid as SeriesCache is.
struct SearchTextCache {
    struct Row {
        int64_t id;
        PimTime start;
        size_t end;  // where its text ends in texts
        bool series;
    };
    bool loaded = false;
    int64_t dataVersion = 0;
    uint64_t generation = 0;
    std::string texts;  // the rows' texts one after the other
    std::vector<Row> rows;  // in the order of their texts
};

// The sort key of an occurrence in a range (see PutInOrder).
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
    bool queryCut = false;  // the last range query left occurrences out (PimStoreQueryWasCut)
    bool readOnly = false;  // opened to read: the file or its folder is not ours to write
    int depth = 0;  // open transaction levels
    bool *searchHeldBack = nullptr;  // the connection's flag (see PimStoreHoldBackSearch)
    int searchHeldDepth = 0;         // the transaction level it was set at
    std::vector<std::string> heldIndexes;  // definitions of the indexes dropped (see PimStoreHoldBackIndexes)
    int indexesHeldDepth = 0;              // the transaction level they were dropped at
    uint64_t generation = 0;  // counts transaction steps of this connection
    sqlite3_stmt *stmts[STMT_COUNT_OF_STMTS] = {};
    std::unordered_map<std::string, std::shared_ptr<const PimRule>> rules;  // parsed rules by text
    std::string ruleText;  // a series' rule as read, kept for its room
    SeriesCache seriesCache;
    SearchTextCache searchTexts;
    // A range query's rows and series occurrences before they are put in
    // order, kept between queries for their room.
    // rangeRows holds rangeRowCount rows; the records after them are kept
    // for their strings' room.
    std::vector<PimOccurrence> rangeRows;
    size_t rangeRowCount = 0;
    std::vector<SeriesStart> rangeStarts;
    std::vector<OccurrenceKey> sortKeys;
    std::vector<OccurrenceKey> sortedKeys;
    std::vector<size_t> radixCounts;
    // Statements outside StmtSql (the calendars' calls, the search), by
    // text, prepared on first use: a sync makes some of them once an event.
    std::unordered_map<const char *, sqlite3_stmt *> textStmts;
    // The statements that begin and end transaction levels, by text: an
    // import opens two levels an event.
    std::unordered_map<std::string, sqlite3_stmt *> levelStmts;
    // The appointments this connection wrote since PimStoreTakeWritten last
    // asked, and whether it wrote what that list cannot name.
    std::vector<int64_t> written;
    bool writtenUnnamed = false;
};

// Starts noting the writes of this connection for PimStoreTakeWritten
// (store_written.cpp). This function can't fail.
void NoteWrites(PimStore *s);

// --- Errors and statements ----------------------------------------------------

// Records message as the store's error and returns status. This function
// can't fail.
PimStatus Fail(PimStore *s, PimStatus status, const std::string &message);

// Maps an SQLite failure to a status and records its message.
PimStatus SqlFail(PimStore *s, int rc, const char *doing);

// The search rows held back at this transaction level rewritten, before
// its commit (store_search.cpp); a rollback's end of the holding back.
PimStatus SearchCatchUp(PimStore *s);
void SearchForgetHeldBack(PimStore *s);

// The same for the indexes held back (store_bulk.cpp): built again before
// the commit of their level, forgotten by a rollback of it.
PimStatus IndexesCatchUp(PimStore *s);
void IndexesForgetHeldBack(PimStore *s);

// Columns of a row as it appears in a range: its fields and nothing else
// (ReadFields reads them from the second on).
#define RANGE_COLUMNS \
    "id, subject, location, categories, notes, start, \"end\", all_day, busy_status, sensitivity"
// Columns a series is expanded from: RANGE_COLUMNS, then the rule's.
#define SERIES_COLUMNS RANGE_COLUMNS ", rrule, tzid, exdates, exdays, rdates, rule_last, span_start, span_end"
// Columns of a changed occurrence (ReadOverride).
#define OVERRIDE_COLUMNS                                                                                   \
    "series_id, recurrence_id, cancelled, subject, location, categories, notes, start, \"end\", all_day, " \
    "busy_status, sensitivity"

// The statement of text from the store's cache, prepared on first use
// (texts are string literals, so their address is the key). Returns an
// SQLite result code.
int PrepareByText(PimStore *s, const char *text, sqlite3_stmt **out);

// A prepared statement of the store (prepared on first use, kept until the
// store closes), reset and unbound when the holder goes out of scope.
class Stmt {
public:
    Stmt(PimStore *s, StmtId id);
    // A statement outside StmtSql (see PrepareByText).
    Stmt(PimStore *s, const char *text);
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
    // The text of column c written over *out, which keeps its room.
    void ColTextInto(int c, std::string *out) const
    {
        const unsigned char *t = sqlite3_column_text(stmt_, c);
        if (t)
            out->assign((const char *)t, (size_t)sqlite3_column_bytes(stmt_, c));
        else
            out->clear();
    }

private:
    sqlite3_stmt *stmt_;
    int rc_;
};

// Runs a statement that returns no rows. SQLITE_DONE on success.
PimStatus RunDone(PimStore *s, Stmt &st, const char *doing);

// sqlite3_exec without callbacks: an SQLite result code.
int Exec(sqlite3 *db, const char *sql);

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

// Runs a change as one transaction (a savepoint inside the caller's).
template <typename F>
PimStatus InTransaction(PimStore *s, F change)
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

// The name of the file layer the store's connections open through (see
// store_vfs.cpp), null for SQLite's default. This function can't fail.
const char *StoreVfs();

// --- Helpers ------------------------------------------------------------------

// Saturating arithmetic on times, for open bounds.
inline PimTime SatSub(PimTime a, int64_t b)
{
    return a < PIM_TIME_MIN + b ? PIM_TIME_MIN : a - b;
}

inline PimTime SatAdd(PimTime a, int64_t b)
{
    return a > PIM_TIME_MAX - b ? PIM_TIME_MAX : a + b;
}

// Times sorted, without repeats, as the text of a column ("t1 t2 ...").
std::string JoinTimes(std::vector<PimTime> times);
// The times of a column's text, in its order.
std::vector<PimTime> SplitTimes(const std::string &text);

// The parsed rule of a text, from the store's cache. Null for a bad rule
// (reason in *error).
const PimRule *CachedRule(PimStore *s, const std::string &text, std::string *error);
// The same, shared: it outlives the cache letting go of it.
std::shared_ptr<const PimRule> SharedRule(PimStore *s, const std::string &text, std::string *error);

// Reads the event fields of a row from column first on.
void ReadFields(const Stmt &st, int first, PimEventFields *f);
// Reads an occurrence_change row (OVERRIDE_COLUMNS).
void ReadOverride(const Stmt &st, int64_t *seriesId, PimOverride *o);

// --- Kept iCalendar text (store_text.cpp) ------------------------------------

// Makes the zones the store's files defined known (PimZoneDefine) and,
// when the machine's zone is not the one the stored local times were
// computed for, computes them again from each event's kept text. Called
// once on opening. PIM_OK, or the failure with its message.
PimStatus PimStorePrepareTimes(PimStore *s);

// Gives a record about to be inserted or updated (old: the stored one,
// null on insert) its kept text: the caller's text from a file as it is,
// else the old text with what changed through the program rewritten (see
// PimAppointment::ical). now stamps the change. This function can't fail.
void PrepareEventText(const PimAppointment *old, PimAppointment *a, int64_t now);

// The same for one changed occurrence of series a saved on its own (old:
// its earlier change, null for none).
void PrepareOccurrenceText(const PimAppointment &a, const PimOverride *old, PimOverride *o, int64_t now);

// Writes appointment a->id as it is: fields, text and overrides, no
// stamps (what the store computes again of its own rows).
PimStatus StoreRewrite(PimStore *s, PimAppointment *a);
