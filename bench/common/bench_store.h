// The calendar stores the benchmarks measure: made once a process from a
// fixed seed, so that every run measures the same data, and opened as
// start-up opens the device's.
#pragma once

#include "platform/pim/store.h"

#include <cstddef>
#include <string>
#include <vector>

struct rusage;

// The years the appointments are spread over (ten from this one).
enum { BenchFirstYear = 2020, BenchYears = 10 };

// The path of a store of singles appointments and a fiftieth as many series
// (weekly or every third day), made on first use in a private directory that
// is removed at exit. "" when it cannot be made.
std::string BenchStore(size_t singles);

// The benchmark's private directory under $TMPDIR (/tmp when unset), removed
// with everything in it at exit ("" when none can be made); the directories
// of this user's earlier runs that a signal ended are removed on first use.
std::string BenchDirectory(void);

// The path of a program built beside the benchmark (mebirako-pim, ...).
std::string BesideBench(const char *name);

// Runs argv (argv[0] found on PATH) with TZ=Asia/Tokyo and MEBIRAKO_STORE
// store (unless ""), its output discarded, and waits for it. Returns true
// when it exited with 0; *usage (may be null) receives what the process
// used (ru_maxrss: its peak resident memory).
bool RunBenchTool(const std::vector<std::string> &argv, const std::string &store, struct rusage *usage);

// The path of the project's generator's calendar of events single events
// and series recurring ones (zones, EXDATEs) spread over first .. last
// (YYYY-MM-DD), written once a process into the private directory, or
// once for good into the folder MEBIRAKO_BENCH_KEEP names ("" when it
// cannot be made).
std::string CalendarFile(size_t events, size_t series, const char *first, const char *last);

// The path of a store imported from that calendar by mebirako-pim under
// TZ=Asia/Tokyo, as a user's import makes it; the process takes that zone
// as well, so that the store's local times stay as they were imported.
// Made once a process (kept beside a kept calendar); "" when it cannot be
// made.
std::string CalendarStore(size_t events, size_t series, const char *first, const char *last);

// Opens the calendar session (PoomApp, CalendarFolder, CalendarItems) on the
// store at path and installs the month query. Returns the open store, or
// null. CloseBenchSession undoes all of it.
PimStore *OpenBenchSession(const std::string &path);
void CloseBenchSession(PimStore *store);
