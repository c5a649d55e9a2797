// Adding and removing an account (or a read-only subscription): its
// calendars found on the server, recorded in the store, its password kept
// in the Secret Service or the passwords file. Shared by mebirako-pim and
// the program's アカウント page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/secrets.h"
#include "platform/pim/calendars.h"
#include "platform/sync/discover.h"

// An account name names calendars ("NAME/...") and a line of the
// passwords file: 1 to 64 bytes, no slash and no control character, not
// the local calendar's name.
bool SyncValidAccountName(const std::string &name);

// An http(s) URL (webcal too for a subscription) with no user or password
// in it; false with the reason in *why.
bool SyncValidServerUrl(const std::string &url, bool subscription, std::string *why);

// Whether the file of a CA certificate to trust (PimAccount::caFile) can
// be read. This function can't fail.
bool SyncCaFileReadable(const std::string &path);

struct SyncAddResult {
    std::vector<PimCalendar> calendars;  // as recorded in the store
    SecretPlace place = SECRET_NOWHERE;  // where the password went (none without a user)
    SyncFailure failure = SYNC_FAIL_NONE;
    std::string error;  // why it failed, "" when added
};

// Finds the account's calendars, records them and keeps the password
// (when the account has a user). Nothing stays recorded when any step
// fails. The store is not written while the server is waited for.
bool SyncAddAccount(PimStore *store, const PimAccount &account, const std::string &password, SyncAddResult *result);

// A change of an account's login: what is unset stays as it is. The URL
// is not among them (another server is another account).
struct SyncAccountChange {
    std::optional<std::string> user;      // "" takes the user and its password away
    std::optional<std::string> password;  // replaces the kept one
    std::optional<std::string> caFile;    // "" trusts the system's certificates again
};

// Changes an account's user, password or CA file without asking its
// server; its calendars, their sync tokens and its appointments stay, so
// the next sync goes on from where the last one ended. *place gets where
// a new password went. False with the reason in *error, nothing changed
// (unknown account, CA file unreadable, a password without a user, a new
// user without a password, the password not kept); true with *error set
// when only an old password could not be forgotten.
bool SyncChangeAccount(PimStore *store, const std::string &name, const SyncAccountChange &change,
                       SecretPlace *place, std::string *error);

// Removes the account, its calendars and their appointments from the
// store (the server keeps them), then forgets its password. *removed gets
// the number of appointments removed. False with the reason in *error when
// the store refused; true with *error set when only the password could not
// be forgotten.
bool SyncRemoveAccount(PimStore *store, const std::string &name, int64_t *removed, std::string *error);
