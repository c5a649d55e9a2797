// An account of a test server's user in a store, as adding it in the
// program would leave it.
#pragma once

#include <string>
#include <vector>

#include "platform/pim/calendars.h"
#include "platform/pim/store.h"
#include "platform/sync/discover.h"
#include "tests/net/dav_server.h"

// Adds *account (its name and url set) to store as server's user, with the
// calendars discovery finds at its url (into *calendars); false with the
// reason in *error.
inline bool AddDavAccount(PimStore *store, const DavServer &server, PimAccount *account,
                          std::vector<PimCalendar> *calendars, std::string *error)
{
    account->user = server.user;
    if (!SyncDiscoverCalendars(*account, server.password, calendars, error))
        return false;
    if (PimStoreAddAccount(store, *account, calendars) != PIM_OK) {
        *error = std::string("the store did not take the account: ") + PimStoreError(store);
        return false;
    }
    return true;
}
