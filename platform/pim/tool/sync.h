// mebirako-pim sync [NAME]: two-way sync of every account, or of one.
#pragma once

#include <string>

#include "platform/pim/calendars.h"
#include "platform/sync/discover.h"

int CommandSync(int argc, char **argv);

// Syncs one account of an open store and prints what it did. Returns 0,
// or 1 after printing why it failed.
int SyncOneAccount(PimStore *store, const PimAccount &account);

// error, with what the user can do about the failure after it: name the
// file of the server's CA certificate, or give the new password. account
// is the account that failed to sync, "" while one is added (then --ca).
std::string WithFixHint(const std::string &error, SyncFailure failure, const std::string &account);
