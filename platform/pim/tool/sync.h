// mebirako-pim sync [NAME]: two-way sync of every account, or of one.
#pragma once

#include "platform/pim/calendars.h"

int CommandSync(int argc, char **argv);

// Syncs one account of an open store and prints what it did. Returns 0,
// or 1 after printing why it failed.
int SyncOneAccount(PimStore *store, const PimAccount &account);
