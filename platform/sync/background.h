// The program's syncs: every account synced in a thread of its own, so
// that the screen never waits for a server, and again every few minutes.
// Callbacks run on the user-interface thread, from its event loop.
#pragma once

#include <string>

#include "platform/sync/accounts.h"

struct SyncOutcome {
    bool ok = true;
    int downloaded = 0, uploaded = 0, deleted = 0, conflicts = 0;
    int skipped = 0;       // server objects left out (see SyncResult::skipped)
    std::wstring message;  // why it failed, in Japanese, one line an account
    std::wstring skips;    // each skipped object with the reason, one a line
};

typedef void (*SyncDoneProc)(const SyncOutcome &outcome);

// Starts a sync of every account of the store at storePath in a worker
// thread; done is called when it ends. Returns false (and calls nothing)
// when a sync runs already or there is no account. open, when not null, is
// the same store as this thread keeps it open: the accounts are looked up
// through it instead of opening the file once more.
bool SyncStartBackground(const std::string &storePath, SyncDoneProc done, PimStore *open = nullptr);

// Calls tick every minutes minutes from now on (0 stops it). This
// function can't fail.
void SyncEveryMinutes(int minutes, void (*tick)(void));

// Calls fn once, ms milliseconds from now, from the event loop. This
// function can't fail.
void SyncCallLater(int ms, void (*fn)(void));

// Waits for a running sync to end (before the program closes the store).
void SyncWaitForEnd(void);

// The reason of a sync's or an account's failure as the user reads it, in
// Japanese. This function can't fail.
std::wstring SyncFailureText(SyncFailure failure);

struct SyncAddOutcome {
    bool ok = false;
    std::string name;      // the account's
    int calendars = 0;     // found and recorded
    SyncFailure failure = SYNC_FAIL_NONE;
    std::wstring message;  // why it failed, in Japanese
};

typedef void (*SyncAddDoneProc)(const SyncAddOutcome &outcome);

// Adds an account to the store at storePath in a worker thread: its
// calendars found, recorded and its password kept (see SyncAddAccount);
// done is called from the event loop when it ends. Returns false (and
// calls nothing) while another account is being added.
bool SyncAddAccountBackground(const std::string &storePath, const PimAccount &account, const std::string &password,
                              SyncAddDoneProc done);
