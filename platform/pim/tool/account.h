// mebirako-pim account add|list|set|remove and subscribe.
#pragma once

#include <string>

#include "platform/desktop/secrets.h"
#include "platform/pim/calendars.h"

int CommandAccount(int argc, char **argv);
int CommandSubscribe(int argc, char **argv);

// account set (account_set.cpp).
int CommandAccountSet(int argc, char **argv);

// Reads a password as one line from stdin (without echo on a terminal,
// asking for user's). False at the input's end.
bool ReadPassword(const std::string &user, std::string *password);

// Says once where passwords are kept when no Secret Service runs: when
// place is the passwords file and it did not exist before.
void NoteWherePasswordsAre(SecretPlace place, bool fileExisted);

// Opens the store and reads the account name into *account; null after
// saying why when either fails.
PimStore *OpenStoreWithAccount(const std::string &name, PimAccount *account);
