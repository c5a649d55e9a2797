// The program's syncs with the accounts' servers: 同期 in the メニュー, one
// at start and one every AppSettings.SyncInterval minutes, each in the
// background so that the screen never waits. The task bar says while one
// runs, and when one failed; a tap on it says why.
#pragma once

// Adds 同期 to the views' commands. This function can't fail.
void InstallSyncCommand(void);

// Starts a sync now (when there is an account) and the periodic ones,
// which follow AppSettings.SyncInterval as it changes. This function can't
// fail.
void StartSyncSchedule(void);

// The 同期 command: a sync now, unless one runs already. This function
// can't fail.
void SyncNow(void);

// Stops the periodic syncs and waits for a running one (before the store
// closes). This function can't fail.
void StopSyncs(void);
