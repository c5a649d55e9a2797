// The calendar store on SQLite: its prepared statements, transactions and
// appointment rows with their changed occurrences. The schema and opening
// (store_schema.cpp), range queries (store_range.cpp) and the category list
// (store_categories.cpp) are beside it; store_internal.h is what they share.
#include <algorithm>
#include <random>

#include "platform/base/kernel.h"
#include "platform/pim/store_internal.h"

// Columns of an appointment row, in the order of every SELECT of one.
#define APPT_COLUMNS                                                                                          \
    "id, uid, subject, location, categories, notes, start, \"end\", all_day, busy_status, sensitivity, rrule, " \
    "tzid, exdates, exdays, rdates, created, modified, rule_last, ical"

static const char *const StmtSql[STMT_COUNT_OF_STMTS] = {
    "BEGIN",
    "COMMIT",
    "INSERT INTO appointment (uid, subject, location, categories, notes, start, \"end\", all_day, busy_status, "
    "sensitivity, rrule, tzid, exdates, exdays, rdates, created, modified, series, duration, rule_last, "
    "span_start, span_end, ical) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, "
    "?17, ?18, ?19, ?20, ?21, ?22, ?23)",
    "UPDATE appointment SET uid = ?1, subject = ?2, location = ?3, categories = ?4, notes = ?5, start = ?6, "
    "\"end\" = ?7, all_day = ?8, busy_status = ?9, sensitivity = ?10, rrule = ?11, tzid = ?12, exdates = ?13, "
    "exdays = ?14, rdates = ?15, created = CASE WHEN ?16 = 0 THEN created ELSE ?16 END, modified = ?17, "
    "series = ?18, duration = ?19, rule_last = ?20, span_start = ?21, span_end = ?22, ical = ?23 WHERE id = ?24",
    "DELETE FROM appointment WHERE id = ?1",
    "SELECT " APPT_COLUMNS " FROM appointment WHERE id = ?1",
    "SELECT " APPT_COLUMNS " FROM appointment WHERE uid = ?1",
    "SELECT id FROM appointment WHERE uid = ?1",
    "SELECT " APPT_COLUMNS " FROM appointment ORDER BY id",
    "SELECT count(*) FROM appointment",
    "INSERT OR REPLACE INTO occurrence_change (" OVERRIDE_COLUMNS ", duration, ical) VALUES (?1, ?2, ?3, ?4, ?5, "
    "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
    "SELECT " OVERRIDE_COLUMNS ", ical FROM occurrence_change WHERE series_id = ?1 ORDER BY recurrence_id",
    "SELECT " OVERRIDE_COLUMNS ", ical FROM occurrence_change ORDER BY series_id, recurrence_id",
    "DELETE FROM occurrence_change WHERE series_id = ?1",
    "DELETE FROM occurrence_change WHERE series_id = ?1 AND recurrence_id = ?2",
    "SELECT max(duration) FROM appointment WHERE series = 0",
    "SELECT max(duration) FROM appointment WHERE series = 1",
    "SELECT " RANGE_COLUMNS " FROM appointment WHERE series = 0 AND start BETWEEN ?1 AND ?2 AND \"end\" BETWEEN "
    "?3 AND ?4",
    "SELECT " RANGE_COLUMNS " FROM appointment WHERE series = 1 AND start BETWEEN ?1 AND ?2 AND \"end\" BETWEEN "
    "?3 AND ?4",
    "SELECT " SERIES_COLUMNS " FROM appointment WHERE series = 1 AND span_start <= ?1 AND (span_end IS NULL OR "
    "span_end >= ?2) ORDER BY span_start, id",
    "SELECT " SERIES_COLUMNS " FROM appointment WHERE series = 1 AND span_start > ?1 AND span_start <= ?2 "
    "ORDER BY span_start, id",
    "SELECT " SERIES_COLUMNS " FROM appointment INDEXED BY appointment_series_end WHERE series = 1 AND "
    "span_end >= ?1 AND span_end < ?2 AND span_start < ?2",
    "SELECT max(duration) FROM occurrence_change",
    "SELECT " OVERRIDE_COLUMNS " FROM occurrence_change WHERE start BETWEEN ?1 AND ?2 AND \"end\" BETWEEN ?3 AND "
    "?4 AND cancelled = 0",
    "SELECT series_id, recurrence_id FROM occurrence_change WHERE recurrence_id BETWEEN ?1 AND ?2",
    "UPDATE appointment SET exdates = ?2, modified = ?3, ical = ?4 WHERE id = ?1",
    "UPDATE appointment SET modified = ?2 WHERE id = ?1",
    "SELECT number, name FROM category ORDER BY number",
    "INSERT INTO category (name) VALUES (?1)",
    "SELECT number FROM category WHERE name = ?1",
    "PRAGMA data_version",
    "INSERT OR REPLACE INTO zone (tzid, vtimezone) VALUES (?1, ?2)",
    "SELECT tzid, vtimezone FROM zone",
    "SELECT value FROM store_info WHERE key = ?1",
    "INSERT OR REPLACE INTO store_info (key, value) VALUES (?1, ?2)",
    "SELECT " APPT_COLUMNS " FROM appointment WHERE id IN (SELECT id FROM appointment WHERE instr(ical, "
    "'BEGIN:VALARM') > 0 UNION SELECT series_id FROM occurrence_change WHERE instr(ical, 'BEGIN:VALARM') > 0) "
    "ORDER BY id",
};

// --- Errors and statements ----------------------------------------------------

PimStatus Fail(PimStore *s, PimStatus status, const std::string &message)
{
    s->error = message;
    return status;
}

// Maps an SQLite failure to a status and records its message.
PimStatus SqlFail(PimStore *s, int rc, const char *doing)
{
    const int primary = rc & 0xFF;
    const PimStatus status = primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? PIM_BUSY
                             : primary == SQLITE_READONLY                     ? PIM_READ_ONLY
                             : primary == SQLITE_CORRUPT                      ? PIM_DAMAGED
                             : primary == SQLITE_CONSTRAINT                   ? PIM_INVALID
                                                                              : PIM_ERROR;
    std::string message = std::string(doing) + ": " + sqlite3_errmsg(s->db);
    if (status == PIM_BUSY)
        message = std::string(doing) + ": the calendar store is busy (another program holds it)";
    return Fail(s, status, message);
}

Stmt::Stmt(PimStore *s, StmtId id) : stmt_(nullptr)
{
    if (s->stmts[id] == nullptr)
        rc_ = sqlite3_prepare_v3(s->db, StmtSql[id], -1, SQLITE_PREPARE_PERSISTENT, &s->stmts[id], nullptr);
    else
        rc_ = SQLITE_OK;
    stmt_ = s->stmts[id];
}

Stmt::Stmt(PimStore *s, const char *text) : stmt_(nullptr)
{
    rc_ = PrepareByText(s, text, &stmt_);
}

int PrepareByText(PimStore *s, const char *text, sqlite3_stmt **out)
{
    sqlite3_stmt *&cached = s->textStmts[text];
    const int rc = cached ? SQLITE_OK : sqlite3_prepare_v3(s->db, text, -1, SQLITE_PREPARE_PERSISTENT, &cached, nullptr);
    *out = cached;
    return rc;
}

// Runs a statement that returns no rows. SQLITE_DONE on success.
PimStatus RunDone(PimStore *s, Stmt &st, const char *doing)
{
    if (!st.ok())
        return SqlFail(s, st.rc(), doing);
    const int rc = st.Step();
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, doing);
}

int Exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// --- Transactions -------------------------------------------------------------

unsigned long PimStatusErrorCode(PimStatus status)
{
    switch (status) {
    case PIM_OK:
        return ERROR_SUCCESS;
    case PIM_BUSY:
        return ERROR_BUSY;
    case PIM_NOT_A_STORE:
        return ERROR_BAD_FORMAT;
    case PIM_NEWER_STORE:
        return ERROR_REVISION_MISMATCH;
    case PIM_DAMAGED:
        return ERROR_FILE_CORRUPT;
    case PIM_DENIED:
        return ERROR_ACCESS_DENIED;
    case PIM_READ_ONLY:
        return ERROR_WRITE_PROTECT;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Runs a statement that begins or ends a transaction level, prepared
// once. An SQLite result code (SQLITE_OK on success).
static int RunLevelStatement(PimStore *s, const char *sql)
{
    sqlite3_stmt *&st = s->levelStmts[sql];
    if (st == nullptr) {
        const int rc = sqlite3_prepare_v3(s->db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

PimStatus PimStoreBegin(PimStore *s)
{
    if (s->readOnly)
        return Fail(s, PIM_READ_ONLY, "change the calendar store " + s->path + ": it is read-only here");
    char sql[40];
    if (s->depth == 0)
        snprintf(sql, sizeof sql, "BEGIN IMMEDIATE");
    else
        snprintf(sql, sizeof sql, "SAVEPOINT level%d", s->depth);
    s->generation++;  // whatever a change does invalidates what was read before it
    const int rc = RunLevelStatement(s, sql);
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
    PimStatus caughtUp = IndexesCatchUp(s);
    if (caughtUp == PIM_OK)
        caughtUp = SearchCatchUp(s);
    if (caughtUp != PIM_OK) {
        PimStoreRollback(s);
        return caughtUp;
    }
    char sql[40];
    if (s->depth == 1)
        snprintf(sql, sizeof sql, "COMMIT");
    else
        snprintf(sql, sizeof sql, "RELEASE level%d", s->depth - 1);
    s->generation++;
    const int rc = RunLevelStatement(s, sql);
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
    SearchForgetHeldBack(s);
    IndexesForgetHeldBack(s);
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

// --- Helpers ------------------------------------------------------------------

std::string JoinTimes(std::vector<PimTime> times)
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

std::vector<PimTime> SplitTimes(const std::string &text)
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
std::shared_ptr<const PimRule> SharedRule(PimStore *s, const std::string &text, std::string *error)
{
    auto it = s->rules.find(text);
    if (it != s->rules.end())
        return it->second;
    auto rule = std::make_shared<PimRule>();
    if (!PimParseRule(text, rule.get(), error))
        return nullptr;
    if (s->rules.size() > 10000)  // bounds the cache of a store of many distinct rules
        s->rules.clear();
    return s->rules.emplace(text, std::move(rule)).first->second;
}

const PimRule *CachedRule(PimStore *s, const std::string &text, std::string *error)
{
    return SharedRule(s, text, error).get();
}

static std::string MakeUid()
{
    std::random_device rd;
    char uid[64];
    snprintf(uid, sizeof uid, "%08x-%04x-%04x-%04x-%04x%08x@mebirako", rd(), rd() & 0xFFFF, rd() & 0xFFFF,
             rd() & 0xFFFF, rd() & 0xFFFF, rd());
    return uid;
}

void ReadFields(const Stmt &st, int first, PimEventFields *f)
{
    st.ColTextInto(first, &f->subject);
    st.ColTextInto(first + 1, &f->location);
    st.ColTextInto(first + 2, &f->categories);
    st.ColTextInto(first + 3, &f->notes);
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
    a->ical = st.ColText(19);
    a->overrides.clear();
    if (ruleLast)
        *ruleLast = st.ColNull(18) ? PIM_TIME_MAX : st.ColInt(18);
}

void ReadOverride(const Stmt &st, int64_t *seriesId, PimOverride *o)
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
    st.Text(23, a.ical);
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
    st.Text(14, o.ical);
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
    PrepareEventText(nullptr, &copy, copy.modified);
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
        a->ical = std::move(copy.ical);
        a->overrides = std::move(copy.overrides);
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
    st.Int(24, a->id);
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

PimStatus StoreRewrite(PimStore *s, PimAppointment *a)
{
    Derived d;
    PimStatus status = Derive(s, *a, &d);
    return status == PIM_OK ? InTransaction(s, [&] { return UpdateRow(s, a, d); }) : status;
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
    status = InTransaction(s, [&] {
        PimAppointment old;
        PimStatus got = PimStoreGet(s, copy.id, &old);
        if (got != PIM_OK)
            return got;
        PrepareEventText(&old, &copy, copy.modified);
        return UpdateRow(s, &copy, d);
    });
    if (status == PIM_OK) {
        a->uid = copy.uid;
        a->modified = copy.modified;
        a->ical = copy.ical;
        a->overrides = copy.overrides;
    }
    return status;
}

PimStatus PimStoreUpsertByUid(PimStore *s, PimAppointment *a, bool *inserted)
{
    if (a->uid.empty())
        return Fail(s, PIM_INVALID, "an appointment without a UID cannot be matched");
    auto upsert = [&] {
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
    };
    // Inside a transaction the lookup and the write belong together already,
    // and the write makes a level of its own: one level less for each event
    // of an import.
    return s->depth > 0 ? upsert() : InTransaction(s, upsert);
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
        o.ical = st.ColText(12);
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

// The appointments a listing statement gives, each with its changed
// occurrences, into *out (replaced).
static PimStatus ListAppointments(PimStore *s, StmtId id, std::vector<PimAppointment> *out)
{
    out->clear();
    ReadScope read(s);
    std::unordered_map<int64_t, size_t> index;
    {
        Stmt st(s, id);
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
        auto it = index.find(st.ColInt(0));
        if (it == index.end())
            continue;
        PimOverride o;
        int64_t seriesId;
        ReadOverride(st, &seriesId, &o);
        o.ical = st.ColText(12);
        (*out)[it->second].overrides.push_back(std::move(o));
    }
    return rc == SQLITE_DONE ? PIM_OK : SqlFail(s, rc, "list changed occurrences");
}

PimStatus PimStoreListAll(PimStore *s, std::vector<PimAppointment> *out)
{
    return ListAppointments(s, STMT_LIST_ALL, out);
}

PimStatus PimStoreListAlarmed(PimStore *s, std::vector<PimAppointment> *out)
{
    return ListAppointments(s, STMT_LIST_ALARMED, out);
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
        const PimOverride *old = OverrideOf(a, override.recurrenceId);
        if (old == nullptr && !HasBaseOccurrence(s, a, ruleLast, override.recurrenceId))
            return Fail(s, PIM_NOT_FOUND, "the series has no occurrence at that time");
        PimOverride change = override;
        PrepareOccurrenceText(a, old, &change, PimNowUtc());
        status = InsertOverride(s, id, change);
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
        PimAppointment after = a;
        after.exdates.push_back(recurrenceId);
        const int64_t now = PimNowUtc();
        PrepareEventText(&a, &after, now);
        Stmt st(s, STMT_SET_EXDATES);
        st.Int(1, id);
        st.Text(2, JoinTimes(after.exdates));
        st.Int(3, now);
        st.Text(4, after.ical);
        return RunDone(s, st, "delete an occurrence");
    });
}
