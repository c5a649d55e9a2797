// Calendars and accounts of the calendar store, and what the sync keeps
// of each appointment that lives on a server.
//
// Every appointment belongs to one calendar: the local calendar
// (PIM_LOCAL_CALENDAR), or a calendar of an account (a CalDAV server's
// collection, or a read-only subscription to an iCalendar file). A new
// appointment goes to the default calendar unless it is moved.
//
// The store itself keeps the sync's record current (see the schema): any
// change of an appointment of a server's calendar marks it dirty; deleting
// it, or moving it to another calendar, leaves a tombstone so that the sync
// deletes the server's copy. Passwords are never kept here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pim/store.h"

#define PIM_LOCAL_CALENDAR 1
#define PIM_LOCAL_CALENDAR_NAME "ローカル"

struct PimCalendar {
    int64_t id = 0;
    std::string name;     // unique: "ローカル", or "ACCOUNT/display name"
    std::string account;  // "" for the local calendar
    std::string url;      // the collection (or subscribed file)
    std::string color;    // "#RRGGBB" from the server, "" for none
    bool readOnly = false;
    std::string ctag;       // as last synced
    std::string syncToken;  // as last synced
};

struct PimAccount {
    std::string name;
    std::string url;
    std::string user;
    std::string caFile;      // certificate file to trust, "" for the system's
    bool subscription = false;  // a read-only iCalendar file, not a CalDAV server
    int64_t lastSync = 0;    // UTC instant of the last sync that completed, 0 never
    std::string lastError;   // of the last sync, "" when it completed
};

// An appointment as it lives on a server.
struct PimSyncItem {
    int64_t appointmentId = 0;
    std::string uid;
    std::string href;  // absolute URL of the calendar object
    std::string etag;  // the server's version last seen
    bool dirty = false;  // changed here since
};

// A deleted (or moved away) appointment whose server copy is still to go.
struct PimTombstone {
    std::string href;
    std::string etag;
};

// --- Calendars ----------------------------------------------------------------

// All calendars, local first, then by id. *out is replaced.
PimStatus PimStoreListCalendars(PimStore *store, std::vector<PimCalendar> *out);

// The calendar of that name or id. PIM_NOT_FOUND when there is none.
PimStatus PimStoreFindCalendar(PimStore *store, const std::string &name, PimCalendar *out);
PimStatus PimStoreGetCalendar(PimStore *store, int64_t id, PimCalendar *out);

// Rewrites a calendar's name, colour, read-only flag, ctag and sync token.
PimStatus PimStoreUpdateCalendar(PimStore *store, const PimCalendar &calendar);

// The default calendar's id (the local one until another is chosen).
PimStatus PimStoreDefaultCalendar(PimStore *store, int64_t *id);
PimStatus PimStoreSetDefaultCalendar(PimStore *store, int64_t id);

// The calendar of an appointment. PIM_NOT_FOUND when there is none.
PimStatus PimStoreCalendarOf(PimStore *store, int64_t appointmentId, int64_t *calendarId);

// The id and calendar of the appointment of a UID, without reading it.
// PIM_NOT_FOUND when no appointment has that UID.
PimStatus PimStoreFindUid(PimStore *store, const std::string &uid, int64_t *id, int64_t *calendarId);

// The calendar of every appointment, as (appointment id, calendar id)
// pairs in appointment id order. *out is replaced.
PimStatus PimStoreCalendarsOfAll(PimStore *store, std::vector<std::pair<int64_t, int64_t>> *out);

// Moves an appointment to another calendar (its server copy, if any, is
// deleted by the next sync, and it is uploaded to the new calendar's).
// PIM_NOT_FOUND for an unknown appointment or calendar.
PimStatus PimStoreMoveToCalendar(PimStore *store, int64_t appointmentId, int64_t calendarId);

// --- Accounts -----------------------------------------------------------------

// Adds an account with its calendars (each calendar's id is set) in one
// transaction. PIM_EXISTS when the account or a calendar name is taken.
PimStatus PimStoreAddAccount(PimStore *store, const PimAccount &account, std::vector<PimCalendar> *calendars);

// Accounts by name. *out is replaced.
PimStatus PimStoreListAccounts(PimStore *store, std::vector<PimAccount> *out);
PimStatus PimStoreGetAccount(PimStore *store, const std::string &name, PimAccount *out);

// Removes an account, its calendars and their appointments from the store
// (never from the server). A default calendar among them falls back to the
// local one. *removed (may be null) receives the number of appointments.
PimStatus PimStoreRemoveAccount(PimStore *store, const std::string &name, int64_t *removed);

// Sets the user and the CA file of an account; its calendars, their sync
// tokens and its appointments stay as they are. PIM_NOT_FOUND for an
// unknown account.
PimStatus PimStoreSetAccountLogin(PimStore *store, const std::string &name, const std::string &user,
                                  const std::string &caFile);

// Records the outcome of a sync: lastSync is set when error is "".
PimStatus PimStoreSetSyncResult(PimStore *store, const std::string &account, int64_t when,
                                const std::string &error);

// --- The sync's record ----------------------------------------------------------

// The items of a calendar, by href. *out is replaced.
PimStatus PimStoreSyncItems(PimStore *store, int64_t calendarId, std::vector<PimSyncItem> *out);

// Appointments of a calendar that have no item yet (new here), with their
// UIDs. *out is replaced.
PimStatus PimStoreUnsyncedAppointments(PimStore *store, int64_t calendarId, std::vector<PimSyncItem> *out);

// Records (or replaces) an appointment's item.
PimStatus PimStoreSetSyncItem(PimStore *store, const PimSyncItem &item);

// Forgets an appointment's item without a tombstone (before deleting an
// appointment the server deleted).
PimStatus PimStoreDropSyncItem(PimStore *store, int64_t appointmentId);

// The tombstones of a calendar, and the removal of one once the server's
// copy is gone. *out is replaced.
PimStatus PimStoreTombstones(PimStore *store, int64_t calendarId, std::vector<PimTombstone> *out);
PimStatus PimStoreDropTombstone(PimStore *store, int64_t calendarId, const std::string &href);

// True when nothing of the calendar changed here since the last sync: no
// dirty item, no tombstone, no new appointment. A cheap test before a sync
// asks the server anything else.
PimStatus PimStoreCalendarQuiet(PimStore *store, int64_t calendarId, bool *quiet);
