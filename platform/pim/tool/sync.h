// mebirako-pim sync [NAME]: two-way sync of every account, or of one.
#pragma once

#include <string>

#include "platform/pim/calendars.h"
#include "platform/sync/discover.h"

int CommandSync(int argc, char **argv);

// Syncs one account of an open store and prints what it did. Returns 0,
// or 1 after printing why it failed.
int SyncOneAccount(PimStore *store, const PimAccount &account);

// error, with the way to trust the server's certificate after it when the
// failure was that certificate: adding the account again with --ca (again),
// or naming the file with --ca.
std::string WithTrustHint(const std::string &error, SyncFailure failure, bool again);
