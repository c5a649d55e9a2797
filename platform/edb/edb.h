// The device's database engine, as far as the program uses it: the
// volume "\pim.vol" and its category database "CategoryMainDB", read record
// by record. Categories live in the calendar store (platform/pim), so the
// volume is that store's file; the database is a snapshot of the store's
// category list taken when it is opened, in the list's stable order.
//
// Handles of sessions and databases are the layer's own objects, closed
// with CloseHandle. Everything here runs on the one user-interface thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/pim/propval.h"

// A mounted volume's identity, filled in by the mount.
struct CEGUID {
    DWORD Data1;
    DWORD Data2;
    DWORD Data3;
    DWORD Data4;
};

#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#endif
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4

// Seek types.
#define CEDB_SEEK_BEGINNING 0x00000010
#define CEDB_SEEK_CURRENT 0x00000020

// CeReadRecordPropsEx flag: the call may allocate or grow *buffer.
#define CEDB_ALLOWREALLOC 0x00000001

// Properties of a category record: its number and its name.
#define PROPID_CATEGORY_NUMBER 0x00010066u
#define PROPID_CATEGORY_NAME 0x0002001Fu

// Mounts a volume. name "\pim.vol" (any case) is the device's calendar
// store at DeviceStorePath(), made with its folders on first use whatever
// the flags say (a new store holds the four standard categories). Fills
// *volume. Returns FALSE for another name or a store that cannot be opened
// (the reason goes to stderr).
BOOL CeMountDBVolEx(CEGUID *volume, const WCHAR *name, void *options, DWORD flags);

// Unmounts a volume; sessions and databases still open on it fail from then
// on. Returns FALSE for a volume that is not mounted.
BOOL CeUnmountDBVol(CEGUID *volume);

// The program rests: each mounted volume's store hands back the file pages
// its readings mapped (PimStoreReleaseMapping). This function can't fail.
void EdbRest(void);

// A session on a mounted volume, or INVALID_HANDLE_VALUE.
HANDLE CeCreateSession(CEGUID *volume);

// Opens a database of the session's volume by name ("CategoryMainDB"); oid,
// sort, flags and notify are accepted and not used. INVALID_HANDLE_VALUE
// when the volume has no database of that name or cannot be read. The
// database is positioned before its first record.
HANDLE CeOpenDatabaseInSession(HANDLE session, CEGUID *volume, CEOID *oid, const WCHAR *name, void *sort,
                               DWORD flags, void *notify);

// Moves to a record: CEDB_SEEK_BEGINNING to record number value (0 the
// first), CEDB_SEEK_CURRENT by value records (DWORD, read as signed).
// Returns the record's identifier, or 0 (position unchanged) when there is
// no such record; *index (may be null) receives its number.
CEOID CeSeekDatabaseEx(HANDLE database, DWORD seekType, DWORD value, WORD valueFlags, DWORD *index);

// Reads properties of the current record, in the order of ids, into one
// block: count CEPROPVAL entries followed by their strings. With
// CEDB_ALLOWREALLOC the block is allocated (or grown) on heap and *buffer
// and *size updated; without it, *buffer of *size bytes must be large
// enough. A property the record lacks gets CEDB_PROPNOTFOUND in wFlags.
// Returns the record's identifier, or 0 on failure (no current record,
// block too small, no memory). The caller frees the block with HeapFree.
CEOID CeReadRecordPropsEx(HANDLE database, DWORD flags, WORD *count, CEPROPID *ids, BYTE **buffer, DWORD *size,
                          HANDLE heap);

// Closes a session or database handle. FALSE for anything else.
BOOL CloseHandle(HANDLE handle);
