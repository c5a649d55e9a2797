// Indexes held back over a large import: rows added in no order of their
// starts reach every page of the range indexes, which then no longer fit
// the page cache, so that each row wrote pages out again. Built once from
// the finished table instead, an index is one sort.
#include "platform/pim/store_internal.h"

// The indexes of appointment rows that an import fills in random order (the
// UID index stays: the import looks its rows up by UID).
static const char *const HeldIndexes =
    "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'appointment' AND name IN "
    "('appointment_range', 'appointment_series_span') ORDER BY name";

// Below this many rows to come, building an index again costs more than
// the pages it saves.
static const size_t HoldBackIndexesMin = 10000;

// The number of appointment rows (*rows), or an SQLite result code.
static int CountRows(PimStore *s, size_t *rows)
{
    Stmt st(s, STMT_COUNT);
    if (!st.ok())
        return st.rc();
    const int rc = st.Step();
    if (rc != SQLITE_ROW)
        return rc;
    *rows = (size_t)st.ColInt(0);
    return SQLITE_OK;
}

// Reads the definitions of the held indexes into s->heldIndexes and drops
// them. An SQLite result code.
static int DropHeldIndexes(PimStore *s)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(s->db, HeldIndexes, -1, &st, nullptr);
    std::vector<std::string> names;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            names.emplace_back((const char *)sqlite3_column_text(st, 0));
            s->heldIndexes.emplace_back((const char *)sqlite3_column_text(st, 1));
        }
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    sqlite3_finalize(st);
    for (size_t i = 0; rc == SQLITE_OK && i < names.size(); i++)
        rc = Exec(s->db, ("DROP INDEX \"" + names[i] + "\"").c_str());
    return rc;
}

PimStatus PimStoreHoldBackIndexes(PimStore *s, size_t rows)
{
    if (s->depth == 0)
        return Fail(s, PIM_INVALID, "hold back the indexes outside a transaction");
    size_t stored = 0;
    if (!s->heldIndexes.empty() || rows < HoldBackIndexesMin)
        return PIM_OK;
    int rc = CountRows(s, &stored);
    if (rc == SQLITE_OK && rows < stored)
        return PIM_OK;  // a small part of the store: its rows go in where they belong
    // The drop is undone with the savepoint it is made in, should the
    // statements below fail; the savepoint's own commit builds nothing.
    s->indexesHeldDepth = s->depth;
    const PimStatus status = InTransaction(s, [&] {
        const int dropped = rc == SQLITE_OK ? DropHeldIndexes(s) : rc;
        return dropped == SQLITE_OK ? PIM_OK : SqlFail(s, dropped, "hold back the indexes");
    });
    if (status != PIM_OK)
        s->heldIndexes.clear();
    return status;
}

PimStatus IndexesCatchUp(PimStore *s)
{
    if (s->heldIndexes.empty() || s->depth > s->indexesHeldDepth)
        return PIM_OK;
    std::vector<std::string> held;
    held.swap(s->heldIndexes);
    for (const std::string &sql : held) {
        const int rc = Exec(s->db, sql.c_str());
        if (rc != SQLITE_OK)
            return SqlFail(s, rc, "build the calendar's indexes again");
    }
    return PIM_OK;
}

void IndexesForgetHeldBack(PimStore *s)
{
    // A rollback of the level that dropped them brought them back.
    if (!s->heldIndexes.empty() && s->depth < s->indexesHeldDepth)
        s->heldIndexes.clear();
}
