// Where the settings files live. An installed program keeps them in the
// user's configuration folder ($XDG_CONFIG_HOME/mebirako/); a copy run from
// its build folder, or carried on a stick, keeps them beside its
// executable. A file is read from the user's folder when it is there,
// else from beside the executable, and written back where it was read,
// or to the user's folder when the executable's folder cannot be written
// or is the bin folder of an installed program.
#pragma once

#include "platform/base/wintypes.h"

#include <cstddef>

// Fills buffer (capacity wide characters) with the path fileName is read
// from, and removes what a killed save of it left in either place. Returns
// FALSE, with buffer emptied, when no path can be had.
BOOL SettingsReadPath(WCHAR *buffer, size_t capacity, const WCHAR *fileName);

// Fills buffer with the path the next save of fileName writes, making the
// user's folder when that is the place. A file there that was noted broken
// is first renamed to NAME.broken, so the save does not destroy what the
// user may still want. Returns FALSE, with buffer emptied, when no path
// can be had.
BOOL SettingsWritePath(WCHAR *buffer, size_t capacity, const WCHAR *fileName);

// Notes that the settings file at path exists but could not be read, or
// held something the reader refuses. This function can't fail.
void NoteBrokenSettingsFile(const WCHAR *path);

// Fills text with the message that tells the user which settings files
// were broken, once: each file is told about only the first time. Returns
// FALSE (text emptied) when there is nothing new to tell.
BOOL TakeBrokenSettingsReport(WCHAR *text, size_t capacity);

// Tests only: forgets every note. This function can't fail.
void ForgetBrokenSettingsFiles(void);
