// What the command files of mebirako-pim share: error lines, the
// confirmation question and opening the store.
#pragma once

#include <string>

#include "platform/pim/store.h"

// Prints "mebirako-pim: message" to stderr. Return 1 (failed).
int ToolFailed(const std::string &message);

// The same with a hint at help. Returns 2 (bad arguments).
int ToolUsage(const std::string &message);

// Asks on stderr and reads the answer from stdin; only "y" or "yes" agrees.
bool ToolUserAgrees(const std::string &question);

// Opens the store, or prints why not and returns null.
PimStore *ToolOpenStore(void);
