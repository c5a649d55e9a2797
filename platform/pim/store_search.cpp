// The search index and its queries.
//
// search_text holds one row per appointment (same id): whether it is a
// series, its start, and the folded texts of the appointment and of its
// changed occurrences, separated by line breaks.
// search_index is an FTS5 trigram index over it. Triggers on appointment
// and occurrence_change rewrite an appointment's row whenever its texts
// change, so the index is part of every change's transaction, whoever
// makes it (editor, import, synchronisation, command-line tool).
//
// The trigram index finds substrings of three characters or more. Shorter
// queries (会議, 誕) are answered by reading search_text whole: a plain
// instr() over about a hundred bytes a row stays fast for a store of
// 100,000 appointments.
#include "platform/pim/search.h"

#include <algorithm>
#include <cstddef>

#include "platform/base/time_units.h"
#include "platform/pim/search_fold.h"
#include "platform/pim/search_schema.h"
#include "platform/pim/store_internal.h"

// The rows for search_text of the appointments a that meet a condition:
// id, series, start and the folded text.
#define SEARCH_ROWS_WHERE(condition)                                                                               \
    "SELECT a.id, a.series, a.start, mebirako_fold(a.subject || char(10) || a.location || char(10) || a.notes || char(10) || "       \
    "a.categories || coalesce((SELECT group_concat(char(10) || o.subject || char(10) || o.location || char(10) " \
    "|| o.notes || char(10) || o.categories, '') FROM occurrence_change o WHERE o.series_id = a.id AND "          \
    "o.cancelled = 0), '')) FROM appointment a WHERE " condition
#define SEARCH_ROW_OF(id) SEARCH_ROWS_WHERE("a.id = " id)

// Rewrites the row of one appointment (gone when the appointment is).
#define SEARCH_REWRITE(id) \
    "DELETE FROM search_text WHERE id = " id "; INSERT INTO search_text (id, series, start, body) " SEARCH_ROW_OF(id) ";"

// The triggers that rewrite an appointment's row when its texts change,
// unless this connection holds the rewriting back (mebirako_search_live()
// false: a large import, which catches up at its end).
#define SEARCH_LIVE " WHEN mebirako_search_live() "
static const char *const SearchTriggers =
    "CREATE TRIGGER IF NOT EXISTS search_appointment_added AFTER INSERT ON appointment" SEARCH_LIVE
    "BEGIN " SEARCH_REWRITE("new.id") " END;"
    "CREATE TRIGGER IF NOT EXISTS search_appointment_changed AFTER UPDATE OF subject, location, notes, categories, series, start ON "
    "appointment" SEARCH_LIVE "BEGIN " SEARCH_REWRITE("new.id") " END;"
    "CREATE TRIGGER IF NOT EXISTS search_appointment_removed AFTER DELETE ON appointment" SEARCH_LIVE "BEGIN "
    " DELETE FROM search_text WHERE id = old.id; END;"
    "CREATE TRIGGER IF NOT EXISTS search_change_added AFTER INSERT ON occurrence_change" SEARCH_LIVE
    "BEGIN " SEARCH_REWRITE("new.series_id") " END;"
    "CREATE TRIGGER IF NOT EXISTS search_change_changed AFTER UPDATE ON occurrence_change" SEARCH_LIVE
    "BEGIN " SEARCH_REWRITE("old.series_id") SEARCH_REWRITE("new.series_id") " END;"
    "CREATE TRIGGER IF NOT EXISTS search_change_removed AFTER DELETE ON occurrence_change" SEARCH_LIVE
    "BEGIN " SEARCH_REWRITE("old.series_id") " END;";

static const char *const SearchSchema =
    "CREATE TABLE IF NOT EXISTS search_text (id INTEGER PRIMARY KEY, series INTEGER NOT NULL, start INTEGER NOT NULL, "
    "body TEXT NOT NULL);"
    "CREATE VIRTUAL TABLE IF NOT EXISTS search_index USING fts5(body, content='search_text', content_rowid='id', "
    "tokenize='trigram');"
    "CREATE TRIGGER IF NOT EXISTS search_text_added AFTER INSERT ON search_text BEGIN "
    " INSERT INTO search_index (rowid, body) VALUES (new.id, new.body); END;"
    "CREATE TRIGGER IF NOT EXISTS search_text_removed AFTER DELETE ON search_text BEGIN "
    " INSERT INTO search_index (search_index, rowid, body) VALUES ('delete', old.id, old.body); END;"
    "DELETE FROM search_text;"
    "INSERT INTO search_text (id, series, start, body) " SEARCH_ROW_OF("a.id") ";";

// While the rewriting is held back, temporary triggers of this connection
// note the appointments whose rows are to be rewritten.
static const char *const HoldBackSearch =
    "CREATE TEMP TABLE IF NOT EXISTS search_pending (id INTEGER PRIMARY KEY);"
    "CREATE TEMP TRIGGER IF NOT EXISTS search_pending_added AFTER INSERT ON main.appointment"
    " BEGIN INSERT OR IGNORE INTO search_pending VALUES (new.id); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS search_pending_changed AFTER UPDATE ON main.appointment"
    " BEGIN INSERT OR IGNORE INTO search_pending VALUES (old.id), (new.id); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS search_pending_removed AFTER DELETE ON main.appointment"
    " BEGIN INSERT OR IGNORE INTO search_pending VALUES (old.id); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS search_pending_change_added AFTER INSERT ON main.occurrence_change"
    " BEGIN INSERT OR IGNORE INTO search_pending VALUES (new.series_id); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS search_pending_change_changed AFTER UPDATE ON main.occurrence_change"
    " BEGIN INSERT OR IGNORE INTO search_pending VALUES (old.series_id), (new.series_id); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS search_pending_change_removed AFTER DELETE ON main.occurrence_change"
    " BEGIN INSERT OR IGNORE INTO search_pending VALUES (old.series_id); END;";

// The noted rows rewritten in two statements (the index takes each
// statement's changes at once, not one appointment at a time), and the
// notes dropped.
static const char *const CatchUpSearch =
    "DELETE FROM search_text WHERE id IN (SELECT id FROM temp.search_pending);"
    "INSERT INTO search_text (id, series, start, body) " SEARCH_ROWS_WHERE(
        "a.id IN (SELECT id FROM temp.search_pending)") ";"
    "DROP TRIGGER temp.search_pending_added; DROP TRIGGER temp.search_pending_changed;"
    "DROP TRIGGER temp.search_pending_removed; DROP TRIGGER temp.search_pending_change_added;"
    "DROP TRIGGER temp.search_pending_change_changed; DROP TRIGGER temp.search_pending_change_removed;"
    "DROP TABLE temp.search_pending;";

// mebirako_fold(text): PimFoldText of a text; NULL stays NULL.
static void FoldFunction(sqlite3_context *context, int, sqlite3_value **args)
{
    const unsigned char *text = sqlite3_value_text(args[0]);
    if (text == nullptr) {
        sqlite3_result_null(context);
        return;
    }
    const std::string folded = PimFoldText(std::string((const char *)text, (size_t)sqlite3_value_bytes(args[0])));
    sqlite3_result_text(context, folded.data(), (int)folded.size(), SQLITE_TRANSIENT);
}

// mebirako_search_live(): whether the connection rewrites search rows as
// it changes appointments (its flag is the function's data).
static void LiveFunction(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int(context, *(const bool *)sqlite3_user_data(context) ? 0 : 1);
}

static void FreeFlag(void *flag)
{
    delete (bool *)flag;
}

int PimSearchRegisterFunctions(sqlite3 *db, bool **heldBack)
{
    int rc = sqlite3_create_function_v2(db, "mebirako_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                        nullptr, FoldFunction, nullptr, nullptr, nullptr);
    bool *flag = new bool(false);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "mebirako_search_live", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, flag,
                                        LiveFunction, nullptr, nullptr, FreeFlag);
    else
        delete flag;
    *heldBack = rc == SQLITE_OK ? flag : nullptr;
    return rc;
}

int PimSearchCreateSchema(sqlite3 *db)
{
    int rc = sqlite3_exec(db, SearchSchema, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? PimSearchReplaceTriggers(db) : rc;
}

int PimSearchReplaceTriggers(sqlite3 *db)
{
    static const char *const Drop =
        "DROP TRIGGER IF EXISTS search_appointment_added; DROP TRIGGER IF EXISTS search_appointment_changed;"
        "DROP TRIGGER IF EXISTS search_appointment_removed; DROP TRIGGER IF EXISTS search_change_added;"
        "DROP TRIGGER IF EXISTS search_change_changed; DROP TRIGGER IF EXISTS search_change_removed;";
    int rc = sqlite3_exec(db, Drop, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? sqlite3_exec(db, SearchTriggers, nullptr, nullptr, nullptr) : rc;
}

PimStatus PimStoreHoldBackSearch(PimStore *s)
{
    if (s->depth == 0)
        return Fail(s, PIM_INVALID, "hold back the search index outside a transaction");
    if (*s->searchHeldBack)
        return PIM_OK;
    const int rc = sqlite3_exec(s->db, HoldBackSearch, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return SqlFail(s, rc, "hold back the search index");
    *s->searchHeldBack = true;
    s->searchHeldDepth = s->depth;
    return PIM_OK;
}

PimStatus SearchCatchUp(PimStore *s)
{
    if (!*s->searchHeldBack || s->depth > s->searchHeldDepth)
        return PIM_OK;
    *s->searchHeldBack = false;
    const int rc = sqlite3_exec(s->db, CatchUpSearch, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? PIM_OK : SqlFail(s, rc, "bring the search index up to date");
}

void SearchForgetHeldBack(PimStore *s)
{
    // A rollback of the level that held the rewriting back took its notes.
    if (*s->searchHeldBack && s->depth < s->searchHeldDepth)
        *s->searchHeldBack = false;
}

// --- Queries ------------------------------------------------------------------

// A prepared statement of one search, finalised on scope exit.
class SearchStmt {
public:
    SearchStmt(sqlite3 *db, const std::string &sql) { rc_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr); }
    ~SearchStmt() { sqlite3_finalize(st_); }
    SearchStmt(const SearchStmt &) = delete;
    SearchStmt &operator=(const SearchStmt &) = delete;
    int rc() const { return rc_; }
    sqlite3_stmt *get() const { return st_; }
    std::string Text(int c) const
    {
        const unsigned char *t = sqlite3_column_text(st_, c);
        return t ? std::string((const char *)t, (size_t)sqlite3_column_bytes(st_, c)) : std::string();
    }

private:
    sqlite3_stmt *st_ = nullptr;
    int rc_;
};

// What one search reads for each appointment found: its id, whether it
// is a series, and its start, with the query bound as ?1.
static std::string MatchesSql(const std::string &folded)
{
    if (PimUtf8Length(folded) >= 3)
        return "SELECT t.id, t.series, t.start FROM search_index JOIN search_text t ON t.id = search_index.rowid "
               "WHERE search_index MATCH ?1";
    return "SELECT id, series, start FROM search_text WHERE instr(body, ?1) > 0";
}

// The query as an FTS5 phrase (a substring for the trigram tokenizer), or
// the folded text itself for instr().
static std::string QueryParameter(const std::string &folded)
{
    if (PimUtf8Length(folded) < 3)
        return folded;
    std::string phrase = "\"";
    for (char c : folded) {
        phrase += c;
        if (c == '"')
            phrase += '"';
    }
    return phrase + "\"";
}

// A single appointment found, before its fields are read.
struct SingleMatch {
    PimTime start;
    int64_t id;
};

// The appointments whose folded text holds the folded query: singles with
// their starts, and the ids of series.
static PimStatus FindMatches(PimStore *s, const std::string &folded, std::vector<SingleMatch> *singles,
                             std::vector<int64_t> *series)
{
    SearchStmt st(s->db, MatchesSql(folded));
    if (st.rc() != SQLITE_OK)
        return SqlFail(s, st.rc(), "search the appointments");
    const std::string parameter = QueryParameter(folded);
    sqlite3_bind_text(st.get(), 1, parameter.data(), (int)parameter.size(), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        const int64_t id = sqlite3_column_int64(st.get(), 0);
        if (sqlite3_column_int(st.get(), 1) != 0)
            series->push_back(id);
        else
            singles->push_back(SingleMatch{sqlite3_column_int64(st.get(), 2), id});
    }
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "search the appointments");
}

// Whether x comes before y in the order asked (ties by id).
static bool Before(PimTime xStart, int64_t xId, PimTime yStart, int64_t yId, PimSearchOrder order)
{
    if (xStart != yStart)
        return order == PIM_SEARCH_NEWEST_FIRST ? xStart > yStart : xStart < yStart;
    return xId < yId;
}

// The fields of a single appointment found.
static PimStatus ReadSingle(PimStore *s, int64_t id, PimOccurrence *o)
{
    PimAppointment a;
    const PimStatus status = PimStoreGet(s, id, &a);
    if (status != PIM_OK)
        return status;
    static_cast<PimEventFields &>(*o) = a;
    o->id = id;
    o->recurrenceId = a.start;
    return PIM_OK;
}

static const PimOverride *OverrideAt(const PimAppointment &a, PimTime recurrenceId)
{
    for (const PimOverride &o : a.overrides)
        if (o.recurrenceId == recurrenceId)
            return &o;
    return nullptr;
}

// The original start of the first (or, with last, the final) occurrence of
// the series in [from, to) that is not cancelled. False when there is none.
static bool OccurrenceIn(const PimAppointment &a, PimTime from, PimTime to, bool last, PimTime *start)
{
    std::vector<PimTime> starts;
    if (from >= to || !PimExpandSeries(a, from, to, &starts, nullptr))
        return false;
    if (last)
        std::reverse(starts.begin(), starts.end());
    for (PimTime t : starts) {
        const PimOverride *o = OverrideAt(a, t);
        if (o == nullptr || !o->cancelled) {
            *start = t;
            return true;
        }
    }
    return false;
}

// The original start of the occurrence a search shows for a series: the
// first from today on, else the last before today, else its first start.
// Windows of growing length keep a long series' expansion short.
static PimTime ShownStart(const PimAppointment &a, PimTime today)
{
    static const int64_t WindowDays[] = {40, 400, 4000, 40000};
    PimTime start;
    for (int64_t days : WindowDays)
        if (OccurrenceIn(a, today, today + days * SecondsPerDay, false, &start))
            return start;
    for (int64_t days : WindowDays)
        if (OccurrenceIn(a, std::max(a.start, today - days * SecondsPerDay), today, true, &start))
            return start;
    return a.start;
}

// The occurrence of a series a search shows.
static PimOccurrence ShownOccurrence(const PimAppointment &a, PimTime today)
{
    const PimTime start = ShownStart(a, today);
    PimOccurrence o;
    const PimOverride *changed = OverrideAt(a, start);
    if (changed && !changed->cancelled) {
        static_cast<PimEventFields &>(o) = *changed;
        o.changed = true;
    } else {
        static_cast<PimEventFields &>(o) = a;
        o.start = start;
        o.end = start + (a.end - a.start);
    }
    o.id = a.id;
    o.recurring = true;
    o.recurrenceId = start;
    return o;
}

static PimStatus AddSeries(PimStore *s, const std::vector<int64_t> &ids, PimTime today,
                           std::vector<PimOccurrence> *out)
{
    for (int64_t id : ids) {
        PimAppointment a;
        const PimStatus status = PimStoreGet(s, id, &a);
        if (status != PIM_OK)
            return status;
        out->push_back(ShownOccurrence(a, today));
    }
    return PIM_OK;
}

PimStatus PimStoreSearch(PimStore *s, const std::string &query, PimSearchOrder order, size_t limit, PimTime now,
                         std::vector<PimOccurrence> *out, size_t *total)
{
    out->clear();
    if (total)
        *total = 0;
    std::string folded = PimFoldText(query);
    if (folded.find_first_not_of(" \t\r\n") == std::string::npos)
        return PIM_OK;
    ReadScope read(s);
    std::vector<SingleMatch> singles;
    std::vector<int64_t> series;
    PimStatus status = FindMatches(s, folded, &singles, &series);
    const size_t found = singles.size() + series.size();
    // Only the first limit singles can be among the first limit results.
    auto before = [order](const SingleMatch &x, const SingleMatch &y) { return Before(x.start, x.id, y.start, y.id, order); };
    const size_t keep = limit == 0 ? singles.size() : std::min(limit, singles.size());
    std::partial_sort(singles.begin(), singles.begin() + (std::ptrdiff_t)keep, singles.end(), before);
    singles.resize(keep);
    if (status == PIM_OK)
        status = AddSeries(s, series, PimDayStart(now), out);
    for (size_t i = 0; status == PIM_OK && i < singles.size(); i++) {
        out->emplace_back();
        status = ReadSingle(s, singles[i].id, &out->back());
    }
    if (status != PIM_OK) {
        out->clear();
        return status;
    }
    std::sort(out->begin(), out->end(), [order](const PimOccurrence &x, const PimOccurrence &y) {
        return Before(x.start, x.id, y.start, y.id, order);
    });
    if (limit != 0 && out->size() > limit)
        out->resize(limit);
    if (total)
        *total = found;
    return PIM_OK;
}
