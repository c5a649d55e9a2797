// The switching of the menu bar's items as both views do it.
#pragma once

#include "platform/ui/ui.h"

// Enable or grey, on the menu bar's pop-up menu, the item commands (コピー,
// カット, 編集, 削除) or the paste command (ペースト). Nothing happens when
// the bar (or its pop-up) is missing. The caller redraws the menu bar.
// These functions can't fail.
void EnableItemCommands(HWND menuBar);
void DisableItemCommands(HWND menuBar);
void EnablePasteCommand(HWND menuBar);
void DisablePasteCommand(HWND menuBar);
