// A short status at the right of the task bar (what runs in the
// background, or what failed), which the user can tap for more.
#pragma once

#include <string>

// Shows text (empty: nothing) at the right of the task bar; a tap on it
// calls tapped (may be null). This function can't fail.
void DeviceSetTaskBarStatus(const std::wstring &text, void (*tapped)(void));

// The status shown now ("" for none). This function can't fail.
std::wstring DeviceTaskBarStatus(void);
