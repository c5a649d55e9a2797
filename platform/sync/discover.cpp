// Finding an account's calendars, and what the sync shares with it.
#include "platform/sync/discover.h"

#include <set>

static // "ACCOUNT/name", the name made unique among those taken.
std::string CalendarName(const std::string &account, const DavCalendar &c, std::set<std::string> *taken)
{
    std::string base = c.displayName;
    if (base.empty()) {
        std::string path = c.url;
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        base = path.substr(path.find_last_of('/') + 1);
    }
    std::string name = account + "/" + base;
    for (int n = 2; taken->count(name); n++)
        name = account + "/" + base + " (" + std::to_string(n) + ")";
    taken->insert(name);
    return name;
}

SyncFailure SyncFailureOf(const DavError &e)
{
    if (e.failure == HTTP_FAIL_TLS)
        return SYNC_FAIL_TLS;
    if (e.failure != HTTP_FAIL_NONE)
        return SYNC_FAIL_NETWORK;
    return e.status == DAV_AUTH ? SYNC_FAIL_AUTH : SYNC_FAIL_SERVER;
}

HttpSession *SyncOpenSession(const PimAccount &account, const std::string &password)
{
    HttpOptions options;
    options.accountUrl = account.subscription ? SyncSubscriptionUrl(account.url) : account.url;
    options.user = account.user;
    options.password = password;
    options.caFile = account.caFile;
    return HttpSessionOpen(options);
}

std::string SyncSubscriptionUrl(const std::string &url)
{
    if (url.compare(0, 9, "webcal://") == 0)
        return "https://" + url.substr(9);
    if (url.compare(0, 10, "webcals://") == 0)
        return "https://" + url.substr(10);
    return url;
}

bool SyncDiscoverCalendars(const PimAccount &account, const std::string &password,
                           std::vector<PimCalendar> *calendars, std::string *error, SyncFailure *failure)
{
    calendars->clear();
    HttpSession *http = SyncOpenSession(account, password);
    if (!http) {
        *error = "cannot start HTTP";
        return false;
    }
    DavError e;
    std::vector<DavCalendar> found;
    bool ok;
    if (account.subscription) {
        DavObject file;
        ok = DavGet(http, SyncSubscriptionUrl(account.url), &file, &e) == DAV_OK;
        if (ok && file.data.find("BEGIN:VCALENDAR") == std::string::npos) {
            ok = false;
            e.status = DAV_NOT_CALDAV;
            e.message = account.url + " is not an iCalendar file";
        }
        if (ok)
            found.push_back(DavCalendar{account.url, account.name, "", "", "", false, true});
    } else {
        ok = DavDiscover(http, account.url, &found, &e) == DAV_OK;
        if (ok && found.empty()) {
            ok = false;
            e.status = DAV_NOT_CALDAV;
            e.message = account.url + " has no calendar of events";
        }
    }
    HttpSessionClose(http);
    if (!ok) {
        *error = e.message;
        if (failure)
            *failure = SyncFailureOf(e);
        return false;
    }
    std::set<std::string> taken;
    for (const DavCalendar &c : found) {
        PimCalendar cal;
        cal.name = account.subscription ? account.name : CalendarName(account.name, c, &taken);
        cal.url = c.url;
        cal.color = c.color.substr(0, 7);
        cal.readOnly = account.subscription;
        calendars->push_back(cal);
    }
    return true;
}
