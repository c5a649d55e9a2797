// The calendars an account's URL leads to, and the HTTP session an
// account's sync and discovery use.
#pragma once

#include <string>
#include <vector>

#include "platform/net/dav.h"
#include "platform/pim/calendars.h"

// Why an account's sync or discovery failed, for a message of the
// program's own.
enum SyncFailure {
    SYNC_FAIL_NONE = 0,
    SYNC_FAIL_NETWORK,   // no connection, dropped, timed out
    SYNC_FAIL_TLS,       // certificate not trusted
    SYNC_FAIL_AUTH,      // user or password refused
    SYNC_FAIL_SERVER,    // the server answered with an error
    SYNC_FAIL_STORE,     // the calendar store could not be written
};

// The calendars an account's URL leads to, named "ACCOUNT/display name"
// (read-only for a subscription, whose URL may be webcal://). Returns
// false with the reason in *error (and *failure, may be null).
bool SyncDiscoverCalendars(const PimAccount &account, const std::string &password,
                           std::vector<PimCalendar> *calendars, std::string *error, SyncFailure *failure = nullptr);

// The URL a subscription fetches (webcal:// is https://).
std::string SyncSubscriptionUrl(const std::string &url);

// The failure kind of a DAV error. This function can't fail.
SyncFailure SyncFailureOf(const DavError &error);

// A session for the account: credentials only for its hosts, its
// certificate file trusted. Null when libcurl cannot start.
HttpSession *SyncOpenSession(const PimAccount &account, const std::string &password);
