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
// queries (会議, 誕) look through every folded text: the connection holds
// them in memory between searches (SearchTextCache), since reading the
// rows of a store of 100,000 appointments took longer than the search.
#include "platform/pim/search.h"

#include <string.h>

#include <algorithm>
#include <cstddef>
#include <unordered_map>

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

// What a search through the index reads of each appointment found, with
// the query bound as ?1: its id, whether it is a series, and its start.
static const char *const IndexSql =
    "SELECT t.id, t.series, t.start FROM search_text t JOIN search_index ON search_index.rowid = t.id "
    "WHERE search_index MATCH ?1";
static const char *const TextsSql = "SELECT id, series, start, body FROM search_text";
// The fields of the singles whose ids ?1 lists (a JSON array), in one
// statement: a lookup each, without a statement's reset between them.
static const char *const SinglesSql =
    "SELECT a.id, a.subject, a.location, a.categories, a.notes, a.start, a.\"end\", a.all_day, a.busy_status, "
    "a.sensitivity FROM json_each(?1) AS j CROSS JOIN appointment AS a ON a.id = j.value";
// The series whose ids ?1 lists, and their changed occurrences, by id.
static const char *const SeriesSql =
    "SELECT " SERIES_COLUMNS " FROM appointment WHERE id IN (SELECT value FROM json_each(?1)) ORDER BY id";
static const char *const ChangesSql = "SELECT " OVERRIDE_COLUMNS " FROM occurrence_change WHERE series_id IN "
                                      "(SELECT value FROM json_each(?1)) ORDER BY series_id";

// ids as a JSON array, for json_each().
static std::string JsonIds(const std::vector<int64_t> &ids)
{
    std::string list = "[";
    for (int64_t id : ids)
        list += (list.size() > 1 ? "," : "") + std::to_string(id);
    return list + "]";
}

// The query as an FTS5 phrase: a substring for the trigram tokenizer.
static std::string IndexPhrase(const std::string &folded)
{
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

// The appointments a search has found, before their fields are read.
struct Found {
    std::vector<SingleMatch> singles;
    std::vector<int64_t> series;
};

// A single's occurrence from a row of RANGE_COLUMNS from column first on.
static void ReadSingle(const Stmt &st, int first, PimOccurrence *o)
{
    o->id = st.ColInt(first);
    ReadFields(st, first + 1, o);
    o->recurrenceId = o->start;
}

// The appointments whose folded text holds the folded query of three
// characters or more, through the index.
static PimStatus FindInIndex(PimStore *s, const std::string &folded, Found *found)
{
    Stmt st(s, IndexSql);
    if (!st.ok())
        return SqlFail(s, st.rc(), "search the appointments");
    st.Text(1, IndexPhrase(folded));
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        if (st.ColInt(1) != 0)
            found->series.push_back(st.ColInt(0));
        else
            found->singles.push_back(SingleMatch{st.ColInt(2), st.ColInt(0)});
    }
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "search the appointments");
}

// The connection's folded texts, read again when the store has changed
// since they were read (by this connection or another). Runs inside the
// search's read transaction, so the data version and the rows read belong
// to one state of the file.
static PimStatus HeldTexts(PimStore *s, const SearchTextCache **texts)
{
    SearchTextCache &c = s->searchTexts;
    int64_t version = 0;
    PimStatus status = PimStoreDataVersion(s, &version);
    if (status != PIM_OK)
        return status;
    *texts = &c;
    if (c.loaded && c.dataVersion == version && c.generation == s->generation)
        return PIM_OK;
    c.loaded = false;
    c.texts.clear();
    c.rows.clear();
    Stmt st(s, TextsSql);
    if (!st.ok())
        return SqlFail(s, st.rc(), "read the search texts");
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        const char *body = (const char *)sqlite3_column_text(st.get(), 3);
        c.texts.append(body ? body : "", (size_t)sqlite3_column_bytes(st.get(), 3));
        c.rows.push_back(SearchTextCache::Row{st.ColInt(0), st.ColInt(2), c.texts.size(), st.ColInt(1) != 0});
    }
    if (rc != SQLITE_DONE) {
        c.texts.clear();
        c.rows.clear();
        return SqlFail(s, rc, "read the search texts");
    }
    c.loaded = true;
    c.dataVersion = version;
    c.generation = s->generation;
    return PIM_OK;
}

PimStatus PimStoreSearchPrepare(PimStore *s)
{
    ReadScope read(s);
    const SearchTextCache *texts = nullptr;
    return HeldTexts(s, &texts);
}

// The appointments whose folded text holds the folded query, from the
// held texts: each hit is the row whose text holds it whole (a hit
// running over into the next text is none), and the search goes on after
// that row's text.
static PimStatus FindInTexts(PimStore *s, const std::string &folded, Found *found)
{
    const SearchTextCache *c = nullptr;
    const PimStatus status = HeldTexts(s, &c);
    if (status != PIM_OK)
        return status;
    const char *const texts = c->texts.data();
    const size_t size = c->texts.size();
    auto row = c->rows.begin();
    size_t from = 0;
    while (from < size) {
        const void *hit = memmem(texts + from, size - from, folded.data(), folded.size());
        if (hit == nullptr)
            break;
        const size_t at = (size_t)((const char *)hit - texts);
        row = std::upper_bound(row, c->rows.end(), at,
                               [](size_t offset, const SearchTextCache::Row &r) { return offset < r.end; });
        if (at + folded.size() > row->end) {
            from = at + 1;
            continue;
        }
        if (row->series)
            found->series.push_back(row->id);
        else
            found->singles.push_back(SingleMatch{row->start, row->id});
        from = row->end;
        ++row;
    }
    return PIM_OK;
}

// Whether x comes before y in the order asked (ties by id).
static bool Before(PimTime xStart, int64_t xId, PimTime yStart, int64_t yId, PimSearchOrder order)
{
    if (xStart != yStart)
        return order == PIM_SEARCH_NEWEST_FIRST ? xStart > yStart : xStart < yStart;
    return xId < yId;
}

// Reads the first limit (0: all) singles found in the order asked (only
// they can be among the first limit results) onto *rows, in the order of
// their ids: the table's, so that neighbours share its pages.
static PimStatus ReadFirstSingles(PimStore *s, PimSearchOrder order, size_t limit, std::vector<SingleMatch> *singles,
                                  std::vector<PimOccurrence> *rows)
{
    auto before = [order](const SingleMatch &x, const SingleMatch &y) { return Before(x.start, x.id, y.start, y.id, order); };
    const size_t keep = limit == 0 ? singles->size() : std::min(limit, singles->size());
    if (keep < singles->size())
        std::partial_sort(singles->begin(), singles->begin() + (std::ptrdiff_t)keep, singles->end(), before);
    if (keep == 0)
        return PIM_OK;
    std::vector<int64_t> ids;
    ids.reserve(keep);
    for (size_t i = 0; i < keep; i++)
        ids.push_back((*singles)[i].id);
    std::sort(ids.begin(), ids.end());
    Stmt st(s, SinglesSql);
    if (!st.ok())
        return SqlFail(s, st.rc(), "read the appointments found");
    st.Text(1, JsonIds(ids));
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        rows->emplace_back();
        ReadSingle(st, 0, &rows->back());
    }
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "read the appointments found");
}

// A series found, as its shown occurrence is chosen from it.
struct FoundSeries {
    PimEventFields fields;  // of its first occurrence
    std::string rrule, tzid;
    std::vector<PimTime> exdates, exdays, rdates;  // sorted, as stored
    PimTime ruleLast = PIM_TIME_MAX;
    std::vector<PimOverride> changes;
};

// The changed occurrences of the series whose ids list holds, by series.
static PimStatus ReadChanges(PimStore *s, const std::string &list,
                             std::unordered_map<int64_t, std::vector<PimOverride>> *changes)
{
    Stmt st(s, ChangesSql);
    if (!st.ok())
        return SqlFail(s, st.rc(), "read the series found");
    st.Text(1, list);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        PimOverride o;
        int64_t seriesId;
        ReadOverride(st, &seriesId, &o);
        (*changes)[seriesId].push_back(std::move(o));
    }
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "read the series found");
}

// A series from a row of SERIES_COLUMNS.
static void ReadSeries(const Stmt &st, FoundSeries *f)
{
    ReadFields(st, 1, &f->fields);
    f->rrule = st.ColText(10);
    f->tzid = st.ColText(11);
    f->exdates = SplitTimes(st.ColText(12));
    f->exdays = SplitTimes(st.ColText(13));
    f->rdates = SplitTimes(st.ColText(14));
    f->ruleLast = st.ColNull(15) ? PIM_TIME_MAX : st.ColInt(15);
}

static const PimOverride *ChangeAt(const FoundSeries &f, PimTime recurrenceId)
{
    for (const PimOverride &o : f.changes)
        if (o.recurrenceId == recurrenceId)
            return &o;
    return nullptr;
}

// The original start of the first (or, with last, the final) occurrence of
// the series in [from, to) that is not cancelled. False when there is none.
static bool OccurrenceIn(const PimSeriesPlan &plan, const FoundSeries &f, PimTime from, PimTime to, bool last,
                         PimTime *start)
{
    std::vector<PimTime> starts;
    if (from >= to)
        return false;
    PimSeriesStarts(plan, f.fields.start, f.exdates, f.exdays, f.rdates, from, to, &starts, PIM_EXPAND_LIMIT);
    if (last)
        std::reverse(starts.begin(), starts.end());
    for (PimTime t : starts) {
        const PimOverride *o = ChangeAt(f, t);
        if (o == nullptr || !o->cancelled) {
            *start = t;
            return true;
        }
    }
    return false;
}

// The original start of the occurrence a search shows for a series: the
// first from today on, else the last before today, else its first start
// (also for a rule or zone this version cannot expand). Windows of
// growing length keep a long series' expansion short; the rule is parsed
// and planned once for all of them.
static PimTime ShownStart(PimStore *s, const FoundSeries &f, PimTime today)
{
    const PimRule *rule = nullptr;
    PimSeriesPlan plan;
    if ((!f.rrule.empty() && (rule = CachedRule(s, f.rrule, nullptr)) == nullptr) ||
        !PimPrepareSeries(rule, f.tzid, f.fields.start, f.ruleLast, &plan, nullptr))
        return f.fields.start;
    static const int64_t WindowDays[] = {40, 400, 4000, 40000};
    PimTime start;
    for (int64_t days : WindowDays)
        if (OccurrenceIn(plan, f, today, today + days * SecondsPerDay, false, &start))
            return start;
    for (int64_t days : WindowDays)
        if (OccurrenceIn(plan, f, std::max(f.fields.start, today - days * SecondsPerDay), today, true, &start))
            return start;
    return f.fields.start;
}

// The occurrence of series id a search shows.
static PimOccurrence ShownOccurrence(PimStore *s, int64_t id, const FoundSeries &f, PimTime today)
{
    const PimTime start = ShownStart(s, f, today);
    PimOccurrence o;
    const PimOverride *changed = ChangeAt(f, start);
    if (changed && !changed->cancelled) {
        static_cast<PimEventFields &>(o) = *changed;
        o.changed = true;
    } else {
        static_cast<PimEventFields &>(o) = f.fields;
        o.start = start;
        o.end = start + (f.fields.end - f.fields.start);
    }
    o.id = id;
    o.recurring = true;
    o.recurrenceId = start;
    return o;
}

// The shown occurrences of the series ids.
static PimStatus AddSeries(PimStore *s, const std::vector<int64_t> &ids, PimTime today,
                           std::vector<PimOccurrence> *out)
{
    if (ids.empty())
        return PIM_OK;
    const std::string list = JsonIds(ids);
    std::unordered_map<int64_t, std::vector<PimOverride>> changes;
    PimStatus status = ReadChanges(s, list, &changes);
    if (status != PIM_OK)
        return status;
    Stmt st(s, SeriesSql);
    if (!st.ok())
        return SqlFail(s, st.rc(), "read the series found");
    st.Text(1, list);
    FoundSeries f;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        const int64_t id = st.ColInt(0);
        ReadSeries(st, &f);
        auto it = changes.find(id);
        f.changes = it == changes.end() ? std::vector<PimOverride>() : std::move(it->second);
        out->push_back(ShownOccurrence(s, id, f, today));
    }
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "read the series found");
}

// The first limit (0: all) of rows in the order asked onto *out: the
// order is found on small keys, then each record is moved once.
static void PutInOrder(std::vector<PimOccurrence> *rows, PimSearchOrder order, size_t limit,
                       std::vector<PimOccurrence> *out)
{
    struct Key {
        PimTime start;
        int64_t id;
        size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(rows->size());
    for (size_t i = 0; i < rows->size(); i++)
        keys.push_back(Key{(*rows)[i].start, (*rows)[i].id, i});
    const size_t keep = limit == 0 ? keys.size() : std::min(limit, keys.size());
    std::partial_sort(keys.begin(), keys.begin() + (std::ptrdiff_t)keep, keys.end(),
                      [order](const Key &x, const Key &y) { return Before(x.start, x.id, y.start, y.id, order); });
    out->reserve(keep);
    for (size_t i = 0; i < keep; i++)
        out->push_back(std::move((*rows)[keys[i].index]));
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
    Found found;
    PimStatus status =
        PimUtf8Length(folded) >= 3 ? FindInIndex(s, folded, &found) : FindInTexts(s, folded, &found);
    const size_t count = found.singles.size() + found.series.size();
    std::vector<PimOccurrence> rows;
    rows.reserve((limit == 0 ? found.singles.size() : std::min(limit, found.singles.size())) + found.series.size());
    if (status == PIM_OK)
        status = ReadFirstSingles(s, order, limit, &found.singles, &rows);
    if (status == PIM_OK)
        status = AddSeries(s, found.series, PimDayStart(now), &rows);
    if (status != PIM_OK)
        return status;
    PutInOrder(&rows, order, limit, out);
    if (total)
        *total = count;
    return PIM_OK;
}
