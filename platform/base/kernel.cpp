#include "platform/base/kernel.h"
#include "platform/base/time_units.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

// Howard Hinnant's days_from_civil: days since 1970-01-01 of a proleptic
// Gregorian date. Exact for every int year; month 1..12, day 1..31.
long DaysFromCivil(int year, unsigned month, unsigned day)
{
    const long y = (long)year - (month <= 2 ? 1 : 0);
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = (unsigned)(y - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long)doe - 719468;
}

// The inverse of DaysFromCivil.
void CivilFromDays(long days, int *year, unsigned *month, unsigned *day)
{
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = (unsigned)(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long y = (long)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = (int)(y + (*month <= 2 ? 1 : 0));
}

// 1970-01-01 is a Thursday (4).
static WORD WeekdayOfDays(long days)
{
    long w = (days + 4) % 7;
    return (WORD)(w < 0 ? w + 7 : w);
}

static bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

static int MonthLength(int y, int m)
{
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : lengths[m - 1];
}

static bool ValidDate(const SYSTEMTIME *t)
{
    return t->wMonth >= 1 && t->wMonth <= 12 && t->wDay >= 1 &&
           t->wDay <= MonthLength(t->wYear, t->wMonth) && t->wHour < 24 && t->wMinute < 60 &&
           t->wSecond < 60 && t->wMilliseconds < 1000;
}

static void FillFromDaysAndSeconds(long days, long seconds, WORD ms, SYSTEMTIME *out)
{
    // Conversions come in runs on one day (a month's appointments, read in
    // start order), so the last day's date is kept.
    static thread_local long lastDays = LONG_MIN;
    static thread_local int y;
    static thread_local unsigned m, d;
    if (days != lastDays) {
        CivilFromDays(days, &y, &m, &d);
        lastDays = days;
    }
    out->wYear = (WORD)y;
    out->wMonth = (WORD)m;
    out->wDay = (WORD)d;
    out->wDayOfWeek = WeekdayOfDays(days);
    // The seconds of a day are never negative: they divide as unsigned.
    const unsigned daySeconds = (unsigned)seconds;
    out->wHour = (WORD)(daySeconds / 3600);
    out->wMinute = (WORD)(daySeconds / 60 % 60);
    out->wSecond = (WORD)(daySeconds % 60);
    out->wMilliseconds = ms;
}

void SystemTimeOfDay(long days, long seconds, SYSTEMTIME *out)
{
    FillFromDaysAndSeconds(days, seconds, 0, out);
}

static const long DaysFrom1601To1970 = 134774;
static const long DaysFrom1899To1970 = 25569;  // 30 December 1899 to 1 January 1970
static const LONGLONG TicksPerSecond = 10000000;

BOOL SystemTimeToFileTime(const SYSTEMTIME *in, FILETIME *out)
{
    if (in->wYear < 1601 || in->wYear > 30827 || !ValidDate(in))
        return FALSE;
    const LONGLONG days = DaysFromCivil(in->wYear, in->wMonth, in->wDay) + DaysFrom1601To1970;
    const LONGLONG seconds = days * SecondsPerDay + in->wHour * 3600 + in->wMinute * 60 + in->wSecond;
    const ULONGLONG ticks = (ULONGLONG)(seconds * TicksPerSecond + in->wMilliseconds * 10000LL);
    out->dwLowDateTime = (DWORD)ticks;
    out->dwHighDateTime = (DWORD)(ticks >> 32);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME *in, SYSTEMTIME *out)
{
    const ULONGLONG ticks = ((ULONGLONG)in->dwHighDateTime << 32) | in->dwLowDateTime;
    if (ticks >= 0x8000000000000000ULL)
        return FALSE;
    const ULONGLONG totalSeconds = ticks / TicksPerSecond;
    const long days = (long)(totalSeconds / SecondsPerDay) - DaysFrom1601To1970;
    FillFromDaysAndSeconds(days, (long)(totalSeconds % SecondsPerDay),
                           (WORD)(ticks % TicksPerSecond / 10000), out);
    return out->wYear <= 30827;
}

INT SystemTimeToVariantTime(const SYSTEMTIME *in, DATE *out)
{
    if (in->wYear < 100 || in->wYear > 9999 || !ValidDate(in))
        return FALSE;
    const double days = (double)(DaysFromCivil(in->wYear, in->wMonth, in->wDay) + DaysFrom1899To1970);
    const double time = (in->wHour * 3600.0 + in->wMinute * 60.0 + in->wSecond) / SecondsPerDay;
    // Before 30 December 1899 the day counts down while the time still counts
    // up: -1.25 is 29 December 1899, 06:00.
    *out = days >= 0 ? days + time : days - time;
    return TRUE;
}

INT VariantTimeToSystemTime(DATE in, SYSTEMTIME *out)
{
    if (!(in > -657435.0 && in < 2958466.0))
        return FALSE;
    long day = (long)std::trunc(in);
    // The seconds of the day, rounded half away from zero; the part past a
    // whole second is exact, so the rounding needs no call into the maths
    // library (a month's query converts two dates an appointment).
    const double exact = std::fabs(in - (double)day) * SecondsPerDay;
    long seconds = (long)exact;
    if (exact - (double)seconds >= 0.5)
        seconds++;
    if (seconds >= SecondsPerDay) {
        seconds -= SecondsPerDay;
        day += in >= 0 ? 1 : -1;
    }
    FillFromDaysAndSeconds(day - DaysFrom1899To1970, seconds, 0, out);
    return TRUE;
}

static thread_local DWORD LastError = ERROR_SUCCESS;

DWORD GetLastError(void)
{
    return LastError;
}

void SetLastError(DWORD code)
{
    LastError = code;
}

static std::chrono::steady_clock::time_point ProcessStart()
{
    static const auto start = std::chrono::steady_clock::now();
    return start;
}

DWORD GetTickCount(void)
{
    const auto elapsed = std::chrono::steady_clock::now() - ProcessStart();
    return (DWORD)std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

// Reads MEBIRAKO_NOW as seconds since 1970 (negative before it). Returns
// false when the text is not a date and time of years 1601 to 9999, the
// dates the calendar and its pickers hold.
static bool ParseFixedClock(const char *text, long long *epoch)
{
    // A date, a date with minutes or one with seconds; nothing may follow.
    int y, mo, d, h = 0, mi = 0, s = 0, end = -1;
    if (!(sscanf(text, "%d-%d-%dT%d:%d:%d%n", &y, &mo, &d, &h, &mi, &s, &end) == 6 && end >= 0 && !text[end])) {
        h = mi = s = 0, end = -1;
        if (!(sscanf(text, "%d-%d-%dT%d:%d%n", &y, &mo, &d, &h, &mi, &end) == 5 && end >= 0 && !text[end])) {
            h = mi = 0, end = -1;
            if (!(sscanf(text, "%d-%d-%d%n", &y, &mo, &d, &end) == 3 && end >= 0 && !text[end]))
                return false;
        }
    }
    if (y < 1601 || y > 9999 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return false;
    SYSTEMTIME t = {(WORD)y, (WORD)mo, 0, (WORD)d, (WORD)h, (WORD)mi, (WORD)s, 0};
    if (!ValidDate(&t))
        return false;
    *epoch = (long long)DaysFromCivil(y, mo, d) * SecondsPerDay + h * 3600 + mi * 60 + s;
    return true;
}

bool FixedClockIsValid(std::string *error)
{
    const char *now = getenv("MEBIRAKO_NOW");
    long long epoch;
    if (now == nullptr || *now == 0 || ParseFixedClock(now, &epoch))
        return true;
    if (error)
        *error = std::string("MEBIRAKO_NOW=") + now +
                 " is not a date and time YYYY-MM-DDTHH:MM[:SS] between the years 1601 and 9999";
    return false;
}

// The device clock: a fixed clock (from MEBIRAKO_NOW or SetLocalTime) is
// held as the local seconds it showed at a tick count, and runs on with
// the ticks; the real clock is the system's local time.
namespace {
struct DeviceClock {
    std::string fixedFrom;  // the MEBIRAKO_NOW value the clock was read from
    bool read = false;      // fixedFrom holds what was read
    bool fixed = false;
    long long setAt = 0;    // local seconds at setTick
    DWORD setTick = 0;
    bool setByCall = false; // SetLocalTime wins over the variable
    void (*changed)(void) = nullptr;
};
DeviceClock Clock;
}  // namespace

// Reads MEBIRAKO_NOW again whenever it changes (tests fix one clock after
// another in one process), unless SetLocalTime set the clock since.
static void ReadFixedClock()
{
    if (Clock.setByCall)
        return;
    const char *now = getenv("MEBIRAKO_NOW");
    if (Clock.read && (now ? now : "") == Clock.fixedFrom)
        return;
    Clock.read = true;
    Clock.fixedFrom = now ? now : "";
    Clock.fixed = now && *now && ParseFixedClock(now, &Clock.setAt);
    Clock.setTick = 0;  // MEBIRAKO_NOW is the moment the process started
}

void GetLocalTime(SYSTEMTIME *out)
{
    ReadFixedClock();
    long long epoch;
    int ms;
    if (Clock.fixed) {
        const DWORD elapsed = GetTickCount() - Clock.setTick;
        epoch = Clock.setAt + elapsed / 1000;
        ms = (int)(elapsed % 1000);
    } else {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const long long totalMs = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
        const time_t secs = (time_t)(totalMs / 1000);
        struct tm local;
        localtime_r(&secs, &local);
        epoch = (long long)DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) * SecondsPerDay +
                local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
        ms = (int)(totalMs % 1000);
    }
    // Days are floored so that a moment before 1970 keeps its time of day.
    long long days = epoch / SecondsPerDay, seconds = epoch % SecondsPerDay;
    if (seconds < 0) {
        seconds += SecondsPerDay;
        days--;
    }
    FillFromDaysAndSeconds((long)days, (long)seconds, (WORD)ms, out);
}

BOOL SetLocalTime(const SYSTEMTIME *in)
{
    if (in == nullptr || in->wYear < 1601 || in->wYear > 9999 || !ValidDate(in))
        return FALSE;
    Clock.setAt = (long long)DaysFromCivil(in->wYear, in->wMonth, in->wDay) * SecondsPerDay + in->wHour * 3600 +
                  in->wMinute * 60 + in->wSecond;
    Clock.setTick = GetTickCount() - in->wMilliseconds;
    Clock.fixed = true;
    Clock.setByCall = true;
    if (Clock.changed)
        Clock.changed();
    return TRUE;
}

void ResetDeviceClock(void)
{
    Clock.setByCall = false;
    Clock.read = false;
}

BOOL DeviceClockFixed(void)
{
    ReadFixedClock();
    return Clock.fixed;
}

void SetClockChangedHook(void (*hook)(void))
{
    Clock.changed = hook;
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long p = (long long)a * b;
    const bool negative = (p < 0) != (c < 0);
    const long long ap = p < 0 ? -p : p, ac = c < 0 ? -(long long)c : c;
    const long long q = (ap + ac / 2) / ac;
    const long long r = negative ? -q : q;
    return r > INT_MAX || r < INT_MIN ? -1 : (int)r;
}

DWORD GetModuleFileNameW(HMODULE, LPWSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return 0;
    path[n] = 0;
    WCHAR *wide = WideFromUtf8(path);
    if (wide == nullptr)
        return 0;
    const size_t len = wcslen(wide);
    const size_t copied = len < size - 1 ? len : size - 1;
    wmemcpy(buffer, wide, copied);
    buffer[copied] = 0;
    free(wide);
    return (DWORD)copied;
}

static int ProcessHeapToken;

HANDLE GetProcessHeap(void)
{
    return &ProcessHeapToken;
}

void *HeapAlloc(HANDLE, DWORD flags, size_t bytes)
{
    return (flags & HEAP_ZERO_MEMORY) ? calloc(1, bytes ? bytes : 1) : malloc(bytes ? bytes : 1);
}

void *HeapReAlloc(HANDLE, DWORD, void *block, size_t bytes)
{
    return realloc(block, bytes ? bytes : 1);
}

BOOL HeapFree(HANDLE, DWORD, void *block)
{
    free(block);
    return TRUE;
}

HRESULT CoInitializeEx(void *, DWORD)
{
    return S_OK;
}

void CoUninitialize(void) {}

// Decodes one UTF-8 sequence at s; advances s. Malformed bytes give U+FFFD.
static wchar_t DecodeUtf8(const unsigned char *&s)
{
    const unsigned c = *s++;
    if (c < 0x80)
        return (wchar_t)c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || c >= 0xF8)
        return 0xFFFD;
    unsigned cp = c & (0x3F >> extra);
    for (int i = 0; i < extra; i++) {
        if ((*s & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (*s++ & 0x3F);
    }
    return (wchar_t)cp;
}

size_t WideFromUtf8Into(const char *text, WCHAR *out)
{
    const unsigned char *s = (const unsigned char *)(text ? text : "");
    size_t n = 0;
    while (*s)
        out[n++] = DecodeUtf8(s);
    out[n] = 0;
    return n;
}

WCHAR *WideFromUtf8(const char *text)
{
    if (text == nullptr)
        text = "";
    WCHAR *out = (WCHAR *)malloc((strlen(text) + 1) * sizeof(WCHAR));
    if (out != nullptr)
        WideFromUtf8Into(text, out);
    return out;
}

char *Utf8FromWide(const WCHAR *text)
{
    if (text == nullptr)
        text = L"";
    std::string out;
    for (; *text; text++) {
        unsigned cp = (unsigned)*text;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
            cp = 0xFFFD;
        if (cp < 0x80) {
            out += (char)cp;
        } else if (cp < 0x800) {
            out += (char)(0xC0 | (cp >> 6));
            out += (char)(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += (char)(0xE0 | (cp >> 12));
            out += (char)(0x80 | ((cp >> 6) & 0x3F));
            out += (char)(0x80 | (cp & 0x3F));
        } else {
            out += (char)(0xF0 | (cp >> 18));
            out += (char)(0x80 | ((cp >> 12) & 0x3F));
            out += (char)(0x80 | ((cp >> 6) & 0x3F));
            out += (char)(0x80 | (cp & 0x3F));
        }
    }
    return strdup(out.c_str());
}
