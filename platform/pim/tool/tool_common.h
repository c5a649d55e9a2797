// What the commands of mebirako-pim share: exit codes, error lines, the
// store, and the forms times and appointments are printed in.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/pim/store.h"

#define EXIT_FAILED 1
#define EXIT_USAGE 2

// Prints an error line ("mebirako-pim: message"; with a hint to the help
// for EXIT_USAGE). Returns code, for "return Error(...)".
int Error(int code, const std::string &message);

// Opens the device's store, or prints why not and returns null. The
// caller closes it.
PimStore *OpenStore(void);

// Parses YYYY-MM-DDTHH:MM (*allDay false) or YYYY-MM-DD (true).
bool ParseTimeArgument(const char *text, PimTime *out, bool *allDay);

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
int CommandAlarms(int argc, char **argv);

// add --alarm MINUTES: appends the minutes (0 to four weeks) to *minutes;
// false for anything else.
bool ParseAlarmOption(const char *text, std::vector<int> *minutes);

// Inserts the appointment (through insert, which inserts *a) with one
// alarm for each entry of minutes, in one transaction.
PimStatus InsertWithAlarms(PimStore *store, PimAppointment *a, const std::vector<int> &minutes,
                           const std::function<PimStatus()> &insert);
int CommandPrint(int argc, char **argv);
