// Kernel services of the handheld platform: the clock, date conversions,
// the process heap, the executable's path and integer helpers.
#pragma once

#include "platform/base/wintypes.h"

#include <string>

// The device's local date and time. MEBIRAKO_NOW (YYYY-MM-DDTHH:MM[:SS])
// fixes the clock: the clock then starts at that moment when the process
// starts and runs on from there. This function can't fail: a malformed
// MEBIRAKO_NOW is the real clock here, and refused at start-up (below).
void GetLocalTime(SYSTEMTIME *out);

// False, with a message naming the variable and its value in *error, when
// MEBIRAKO_NOW is set but is not a date and time of years 1601 to 9999.
bool FixedClockIsValid(std::string *error);

// Sets the device clock to a local time; it runs on from there (the
// system's clock is never touched), MEBIRAKO_NOW is no longer read, and
// the clock-changed hook is called. Returns FALSE, changing nothing, for an
// invalid date or time (years 1601..9999).
BOOL SetLocalTime(const SYSTEMTIME *in);

// Forgets SetLocalTime: the clock follows MEBIRAKO_NOW (read again) or the
// system's clock. This function can't fail.
void ResetDeviceClock(void);

// TRUE when the device clock is fixed (MEBIRAKO_NOW or SetLocalTime) and
// runs on the process's ticks; FALSE when it is the system's clock.
BOOL DeviceClockFixed(void);

// The one function called after SetLocalTime moved the clock (the layer's
// wake-up timer sets it); null for none. This function can't fail.
void SetClockChangedHook(void (*hook)(void));

// Converts a calendar date (wYear from 1601 to 30827) to ticks since 1601.
// wDayOfWeek is ignored. Returns FALSE for an invalid date.
BOOL SystemTimeToFileTime(const SYSTEMTIME *in, FILETIME *out);

// Converts ticks since 1601 back to a date, wDayOfWeek filled in.
// Returns FALSE when the ticks lie beyond year 30827.
BOOL FileTimeToSystemTime(const FILETIME *in, SYSTEMTIME *out);

// Converts a date to an automation date (days since 30 December 1899).
// Milliseconds are ignored. Returns FALSE for an invalid date (the year must
// lie in 100..9999). On success returns TRUE.
INT SystemTimeToVariantTime(const SYSTEMTIME *in, DATE *out);

// Converts an automation date to a date, rounded to the nearest second,
// wDayOfWeek filled in. Returns FALSE outside years 100..9999.
INT VariantTimeToSystemTime(DATE in, SYSTEMTIME *out);

// Days since 1 January 1970 of a proleptic Gregorian date, and back.
// Exact for every year that fits in an int; allocation-free.
long DaysFromCivil(int year, unsigned month, unsigned day);
void CivilFromDays(long days, int *year, unsigned *month, unsigned *day);

// The date and time at seconds (0..86399) into day number days
// (DaysFromCivil), wDayOfWeek filled in, no milliseconds; the year as a
// WORD holds it.
void SystemTimeOfDay(long days, long seconds, SYSTEMTIME *out);

// Milliseconds since the process started.
DWORD GetTickCount(void);

// The last error code of the calling thread: set by the layer's calls that
// say so when they fail, kept until the next such failure or SetLastError.
DWORD GetLastError(void);
void SetLastError(DWORD code);

#define ERROR_SUCCESS 0
#define ERROR_ACCESS_DENIED 5        // no permission to read the file
#define ERROR_NOT_ENOUGH_MEMORY 8    // memory ran out
#define ERROR_BAD_FORMAT 11          // not a file of the kind asked for
#define ERROR_WRITE_PROTECT 19       // the file can be read but not changed
#define ERROR_GEN_FAILURE 31         // anything else
#define ERROR_BUSY 170               // another program holds it
#define ERROR_REVISION_MISMATCH 1306 // made by a newer version
#define ERROR_FILE_CORRUPT 1392      // damaged

// (a * b) / c rounded to the nearest integer, halves away from zero;
// -1 when c is 0.
int MulDiv(int a, int b, int c);

// Full path of the running executable ('/' separated, from /proc/self/exe),
// cut to fit size units with a terminator. Returns the length written,
// 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// The process heap: plain malloc underneath. HeapAlloc with HEAP_ZERO_MEMORY
// returns zeroed memory; NULL when memory is exhausted.
#define HEAP_ZERO_MEMORY 0x00000008
HANDLE GetProcessHeap(void);
void *HeapAlloc(HANDLE heap, DWORD flags, size_t bytes);
void *HeapReAlloc(HANDLE heap, DWORD flags, void *block, size_t bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, void *block);

// COM initialisation: the layer creates its objects through factory
// functions, so there is nothing to set up. Both always succeed.
#define COINIT_MULTITHREADED 0x0
HRESULT CoInitializeEx(void *reserved, DWORD flags);
void CoUninitialize(void);

// UTF-8 <-> wide strings for the layer's own use. The results are new
// strings owned by the caller (free with free()); NULL when memory runs out.
WCHAR *WideFromUtf8(const char *text);
char *Utf8FromWide(const WCHAR *text);

// Decodes text (NULL reads as empty) into out, which has room for
// strlen(text) + 1 characters (a UTF-8 text never has more characters than
// bytes), as WideFromUtf8 does; returns the characters written before the
// terminating zero. This function can't fail.
size_t WideFromUtf8Into(const char *text, WCHAR *out);
