// mebirako-koyomi YYYY-MM [YYYY-MM]: prints the almanac of every day of the
// months FROM to TO (default FROM), one line a day in UTF-8, tab-separated:
// date, 和暦 year (empty before 1873), 旧暦 date, 六曜, 節気 (or empty) and
// the 雑節 joined by '・' (or empty). Bad arguments print a usage line on
// stderr and exit with 2.
#include <cstdio>
#include <cstdlib>

#include "calendar/almanac.h"
#include "platform/base/kernel.h"

// Parses exactly "YYYY-MM" within the almanac's years into a month count
// (year * 12 + month - 1); returns -1 for anything else.
static long ParseMonth(const char *text)
{
    for (int i = 0; i < 7; i++) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (i == 4 ? text[i] != '-' : !digit)
            return -1;
    }
    if (text[7] != '\0')
        return -1;
    const long year = strtol(text, nullptr, 10);
    const long month = strtol(text + 5, nullptr, 10);
    if (year < KoyomiFirstYear || year > KoyomiLastYear || month < 1 || month > 12)
        return -1;
    return year * 12 + month - 1;
}

// Prints one wide text as UTF-8, then a tab or the end of the line.
// Returns false when output fails.
static bool PrintField(const WCHAR *text, char end)
{
    char *utf8 = Utf8FromWide(text);
    if (!utf8)
        return false;
    const bool ok = fputs(utf8, stdout) >= 0 && putchar(end) != EOF;
    free(utf8);
    return ok;
}

static bool PrintMonth(int year, int month)
{
    KoyomiDay days[31];
    const int count = KoyomiOfMonth(year, month, days);
    for (int i = 0; i < count; i++) {
        WCHAR era[16], lunar[16], zassetsu[64];
        FormatEraYear(&days[i], era, 16);
        FormatLunarDate(&days[i], lunar, 16);
        FormatZassetsu(&days[i], zassetsu, 64);
        if (printf("%04d-%02d-%02d\t", year, month, i + 1) < 0 || !PrintField(era, '\t') ||
            !PrintField(lunar, '\t') || !PrintField(RokuyoName(days[i].rokuyo), '\t') ||
            !PrintField(SolarTermName(days[i].solarTerm), '\t') || !PrintField(zassetsu, '\n'))
            return false;
    }
    return true;
}

int main(int argc, char **argv)
{
    const long from = argc >= 2 ? ParseMonth(argv[1]) : -1;
    const long to = argc == 3 ? ParseMonth(argv[2]) : from;
    if (argc < 2 || argc > 3 || from < 0 || to < 0 || to < from) {
        fprintf(stderr, "usage: mebirako-koyomi YYYY-MM [YYYY-MM]  (years %d-%d, FROM <= TO)\n",
                KoyomiFirstYear, KoyomiLastYear);
        return 2;
    }
    for (long m = from; m <= to; m++) {
        if (!PrintMonth((int)(m / 12), (int)(m % 12) + 1)) {
            fprintf(stderr, "mebirako-koyomi: cannot write the almanac\n");
            return 1;
        }
    }
    if (fflush(stdout) != 0) {
        fprintf(stderr, "mebirako-koyomi: cannot write the almanac\n");
        return 1;
    }
    return 0;
}
