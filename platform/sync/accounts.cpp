#include "platform/sync/accounts.h"

#include <unistd.h>

bool SyncValidAccountName(const std::string &name)
{
    if (name.empty() || name.size() > 64 || name == PIM_LOCAL_CALENDAR_NAME)
        return false;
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
