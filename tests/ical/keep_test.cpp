// What the store keeps of a calendar file: every property and time form
// back out as it came, times shown in the machine's zone, changes that
// touch only what they change, alarms and whole objects by UID. The files
// in files/ are written the way Google, Outlook, Thunderbird, Apple and
// KOrganizer write theirs. Local time is Asia/Tokyo for the whole binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/pim/ical_text.h"
#include "tests/ical/ical_test_util.h"

namespace {

std::string Fixture(const char *name)
{
    return std::string(MEBIRAKO_ICAL_FILES) + "/" + name;
}

// Unfolded lines of iCalendar text.
std::vector<std::string> Unfolded(const std::string &text)
{
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find("\r\n", i);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(i, end - i);
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
            lines.back() += line.substr(1);
        else if (!line.empty())
            lines.push_back(line);
        i = end + 2;
    }
    return lines;
}

// The lines of a file's components (what lies inside VCALENDAR).
std::vector<std::string> ComponentLines(const std::string &text)
{
    std::vector<std::string> lines, out;
    int depth = 0;
    for (const std::string &line : Unfolded(text)) {
        if (line.rfind("BEGIN:", 0) == 0)
            depth++;
        if (depth >= 2)
            out.push_back(line);
        if (line.rfind("END:", 0) == 0)
            depth--;
    }
    return out;
}

std::string Export(PimStore *store)
{
    std::string text, error;
    EXPECT_TRUE(IcalExport(store, &text, &error)) << error;
    return text;
}

void ImportFile(PimStore *store, const std::string &path)
{
    IcalReport report;
    ASSERT_TRUE(IcalImportFile(store, path.c_str(), &report)) << report.line << ": " << report.error;
    for (const std::string &w : report.warnings)
        ADD_FAILURE() << path << ": unexpected warning " << w;
}

const char *const Fixtures[] = {"google.ics", "outlook.ics", "thunderbird.ics", "apple.ics", "korganizer.ics"};

TEST(IcalKeep, FilesOfOtherProgramsGoBackOutAsTheyCame)
{
    for (const char *name : Fixtures) {
        SCOPED_TRACE(name);
        TempDir dir;
        PimStore *a = OpenTestStore(dir.File("a.vol"));
        ImportFile(a, Fixture(name));
        const std::string first = Export(a);
        // Every line of every component, in its order; the zone database's
        // zones may come with another VTIMEZONE, so only events count there.
        const std::vector<std::string> exported = Unfolded(first);
        size_t at = 0;
        bool inDatabaseZone = false;
        for (const std::string &line : ComponentLines(ReadFile(Fixture(name)))) {
            if (line == "BEGIN:VTIMEZONE")
                inDatabaseZone = true;
            if (line == "TZID:Canberra, Melbourne, Sydney")
                inDatabaseZone = false;  // the one zone here no database knows
            if (inDatabaseZone) {
                inDatabaseZone = line != "END:VTIMEZONE";
                continue;
            }
            auto found = std::find(exported.begin() + (std::ptrdiff_t)at, exported.end(), line);
            ASSERT_NE(found, exported.end()) << "lost or out of order: " << line << "\n" << first;
            at = (size_t)(found - exported.begin()) + 1;
        }
        // Into an empty store and out again: the same text.
        PimStore *b = OpenTestStore(dir.File("b.vol"));
        IcalReport report;
        ASSERT_TRUE(IcalImport(b, first.data(), first.size(), &report)) << report.line << ": " << report.error;
        EXPECT_EQ(Export(b), first);
        PimStoreClose(b);
        PimStoreClose(a);
    }
}

struct ZoneCase {
    const char *file;
    const char *tokyo;   // a line of `list --tsv 2024-03` in Tokyo
    const char *berlin;  // the same occurrence listed in Berlin
};

TEST(IcalKeep, TimesAreShownInTheMachinesZone)
{
    const ZoneCase cases[] = {
        {"google.ics", "2024-03-10T10:00\t2024-03-10T11:00\t0\t週次定例", "2024-03-10T02:00\t2024-03-10T03:00\t0\t週次定例"},
        {"outlook.ics", "2024-03-05T07:00\t2024-03-05T08:00\t0\tSydney stand-up",
         "2024-03-04T23:00\t2024-03-05T00:00\t0\tSydney stand-up"},
        {"outlook.ics", "2024-03-12T14:00\t2024-03-12T15:00\t0\t予算会議", "2024-03-12T06:00\t2024-03-12T07:00\t0\t予算会議"},
        {"thunderbird.ics", "2024-03-29T02:00\t2024-03-29T03:30\t0\tYoga", "2024-03-28T18:00\t2024-03-28T19:30\t0\tYoga"},
        {"thunderbird.ics", "2024-03-15T03:00\t2024-03-15T04:30\t0\tYoga (später)",
         "2024-03-14T19:00\t2024-03-14T20:30\t0\tYoga (später)"},
        {"apple.ics", "2024-03-15T12:00\t2024-03-15T13:00\t0\tランチ", "2024-03-15T12:00\t2024-03-15T13:00\t0\tランチ"},
        {"korganizer.ics", "2024-03-16T00:00\t2024-03-17T00:00\t1\tゴミ出し", "2024-03-16T00:00\t2024-03-17T00:00\t1\tゴミ出し"},
    };
    const std::vector<std::string> berlin = {"TZ=Europe/Berlin"};
    for (const ZoneCase &c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.tokyo);
        TempDir dir;
        const std::string store = dir.File("pim.vol"), copy = dir.File("copy.vol"), file = dir.File("out.ics");
        ASSERT_EQ(RunTool(store, {"import", Fixture(c.file)}), 0);
        std::string tokyo, there, moved;
        ASSERT_EQ(RunTool(store, {"list", "--tsv", "2024-03"}, &tokyo), 0);
        EXPECT_NE(tokyo.find(c.tokyo), std::string::npos) << tokyo;
        // The same store on a machine in Berlin.
        ASSERT_EQ(RunTool(store, {"list", "--tsv", "2024-03"}, &there, nullptr, berlin), 0);
        EXPECT_NE(there.find(c.berlin), std::string::npos) << there;
        // And back in Tokyo, as it was.
        ASSERT_EQ(RunTool(store, {"list", "--tsv", "2024-03"}, &there), 0);
        EXPECT_EQ(there, tokyo);
        // Exported in Tokyo, imported in Berlin.
        ASSERT_EQ(RunTool(store, {"export", file}), 0);
        ASSERT_EQ(RunTool(copy, {"import", file}, nullptr, nullptr, berlin), 0);
        ASSERT_EQ(RunTool(copy, {"list", "--tsv", "2024-03"}, &moved, nullptr, berlin), 0);
        EXPECT_NE(moved.find(c.berlin), std::string::npos) << moved;
    }
}

// The property lines of kept text that differ between before and after
// (each named once), and the lines after holds of those.
std::vector<std::string> ChangedNames(const std::string &before, const std::string &after)
{
    std::vector<std::string> a = IcalTextLines(before), b = IcalTextLines(after), names;
    std::vector<std::string> onlyA, onlyB;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyA));
    for (const std::string &line : onlyA)
        names.push_back(IcalLineName(line));
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool HasLine(const std::string &text, const std::string &line)
{
    const std::vector<std::string> lines = IcalTextLines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct ChangeCase {
    const char *file;
    const char *uid;
    std::function<void(PimAppointment &)> change;
    std::vector<std::string> changed;  // property names besides the stamps
    const char *line;                  // a line the change writes
    const char *sequence;              // the SEQUENCE line after it
};

TEST(IcalKeep, AChangeRewritesOnlyWhatItChanges)
{
    const ChangeCase cases[] = {
        {"google.ics", "4kq2l3v1d9c1h0o8s0v6r0m5bo@google.com", [](PimAppointment &a) { a.subject = "週次定例 (変更)"; },
         {"SUMMARY"}, "SUMMARY:週次定例 (変更)", "SEQUENCE:4"},
        {"google.ics", "4kq2l3v1d9c1h0o8s0v6r0m5bo@google.com",
         [](PimAppointment &a) { a.start += 3600, a.end += 3600; }, {"DTEND", "DTSTART"}, "DTSTART:20240310T020000Z",
         "SEQUENCE:4"},
        {"outlook.ics", "040000008200E00074C5B7101A82E00800000000A0B1C2D3E4F5A601000000000000000010000000",
         [](PimAppointment &a) { a.start += 1800, a.end += 1800; }, {"DTEND", "DTSTART"},
         "DTSTART;TZID=\"Tokyo Standard Time\":20240312T143000", "SEQUENCE:1"},
        {"outlook.ics", "040000008200E00074C5B7101A82E00800000000B0B1C2D3E4F5A601000000000000000010000000",
         [](PimAppointment &a) { a.start -= 3600; }, {"DTSTART"},
         "DTSTART;TZID=\"Canberra, Melbourne, Sydney\":20240305T080000", "SEQUENCE:1"},
        {"thunderbird.ics", "8f3c1a52-2b7d-4e0f-9a61-5c2d7e8b9f10", [](PimAppointment &a) { a.busyStatus = 0; },
         {"TRANSP"}, "TRANSP:TRANSPARENT", "SEQUENCE:1"},
        {"apple.ics", "6B29FC40-CA47-1067-B31D-00DD010662DA", [](PimAppointment &a) { a.location = "丸の内, 1F"; },
         {"LOCATION"}, "LOCATION:丸の内\\, 1F", "SEQUENCE:1"},
        {"apple.ics", "6B29FC40-CA47-1067-B31D-00DD010662DA", [](PimAppointment &a) { a.start -= 600; },
         {"DTSTART"}, "DTSTART:20240315T115000", "SEQUENCE:1"},
        {"korganizer.ics", "4c6e2d83-ef21-4a5b-8f7e-0d1c2b3a4f5e",
         [](PimAppointment &a) { a.categories = "家族"; }, {"CATEGORIES"}, "CATEGORIES:家族", "SEQUENCE:1"},
        {"korganizer.ics", "4c6e2d83-ef21-4a5b-8f7e-0d1c2b3a4f5e",
         [](PimAppointment &a) { a.start += 86400, a.end += 86400; }, {"DTEND", "DTSTART"},
         "DTSTART;VALUE=DATE:20240305", "SEQUENCE:1"},
    };
    for (const ChangeCase &c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.line);
        TempDir dir;
        PimStore *store = OpenTestStore(dir.File("pim.vol"));
        ImportFile(store, Fixture(c.file));
        PimAppointment a;
        ASSERT_EQ(PimStoreGetByUid(store, c.uid, &a), PIM_OK);
        const std::string before = a.ical;
        const std::vector<PimOverride> overrides = a.overrides;
        c.change(a);
        ASSERT_EQ(PimStoreUpdate(store, &a), PIM_OK) << PimStoreError(store);
        PimAppointment after;
        ASSERT_EQ(PimStoreGetByUid(store, c.uid, &after), PIM_OK);
        std::vector<std::string> expected = c.changed;
        for (const char *stamp : {"DTSTAMP", "LAST-MODIFIED", "SEQUENCE"})
            expected.push_back(stamp);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ChangedNames(before, after.ical), expected) << after.ical;
        EXPECT_TRUE(HasLine(after.ical, c.line)) << after.ical;
        EXPECT_TRUE(HasLine(after.ical, c.sequence)) << after.ical;
        // The changed occurrences it had are left alone.
        ASSERT_EQ(after.overrides.size(), overrides.size());
        for (size_t i = 0; i < overrides.size(); i++)
            EXPECT_EQ(after.overrides[i].ical, overrides[i].ical);
        // Saving without a change stamps nothing.
        PimAppointment same = after;
        ASSERT_EQ(PimStoreUpdate(store, &same), PIM_OK);
        EXPECT_EQ(same.ical, after.ical);
        PimStoreClose(store);
    }
}

TEST(IcalKeep, NewAppointmentsAreStoredInTheMachinesZone)
{
    TempDir dir;
    PimStore *store = OpenTestStore(dir.File("pim.vol"));
    PimAppointment timed;
    timed.subject = "会議";
    timed.start = PimTimeFromCivil(2024, 3, 10, 10, 0);
    timed.end = timed.start + 3600;
    ASSERT_EQ(PimStoreInsert(store, &timed), PIM_OK);
    EXPECT_TRUE(HasLine(timed.ical, "DTSTART;TZID=Asia/Tokyo:20240310T100000")) << timed.ical;
    EXPECT_TRUE(HasLine(timed.ical, "UID:" + timed.uid)) << timed.ical;
    PimAppointment day;
    day.subject = "休み";
    day.allDay = true;
    day.start = PimTimeFromCivil(2024, 3, 11);
    day.end = day.start + 86400;
    ASSERT_EQ(PimStoreInsert(store, &day), PIM_OK);
    EXPECT_TRUE(HasLine(day.ical, "DTSTART;VALUE=DATE:20240311")) << day.ical;
    EXPECT_TRUE(HasLine(day.ical, "DTEND;VALUE=DATE:20240312")) << day.ical;
    PimStoreClose(store);
    // The tool's appointments as well, written with their zone.
    const std::string path = dir.File("pim.vol");
    ASSERT_EQ(RunTool(path, {"add", "2024-03-12T09:00", "2024-03-12T09:30", "朝会"}), 0);
    std::string text;
    ASSERT_EQ(RunTool(path, {"export"}, &text), 0);
    const std::vector<std::string> lines = Unfolded(text);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DTSTART;TZID=Asia/Tokyo:20240312T090000"), lines.end()) << text;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "TZID:Asia/Tokyo"), lines.end()) << text;
    // Read in Berlin, it is still 01:00 there.
    std::string berlin;
    ASSERT_EQ(RunTool(path, {"list", "--tsv", "2024-03"}, &berlin, nullptr, {"TZ=Europe/Berlin"}), 0);
    EXPECT_NE(berlin.find("2024-03-12T01:00\t2024-03-12T01:30\t0\t朝会"), std::string::npos) << berlin;
}

TEST(IcalKeep, AlarmsComeFromTheKeptText)
{
    struct AlarmCase {
        const char *file;
        const char *action;
        bool absolute;
        int64_t offset;  // or the instant of an absolute one
    };
    const AlarmCase cases[] = {
        {"google.ics", "DISPLAY", false, -600},
        {"outlook.ics", "DISPLAY", false, -900},
        {"thunderbird.ics", "DISPLAY", false, -600},
        {"apple.ics", "AUDIO", true, PimTimeFromCivil(2024, 3, 15, 2, 50)},
        {"korganizer.ics", "DISPLAY", false, -9 * 3600},
    };
    for (const AlarmCase &c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        PimStore *store = OpenTestStore(dir.File("pim.vol"));
        ImportFile(store, Fixture(c.file));
        std::vector<PimAlarm> alarms;
        ASSERT_EQ(PimStoreGetAlarms(store, 1, PIM_TIME_MIN, &alarms), PIM_OK);
        ASSERT_EQ(alarms.size(), 1u);
        EXPECT_EQ(alarms[0].action, c.action);
        EXPECT_EQ(alarms[0].absolute, c.absolute);
        EXPECT_EQ(c.absolute ? alarms[0].at : alarms[0].offset, c.offset);
        EXPECT_NE(alarms[0].ical.find("BEGIN:VALARM"), std::string::npos);
        PimStoreClose(store);
    }
    // A changed occurrence without alarms of its own has none; an unknown
    // appointment is not found.
    TempDir dir;
    PimStore *store = OpenTestStore(dir.File("pim.vol"));
    ImportFile(store, Fixture("thunderbird.ics"));
    std::vector<PimAlarm> alarms;
    ASSERT_EQ(PimStoreGetAlarms(store, 1, PimTimeFromCivil(2024, 3, 15, 2, 0), &alarms), PIM_OK);
    EXPECT_TRUE(alarms.empty());
    EXPECT_EQ(PimStoreGetAlarms(store, 99, PIM_TIME_MIN, &alarms), PIM_NOT_FOUND);
    PimStoreClose(store);
}

// Alarms of texts of every shape: names in any letter case, several of
// them, one named only in a description, one inside a component of another
// kind (not the event's), one left open (the parser drops it).
TEST(IcalKeep, AlarmsOfTextsOfEveryShape)
{
    const std::string head = "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20240315T100000Z\r\n";
    const std::string alarm = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n";
    struct Case {
        const char *what;
        std::string text;
        std::vector<int64_t> offsets;
    } cases[] = {
        {"none", head + "END:VEVENT\r\n", {}},
        {"two", head + alarm + "SUMMARY:x\r\n" + "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n" +
                    "END:VEVENT\r\n",
         {-600, -3600}},
        {"lower case", head + "begin:valarm\r\naction:display\r\ntrigger:-PT5M\r\nend:valarm\r\nEND:VEVENT\r\n", {-300}},
        {"in a description", head + "DESCRIPTION:BEGIN:VALARM\\nTRIGGER:-PT5M\\nEND:VALARM\r\nEND:VEVENT\r\n", {}},
        {"inside another component", head + "BEGIN:X-PLACE\r\n" + alarm + "END:X-PLACE\r\n" + alarm + "END:VEVENT\r\n",
         {-600}},
        {"left open", head + "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nEND:VEVENT\r\n", {}},
        {"line feeds alone", "BEGIN:VEVENT\nUID:a\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM\nEND:VEVENT\n",
         {-900}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int64_t> offsets;
        for (const PimAlarm &a : PimAlarmsOfText(c.text)) {
            offsets.push_back(a.offset);
            EXPECT_EQ(a.ical.rfind("BEGIN:VALARM", 0), 0u) << a.ical;
        }
        EXPECT_EQ(offsets, c.offsets);
    }
}

TEST(IcalKeep, WholeCalendarObjectsByUid)
{
    TempDir dir;
    PimStore *store = OpenTestStore(dir.File("pim.vol"));
    ImportFile(store, Fixture("thunderbird.ics"));
    ImportFile(store, Fixture("apple.ics"));
    const std::string uid = "8f3c1a52-2b7d-4e0f-9a61-5c2d7e8b9f10";
    std::string object;
    ASSERT_EQ(PimStoreGetObject(store, uid, &object), PIM_OK);
    const std::vector<std::string> lines = Unfolded(object);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "BEGIN:VEVENT"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TZID:Europe/Berlin"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "UID:6B29FC40-CA47-1067-B31D-00DD010662DA"), 0);
    EXPECT_EQ(PimStoreGetObject(store, "nobody", &object), PIM_NOT_FOUND);

    // The server's object replaces the event, occurrences and all.
    std::string changed = ReadFile(Fixture("thunderbird.ics"));
    changed = changed.substr(0, changed.find("BEGIN:VEVENT\r\nCREATED:20240305")) + "END:VCALENDAR\r\n";
    const size_t summary = changed.find("SUMMARY:Yoga");
    changed.replace(summary, strlen("SUMMARY:Yoga"), "SUMMARY:Pilates");
    std::string got;
    std::vector<std::string> warnings;
    ASSERT_EQ(PimStorePutObject(store, changed, &got, &warnings), PIM_OK) << PimStoreError(store);
    EXPECT_EQ(got, uid);
    PimAppointment a;
    ASSERT_EQ(PimStoreGetByUid(store, uid, &a), PIM_OK);
    EXPECT_EQ(a.subject, "Pilates");
    EXPECT_TRUE(a.overrides.empty());

    // A server's object changed from an occurrence on stays one event (its
    // UID the object's): the change takes that occurrence only, and says so.
    const std::string ranged = Calendar(
        "BEGIN:VEVENT\nUID:r\nDTSTART:20240301T100000\nRRULE:FREQ=DAILY;COUNT=3\nSUMMARY:r\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:r\nRECURRENCE-ID;RANGE=THISANDFUTURE:20240302T100000\nDTSTART:20240302T110000\n"
        "SUMMARY:r2\nEND:VEVENT");
    ASSERT_EQ(PimStorePutObject(store, ranged, &got, &warnings), PIM_OK) << PimStoreError(store);
    EXPECT_EQ(got, "r");
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    EXPECT_NE(warnings[0].find("read as a change of this occurrence only"), std::string::npos) << warnings[0];
    ASSERT_EQ(PimStoreGetByUid(store, "r", &a), PIM_OK);
    ASSERT_EQ(a.overrides.size(), 1u);
    EXPECT_EQ(a.overrides[0].subject, "r2");
    EXPECT_EQ(PimStoreGetByUid(store, "r/20240302T100000", &a), PIM_NOT_FOUND);

    // Two UIDs in one object, or none, change nothing.
    const std::string before = Export(store);
    const std::string two = Calendar("BEGIN:VEVENT\nUID:x\nDTSTART:20240301T100000\nEND:VEVENT\n"
                                     "BEGIN:VEVENT\nUID:y\nDTSTART:20240301T100000\nEND:VEVENT");
    EXPECT_EQ(PimStorePutObject(store, two, nullptr, nullptr), PIM_INVALID);
    EXPECT_NE(std::string(PimStoreError(store)).find("more than one UID"), std::string::npos);
    EXPECT_EQ(PimStorePutObject(store, Calendar(""), nullptr, nullptr), PIM_INVALID);
    EXPECT_EQ(Export(store), before);
    PimStoreClose(store);
}

}  // namespace

namespace {

TEST(IcalKeep, EveryDoorTakesTheYears1601To9999)
{
    struct DateCase {
        const char *start, *end, *month, *listed;
    };
    const DateCase cases[] = {
        {"1601-01-01", "1601-01-01", "1601-01", "1601-01-01T00:00\t1601-01-02T00:00\t1\tfirst"},
        {"1752-09-13T10:00", "1752-09-13T11:00", "1752-09", "1752-09-13T10:00\t1752-09-13T11:00\t0\tbefore 1752"},
        {"3001-01-01", "3001-01-01", "3001-01", "3001-01-01T00:00\t3001-01-02T00:00\t1\t3001"},
        {"9999-12-31T22:00", "9999-12-31T23:00", "9999-12", "9999-12-31T22:00\t9999-12-31T23:00\t0\tlast"},
    };
    TempDir dir;
    const std::string store = dir.File("pim.vol"), copy = dir.File("copy.vol"), file = dir.File("all.ics");
    for (const DateCase &c : cases) {
        const std::string subject = std::string(c.listed).substr(std::string(c.listed).rfind('\t') + 1);
        ASSERT_EQ(RunTool(store, {"add", c.start, c.end, subject}), 0) << c.start;
    }
    // Out through export, in through import, the same.
    ASSERT_EQ(RunTool(store, {"export", file}), 0);
    std::string err;
    ASSERT_EQ(RunTool(copy, {"import", file}, nullptr, &err), 0) << err;
    EXPECT_EQ(err, "");
    for (const DateCase &c : cases) {
        SCOPED_TRACE(c.start);
        std::string listed;
        ASSERT_EQ(RunTool(copy, {"list", "--tsv", c.month}, &listed), 0);
        EXPECT_NE(listed.find(c.listed), std::string::npos) << listed;
    }
    // Past the range, refused where it comes in.
    EXPECT_EQ(RunTool(store, {"add", "1600-12-31", "1600-12-31", "x"}), 2);
    EXPECT_EQ(RunTool(store, {"add", "10000-01-01", "10000-01-01", "x"}), 2);
}

}  // namespace
