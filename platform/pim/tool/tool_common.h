// What the commands of mebirako-pim share: exit codes, error lines, the
// store, and the forms times and appointments are printed in.
#pragma once

#include <string>

#include "platform/pim/store.h"

#define EXIT_FAILED 1
#define EXIT_USAGE 2

// Prints an error line ("mebirako-pim: message"; with a hint to the help
// for EXIT_USAGE). Returns code, for "return Error(...)".
int Error(int code, const std::string &message);

// Opens the device's store, or prints why not and returns null. The
// caller closes it.
PimStore *OpenStore(void);

// A time as YYYY-MM-DDTHH:MM, YYYY-MM-DD or HH:MM.
std::string FormatTime(PimTime t, bool withDate, bool withTime);

// Tabs and line breaks would break a TSV row; they become spaces.
std::string OneCell(const std::string &text);

// One readable line: date (weekday), times or 終日, subject, location,
// categories, and the number to name it by.
void PrintReadable(const PimOccurrence &o);

// The commands kept in files of their own; argv holds the arguments after
// the command's name. Each returns the exit status.
int CommandSearch(int argc, char **argv);
