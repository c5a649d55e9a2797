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

#include "platform/pim/search_fold.h"
#include "platform/pim/search_schema.h"
#include "platform/pim/store_internal.h"

// The row of one appointment for search_text: id, series, start and the
// folded text.
#define SEARCH_ROW_OF(id)                                                                                          \
    "SELECT a.id, a.series, a.start, mebirako_fold(a.subject || char(10) || a.location || char(10) || a.notes || char(10) || "       \
    "a.categories || coalesce((SELECT group_concat(char(10) || o.subject || char(10) || o.location || char(10) " \
    "|| o.notes || char(10) || o.categories, '') FROM occurrence_change o WHERE o.series_id = a.id AND "          \
    "o.cancelled = 0), '')) FROM appointment a WHERE a.id = " id

// Rewrites the row of one appointment (gone when the appointment is).
#define SEARCH_REWRITE(id) \
    "DELETE FROM search_text WHERE id = " id "; INSERT INTO search_text (id, series, start, body) " SEARCH_ROW_OF(id) ";"

static const char *const SearchSchema =
    "CREATE TABLE IF NOT EXISTS search_text (id INTEGER PRIMARY KEY, series INTEGER NOT NULL, start INTEGER NOT NULL, "
    "body TEXT NOT NULL);"
    "CREATE VIRTUAL TABLE IF NOT EXISTS search_index USING fts5(body, content='search_text', content_rowid='id', "
    "tokenize='trigram');"
    "CREATE TRIGGER IF NOT EXISTS search_text_added AFTER INSERT ON search_text BEGIN "
    " INSERT INTO search_index (rowid, body) VALUES (new.id, new.body); END;"
    "CREATE TRIGGER IF NOT EXISTS search_text_removed AFTER DELETE ON search_text BEGIN "
    " INSERT INTO search_index (search_index, rowid, body) VALUES ('delete', old.id, old.body); END;"
    "CREATE TRIGGER IF NOT EXISTS search_appointment_added AFTER INSERT ON appointment BEGIN " SEARCH_REWRITE("new.id") " END;"
    "CREATE TRIGGER IF NOT EXISTS search_appointment_changed AFTER UPDATE OF subject, location, notes, categories, series, start ON "
    "appointment BEGIN " SEARCH_REWRITE("new.id") " END;"
    "CREATE TRIGGER IF NOT EXISTS search_appointment_removed AFTER DELETE ON appointment BEGIN "
    " DELETE FROM search_text WHERE id = old.id; END;"
    "CREATE TRIGGER IF NOT EXISTS search_change_added AFTER INSERT ON occurrence_change BEGIN " SEARCH_REWRITE(
        "new.series_id") " END;"
    "CREATE TRIGGER IF NOT EXISTS search_change_changed AFTER UPDATE ON occurrence_change BEGIN " SEARCH_REWRITE(
        "old.series_id") SEARCH_REWRITE("new.series_id") " END;"
    "CREATE TRIGGER IF NOT EXISTS search_change_removed AFTER DELETE ON occurrence_change BEGIN " SEARCH_REWRITE(
        "old.series_id") " END;"
    "DELETE FROM search_text;"
    "INSERT INTO search_text (id, series, start, body) " SEARCH_ROW_OF("a.id") ";";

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

int PimSearchRegisterFunctions(sqlite3 *db)
{
    return sqlite3_create_function_v2(db, "mebirako_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, FoldFunction, nullptr, nullptr, nullptr);
}

int PimSearchCreateSchema(sqlite3 *db)
{
    return sqlite3_exec(db, SearchSchema, nullptr, nullptr, nullptr);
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
        if (OccurrenceIn(a, today, today + days * 86400, false, &start))
            return start;
    for (int64_t days : WindowDays)
        if (OccurrenceIn(a, std::max(a.start, today - days * 86400), today, true, &start))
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
