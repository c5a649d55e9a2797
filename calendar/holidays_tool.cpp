// mebirako-holidays FROM [TO]: prints the public holidays of the years FROM
// to TO (default FROM) in date order, one "YYYY-MM-DD<TAB>name" a line, in
// UTF-8. Bad arguments print a usage line on stderr and exit with 2.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "calendar/holidays.h"
#include "platform/base/kernel.h"

// Years the calendar functions accept (the platform's dates run from 1601;
// 9999 keeps every year four digits).
static const long FirstYear = 1601, LastYear = 9999;

// Parses a decimal year in FirstYear..LastYear; returns -1 for anything else.
static long ParseYear(const char *text)
{
    char *end = nullptr;
    errno = 0;
    const long year = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || year < FirstYear || year > LastYear)
        return -1;
    return year;
}

// Prints one month's holidays sorted by day (the list may end with days
// that lie between two holidays). Returns false when output fails.
static bool PrintMonth(long year, int month)
{
    SYSTEMTIME date = {};
    date.wYear = (WORD)year;
    date.wMonth = (WORD)month;
    date.wDay = 1;
    HolidayEntry entries[HolidayEntryCount];
    HolidaysOfMonth(&date, entries);
    for (int day = 1; day <= 31; day++) {
        for (int i = 0; i < HolidayEntryCount && entries[i].day != 0; i++) {
            if (entries[i].day != day)
                continue;
            char *name = Utf8FromWide(entries[i].name);
            if (!name)
                return false;
            const int written = printf("%04ld-%02d-%02d\t%s\n", year, month, day, name);
            free(name);
            if (written < 0)
                return false;
        }
    }
    return true;
}

int main(int argc, char **argv)
{
    const long from = argc >= 2 ? ParseYear(argv[1]) : -1;
    const long to = argc == 3 ? ParseYear(argv[2]) : from;
    if (argc < 2 || argc > 3 || from < 0 || to < 0 || to < from) {
        fprintf(stderr, "usage: mebirako-holidays FROM [TO]  (years %ld-%ld, FROM <= TO)\n",
                FirstYear, LastYear);
        return 2;
    }
    for (long year = from; year <= to; year++) {
        for (int month = 1; month <= 12; month++) {
            if (!PrintMonth(year, month)) {
                fprintf(stderr, "mebirako-holidays: cannot write the list\n");
                return 1;
            }
        }
    }
    if (fflush(stdout) != 0) {
        fprintf(stderr, "mebirako-holidays: cannot write the list\n");
        return 1;
    }
    return 0;
}
