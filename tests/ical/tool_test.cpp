// The command-line tool as a user and scripts run it, and the store's
// behaviour with several processes: a killed import, a writer beside a
// reader.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/ical/ical_test_util.h"

namespace {

// n single events a day apart from 2020-01-01, one line each.
std::string ManyEvents(int n)
{
    std::string body;
    // Each event comes to about 134 bytes of UTF-8 at five-digit numbers, so 160 per event spares
    // the string from growing again and again.
    body.reserve((size_t)n * 160);
    for (int i = 0; i < n; i++) {
        int y;
        unsigned mo, d;
        // The day wraps after 3000, which keeps the dates between 2020-01-01 and 2028-03-18. With
        // n = 60000 each day holds 20 events, while n = 2000 gives one event a day and no wrap.
        // The UID is built from i itself, so it stays unique when days repeat.
        PimTimeToCivil(PimTimeFromCivil(2020, 1, 1) + (PimTime)(i % 3000) * 86400, &y, &mo, &d);
        // The longest event stays well under 256 bytes even though the Japanese text takes three
        // bytes a character. A longer template needs a larger buffer, because snprintf would cut
        // off END:VEVENT without a word.
        char line[256];
        snprintf(line, sizeof line,
                 "BEGIN:VEVENT\nUID:bulk-%d\nDTSTART:%04d%02u%02uT%02d0000\nDURATION:PT1H\nSUMMARY:予定 %d\n"
                 "CATEGORIES:会社関係 (取引先)\nEND:VEVENT\n",
                 i, y, mo, d, 8 + i % 10, i);
        body += line;
    }
    return Calendar(body);
}

TEST(PimTool, ImportListExportAndEdits)
{
    TempDir dir;
    const std::string store = dir.File("pim.vol");
    const std::string ics = dir.File("in.ics");
    // A weekly series of three (4, 11 and 18 March 2008) and an all-day event whose DTSTART has no
    // end. The second also carries CLASS and TRANSP, so that the listing has to show values other
    // than those of a plain appointment.
    WriteFile(ics, Calendar("BEGIN:VEVENT\nUID:w\nDTSTART:20080304T140000\nDTEND:20080304T150000\nSUMMARY:定例\n"
                            "LOCATION:会議室\nCATEGORIES:会社関係 (取引先)\nRRULE:FREQ=WEEKLY;COUNT=3\nEND:VEVENT\n"
                            "BEGIN:VEVENT\nUID:h\nDTSTART;VALUE=DATE:20080320\nSUMMARY:春分の日\nCLASS:PRIVATE\n"
                            "TRANSP:TRANSPARENT\nEND:VEVENT"));
    std::string out, err;
    ASSERT_EQ(RunTool(store, {"import", ics}, &out, &err), 0) << err;
    EXPECT_NE(out.find("2 added"), std::string::npos) << out;

    ASSERT_EQ(RunTool(store, {"list", "--tsv", "2008-03"}, &out), 0);
    // The all-day event ends at midnight of the next day, since the end is exclusive, and has 1 in
    // the third column. TRANSP:TRANSPARENT shows as 0 where the series has 2, and CLASS:PRIVATE as
    // 2 where the series has 0.
    EXPECT_EQ(out,
              "2008-03-04T14:00\t2008-03-04T15:00\t0\t定例\t会議室\t会社関係 (取引先)\t2\t0\tローカル\n"
              "2008-03-11T14:00\t2008-03-11T15:00\t0\t定例\t会議室\t会社関係 (取引先)\t2\t0\tローカル\n"
              "2008-03-18T14:00\t2008-03-18T15:00\t0\t定例\t会議室\t会社関係 (取引先)\t2\t0\tローカル\n"
              "2008-03-20T00:00\t2008-03-21T00:00\t1\t春分の日\t\t\t0\t2\tローカル\n");
    ASSERT_EQ(RunTool(store, {"list", "2008-03"}, &out), 0);
    EXPECT_NE(out.find("2008-03-04 (火) 14:00-15:00  定例  @会議室  [会社関係 (取引先)]  #"), std::string::npos)
        << out;
    EXPECT_NE(out.find("2008-03-20 (木) 終日  春分の日"), std::string::npos) << out;

    // One occurrence moved, another deleted, then a new appointment.
    ASSERT_EQ(RunTool(store, {"move", "w", "2008-03-12T09:00", "--occurrence", "2008-03-11T14:00"}, &out, &err), 0)
        << err;
    // The occurrence is named by its start in the series. The one moved above is likewise
    // addressed by its old start, 11 March 14:00, and not by the new one.
    ASSERT_EQ(RunTool(store, {"delete", "w", "--occurrence", "2008-03-18T14:00"}, &out, &err), 0) << err;
    ASSERT_EQ(RunTool(store, {"add", "--location", "本社", "--categories", "個人", "2008-03-10T14:30",
                              "2008-03-10T15:00", "歯医者"},
                      &out, &err),
              0)
        << err;
    // An empty output fails here too, as out[0] of an empty string is the null character. The
    // substr below relies on the leading '#'.
    ASSERT_EQ(out[0], '#') << out;
    // The number between '#' and the first blank: for "#12 ..." the blank is at 3, so substr(1, 2)
    // gives "12". The move below takes this number where the series was addressed by its UID.
    const std::string added = out.substr(1, out.find(' ') - 1);
    // Only a new start is given, so the length has to be kept: 14:30-15:00 becomes 16:00-16:30.
    ASSERT_EQ(RunTool(store, {"move", added, "2008-03-10T16:00"}, &out, &err), 0) << err;
    ASSERT_EQ(RunTool(store, {"list", "--tsv", "2008-03"}, &out), 0);
    // Rows come in order of start, whatever the order of the edits. The occurrence of 11 March now
    // stands at 12 March 09:00 with its hour's length, and 18 March is gone.
    EXPECT_EQ(out,
              "2008-03-04T14:00\t2008-03-04T15:00\t0\t定例\t会議室\t会社関係 (取引先)\t2\t0\tローカル\n"
              "2008-03-10T16:00\t2008-03-10T16:30\t0\t歯医者\t本社\t個人\t2\t0\tローカル\n"
              "2008-03-12T09:00\t2008-03-12T10:00\t0\t定例\t会議室\t会社関係 (取引先)\t2\t0\tローカル\n"
              "2008-03-20T00:00\t2008-03-21T00:00\t1\t春分の日\t\t\t0\t2\tローカル\n");

    // The whole series goes; the export then holds the rest.
    ASSERT_EQ(RunTool(store, {"delete", "w"}, &out, &err), 0) << err;
    const std::string exported = dir.File("out.ics");
    ASSERT_EQ(RunTool(store, {"export", exported}, &out, &err), 0) << err;
    // The export is checked by importing it into a fresh store and listing that, so the test
    // depends on what survives the round trip and not on the exact text of the file.
    const std::string copy = dir.File("copy.vol");
    ASSERT_EQ(RunTool(copy, {"import", exported}, &out, &err), 0) << err;
    ASSERT_EQ(RunTool(copy, {"list", "--tsv", "2008-03"}, &out), 0);
    EXPECT_EQ(out,
              "2008-03-10T16:00\t2008-03-10T16:30\t0\t歯医者\t本社\t個人\t2\t0\tローカル\n"
              "2008-03-20T00:00\t2008-03-21T00:00\t1\t春分の日\t\t\t0\t2\tローカル\n");

    ASSERT_EQ(RunTool(store, {"categories", "add", "旅行"}, &out, &err), 0) << err;
    ASSERT_EQ(RunTool(store, {"categories"}, &out), 0);
    // 季節 and 祝日 appear in no event and no command of this test, so they must come with a new
    // store. 旅行 is the one just added.
    for (const char *name : {"会社関係 (取引先)", "季節", "個人", "祝日", "旅行"})
        EXPECT_NE(out.find(name), std::string::npos) << name;
    // A name that is already there is an operation that fails, status 1, as opposed to 2 for
    // arguments that make no sense.
    EXPECT_EQ(RunTool(store, {"categories", "add", "旅行"}, &out, &err), 1);
}

TEST(PimTool, ImportSaysWhichLineItSkippedAndExitsByWhatItImported)
{
    struct Case {
        const char *name;
        std::string text;
        int status;
        const char *message;  // on stderr, after the file's name
    };
    const std::string good = "BEGIN:VEVENT\nUID:g\nDTSTART:20080304T140000\nSUMMARY:good\nEND:VEVENT\n";
    const std::string bad = "BEGIN:VEVENT\nUID:b\nDTSTART:20080305T140000\nRRULE:FREQ=SOMETIMES\nEND:VEVENT\n";
    // One readable event is enough for status 0. The cut-off file fails although its event is
    // complete: its six lines end without END:VCALENDAR, and the message names the last of them.
    const Case cases[] = {
        {"one event broken", Calendar(good + bad), 0, ":12: Can't parse"},
        {"every event broken", Calendar(bad), 1, ":7: Can't parse"},
        {"cut off", "BEGIN:VCALENDAR\r\n" + good, 1, ":6: missing END:VCALENDAR"},
        {"not iCalendar", "name,start\r\n", 1, ":1: not an iCalendar file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string store = dir.File("pim.vol"), file = dir.File("in.ics");
        WriteFile(file, c.text);
        std::string out, err;
        EXPECT_EQ(RunTool(store, {"import", file}, &out, &err), c.status) << err;
        EXPECT_NE(err.find(file + c.message), std::string::npos) << err;
        ASSERT_EQ(RunTool(store, {"list", "2008-03"}, &out), 0);
        // The good event must be listed exactly when the import reported success. For the cut-off
        // file this means that an event already read must not stay behind in the store.
        EXPECT_EQ(out.find("good") != std::string::npos, c.status == 0) << out;
    }
}

// The store's tables refuse any event of subject "refused", as they refuse
// a value outside what they take.
void RefuseSubject(const std::string &store)
{
    // Listing makes the tool create the store and its tables when no import has done so yet.
    // Without it CREATE TRIGGER would fail for want of the appointment table.
    ASSERT_EQ(RunTool(store, {"list", "2008-03"}), 0);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    // Triggers are part of the database file, so they also act on the tool's own process later.
    // RAISE(ABORT) undoes only the statement that failed and leaves the transaction open, so rows
    // written before it can still be committed. Updates need a trigger of their own, as an event
    // whose UID is already stored may be written without an insert.
    const char *sql =
        "CREATE TRIGGER refuse_insert BEFORE INSERT ON appointment WHEN NEW.subject = 'refused' "
        "BEGIN SELECT RAISE(ABORT, 'value refused'); END;"
        "CREATE TRIGGER refuse_update BEFORE UPDATE ON appointment WHEN NEW.subject = 'refused' "
        "BEGIN SELECT RAISE(ABORT, 'value refused'); END;";
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST(PimTool, ImportSkipsAnEventTheStoreRefusesAndKeepsTheRest)
{
    struct Case {
        const char *name;
        std::string before;  // imported first, "" for none
        std::string text;
        int status;
        const char *message;  // on stderr, after the file's name
        std::vector<const char *> listed, absent;
    };
    auto event = [](const char *uid, const char *subject) {
        return std::string("BEGIN:VEVENT\nUID:") + uid + "\nDTSTART:20080304T140000\nSUMMARY:" + subject +
               "\nEND:VEVENT\n";
    };
    // The refused event stands between or before accepted ones, so an import that stopped at the
    // refusal would miss "last". When nothing at all gets in, the status is 1 and the closing
    // message has no line number.
    const Case cases[] = {
        {"one refused between good ones", "", Calendar(event("a", "first") + event("r", "refused") + event("b", "last")),
         0, ":9: the store refused the event of UID \"r\"", {"first", "last"}, {"refused"}},
        {"a refused update keeps the stored event", Calendar(event("r", "kept")),
         Calendar(event("r", "refused") + event("b", "last")), 0, ":4: the store refused", {"kept", "last"},
         {"refused"}},
        {"every event refused", "", Calendar(event("r", "refused")), 1, ": no event could be read", {}, {"refused"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string store = dir.File("pim.vol"), file = dir.File("in.ics");
        std::string out, err;
        if (!c.before.empty()) {
            WriteFile(file, c.before);
            ASSERT_EQ(RunTool(store, {"import", file}), 0);
        }
        // This must come after the first import and before the second, so that the stored event is
        // in place when its update is refused.
        RefuseSubject(store);
        WriteFile(file, c.text);
        EXPECT_EQ(RunTool(store, {"import", file}, &out, &err), c.status) << err;
        EXPECT_NE(err.find(file + c.message), std::string::npos) << err;
        ASSERT_EQ(RunTool(store, {"list", "2008-03"}, &out), 0);
        for (const char *subject : c.listed)
            EXPECT_NE(out.find(subject), std::string::npos) << subject << "\n" << out;
        for (const char *subject : c.absent)
            EXPECT_EQ(out.find(subject), std::string::npos) << subject << "\n" << out;
    }
}

TEST(PimTool, ImportOfTheSameFileInAnotherZoneUpdatesWhatTheFirstAdded)
{
    // The store makes UIDs up for the series a change from an occurrence
    // on starts and for a change without its series.
    TempDir dir;
    const std::string store = dir.File("pim.vol"), file = dir.File("in.ics");
    // Three entries result: the series from 1 March, the series that takes over from 15 March at
    // 14:00, and the single change of UID "alone", which has no series in the file.
    WriteFile(file, Calendar("BEGIN:VEVENT\nUID:s\nDTSTART;TZID=Europe/Berlin:20240301T100000\n"
                             "RRULE:FREQ=WEEKLY;COUNT=6\nSUMMARY:weekly\nEND:VEVENT\nBEGIN:VEVENT\nUID:s\n"
                             "RECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/Berlin:20240315T100000\n"
                             "DTSTART;TZID=Europe/Berlin:20240315T140000\nSUMMARY:later\nEND:VEVENT\n"
                             "BEGIN:VEVENT\nUID:alone\nRECURRENCE-ID:20240320T090000Z\nDTSTART:20240320T090000Z\n"
                             "SUMMARY:alone\nEND:VEVENT"));
    std::string out, err;
    ASSERT_EQ(RunTool(store, {"import", file}, &out, &err), 0) << err;
    EXPECT_NE(out.find("3 added, 0 updated"), std::string::npos) << out;
    // 10:00 in Berlin on 1 March is 04:00 in New York. A made-up UID that depended on the local
    // time of the process would differ in this run, and the entry would count as added again
    // instead of updated.
    ASSERT_EQ(RunTool(store, {"import", file}, &out, &err, {"TZ=America/New_York"}), 0) << err;
    EXPECT_NE(out.find("0 added, 3 updated"), std::string::npos) << out;
}

TEST(PimTool, ListOfARunawayRuleShowsEveryDayAndSaysItCut)
{
    TempDir dir;
    const std::string store = dir.File("pim.vol"), file = dir.File("in.ics");
    // The rule has no end and would give 2,678,400 occurrences in March (31 days of 86,400
    // seconds), so the list has to be cut. The plain event on 15 March must not be lost in the
    // cut.
    WriteFile(file, Calendar("BEGIN:VEVENT\nUID:tick\nDTSTART:20080301T000000\nRRULE:FREQ=SECONDLY\nSUMMARY:tick\n"
                             "END:VEVENT\nBEGIN:VEVENT\nUID:one\nDTSTART:20080315T120000\nSUMMARY:one\nEND:VEVENT"));
    ASSERT_EQ(RunTool(store, {"import", file}), 0);
    std::string out, err;
    ASSERT_EQ(RunTool(store, {"list", "--tsv", "2008-03"}, &out, &err), 0);
    // A cut that simply kept the first occurrences would fill the early days and leave the later
    // ones empty, so each of the 31 days is looked for.
    for (int day = 1; day <= 31; day++) {
        char date[16];
        snprintf(date, sizeof date, "2008-03-%02dT", day);
        EXPECT_NE(out.find(date), std::string::npos) << "an empty day: " << date;
    }
    EXPECT_NE(out.find("\tone\t"), std::string::npos);
    EXPECT_NE(err.find("more occurrences than can be listed"), std::string::npos) << err;
    // A month it does not cut says nothing of the kind.
    ASSERT_EQ(RunTool(store, {"list", "2008-02"}, &out, &err), 0);
    EXPECT_EQ(err, "");
}

TEST(PimTool, BadArgumentsAreRefusedClearly)
{
    TempDir dir;
    const std::string store = dir.File("pim.vol");
    const std::string bad = dir.File("bad.ics");
    WriteFile(bad, "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20080301T100000\nEND:VEVENT\n");
    // Status 2 stands for a command line that can't be understood, 1 for a well-formed command
    // that could not be carried out, such as moving an appointment that doesn't exist. The message
    // is only a part of what must be on stderr.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *message;
    } cases[] = {
        {{}, 2, "usage:"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"list"}, 2, "YYYY-MM"},
        {{"list", "2008-13"}, 2, "YYYY-MM"},
        {{"list", "--csv", "2008-03"}, 2, "YYYY-MM"},
        {{"add", "2008-03-10T14:30", "2008-03-10T15:00"}, 2, "START END SUBJECT"},
        {{"add", "2008-02-30T14:30", "2008-03-10T15:00", "x"}, 2, "bad start"},
        {{"add", "2008-03-10T15:00", "2008-03-10T14:00", "x"}, 2, "before the start"},
        {{"add", "2008-03-10", "2008-03-10T14:00", "x"}, 2, "both"},
        {{"add", "--busy", "7", "2008-03-10T14:00", "2008-03-10T15:00", "x"}, 2, "--busy"},
        {{"add", "--rrule", "FREQ=NEVER", "2008-03-10T14:00", "2008-03-10T15:00", "x"}, 2, "--rrule"},
        {{"move", "1"}, 2, "NEWSTART"},
        {{"move", "99", "2008-03-10T14:00"}, 1, "no appointment 99"},
        {{"delete", "nope"}, 1, "no appointment nope"},
        {{"delete", "1", "--occurrence"}, 2, "--occurrence"},
        {{"import"}, 2, "one file"},
        {{"import", dir.File("missing.ics")}, 1, "cannot open"},
        {{"import", bad}, 1, "bad.ics:4: missing END:VCALENDAR"},
        {{"categories", "add", ""}, 2, "1 to 99"},
    };
    // The cases share one store. None of them adds anything, so their order doesn't matter and
    // numbers such as 99 stay unknown.
    for (const Case &c : cases) {
        std::string joined;
        for (const std::string &a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        std::string out, err;
        EXPECT_EQ(RunTool(store, c.args, &out, &err), c.status);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // A store that is not a store is refused and left alone.
    const std::string notStore = dir.File("notes.txt");
    WriteFile(notStore, "my notes, not a calendar\n");
    std::string err;
    EXPECT_EQ(RunTool(notStore, {"list", "2008-03"}, nullptr, &err), 1);
    EXPECT_NE(err.find("cannot open the store"), std::string::npos) << err;
}

TEST(PimTool, WithoutAWorkingICalendarLibraryOnlyWhatNeedsItStopsAndSaysWhy)
{
    TempDir dir;
    const std::string store = dir.File("pim.vol");
    const std::string ics = dir.File("one.ics");
    WriteFile(ics, Calendar("BEGIN:VEVENT\nUID:one\nDTSTART:20080310T100000\nDTEND:20080310T110000\n"
                            "SUMMARY:会議\nEND:VEVENT\n"));
    std::string listed, out, err;
    ASSERT_EQ(RunTool(store, {"import", ics}), 0);
    ASSERT_EQ(RunTool(store, {"list", "2008-03"}, &listed), 0);
    // A libical.so.3 without libical's functions, found before the system's.
    const std::vector<std::string> broken = {"LD_LIBRARY_PATH=" MEBIRAKO_EMPTY_LIBICAL};
    EXPECT_EQ(RunTool(store, {"help"}, &out, &err, broken), 0) << err;
    EXPECT_EQ(RunTool(store, {"list", "2008-03"}, &out, &err, broken), 0) << err;
    // The listing must be identical, not merely successful: showing stored events may not depend
    // on the library at all.
    EXPECT_EQ(out, listed);
    // Import needs the library to read the file. Add must refuse as well, even for a plain
    // appointment without a rule.
    const std::vector<std::vector<std::string>> needing = {
        {"import", ics}, {"add", "2008-03-11T10:00", "2008-03-11T11:00", "打合せ"}};
    for (const auto &args : needing) {
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(RunTool(store, args, &out, &err, broken), 1);
        EXPECT_NE(err.find("mebirako: libical.so.3 has no "), std::string::npos) << err;
        // Run without the broken library path, so that this shows what is stored: a refused
        // command must not have written anything.
        ASSERT_EQ(RunTool(store, {"list", "2008-03"}, &out), 0);
        EXPECT_EQ(out, listed);
    }
}

TEST(PimTool, ImportKilledMidwayLeavesTheStoreAsBefore)
{
    TempDir dir;
    const std::string store = dir.File("pim.vol");
    const std::string before = dir.File("before.ics");
    // The UID is also one of those ManyEvents makes, so the big import changes a stored event
    // besides adding new ones. An interrupted run has to bring back the old version of it too.
    WriteFile(before, Calendar("BEGIN:VEVENT\nUID:bulk-7\nDTSTART:20080301T100000\nSUMMARY:before\nEND:VEVENT"));
    ASSERT_EQ(RunTool(store, {"import", before}), 0);
    const std::string original = StoreContent(store);
    const std::string big = dir.File("big.ics");
    WriteFile(big, ManyEvents(60000));

    // A whole import in a twin store: how long it takes, what it leaves.
    const std::string twin = dir.File("twin.vol");
    ASSERT_EQ(RunTool(twin, {"import", before}), 0);
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(RunTool(twin, {"import", big}), 0);
    double full = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const std::string imported = StoreContent(twin);
    // If the two contents were equal, the checks below could not tell an import that was undone
    // from one that was completed.
    ASSERT_NE(imported, original);

    // Killed at points through its run, the import leaves the store as it
    // was before that run, unless the kill came after the commit. On a
    // machine whose load changes, a run can end before its kill: the next
    // round times its kills by the quickest whole run seen.
    int killedMidway = 0;
    // What the store held before the current run. It starts as the original content and becomes
    // the imported one as soon as a run gets through.
    std::string expected = original;
    for (int round = 0; round < 3 && killedMidway == 0; round++) {
        for (double fraction : {0.2, 0.5, 0.8, 0.95}) {
            SCOPED_TRACE(std::to_string(round) + ": " + std::to_string(fraction));
            const pid_t pid = StartTool(store, {"import", big});
            const auto start = std::chrono::steady_clock::now();
            const auto deadline = start + std::chrono::duration<double>(full * fraction);
            int status = 0;
            bool ended = false;
            // With WNOHANG waitpid returns 0 while the tool runs and its pid once it has ended.
            // The 5 ms steps limit how late an early end is noticed.
            while (!ended && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ended = waitpid(pid, &status, WNOHANG) == pid;
            }
            if (ended) {
                // The run ended before full * fraction, so this time is shorter than the old one.
                // If full was 10 s and a run timed for 5 s ends after 4 s, the next fraction, 0.8,
                // kills at 3.2 s. The child is already reaped here, so its pid must not be
                // signalled any more.
                full = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            } else {
                kill(pid, SIGKILL);
                // Reaps the child and makes sure it is gone before the store is read. A tool that
                // ended by itself just before the kill still reports its normal exit here, so the
                // status and not this branch decides whether it was killed.
                waitpid(pid, &status, 0);
            }
            const std::string now = StoreContent(store);
            // Anything other than a killed run with unchanged content must show the complete
            // import. A store with only part of the events matches neither and fails.
            if (WIFSIGNALED(status) && now == expected)
                killedMidway++;
            else
                EXPECT_EQ(now, imported);
            expected = now;
        }
    }
    // Guards against passing without having tested anything, when every run finished before its
    // kill.
    EXPECT_GT(killedMidway, 0);
}

// A file cut short while it is imported: the import fails as it ends
// instead of the process dying of the mapping's lost pages, and the store
// stays as it was. The cut comes at a point of a whole run's time (taken in
// a twin store); a run that ends before it leaves its import, and the next
// cuts earlier.
TEST(PimTool, ImportOfAFileCutShortMeanwhileFailsAndLeavesTheStore)
{
    TempDir dir;
    const std::string store = dir.File("pim.vol");
    const std::string ics = dir.File("cut.ics");
    const std::string text = ManyEvents(40000);
    WriteFile(ics, text);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(RunTool(dir.File("twin.vol"), {"import", ics}), 0);
    const double full = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    bool cutMidway = false;
    for (double fraction : {0.5, 0.3, 0.15}) {
        SCOPED_TRACE(fraction);
        // Restores the full text, as the round before has cut the file to a third.
        WriteFile(ics, text);
        // Taken anew in each round, because a run that finished before its cut has left its events
        // in the store.
        const std::string before = StoreContent(store);
        const pid_t pid = StartTool(store, {"import", ics});
        std::this_thread::sleep_for(std::chrono::duration<double>(full * fraction));
        // Shortens the file in place, so the running import keeps the same file and loses the
        // pages beyond the new end. Replacing the file under its name would leave the old one
        // intact for it.
        ASSERT_EQ(truncate(ics.c_str(), (off_t)text.size() / 3), 0);
        int status = 0;
        waitpid(pid, &status, 0);
        // A read of a mapped page past the end of the file raises SIGBUS. A normal exit shows that
        // the tool turned this into an ordinary error.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        if (WEXITSTATUS(status) == 0)
            continue;  // done before the cut
        EXPECT_EQ(WEXITSTATUS(status), 1);
        // Compared as a bool so that a failure prints this short message and not the content of
        // two stores.
        EXPECT_TRUE(StoreContent(store) == before) << "the store changed";
        cutMidway = true;
        break;
    }
    EXPECT_TRUE(cutMidway);
}

TEST(PimTool, AddsWhileAnotherProcessReadsMonths)
{
    TempDir dir;
    const std::string store = dir.File("pim.vol");
    const std::string seed = dir.File("seed.ics");
    // One event a day from 2020-01-01 for 2000 days, so March 2021 holds 31 from the start and the
    // reader's first query already finds something.
    WriteFile(seed, ManyEvents(2000));
    ASSERT_EQ(RunTool(store, {"import", seed}), 0);

    // The reader: a child process reading month after month until told
    // to stop; it exits 1 on the first failed or inconsistent read, 2 when
    // it never read at all.
    int stopPipe[2];
    ASSERT_EQ(pipe(stopPipe), 0);
    pid_t reader = fork();
    if (reader == 0) {
        // The reader ends when read reports end of file, which needs every write end closed. With
        // its own copy open it would never stop.
        close(stopPipe[1]);
        fcntl(stopPipe[0], F_SETFL, O_NONBLOCK);
        PimStatus status;
        std::string error;
        // Opened after the fork, since an SQLite connection must not be carried over into a child
        // process.
        PimStore *s = PimStoreOpen(store.c_str(), &status, &error);
        // _exit and not exit or return: the child is a copy of the test process and must not run
        // its exit handlers, flush its buffers or go on with the tests.
        if (!s)
            _exit(1);
        size_t last = 0;
        char c;
        // Nothing is ever written to the pipe. While the parent holds its end open the
        // non-blocking read gives -1 and the loop goes on; once the parent closes it, read gives
        // 0.
        for (int i = 0; read(stopPipe[0], &c, 1) != 0; i++) {
            std::vector<PimOccurrence> items;
            if (PimStoreQueryOverlap(s, PimTimeFromCivil(2021, 3, 1), PimTimeFromCivil(2021, 4, 1), &items) != PIM_OK)
                _exit(1);
            // Additions only: the month never shrinks.
            if (items.size() < last)
                _exit(1);
            last = items.size();
            std::vector<PimOccurrence> other;
            // Walks through the twelve months of 2020 to keep the reads varied. Day 28 exists in
            // each of them; only the status counts here, not what was found.
            if (PimStoreQueryOverlap(s, PimTimeFromCivil(2020, 1 + i % 12, 1), PimTimeFromCivil(2020, 1 + i % 12, 28),
                                     &other) != PIM_OK)
                _exit(1);
        }
        PimStoreClose(s);
        _exit(last > 0 ? 0 : 2);
    }
    close(stopPipe[0]);
    const int adds = 150;
    for (int i = 0; i < adds; i++) {
        char start[32], end[32];
        // Days 1 to 28 are used in turn, so all dates are valid: the 150 adds put six on each of
        // the first ten days and five on the others, all within the month the reader watches.
        snprintf(start, sizeof start, "2021-03-%02dT12:00", 1 + i % 28);
        snprintf(end, sizeof end, "2021-03-%02dT13:00", 1 + i % 28);
        std::string err;
        // Each add is a process of its own that must get its write through while the reader keeps
        // querying.
        EXPECT_EQ(RunTool(store, {"add", start, end, "concurrent " + std::to_string(i)}, nullptr, &err), 0) << err;
    }
    // Closing the last write end is the signal to stop, so it has to come before the waitpid,
    // which would otherwise wait for ever.
    close(stopPipe[1]);
    int status = 0;
    waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string out;
    ASSERT_EQ(RunTool(store, {"list", "--tsv", "2021-03"}, &out), 0);
    size_t found = 0;
    // Counts the subjects by their common beginning, with the blank, one per listed row. None of
    // the adds that reported success may be missing.
    for (size_t at = out.find("concurrent "); at != std::string::npos; at = out.find("concurrent ", at + 1))
        found++;
    EXPECT_EQ(found, (size_t)adds);
}

}  // namespace
