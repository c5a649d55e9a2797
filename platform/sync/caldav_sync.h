// Two-way sync of the store's calendars with CalDAV servers, and the
// refresh of read-only subscriptions.
//
// A sync of a calendar reads first (what changed on the server: by sync
// token where the server offers one, else by ctag and etags), then writes
// into the store in one transaction only what the server sent, then
// uploads what changed here, every write conditional (If-Match with the
// version last seen, If-None-Match: * for a new one) and each recorded as
// soon as the server confirmed it. So a sync that fails at any point has
// changed nothing here that the server did not confirm, and the next one
// goes on from there.
//
// Conflicts: a change on both sides keeps both: the server's version stays
// as the appointment, the local one becomes a new appointment of the same
// calendar, its subject prefixed with SYNC_CONFLICT_PREFIX, uploaded as a
// new event. A deletion on one side and a change on the other keeps the
// changed one. Nothing is deleted on either side that was not deleted on
// the other.
//
// A server object that cannot be read or that the store refuses is
// skipped and named (SyncResult::skipped): the rest of the calendar
// syncs, the local copy of that object (if any) stays as it is, and it is
// not written back over the server's.
#pragma once

#include <string>
#include <vector>

#include "platform/pim/calendars.h"
#include "platform/pim/store.h"
#include "platform/sync/discover.h"

#define SYNC_CONFLICT_PREFIX "【競合】"

struct SyncResult {
    int downloaded = 0;  // events added or changed here from a server
    int uploaded = 0;    // events added or changed on a server from here
    int deleted = 0;     // events deleted here or on a server
    int conflicts = 0;   // events changed on both sides (both kept)
    long requests = 0;   // HTTP requests sent
    std::string error;   // "" when every calendar synced
    std::vector<std::string> warnings;
    // Server objects this side cannot take (left as they are on both
    // sides), each "URL: reason".
    std::vector<std::string> skipped;
};

// Syncs every calendar of the account. Returns true when all completed;
// false with result->error (English, with the server's answer) otherwise.
// Records the outcome on the account (last sync, last error).
bool SyncAccount(PimStore *store, const PimAccount &account, const std::string &password, SyncResult *result,
                 SyncFailure *failure = nullptr);
