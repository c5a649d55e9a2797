// The search screen: a text field (the desktop's input method works in
// it), the order of the results, and the appointments found as a list of
// two-line rows (when; subject and location, the matched text marked).
// The list follows every change of the text; Enter in the field, Enter or a
// double click on a row, or the soft key "移動" chooses the selected row
// (the first one when none is).
#pragma once

#include "platform/pim/search.h"
#include "platform/ui/ui.h"

// How many appointments the list shows at most; the count above it says
// how many there are.
enum { SearchScreenRows = 200 };

// Runs the screen modally over owner on the store, "today" being the day
// of now. Returns true with *chosen set to the occurrence shown in the
// chosen row, false when the screen was closed ("閉じる", Escape) or could
// not be made.
bool RunSearchScreen(HWND owner, PimStore *store, PimTime now, PimOccurrence *chosen);
