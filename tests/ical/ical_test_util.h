// Helpers of the iCalendar and tool tests: temporary stores, imports from
// text, occurrences as text, and running the tool as a child process.
#pragma once

#include <string>
#include <vector>

#include "platform/pim/ical.h"
#include "platform/pim/store.h"
#include "tests/common/temp_folder.h"

// A fresh directory under $TMPDIR, removed with its files on destruction.
struct TempDir {
    TempFolder folder{"mebirako-ical"};
    const std::string path = folder.path();
    std::string File(const char *name) const { return folder.File(name); }
};

// Opens (creating) a store at path; fails the test when it cannot.
PimStore *OpenTestStore(const std::string &path);

// Wraps VEVENT lines (joined with CRLF) in a VCALENDAR.
std::string Calendar(const std::string &body);

// The occurrences touching [from, to) as lines
// "YYYY-MM-DDTHH:MM YYYY-MM-DDTHH:MM allday subject", in start order.
std::vector<std::string> Occurrences(PimStore *store, PimTime from, PimTime to);

// The whole store exported, with the lines that name moments of saving
// (DTSTAMP, CREATED, LAST-MODIFIED) left out.
std::string StableExport(PimStore *store);

// The content of the store at path, as StableExport gives it.
std::string StoreContent(const std::string &path);

// Writes text to path; fails the test when it cannot.
void WriteFile(const std::string &path, const std::string &text);

// Runs the command-line tool with args and MEBIRAKO_STORE=store (and the
// NAME=VALUE settings of env); returns its exit status (-signal when
// killed) and its standard output.
int RunTool(const std::string &store, const std::vector<std::string> &args, std::string *out = nullptr,
            std::string *err = nullptr, const std::vector<std::string> &env = {});

// The text of a file; fails the test when it cannot be read.
std::string ReadFile(const std::string &path);

// RunTool with input as the tool's standard input (RunTool gives it
// /dev/null).
int RunToolWithInput(const std::string &store, const std::vector<std::string> &args, const std::string &input,
                     std::string *out = nullptr, std::string *err = nullptr);

// Starts the tool without waiting; returns its process id.
int StartTool(const std::string &store, const std::vector<std::string> &args);
