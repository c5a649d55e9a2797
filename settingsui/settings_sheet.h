// The settings sheet "設定": six pages over a working copy of the
// settings, committed and saved when the sheet is confirmed with a change.
#pragma once

#include "platform/ui/ui.h"

// Runs the sheet modally over owner (the month or week window) and returns
// when it has closed. A confirmed sheet whose pages recorded a change
// commits the working copy into AppSettings and the live colour lists,
// rewrites the three colour-rule files and the settings file, and rebuilds
// the month view's drawing surfaces; a file that cannot be written is
// reported in a message box (the live settings keep the committed values).
// A cancelled sheet changes nothing. The caller redraws its own view.
void OpenSettingsSheet(HWND owner, HINSTANCE instance);

// The sheet's callback: on PSCB_INITIALIZED it gives the sheet its menu
// bar from menu 139 ("OK" confirms, "キャンセル" cancels); on
// PSCB_GETVERSION it answers COMCTL32_VERSION; 0 otherwise.
int SettingsSheetCallback(HWND sheet, UINT message, LPARAM lParam);

// Called when the アカウント page has added or changed an account, so that
// the program syncs it at once; null calls nothing.
extern void (*AccountAddedHook)(void);

// Shows the accounts' last syncs anew on the アカウント page while it is
// open (a sync has ended); the rest of the page stays as the user left it.
void RefreshAccountRows(void);
