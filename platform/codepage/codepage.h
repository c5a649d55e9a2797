// The ANSI code page of the handheld: Shift_JIS in Microsoft's form
// (code page 932), converted to and from wide strings on iconv.
#pragma once

#include "platform/base/wintypes.h"

#define CP_ACP 0
#define CP_SHIFTJIS 932

// The system's ANSI code page: always 932. This function can't fail.
UINT GetACP(void);

// Converts count wide characters of text (count -1: up to and including
// the terminator) to the ANSI code page. codePage is CP_ACP or 932; flags
// must be 0. A character the code page lacks, or a value that is no
// character at all, becomes *defaultChar (a single byte; "?" when
// defaultChar is NULL), and *usedDefault (when given) is set to TRUE.
// With outSize 0 returns the number of bytes needed and writes nothing.
// Returns the number of bytes written, 0 on failure: an unknown code page,
// a count of 0 or below -1, or an output buffer too small (nothing useful
// is then in it).
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR *text, int count,
                        char *out, int outSize, const char *defaultChar, BOOL *usedDefault);

// Converts count bytes of ANSI text (count -1: up to and including the
// terminating zero) to wide characters. A byte sequence that is not a
// character of the code page becomes '?': a lead byte with a valid trail
// byte as one '?', any other bad byte as one '?' of its own. With outCount 0
// returns the number of wide characters needed. Returns the number written,
// 0 on failure (as WideCharToMultiByte).
int MultiByteToWideChar(UINT codePage, DWORD flags, const char *bytes, int count,
                        WCHAR *out, int outCount);
