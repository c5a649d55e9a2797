// The calendar stores the benchmarks measure: made once a process from a
// fixed seed, so that every run measures the same data, and opened as
// start-up opens the device's.
#pragma once

#include "platform/pim/store.h"

#include <cstddef>
#include <string>

// The years the appointments are spread over (ten from this one).
enum { BenchFirstYear = 2020, BenchYears = 10 };

// The path of a store of singles appointments and a fiftieth as many series
// (weekly or every third day), made on first use in a private directory that
// is removed at exit. "" when it cannot be made.
std::string BenchStore(size_t singles);

// The benchmark's private directory ("" when none can be made).
std::string BenchDirectory(void);

// Opens the calendar session (PoomApp, CalendarFolder, CalendarItems) on the
// store at path and installs the month query. Returns the open store, or
// null. CloseBenchSession undoes all of it.
PimStore *OpenBenchSession(const std::string &path);
void CloseBenchSession(PimStore *store);
