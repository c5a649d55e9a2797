// The switching of the menu bar's items as both views do it.
#pragma once

#include "platform/ui/ui.h"

// Enable or grey, on the menu bar's pop-up menu, the item commands (コピー,
// カット, 編集, 削除) or the paste command (ペースト). Nothing happens when
// the bar (or its pop-up) is missing. The caller redraws the menu bar.
// These functions can't fail.
void EnableItemCommands(HWND menuBar);

// Whether a command that reached a view's list is the view window's (a
// pop-up item or a key of the accelerator table): the list passes it on.
// This function can't fail.
BOOL IsViewWindowCommand(WORD command);

// A turn of the wheel over a view: one IDM_PAGE_BACK (turned away from the
// user) or IDM_PAGE_FORWARD command to window for each notch, at least one.
// This function can't fail.
void StepByWheel(HWND window, int delta);

// The list's selected row, and the same row again (or the last) after the
// list was filled anew; -1 keeps no selection. These functions can't fail.
int ListSelection(HWND list);
void RestoreListSelection(HWND list, int row);
void DisableItemCommands(HWND menuBar);
void EnablePasteCommand(HWND menuBar);
void DisablePasteCommand(HWND menuBar);
