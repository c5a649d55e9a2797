// The search index's part of the store's schema. Internal to the store's
// files.
#pragma once

#include <sqlite3.h>


// Registers the folding function the index's triggers call
// (mebirako_fold(text)) on a connection. Every connection that writes to a
// store must have it. Returns an SQLite result code.
int PimSearchRegisterFunctions(sqlite3 *db);

// Adds the index (its tables and the triggers that keep it) to a store and
// fills it from the appointments there. Runs inside the migration's
// transaction. Returns an SQLite result code.
int PimSearchCreateSchema(sqlite3 *db);
