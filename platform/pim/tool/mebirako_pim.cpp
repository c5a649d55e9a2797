// mebirako-pim: the device's calendar store from the command line.
//
// Exit status: 0 done, 1 the command failed (store error, refused file,
// no such appointment), 2 bad arguments. Errors go to stderr, one line
// each, beginning "mebirako-pim: ".
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/base/device_config.h"
#include "platform/base/time_units.h"
#include "platform/pim/calendars.h"
#include "platform/pim/ical.h"
#include "platform/pim/store.h"
#include "platform/pim/tool/account.h"
#include "platform/pim/tool/backup.h"
#include "platform/pim/tool/sync.h"
#include "platform/pim/tool/tool_common.h"


static const char UsageText[] =
    "usage: mebirako-pim COMMAND [ARGUMENTS]\n"
    "  import FILE.ics              import an iCalendar file (updates by UID)\n"
    "  export [FILE.ics]            write the whole store (to stdout without FILE)\n"
    "  list [--tsv] YYYY-MM         the month's appointments in start order\n"
    "  add [OPTIONS] START END SUBJECT\n"
    "                               START, END: YYYY-MM-DDTHH:MM, or YYYY-MM-DD for\n"
    "                               an all-day appointment (END is its last day)\n"
    "      --location TEXT  --categories \"A, B\"  --notes TEXT\n"
    "      --busy 0-3 (free, tentative, busy, out of office)\n"
    "      --sensitivity 0-3 (normal, personal, private, confidential)\n"
    "      --rrule RULE (e.g. FREQ=WEEKLY;COUNT=10)  --tz ZONE  --uid UID\n"
    "      --calendar NAME (as 'account list' shows it; without, the default one)\n"
    "      --alarm MINUTES (an alarm that many minutes before the start; repeatable)\n"
    "  move ID NEWSTART [--occurrence START | --from START]\n"
    "                               move an appointment, keeping its length (a\n"
    "                               series as a whole, the occurrence at START,\n"
    "                               or the occurrences from START on)\n"
    "  delete ID [--occurrence START]\n"
    "                               delete an appointment (a whole series), or\n"
    "                               one occurrence of a series\n"
    "  categories [add NAME]        list the categories, or add one\n"
    "  account add NAME URL [--user USER] [--ca FILE]\n"
    "                               add a CalDAV account (server or calendar URL;\n"
    "                               the password is one line on standard input)\n"
    "  account list                 the accounts, their calendars and last sync\n"
    "  account set NAME [--user USER] [--password] [--ca FILE | --no-ca]\n"
    "                               change an account's login (--password reads\n"
    "                               the new one from standard input); its\n"
    "                               appointments and sync state are kept\n"
    "  account remove NAME [--yes]  remove an account's appointments from here\n"
    "  subscribe NAME URL [--user USER] [--ca FILE]\n"
    "                               a read-only iCalendar file (http, https, webcal)\n"
    "  sync [NAME]                  two-way sync of every account, or of one\n"
    "  backup FILE                  write a consistent copy of the store\n"
    "  restore [--yes] FILE         put a backup in place of the store (asks first)\n"
    "  search [--tsv] TEXT          appointments whose texts hold TEXT, latest first\n"
    "  alarms FROM TO               alarms firing from FROM up to TO (YYYY-MM-DDTHH:MM):\n"
    "                               time, the occurrence's start, subject, UID\n"
    "  print YYYY-MM [--week YYYY-MM-DD] [--year] [--paper a4|a3|b4|letter] [--portrait] -o FILE.pdf\n"
    "                               the month (a day's week, the year) as a PDF page\n"
    "ID is the number 'list' shows after '#', or the appointment's UID.\n"
    "The store is $MEBIRAKO_STORE, else $XDG_DATA_HOME/mebirako/pim.vol.\n";

int Error(int code, const std::string &message)
{
    fprintf(stderr, "mebirako-pim: %s\n", message.c_str());
    if (code == EXIT_USAGE)
        fprintf(stderr, "Try 'mebirako-pim help'.\n");
    return code;
}

PimStore *OpenStore(void)
{
    PimStatus status = PIM_OK;
    std::string error;
    PimStore *store = PimStoreOpen(nullptr, &status, &error);
    if (!store)
        Error(EXIT_FAILED, std::string("cannot open the store ") + DeviceStorePath() + ": " + error);
    return store;
}

// Parses YYYY-MM-DDTHH:MM (*allDay false) or YYYY-MM-DD (*allDay true).
// Returns false for anything else or an impossible date.
bool ParseTimeArgument(const char *text, PimTime *out, bool *allDay)
{
    int y, mo, d, h = 0, mi = 0;
    int used = 0;
    size_t len = strlen(text);
    if (len == 10 && sscanf(text, "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3 && used == 10) {
        *allDay = true;
    } else if (len == 16 && sscanf(text, "%4d-%2d-%2dT%2d:%2d%n", &y, &mo, &d, &h, &mi, &used) == 5 && used == 16) {
        *allDay = false;
    } else {
        return false;
    }
    SYSTEMTIME st = {};
    if (y < ICAL_MIN_YEAR || y > ICAL_MAX_YEAR)
        return false;
    st.wYear = (WORD)y, st.wMonth = (WORD)mo, st.wDay = (WORD)d, st.wHour = (WORD)h, st.wMinute = (WORD)mi;
    return PimTimeFromSystemTime(&st, out);
}

// Parses YYYY-MM into the month's first and the next month's first day.
static bool ParseMonthArgument(const char *text, PimTime *from, PimTime *to)
{
    int y, mo, used = 0;
    if (strlen(text) != 7 || sscanf(text, "%4d-%2d%n", &y, &mo, &used) != 2 || used != 7 ||
        y < ICAL_MIN_YEAR || y > ICAL_MAX_YEAR || mo < 1 || mo > 12)
        return false;
    *from = PimTimeFromCivil(y, (unsigned)mo, 1);
    *to = mo == 12 ? PimTimeFromCivil(y + 1, 1, 1) : PimTimeFromCivil(y, (unsigned)mo + 1, 1);
    return true;
}

// Parses a number in [lo, hi].
static bool ParseSmallNumber(const char *text, int lo, int hi, int *out)
{
    char *end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno || end == text || *end || v < lo || v > hi)
        return false;
    *out = (int)v;
    return true;
}

// Writes v as width digits, zeros in front.
static char *PutDigits(char *at, unsigned v, int width)
{
    for (int i = width - 1; i >= 0; i--, v /= 10)
        at[i] = (char)('0' + v % 10);
    return at + width;
}

std::string FormatTime(PimTime t, bool withDate, bool withTime)
{
    int y;
    unsigned mo, d, h, mi;
    PimTimeToCivil(t, &y, &mo, &d, &h, &mi);
    char text[40];
    // A listing prints a few of these a line: the years every calendar
    // holds are written by hand, the rest by printf.
    if (y >= 0 && y <= 9999) {
        char *at = text;
        if (withDate) {
            at = PutDigits(at, (unsigned)y, 4);
            *at++ = '-';
            at = PutDigits(at, mo, 2);
            *at++ = '-';
            at = PutDigits(at, d, 2);
        }
        if (withDate && withTime)
            *at++ = 'T';
        if (withTime || !withDate) {
            at = PutDigits(at, h, 2);
            *at++ = ':';
            at = PutDigits(at, mi, 2);
        }
        return std::string(text, at);
    }
    if (withDate && withTime)
        snprintf(text, sizeof text, "%04d-%02u-%02uT%02u:%02u", y, mo, d, h, mi);
    else if (withDate)
        snprintf(text, sizeof text, "%04d-%02u-%02u", y, mo, d);
    else
        snprintf(text, sizeof text, "%02u:%02u", h, mi);
    return text;
}

std::string OneCell(const std::string &text)
{
    std::string out = text;
    for (char &c : out)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return out;
}

// Finds an appointment by number or UID. Returns its id, or 0 after
// printing why there is none.
static int64_t FindAppointment(PimStore *store, const char *key, PimAppointment *out)
{
    char *end = nullptr;
    long long id = strtoll(key, &end, 10);
    PimStatus st;
    if (end != key && !*end && id > 0)
        st = PimStoreGet(store, id, out);
    else
        st = PimStoreGetByUid(store, key, out);
    if (st == PIM_OK)
        return out->id;
    if (st == PIM_NOT_FOUND)
        Error(EXIT_FAILED, std::string("no appointment ") + key);
    else
        Error(EXIT_FAILED, std::string("cannot read the store: ") + PimStoreError(store));
    return 0;
}

static int CommandImport(int argc, char **argv)
{
    if (argc != 1)
        return Error(EXIT_USAGE, "import takes one file");
    PimStore *store = OpenStore();
    if (!store)
        return EXIT_FAILED;
    IcalReport report;
    bool ok = IcalImportFile(store, argv[0], &report);
    // Each warning begins with its line: FILE:LINE: reason.
    for (const std::string &w : report.warnings)
        fprintf(stderr, "mebirako-pim: %s:%s\n", argv[0], w.c_str());
    PimStoreClose(store);
    if (!ok) {
        if (report.line > 0)
            fprintf(stderr, "mebirako-pim: %s:%d: %s\n", argv[0], report.line, report.error.c_str());
        else
            fprintf(stderr, "mebirako-pim: %s: %s\n", argv[0], report.error.c_str());
        fprintf(stderr, "mebirako-pim: nothing was imported; the store is unchanged\n");
        return EXIT_FAILED;
    }
    printf("%s: %d added, %d updated, %d removed\n", argv[0], report.added, report.updated, report.removed);
    if (report.skipped > 0 && report.added + report.updated + report.removed == 0) {
        fprintf(stderr, "mebirako-pim: %s: no event could be read; nothing was imported\n", argv[0]);
        return EXIT_FAILED;
    }
    return 0;
}

// Writes text to path through a temporary file and a rename, so a failed
// write never leaves half a file. Returns false with the reason in *error.
static bool WriteFileAtomically(const char *path, const std::string &text, std::string *error)
{
    std::string temp = std::string(path) + ".tmp";
    FILE *f = fopen(temp.c_str(), "wb");
    if (!f) {
        *error = std::string("cannot create ") + temp + ": " + strerror(errno);
        return false;
    }
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = (fclose(f) == 0) && ok;
    if (!ok || rename(temp.c_str(), path) != 0) {
        *error = std::string("cannot write ") + path + ": " + strerror(errno);
        remove(temp.c_str());
        return false;
    }
    return true;
}

static int CommandExport(int argc, char **argv)
{
    if (argc > 1)
        return Error(EXIT_USAGE, "export takes at most one file");
    PimStore *store = OpenStore();
    if (!store)
        return EXIT_FAILED;
    std::string text, error;
    bool ok = IcalExport(store, &text, &error);
    PimStoreClose(store);
    if (!ok)
        return Error(EXIT_FAILED, error);
    if (argc == 0) {
        fwrite(text.data(), 1, text.size(), stdout);
        return fflush(stdout) == 0 ? 0 : Error(EXIT_FAILED, "cannot write to stdout");
    }
    if (!WriteFileAtomically(argv[0], text, &error))
        return Error(EXIT_FAILED, error);
    return 0;
}

static const char *const WeekdayNames[] = {"日", "月", "火", "水", "木", "金", "土"};

void PrintReadable(const PimOccurrence &o)
{
    SYSTEMTIME st;
    PimTimeToSystemTime(o.start, &st);
    std::string line = FormatTime(o.start, true, false) + " (" + WeekdayNames[st.wDayOfWeek % 7] + ") ";
    if (o.allDay) {
        line += "終日";
        if (o.end - o.start > SecondsPerDay)
            line += "〜" + FormatTime(o.end - SecondsPerDay, true, false);
    } else {
        line += FormatTime(o.start, false, true) + "-";
        line += PimDayStart(o.end) == PimDayStart(o.start) ? FormatTime(o.end, false, true)
                                                           : FormatTime(o.end, true, true);
    }
    line += "  " + OneCell(o.subject);
    if (!o.location.empty())
        line += "  @" + OneCell(o.location);
    if (!o.categories.empty())
        line += "  [" + OneCell(o.categories) + "]";
    line += "  #" + std::to_string(o.id);
    printf("%s\n", line.c_str());
}

static void PrintTsv(const PimOccurrence &o, const std::string &calendar)
{
    printf("%s\t%s\t%d\t%s\t%s\t%s\t%d\t%d\t%s\n", FormatTime(o.start, true, true).c_str(),
           FormatTime(o.end, true, true).c_str(), o.allDay ? 1 : 0, OneCell(o.subject).c_str(),
           OneCell(o.location).c_str(), OneCell(o.categories).c_str(), o.busyStatus, o.sensitivity,
           OneCell(calendar).c_str());
}

// The calendar name of every appointment, by id.
static PimStatus CalendarNames(PimStore *store, std::map<int64_t, std::string> *out)
{
    std::vector<PimCalendar> calendars;
    std::vector<std::pair<int64_t, int64_t>> of;
    PimStatus st = PimStoreListCalendars(store, &calendars);
    if (st == PIM_OK)
        st = PimStoreCalendarsOfAll(store, &of);
    std::map<int64_t, std::string> names;
    for (const PimCalendar &c : calendars)
        names[c.id] = c.name;
    for (const auto &p : of)
        (*out)[p.first] = names[p.second];
    return st;
}

static int CommandList(int argc, char **argv)
{
    bool tsv = false;
    if (argc == 2 && strcmp(argv[0], "--tsv") == 0) {
        tsv = true;
        argv++, argc--;
    }
    PimTime from, to;
    if (argc != 1 || !ParseMonthArgument(argv[0], &from, &to))
        return Error(EXIT_USAGE, "list takes [--tsv] YYYY-MM");
    PimStore *store = OpenStore();
    if (!store)
        return EXIT_FAILED;
    std::vector<PimOccurrence> items;
    std::map<int64_t, std::string> calendars;
    PimStatus st = PimStoreQueryOverlap(store, from, to, &items);
    const bool cut = PimStoreQueryWasCut(store);
    if (st == PIM_OK && tsv)
        st = CalendarNames(store, &calendars);
    std::string error = PimStoreError(store);
    PimStoreClose(store);
    if (st != PIM_OK)
        return Error(EXIT_FAILED, "cannot read the store: " + error);
    for (const PimOccurrence &o : items)
        tsv ? PrintTsv(o, calendars[o.id]) : PrintReadable(o);
    // A runaway rule shows what fits, never silently.
    if (cut)
        fprintf(stderr, "mebirako-pim: %s: more occurrences than can be listed; at most %d a day of a series are shown\n",
                argv[0], PIM_DAY_LIMIT);
    return fflush(stdout) == 0 ? 0 : Error(EXIT_FAILED, "cannot write to stdout");
}

// Inserts an appointment into the named calendar ("" for the default one)
// in one transaction. PIM_NOT_FOUND with *why for an unknown or read-only
// calendar.
static PimStatus InsertInCalendar(PimStore *store, PimAppointment *a, const std::string &calendarName,
                                  std::string *why)
{
    PimTransaction t(store);
    PimCalendar calendar;
    PimStatus st = t.status();
    if (st == PIM_OK && !calendarName.empty()) {
        st = PimStoreFindCalendar(store, calendarName, &calendar);
        if (st == PIM_OK && calendar.readOnly)
            st = PIM_NOT_FOUND, *why = "the calendar " + calendarName + " is read-only";
        else if (st == PIM_NOT_FOUND)
            *why = "no calendar " + calendarName + " (see 'mebirako-pim account list')";
    }
    if (st == PIM_OK)
        st = PimStoreInsert(store, a);
    if (st == PIM_OK && !calendarName.empty())
        st = PimStoreMoveToCalendar(store, a->id, calendar.id);
    return st == PIM_OK ? t.Commit() : st;
}

static int CommandAdd(int argc, char **argv)
{
    PimAppointment a;
    std::string calendarName;
    std::vector<int> alarms;
    std::vector<const char *> positional;
    for (int i = 0; i < argc; i++) {
        std::string opt = argv[i];
        if (opt.size() > 2 && opt.compare(0, 2, "--") == 0) {
            if (i + 1 >= argc)
                return Error(EXIT_USAGE, opt + " needs a value");
            const char *v = argv[++i];
            if (opt == "--location")
                a.location = v;
            else if (opt == "--categories")
                a.categories = v;
            else if (opt == "--notes")
                a.notes = v;
            else if (opt == "--rrule")
                a.rrule = v;
            else if (opt == "--tz")
                a.tzid = v;
            else if (opt == "--uid")
                a.uid = v;
            else if (opt == "--calendar")
                calendarName = v;
            else if (opt == "--busy") {
                if (!ParseSmallNumber(v, 0, 3, &a.busyStatus))
                    return Error(EXIT_USAGE, "--busy takes 0, 1, 2 or 3");
            } else if (opt == "--alarm") {
                if (!ParseAlarmOption(v, &alarms))
                    return Error(EXIT_USAGE, "--alarm takes minutes before the start (0 to 40320)");
            } else if (opt == "--sensitivity") {
                if (!ParseSmallNumber(v, 0, 3, &a.sensitivity))
                    return Error(EXIT_USAGE, "--sensitivity takes 0, 1, 2 or 3");
            } else {
                return Error(EXIT_USAGE, "unknown option " + opt);
            }
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 3)
        return Error(EXIT_USAGE, "add takes START END SUBJECT");
    bool startDate, endDate;
    if (!ParseTimeArgument(positional[0], &a.start, &startDate))
        return Error(EXIT_USAGE, std::string("bad start ") + positional[0] + " (YYYY-MM-DDTHH:MM or YYYY-MM-DD)");
    if (!ParseTimeArgument(positional[1], &a.end, &endDate))
        return Error(EXIT_USAGE, std::string("bad end ") + positional[1] + " (YYYY-MM-DDTHH:MM or YYYY-MM-DD)");
    if (startDate != endDate)
        return Error(EXIT_USAGE, "start and end must both be dates or both be date and time");
    a.allDay = startDate;
    if (a.allDay)
        a.end += SecondsPerDay;  // the midnight after the last day
    if (a.end < a.start)
        return Error(EXIT_USAGE, "the end lies before the start");
    a.subject = positional[2];
    std::string why;
    if (!a.rrule.empty() && !PimRuleValid(a.rrule, &why))
        return Error(EXIT_USAGE, "bad --rrule: " + why);
    PimStore *store = OpenStore();
    if (!store)
        return EXIT_FAILED;
    why.clear();
    PimStatus st = InsertWithAlarms(store, &a, alarms, [&] { return InsertInCalendar(store, &a, calendarName, &why); });
    std::string error = PimStoreError(store);
    PimStoreClose(store);
    if (st == PIM_NOT_FOUND && !why.empty())
        return Error(EXIT_USAGE, why);
    if (st == PIM_EXISTS)
        return Error(EXIT_FAILED, "an appointment of UID " + a.uid + " exists already");
    if (st != PIM_OK)
        return Error(st == PIM_INVALID ? EXIT_USAGE : EXIT_FAILED, "cannot add the appointment: " + error);
    printf("#%lld %s\n", (long long)a.id, a.uid.c_str());
    return 0;
}

// Parses "OPTION START" at argv[i] (OPTION --occurrence or --from);
// returns false on bad arguments.
static bool ParseOccurrenceOption(int argc, char **argv, int i, const char *option, bool *given, PimTime *start)
{
    bool allDay;
    if (strcmp(argv[i], option) != 0 || i + 1 >= argc || !ParseTimeArgument(argv[i + 1], start, &allDay))
        return false;
    *given = true;
    return true;
}

static int CommandMove(int argc, char **argv)
{
    bool one = false, following = false;
    PimTime occurrence = 0;
    if (!(argc == 2 || (argc == 4 && (ParseOccurrenceOption(argc, argv, 2, "--occurrence", &one, &occurrence) ||
                                      ParseOccurrenceOption(argc, argv, 2, "--from", &following, &occurrence)))))
        return Error(EXIT_USAGE, "move takes ID NEWSTART [--occurrence START | --from START]");
    PimTime newStart;
    bool allDay;
    if (!ParseTimeArgument(argv[1], &newStart, &allDay))
        return Error(EXIT_USAGE, std::string("bad start ") + argv[1] + " (YYYY-MM-DDTHH:MM or YYYY-MM-DD)");
    PimStore *store = OpenStore();
    if (!store)
        return EXIT_FAILED;
    PimAppointment a;
    PimOccurrence occ;
    int code = 0;
    if (!FindAppointment(store, argv[0], &a)) {
        code = EXIT_FAILED;
    } else if ((one || following) && PimStoreFindOccurrence(store, a.id, occurrence, &occ) != PIM_OK) {
        code = Error(EXIT_FAILED, "appointment " + std::string(argv[0]) + " has no occurrence at " + argv[3]);
    } else if (one) {
        PimOverride o;
        static_cast<PimEventFields &>(o) = occ;
        o.start = newStart;
        o.end = newStart + (occ.end - occ.start);
        o.recurrenceId = occ.recurrenceId;
        if (PimStoreSaveOverride(store, a.id, o) != PIM_OK)
            code = Error(EXIT_FAILED, std::string("cannot move the occurrence: ") + PimStoreError(store));
    } else {
        // The whole series, or the occurrences from the given one on, move
        // as the given one (or the first) does.
        const PimTime from = following ? occ.recurrenceId : PIM_TIME_MIN;
        const PimTime delta = newStart - (following ? occ.start : a.start);
        int64_t newId = 0;
        if (PimStoreMoveSeries(store, a.id, from, delta, &newId) != PIM_OK)
            code = Error(EXIT_FAILED, std::string("cannot move the appointment: ") + PimStoreError(store));
        else if (newId)
            printf("#%lld\n", (long long)newId);
    }
    PimStoreClose(store);
    return code;
}

static int CommandDelete(int argc, char **argv)
{
    bool one = false;
    PimTime occurrence = 0;
    if (!(argc == 1 || (argc == 3 && ParseOccurrenceOption(argc, argv, 1, "--occurrence", &one, &occurrence))))
        return Error(EXIT_USAGE, "delete takes ID [--occurrence START]");
    PimStore *store = OpenStore();
    if (!store)
        return EXIT_FAILED;
    PimAppointment a;
    int code = 0;
    if (!FindAppointment(store, argv[0], &a)) {
        code = EXIT_FAILED;
    } else if (one) {
        PimOccurrence occ;
        if (PimStoreFindOccurrence(store, a.id, occurrence, &occ) != PIM_OK)
            code = Error(EXIT_FAILED, "appointment " + std::string(argv[0]) + " has no occurrence at " + argv[2]);
        else if (PimStoreDeleteOccurrence(store, a.id, occ.recurrenceId) != PIM_OK)
            code = Error(EXIT_FAILED, std::string("cannot delete the occurrence: ") + PimStoreError(store));
    } else if (PimStoreDelete(store, a.id) != PIM_OK) {
        code = Error(EXIT_FAILED, std::string("cannot delete the appointment: ") + PimStoreError(store));
    }
    PimStoreClose(store);
    return code;
}

static int CommandCategories(int argc, char **argv)
{
    if (!(argc == 0 || (argc == 2 && strcmp(argv[0], "add") == 0)))
        return Error(EXIT_USAGE, "categories takes nothing, or add NAME");
    PimStore *store = OpenStore();
    if (!store)
        return EXIT_FAILED;
    int code = 0;
    if (argc == 2) {
        int64_t number = 0;
        PimStatus st = PimStoreAddCategory(store, argv[1], &number);
        if (st == PIM_OK)
            printf("%lld\t%s\n", (long long)number, argv[1]);
        else if (st == PIM_EXISTS)
            code = Error(EXIT_FAILED, std::string("category ") + argv[1] + " exists already");
        else if (st == PIM_INVALID)
            code = Error(EXIT_USAGE, "a category name must have 1 to " + std::to_string(PIM_CATEGORY_NAME_MAX) +
                                         " characters");
        else
            code = Error(EXIT_FAILED, std::string("cannot add the category: ") + PimStoreError(store));
    } else {
        std::vector<PimCategory> list;
        if (PimStoreListCategories(store, &list) != PIM_OK)
            code = Error(EXIT_FAILED, std::string("cannot read the store: ") + PimStoreError(store));
        for (const PimCategory &c : list)
            printf("%lld\t%s\n", (long long)c.number, c.name.c_str());
    }
    PimStoreClose(store);
    return code;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fputs(UsageText, stderr);
        return EXIT_USAGE;
    }
    std::string command = argv[1];
    int n = argc - 2;
    char **rest = argv + 2;
    if (command == "help" || command == "--help" || command == "-h") {
        fputs(UsageText, stdout);
        return 0;
    }
    if (command == "import")
        return CommandImport(n, rest);
    if (command == "export")
        return CommandExport(n, rest);
    if (command == "list")
        return CommandList(n, rest);
    if (command == "add")
        return CommandAdd(n, rest);
    if (command == "move")
        return CommandMove(n, rest);
    if (command == "delete")
        return CommandDelete(n, rest);
    if (command == "categories")
        return CommandCategories(n, rest);
    if (command == "account")
        return CommandAccount(n, rest);
    if (command == "subscribe")
        return CommandSubscribe(n, rest);
    if (command == "sync")
        return CommandSync(n, rest);
    if (command == "backup")
        return CommandBackup(n, rest);
    if (command == "search")
        return CommandSearch(n, rest);
    if (command == "alarms")
        return CommandAlarms(n, rest);
    if (command == "print")
        return CommandPrint(n, rest);
    if (command == "restore")
        return CommandRestore(n, rest);
    return Error(EXIT_USAGE, "unknown command " + command);
}
