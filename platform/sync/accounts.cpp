/*
 * Checks account names, URLs and CA files, and adds, changes or removes an account in two places:
 * the store, which holds the account and its calendars, and the secret keeper, which holds the
 * password. No transaction spans both, so adding and changing write the store first and undo that
 * when the password can't be kept. A removal is not undone: a password left behind is only
 * reported. The name and URL checks are not called by these operations, and no state is kept
 * between calls.
 */
#include "platform/sync/accounts.h"

#include <unistd.h>

bool SyncValidAccountName(const std::string &name)
{
    // The length counts bytes, so 21 kana of three UTF-8 bytes each (63) fit and 22 (66) do not.
    if (name.empty() || name.size() > 64 || name == PIM_LOCAL_CALENDAR_NAME)
        return false;
    // Read as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative and fall
    // under 0x20, refusing Japanese names.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/')
            return false;
    return true;
}

bool SyncCaFileReadable(const std::string &path)
{
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}

bool SyncValidServerUrl(const std::string &url, bool subscription, std::string *why)
{
    bool scheme = url.compare(0, 8, "https://") == 0 || url.compare(0, 7, "http://") == 0 ||
                  (subscription && (url.compare(0, 9, "webcal://") == 0 || url.compare(0, 10, "webcals://") == 0));
    if (!scheme) {
        *why = subscription ? "the URL must begin with https://, http:// or webcal://"
                            : "the URL must begin with https:// or http://";
        return false;
    }
    size_t host = url.find("://") + 3;
    size_t end = url.find_first_of("/?#", host);
    // Only the part before the first /, ? or # is searched, so an @ in a path or query is allowed.
    if (url.substr(host, end == std::string::npos ? std::string::npos : end - host).find('@') != std::string::npos) {
        *why = "put no user or password in the URL; name the user with --user";
        return false;
    }
    return true;
}

bool SyncAddAccount(PimStore *store, const PimAccount &account, const std::string &password, SyncAddResult *result)
{
    *result = SyncAddResult();
    if (!SyncDiscoverCalendars(account, password, &result->calendars, &result->error, &result->failure))
        return false;
    if (PimStoreAddAccount(store, account, &result->calendars) != PIM_OK) {
        result->error = PimStoreError(store);
        result->failure = SYNC_FAIL_STORE;
        return false;
    }
    if (account.user.empty())
        return true;
    std::string why;
    if (SecretSave(account.name, password, &result->place, &why))
        return true;
    PimStoreRemoveAccount(store, account.name, nullptr);
    result->error = "cannot keep the password: " + why + "; the account was not added";
    result->failure = SYNC_FAIL_STORE;
    return false;
}

// Why a change can't be made to account, "" when it can.
static std::string ChangeRefusal(const PimAccount &account, const SyncAccountChange &change)
{
    const std::string user = change.user.value_or(account.user);
    if (change.caFile && !change.caFile->empty() && !SyncCaFileReadable(*change.caFile))
        return "cannot read the certificate file " + *change.caFile;
    if (user.empty() && change.password)
        return "a password needs a user";
    // Only an account that had no user needs a password here; going from one user to another
    // without one keeps the old password in use.
    if (!user.empty() && account.user.empty() && !change.password)
        return "a new user needs its password";
    return "";
}

bool SyncChangeAccount(PimStore *store, const std::string &name, const SyncAccountChange &change,
                       SecretPlace *place, std::string *error)
{
    *place = SECRET_NOWHERE;
    PimAccount account;
    if (PimStoreGetAccount(store, name, &account) != PIM_OK) {
        *error = PimStoreError(store);
        return false;
    }
    *error = ChangeRefusal(account, change);
    if (!error->empty())
        return false;
    const std::string user = change.user.value_or(account.user);
    if (PimStoreSetAccountLogin(store, name, user, change.caFile.value_or(account.caFile)) != PIM_OK) {
        *error = PimStoreError(store);
        return false;
    }
    std::string why;
    if (change.password && !SecretSave(name, *change.password, place, &why)) {
        // account was read before the write above, so it still holds the old user and CA file to
        // put back.
        PimStoreSetAccountLogin(store, name, account.user, account.caFile);
        *error = "cannot keep the password: " + why + "; the account was not changed";
        return false;
    }
    // Reached with the new login already stored; only an account that just lost its user has a
    // password to forget.
    if (user.empty() && !account.user.empty() && !SecretForget(name, &why))
        *error = "the account is changed, but its old password is still kept: " + why;
    return true;
}

bool SyncRemoveAccount(PimStore *store, const std::string &name, int64_t *removed, std::string *error)
{
    error->clear();
    if (PimStoreRemoveAccount(store, name, removed) != PIM_OK) {
        *error = PimStoreError(store);
        return false;
    }
    std::string why;
    if (!SecretForget(name, &why))
        *error = "the account is removed, but its password is still kept: " + why;
    return true;
}
