// An iCalendar file opened with the program (from the desktop, or given on
// its command line): what it holds, for the question whether to import it,
// and the import into the device's calendar store.
#pragma once

#include "platform/base/wintypes.h"

#include <cstddef>

struct CalendarFileSummary {
    int appointments;  // appointments the import adds or updates
    int series;        // of them, recurring series
    int cancelled;     // appointments the file removes
    SYSTEMTIME first;  // the earliest start (local time)
    SYSTEMTIME last;   // the day the latest one ends (of a series: its first occurrence)
    int warnings;      // what was skipped or read on a guess (an event that cannot be read)
    WCHAR firstWarning[200];  // the first of them, with its line
};

// Reads and parses the file at path without touching the store. Returns
// FALSE with the reason (with its line, where there is one) in error.
BOOL SummarizeCalendarFile(LPCWSTR path, CalendarFileSummary *out, WCHAR *error, size_t capacity);

struct CalendarImportOutcome {
    int imported;              // appointments added and updated
    int refused;               // events the store refused (left out, the rest imported)
    WCHAR firstRefusal[200];   // the first refusal, with its line
};

// Imports the file at path into the device's store in one transaction: all
// of it but the events the store refuses, or nothing. Returns FALSE with the
// reason in error when nothing was imported for a fault of the file or the
// store.
BOOL ImportCalendarFile(LPCWSTR path, CalendarImportOutcome *out, WCHAR *error, size_t capacity);
