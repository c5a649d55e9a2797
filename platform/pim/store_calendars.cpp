// Calendars, accounts and the sync's record in the calendar store.
#include "platform/pim/calendars.h"
#include "platform/pim/store_internal.h"

namespace {

// A statement of the store's cache (prepared on first use, kept until the
// store closes; texts are string literals, so their address is the key),
// reset and unbound when the holder goes out of scope.
class Sql {
public:
    Sql(PimStore *s, const char *text) : s_(s)
    {
        prepared_ = PrepareByText(s, text, &stmt_);
        rc_ = prepared_;
    }
    ~Sql()
    {
        if (stmt_) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }
    Sql(const Sql &) = delete;
    Sql &operator=(const Sql &) = delete;
    bool ok() const { return prepared_ == SQLITE_OK; }
    void Int(int i, int64_t v)
    {
        if (stmt_)
            sqlite3_bind_int64(stmt_, i, v);
    }
    void Text(int i, const std::string &v)
    {
        if (stmt_)
            sqlite3_bind_text(stmt_, i, v.data(), (int)v.size(), SQLITE_TRANSIENT);
    }
    int Step() { return rc_ = sqlite3_step(stmt_); }
    bool Row() { return Step() == SQLITE_ROW; }
    int64_t ColInt(int c) const { return sqlite3_column_int64(stmt_, c); }
    std::string ColText(int c) const
    {
        const unsigned char *t = sqlite3_column_text(stmt_, c);
        return t ? std::string((const char *)t, (size_t)sqlite3_column_bytes(stmt_, c)) : std::string();
    }
    // The status of a finished statement: PIM_OK after its last row.
    PimStatus Done(const char *doing)
    {
        return rc_ == SQLITE_DONE || rc_ == SQLITE_ROW || rc_ == SQLITE_OK ? PIM_OK : SqlFail(s_, rc_, doing);
    }
    // Runs a statement without rows.
    PimStatus Run(const char *doing)
    {
        if (!ok())
            return SqlFail(s_, rc_, doing);
        Step();
        if (rc_ == SQLITE_CONSTRAINT)
            return Fail(s_, PIM_EXISTS, std::string(doing) + ": " + sqlite3_errmsg(s_->db));
        return rc_ == SQLITE_DONE ? PIM_OK : SqlFail(s_, rc_, doing);
    }

private:
    PimStore *s_;
    sqlite3_stmt *stmt_ = nullptr;
    int prepared_;  // of the preparation
    int rc_;        // of the last step
};

#define CALENDAR_COLUMNS "id, name, account, url, color, read_only, ctag, sync_token"

PimCalendar ReadCalendar(const Sql &q)
{
    PimCalendar c;
    c.id = q.ColInt(0);
    c.name = q.ColText(1);
    c.account = q.ColText(2);
    c.url = q.ColText(3);
    c.color = q.ColText(4);
    c.readOnly = q.ColInt(5) != 0;
    c.ctag = q.ColText(6);
    c.syncToken = q.ColText(7);
    return c;
}

// The one calendar a query with a bound key finds.
PimStatus FindOneCalendar(PimStore *s, Sql &q, const std::string &key, PimCalendar *out)
{
    if (!q.ok())
        return q.Done("reading a calendar");
    if (q.Row()) {
        *out = ReadCalendar(q);
        return PIM_OK;
    }
    PimStatus st = q.Done("reading a calendar");
    return st != PIM_OK ? st : Fail(s, PIM_NOT_FOUND, "no calendar " + key);
}

PimStatus InsertCalendar(PimStore *s, PimCalendar *c)
{
    Sql q(s, "INSERT INTO calendar (name, account, url, color, read_only, ctag, sync_token) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    q.Text(1, c->name);
    q.Text(2, c->account);
    q.Text(3, c->url);
    q.Text(4, c->color);
    q.Int(5, c->readOnly);
    q.Text(6, c->ctag);
    q.Text(7, c->syncToken);
    PimStatus st = q.Run("adding a calendar");
    if (st == PIM_OK)
        c->id = sqlite3_last_insert_rowid(s->db);
    else if (st == PIM_EXISTS)
        Fail(s, PIM_EXISTS, "a calendar named " + c->name + " exists already");
    return st;
}

PimAccount ReadAccount(const Sql &q)
{
    PimAccount a;
    a.name = q.ColText(0);
    a.url = q.ColText(1);
    a.user = q.ColText(2);
    a.caFile = q.ColText(3);
    a.subscription = q.ColInt(4) != 0;
    a.lastSync = q.ColInt(5);
    a.lastError = q.ColText(6);
    return a;
}

// Runs a statement without rows, its parameters ?1 (a number) and ?2 (a
// text, when given).
PimStatus RunWith(PimStore *s, const char *sql, int64_t a, const std::string *b, const char *doing)
{
    Sql q(s, sql);
    q.Int(1, a);
    if (b)
        q.Text(2, *b);
    return q.Run(doing);
}

}  // namespace

// --- Calendars ----------------------------------------------------------------

PimStatus PimStoreListCalendars(PimStore *s, std::vector<PimCalendar> *out)
{
    out->clear();
    Sql q(s, "SELECT " CALENDAR_COLUMNS " FROM calendar ORDER BY id");
    while (q.ok() && q.Row())
        out->push_back(ReadCalendar(q));
    return q.Done("listing the calendars");
}

PimStatus PimStoreFindCalendar(PimStore *s, const std::string &name, PimCalendar *out)
{
    Sql q(s, "SELECT " CALENDAR_COLUMNS " FROM calendar WHERE name = ?1");
    q.Text(1, name);
    return FindOneCalendar(s, q, name, out);
}

PimStatus PimStoreGetCalendar(PimStore *s, int64_t id, PimCalendar *out)
{
    Sql q(s, "SELECT " CALENDAR_COLUMNS " FROM calendar WHERE id = ?1");
    q.Int(1, id);
    return FindOneCalendar(s, q, std::to_string(id), out);
}

PimStatus PimStoreUpdateCalendar(PimStore *s, const PimCalendar &c)
{
    return InTransaction(s, [&] {
        Sql q(s, "UPDATE calendar SET name = ?2, color = ?3, read_only = ?4, ctag = ?5, sync_token = ?6 "
                 "WHERE id = ?1");
        q.Int(1, c.id);
        q.Text(2, c.name);
        q.Text(3, c.color);
        q.Int(4, c.readOnly);
        q.Text(5, c.ctag);
        q.Text(6, c.syncToken);
        PimStatus st = q.Run("updating a calendar");
        if (st == PIM_OK && sqlite3_changes(s->db) == 0)
            return Fail(s, PIM_NOT_FOUND, "no calendar " + std::to_string(c.id));
        return st;
    });
}

PimStatus PimStoreDefaultCalendar(PimStore *s, int64_t *id)
{
    *id = PIM_LOCAL_CALENDAR;
    Sql q(s, "SELECT CAST(value AS INTEGER) FROM store_info WHERE key = 'default_calendar'");
    if (q.ok() && q.Row())
        *id = q.ColInt(0);
    return q.Done("reading the default calendar");
}

PimStatus PimStoreSetDefaultCalendar(PimStore *s, int64_t id)
{
    return InTransaction(s, [&] {
        PimCalendar c;
        PimStatus st = PimStoreGetCalendar(s, id, &c);
        if (st != PIM_OK)
            return st;
        return RunWith(s, "INSERT OR REPLACE INTO store_info (key, value) VALUES ('default_calendar', ?1)", id,
                       nullptr, "choosing the default calendar");
    });
}

PimStatus PimStoreCalendarOf(PimStore *s, int64_t appointmentId, int64_t *calendarId)
{
    Sql q(s, "SELECT calendar_id FROM appointment WHERE id = ?1");
    q.Int(1, appointmentId);
    if (q.ok() && q.Row()) {
        *calendarId = q.ColInt(0);
        return PIM_OK;
    }
    PimStatus st = q.Done("reading an appointment's calendar");
    return st != PIM_OK ? st : Fail(s, PIM_NOT_FOUND, "no appointment " + std::to_string(appointmentId));
}

PimStatus PimStoreFindUid(PimStore *s, const std::string &uid, int64_t *id, int64_t *calendarId)
{
    Sql q(s, "SELECT id, calendar_id FROM appointment WHERE uid = ?1");
    q.Text(1, uid);
    if (q.ok() && q.Row()) {
        *id = q.ColInt(0);
        *calendarId = q.ColInt(1);
        return PIM_OK;
    }
    PimStatus st = q.Done("finding an appointment");
    return st != PIM_OK ? st : Fail(s, PIM_NOT_FOUND, "no appointment of UID " + uid);
}

PimStatus PimStoreCalendarsOfAll(PimStore *s, std::vector<std::pair<int64_t, int64_t>> *out)
{
    out->clear();
    Sql q(s, "SELECT id, calendar_id FROM appointment ORDER BY id");
    while (q.ok() && q.Row())
        out->emplace_back(q.ColInt(0), q.ColInt(1));
    return q.Done("reading the appointments' calendars");
}

PimStatus PimStoreMoveToCalendar(PimStore *s, int64_t appointmentId, int64_t calendarId)
{
    return InTransaction(s, [&] {
        PimCalendar c;
        PimStatus st = PimStoreGetCalendar(s, calendarId, &c);
        if (st != PIM_OK)
            return st;
        Sql q(s, "UPDATE appointment SET calendar_id = ?1 WHERE id = ?2");
        q.Int(1, calendarId);
        q.Int(2, appointmentId);
        st = q.Run("moving an appointment");
        if (st == PIM_OK && sqlite3_changes(s->db) == 0)
            return Fail(s, PIM_NOT_FOUND, "no appointment " + std::to_string(appointmentId));
        return st;
    });
}

// --- Accounts -----------------------------------------------------------------

PimStatus PimStoreAddAccount(PimStore *s, const PimAccount &a, std::vector<PimCalendar> *calendars)
{
    return InTransaction(s, [&] {
        Sql q(s, "INSERT INTO account (name, url, user, ca_file, subscription) VALUES (?1, ?2, ?3, ?4, ?5)");
        q.Text(1, a.name);
        q.Text(2, a.url);
        q.Text(3, a.user);
        q.Text(4, a.caFile);
        q.Int(5, a.subscription);
        PimStatus st = q.Run("adding an account");
        if (st == PIM_EXISTS)
            return Fail(s, PIM_EXISTS, "an account named " + a.name + " exists already");
        for (PimCalendar &c : *calendars) {
            c.account = a.name;
            if (st == PIM_OK)
                st = InsertCalendar(s, &c);
        }
        return st;
    });
}

PimStatus PimStoreListAccounts(PimStore *s, std::vector<PimAccount> *out)
{
    out->clear();
    Sql q(s, "SELECT name, url, user, ca_file, subscription, last_sync, last_error FROM account ORDER BY name");
    while (q.ok() && q.Row())
        out->push_back(ReadAccount(q));
    return q.Done("listing the accounts");
}

PimStatus PimStoreGetAccount(PimStore *s, const std::string &name, PimAccount *out)
{
    Sql q(s, "SELECT name, url, user, ca_file, subscription, last_sync, last_error FROM account WHERE name = ?1");
    q.Text(1, name);
    if (q.ok() && q.Row()) {
        *out = ReadAccount(q);
        return PIM_OK;
    }
    PimStatus st = q.Done("reading an account");
    return st != PIM_OK ? st : Fail(s, PIM_NOT_FOUND, "no account " + name);
}

PimStatus PimStoreRemoveAccount(PimStore *s, const std::string &name, int64_t *removed)
{
    return InTransaction(s, [&] {
        PimAccount a;
        PimStatus st = PimStoreGetAccount(s, name, &a);
        if (st != PIM_OK)
            return st;
        // Items first: the appointments go from this store only, so no
        // tombstone may be left for the sync.
        static const char *const steps[] = {
            "DELETE FROM sync_item WHERE appointment_id IN (SELECT a.id FROM appointment a JOIN calendar c"
            " ON a.calendar_id = c.id WHERE c.account = ?2)",
            "DELETE FROM appointment WHERE calendar_id IN (SELECT id FROM calendar WHERE account = ?2)",
            "DELETE FROM sync_tombstone WHERE calendar_id IN (SELECT id FROM calendar WHERE account = ?2)",
            "DELETE FROM store_info WHERE key = 'default_calendar' AND CAST(value AS INTEGER) IN"
            " (SELECT id FROM calendar WHERE account = ?2)",
            "DELETE FROM calendar WHERE account = ?2",
            "DELETE FROM account WHERE name = ?2",
        };
        int64_t count = 0;
        for (size_t i = 0; i < sizeof steps / sizeof *steps && st == PIM_OK; i++) {
            st = RunWith(s, steps[i], 0, &name, "removing an account");
            if (i == 1)
                count = sqlite3_changes(s->db);
        }
        if (removed)
            *removed = count;
        return st;
    });
}

PimStatus PimStoreSetAccountLogin(PimStore *s, const std::string &name, const std::string &user,
                                  const std::string &caFile)
{
    return InTransaction(s, [&] {
        Sql q(s, "UPDATE account SET user = ?2, ca_file = ?3 WHERE name = ?1");
        q.Text(1, name);
        q.Text(2, user);
        q.Text(3, caFile);
        PimStatus st = q.Run("changing an account");
        if (st == PIM_OK && sqlite3_changes(s->db) == 0)
            return Fail(s, PIM_NOT_FOUND, "no account " + name);
        return st;
    });
}

PimStatus PimStoreSetSyncResult(PimStore *s, const std::string &account, int64_t when, const std::string &error)
{
    return InTransaction(s, [&] {
        Sql q(s, error.empty() ? "UPDATE account SET last_sync = ?2, last_error = '' WHERE name = ?1"
                               : "UPDATE account SET last_error = ?3 WHERE name = ?1");
        q.Text(1, account);
        q.Int(2, when);
        q.Text(3, error);
        return q.Run("recording a sync");
    });
}

// --- The sync's record ----------------------------------------------------------

PimStatus PimStoreSyncItems(PimStore *s, int64_t calendarId, std::vector<PimSyncItem> *out)
{
    out->clear();
    Sql q(s, "SELECT i.appointment_id, a.uid, i.href, i.etag, i.dirty FROM sync_item i JOIN appointment a"
             " ON a.id = i.appointment_id WHERE a.calendar_id = ?1 ORDER BY i.href");
    q.Int(1, calendarId);
    while (q.ok() && q.Row())
        out->push_back(PimSyncItem{q.ColInt(0), q.ColText(1), q.ColText(2), q.ColText(3), q.ColInt(4) != 0});
    return q.Done("reading the sync's record");
}

PimStatus PimStoreUnsyncedAppointments(PimStore *s, int64_t calendarId, std::vector<PimSyncItem> *out)
{
    out->clear();
    Sql q(s, "SELECT a.id, a.uid FROM appointment a LEFT JOIN sync_item i ON i.appointment_id = a.id"
             " WHERE a.calendar_id = ?1 AND i.appointment_id IS NULL ORDER BY a.id");
    q.Int(1, calendarId);
    while (q.ok() && q.Row()) {
        PimSyncItem item;
        item.appointmentId = q.ColInt(0);
        item.uid = q.ColText(1);
        item.dirty = true;
        out->push_back(item);
    }
    return q.Done("reading the sync's record");
}

PimStatus PimStoreSetSyncItem(PimStore *s, const PimSyncItem &item)
{
    return InTransaction(s, [&] {
        Sql q(s, "INSERT OR REPLACE INTO sync_item (appointment_id, href, etag, dirty) VALUES (?1, ?2, ?3, ?4)");
        q.Int(1, item.appointmentId);
        q.Text(2, item.href);
        q.Text(3, item.etag);
        q.Int(4, item.dirty);
        return q.Run("recording a synced appointment");
    });
}

PimStatus PimStoreDropSyncItem(PimStore *s, int64_t appointmentId)
{
    return InTransaction(s, [&] {
        return RunWith(s, "DELETE FROM sync_item WHERE appointment_id = ?1", appointmentId, nullptr,
                       "forgetting a synced appointment");
    });
}

PimStatus PimStoreTombstones(PimStore *s, int64_t calendarId, std::vector<PimTombstone> *out)
{
    out->clear();
    Sql q(s, "SELECT href, etag FROM sync_tombstone WHERE calendar_id = ?1 ORDER BY href");
    q.Int(1, calendarId);
    while (q.ok() && q.Row())
        out->push_back(PimTombstone{q.ColText(0), q.ColText(1)});
    return q.Done("reading the deleted appointments");
}

PimStatus PimStoreDropTombstone(PimStore *s, int64_t calendarId, const std::string &href)
{
    return InTransaction(s, [&] {
        return RunWith(s, "DELETE FROM sync_tombstone WHERE calendar_id = ?1 AND href = ?2", calendarId, &href,
                       "forgetting a deleted appointment");
    });
}

PimStatus PimStoreCalendarQuiet(PimStore *s, int64_t calendarId, bool *quiet)
{
    Sql q(s, "SELECT EXISTS (SELECT 1 FROM sync_item i JOIN appointment a ON a.id = i.appointment_id"
             " WHERE a.calendar_id = ?1 AND i.dirty)"
             " OR EXISTS (SELECT 1 FROM sync_tombstone WHERE calendar_id = ?1)"
             " OR EXISTS (SELECT 1 FROM appointment a LEFT JOIN sync_item i ON i.appointment_id = a.id"
             " WHERE a.calendar_id = ?1 AND i.appointment_id IS NULL)");
    q.Int(1, calendarId);
    *quiet = false;
    if (q.ok() && q.Row())
        *quiet = q.ColInt(0) == 0;
    return q.Done("reading the sync's record");
}
