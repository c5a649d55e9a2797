// The settings file "Mebirako.config" beside the executable: reading it
// over the defaults at start-up, and writing the whole record back.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/xml/xmldom.h"

// Capacity, in wide characters, of the path buffers the callers use.
#define SETTINGS_PATH_CAPACITY 260

// Fills buffer (capacity wide characters) with the full path of fileName in
// the directory of the running executable. Returns FALSE, with buffer
// emptied, when the executable's path cannot be obtained, holds no
// directory part, or the result does not fit.
BOOL PathBesideExecutable(WCHAR *buffer, size_t capacity, const WCHAR *fileName);

// Resets AppSettings to its defaults and overlays what the settings file
// holds. Whatever cannot be read keeps its value; nothing is reported and
// no file is created. This function can't fail.
void ReadSettingsFile(void);

// The colour of attribute name of attrs: three decimal components, red,
// green and blue, separated by commas, spaces ignored. fallback when the
// attribute is missing or cannot be looked up. This function can't fail.
COLORREF ReadColourAttribute(HXMLATTRS attrs, const WCHAR *name, COLORREF fallback);

// The number of attribute name of attrs, 0..254; fallback when the
// attribute is missing, cannot be looked up or holds 255 or more. This
// function can't fail.
BYTE ReadByteAttribute(HXMLATTRS attrs, const WCHAR *name, BYTE fallback);

// The text of attribute name of attrs as a new string the caller frees
// with free(); fallback itself (not a copy) when the attribute is missing,
// cannot be looked up or memory runs out. This function can't fail.
const WCHAR *ReadStringAttribute(HXMLATTRS attrs, const WCHAR *name, const WCHAR *fallback);

// Writes AppSettings to the settings file, replacing it whole: the new
// content goes to a temporary file beside it that is flushed and renamed
// over it, so a failure leaves the old file as it was. Returns 1 when the
// file was written, 0 when it was not (no path, a medium that refuses the
// file, a failed write or flush). This function changes nothing else.
int WriteSettingsFile(void);
