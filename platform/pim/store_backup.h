// Copies of the whole calendar store: a backup taken while the program may
// be writing to it, and a backup put back in place of the store.
#pragma once

#include "platform/pim/store.h"

#include <cstdint>
#include <string>

// Writes a consistent copy of the store at storePath (null: the device's
// store) to target: one snapshot of the store, taken with SQLite's backup
// API while other processes go on reading and writing. target is written
// under a temporary name beside it and renamed over it at the end, so a
// failure leaves what was there. The store itself is refused as target.
PimStatus PimStoreBackup(const char *storePath, const char *target, std::string *error);

// A backup checked and ready to be put in place of the store.
struct PimRestore {
    std::string copy;          // the checked copy, beside the store
    int64_t appointments = 0;  // appointments the backup holds
    int64_t current = -1;      // appointments the store holds now; -1 when there is no store
};

// Copies source beside the store and checks the copy: a calendar store
// that this version opens (an older schema is brought up to date in the
// copy; source itself is never written). PIM_NOT_A_STORE with the reason
// when it is not one.
PimStatus PimStorePrepareRestore(const char *storePath, const char *source, PimRestore *restore,
                                 std::string *error);

// Puts the prepared copy in place of the store's content, in one write
// that a running program sees like any other change. What the store held
// before is kept as STORE.before-restore. The copy is removed either way.
PimStatus PimStoreFinishRestore(const char *storePath, PimRestore *restore, std::string *error);

// Removes a prepared copy that is not to be restored.
void PimStoreAbandonRestore(PimRestore *restore);
