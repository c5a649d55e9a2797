// Local wall-clock times of the calendar store and their conversions.
#include <cmath>
#include <ctime>

#include "platform/base/kernel.h"
#include "platform/base/time_units.h"
#include "platform/pim/store.h"

// Days from 1899-12-30 (automation date 0) to 1970-01-01.
static const long DaysFrom1899To1970 = 25569;

// Floor division and modulo for negative times.
static int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

PimTime PimTimeFromCivil(int year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second)
{
    return (PimTime)DaysFromCivil(year, month, day) * SecondsPerDay + hour * 3600 + minute * 60 + second;
}

void PimTimeToCivil(PimTime t, int *year, unsigned *month, unsigned *day, unsigned *hour, unsigned *minute,
                    unsigned *second)
{
    const int64_t days = FloorDiv(t, SecondsPerDay);
    const int64_t secs = t - days * SecondsPerDay;
    int y;
    unsigned m, d;
    CivilFromDays((long)days, &y, &m, &d);
    if (year)
        *year = y;
    if (month)
        *month = m;
    if (day)
        *day = d;
    if (hour)
        *hour = (unsigned)(secs / 3600);
    if (minute)
        *minute = (unsigned)(secs / 60 % 60);
    if (second)
        *second = (unsigned)(secs % 60);
}

PimTime PimDayStart(PimTime t)
{
    return FloorDiv(t, SecondsPerDay) * SecondsPerDay;
}

static bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

static unsigned MonthLength(int y, unsigned m)
{
    static const unsigned lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : lengths[m - 1];
}

bool PimTimeFromSystemTime(const SYSTEMTIME *in, PimTime *out)
{
    if (in->wMonth < 1 || in->wMonth > 12 || in->wDay < 1 || in->wDay > MonthLength(in->wYear, in->wMonth) ||
        in->wHour > 23 || in->wMinute > 59 || in->wSecond > 59)
        return false;
    *out = PimTimeFromCivil(in->wYear, in->wMonth, in->wDay, in->wHour, in->wMinute, in->wSecond);
    return true;
}

bool PimTimeToSystemTime(PimTime t, SYSTEMTIME *out)
{
    int y;
    unsigned mo, d, h, mi, s;
    PimTimeToCivil(t, &y, &mo, &d, &h, &mi, &s);
    if (y < 1601 || y > 30827)
        return false;
    const int64_t days = FloorDiv(t, SecondsPerDay);
    out->wYear = (WORD)y;
    out->wMonth = (WORD)mo;
    out->wDay = (WORD)d;
    out->wHour = (WORD)h;
    out->wMinute = (WORD)mi;
    out->wSecond = (WORD)s;
    out->wMilliseconds = 0;
    out->wDayOfWeek = (WORD)(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    return true;
}

bool PimTimeFromDate(DATE in, PimTime *out)
{
    // Years 100..9999, the range of automation dates.
    if (!(in > -657435.0 && in < 2958466.0))
        return false;
    // The integer part counts days, the fraction is the time of that day
    // even for negative dates (-1.25 is 29 December 1899, 06:00).
    int64_t day = (int64_t)std::trunc(in);
    int64_t seconds = std::llround(std::fabs(in - (double)day) * SecondsPerDay);
    *out = (day - DaysFrom1899To1970) * SecondsPerDay + seconds;
    return true;
}

DATE PimTimeToDate(PimTime t)
{
    const int64_t days = FloorDiv(t, SecondsPerDay);
    const double fraction = (double)(t - days * SecondsPerDay) / SecondsPerDay;
    const int64_t day = days + DaysFrom1899To1970;
    return day >= 0 ? (double)day + fraction : (double)day - fraction;
}

// Seconds east of UTC in force at a UTC instant.
static int64_t UtcOffsetAt(int64_t utc)
{
    const time_t t = (time_t)utc;
    struct tm local;
    if (localtime_r(&t, &local) == nullptr)
        return 0;
    return local.tm_gmtoff;
}

// t + by, held at the ends of time instead of running over them.
static int64_t Shifted(int64_t t, int64_t by)
{
    int64_t sum;
    if (__builtin_add_overflow(t, by, &sum))
        return by < 0 ? INT64_MIN : INT64_MAX;
    return sum;
}

int64_t PimLocalToUtc(PimTime local)
{
    // The offsets a day before and a day after cover any one transition;
    // a wall-clock time that one of them maps back to itself is real.
    const int64_t before = UtcOffsetAt(Shifted(local, -SecondsPerDay));
    const int64_t after = UtcOffsetAt(Shifted(local, SecondsPerDay));
    const int64_t first = Shifted(local, -before), second = Shifted(local, -after);
    const bool firstOk = Shifted(first, UtcOffsetAt(first)) == local;
    const bool secondOk = Shifted(second, UtcOffsetAt(second)) == local;
    if (firstOk && secondOk)
        return first < second ? first : second;
    if (secondOk)
        return second;
    return first;  // real, or skipped: read with the offset before the gap
}

PimTime PimUtcToLocal(int64_t utc)
{
    return Shifted(utc, UtcOffsetAt(utc));
}

int64_t PimNowUtc(void)
{
    return (int64_t)time(nullptr);
}
