// The search index's part of the store's schema. Internal to the store's
// files.
#pragma once

#include <sqlite3.h>


// Registers the functions the index's triggers call on a connection:
// mebirako_fold(text), and mebirako_search_live(), which is false while
// *heldBack (set to the connection's flag, false at first) is true. Every
// connection that writes to a store must have them. Returns an SQLite
// result code.
int PimSearchRegisterFunctions(sqlite3 *db, bool **heldBack);

// Makes the triggers that rewrite an appointment's search row again in
// their present form (each held back while mebirako_search_live() is
// false). Runs inside the migration's transaction. Returns an SQLite
// result code.
int PimSearchReplaceTriggers(sqlite3 *db);

// Adds the index (its tables and the triggers that keep it) to a store and
// fills it from the appointments there. Runs inside the migration's
// transaction. Returns an SQLite result code.
int PimSearchCreateSchema(sqlite3 *db);
