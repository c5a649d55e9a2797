// What this connection wrote, noted by SQLite's update hook as each row
// changes, so that a reader of the store after its own writes (the
// reminders) reads only the appointments they touched.
#include "platform/pim/store_internal.h"

#include <algorithm>
#include <cstring>

namespace {

// Past this many, reading the written ones one by one costs more than
// reading everything again.
const size_t MostNamed = 2000;

// The tables whose rows carry nothing a reader of appointments depends on
// (the search's own tables among them).
bool Unrelated(const char *table)
{
    static const char *const tables[] = {"sync_item", "sync_tombstone", "category", "calendar", "account",
                                         "store_info"};
    for (const char *t : tables)
        if (strcmp(table, t) == 0)
            return true;
    return strncmp(table, "search_", 7) == 0;
}

void Noted(void *store, int, const char *, const char *table, sqlite3_int64 rowid)
{
    PimStore *s = static_cast<PimStore *>(store);
    if (strcmp(table, "appointment") != 0) {
        s->writtenUnnamed = s->writtenUnnamed || !Unrelated(table);
        return;
    }
    if (s->written.size() < MostNamed)
        s->written.push_back(rowid);
    else
        s->writtenUnnamed = true;
}

}  // namespace

void NoteWrites(PimStore *s)
{
    sqlite3_update_hook(s->db, Noted, s);
}

bool PimStoreTakeWritten(PimStore *store, std::vector<int64_t> *ids)
{
    ids->swap(store->written);
    store->written.clear();
    std::sort(ids->begin(), ids->end());
    ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
    const bool named = !store->writtenUnnamed;
    store->writtenUnnamed = false;
    return named;
}
