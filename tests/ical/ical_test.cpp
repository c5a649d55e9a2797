// iCalendar import and export against temporary stores. Local time is
// Asia/Tokyo (UTC+9, no summer time) for the whole binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ical/ical_test_util.h"

using namespace std::string_literals;

namespace {

const PimTime March2024 = PimTimeFromCivil(2024, 3, 1);
const PimTime April2024 = PimTimeFromCivil(2024, 4, 1);

// Imports text into a new store and returns the occurrences of March 2024
// (and the report).
std::vector<std::string> ImportMarch(const std::string &text, IcalReport *report = nullptr)
{
    TempDir dir;
    PimStore *store = OpenTestStore(dir.File("pim.vol"));
    IcalReport local;
    IcalReport *r = report ? report : &local;
    EXPECT_TRUE(IcalImport(store, text.data(), text.size(), r)) << "line " << r->line << ": " << r->error;
    std::vector<std::string> lines = Occurrences(store, March2024, April2024);
    PimStoreClose(store);
    return lines;
}

struct MessyCase {
    const char *name;
    std::string text;
    std::vector<std::string> expected;
    const char *warning;  // a substring one warning must hold, or null
};

TEST(IcalImport, ReadsWhatRealCalendarsWrite)
{
    const std::string daily = "RRULE:FREQ=DAILY;COUNT=3\nDTSTART:20240301T100000\nDTEND:20240301T110000\n";
    const std::string daily4 = "RRULE:FREQ=DAILY;COUNT=4\nDTSTART:20240301T100000\nDTEND:20240301T110000\n";
    const MessyCase cases[] = {
        {"BOM, CRLF and a fold inside a multi-byte character",
         "\xEF\xBB\xBF"
         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART:20240310T143000\r\n"
         "DTEND:20240310T153000\r\nSUMMARY:\xE5\xAE\x9A\xE4\xBE\x8B\xE4\xBC\r\n \x9A\xE8\xAD\xB0\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n",
         {"2024-03-10T14:30 2024-03-10T15:30 0 定例会議"},
         nullptr},
        {"bare LF lines, tab fold, no final newline",
         "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:a\nDTSTART:20240310T143000\nSUMMARY:long\n\t title\nEND:VEVENT\n"
         "END:VCALENDAR",
         {"2024-03-10T14:30 2024-03-10T14:30 0 long title"},
         nullptr},
        {"DURATION instead of DTEND",
         Calendar("BEGIN:VEVENT\nUID:a\nDTSTART:20240310T143000\nDURATION:PT1H30M\nSUMMARY:d\nEND:VEVENT"),
         {"2024-03-10T14:30 2024-03-10T16:00 0 d"},
         nullptr},
        {"a date without DTEND lasts one day, a date-time is an instant",
         Calendar("BEGIN:VEVENT\nUID:a\nDTSTART;VALUE=DATE:20240310\nSUMMARY:day\nEND:VEVENT\n"
                  "BEGIN:VEVENT\nUID:b\nDTSTART:20240311T143000\nSUMMARY:instant\nEND:VEVENT"),
         {"2024-03-10T00:00 2024-03-11T00:00 1 day", "2024-03-11T14:30 2024-03-11T14:30 0 instant"},
         nullptr},
        {"all-day over three days, DTEND exclusive",
         Calendar("BEGIN:VEVENT\nUID:a\nDTSTART;VALUE=DATE:20240310\nDTEND;VALUE=DATE:20240313\n"
                  "SUMMARY:trip\nEND:VEVENT"),
         {"2024-03-10T00:00 2024-03-13T00:00 1 trip"},
         nullptr},
        {"RDATE adds occurrences",
         Calendar("BEGIN:VEVENT\nUID:a\nDTSTART:20240301T100000\nDTEND:20240301T110000\n"
                  "RDATE:20240305T100000,20240307T100000\nSUMMARY:r\nEND:VEVENT"),
         {"2024-03-01T10:00 2024-03-01T11:00 0 r", "2024-03-05T10:00 2024-03-05T11:00 0 r",
          "2024-03-07T10:00 2024-03-07T11:00 0 r"},
         nullptr},
        {"EXDATE as a DATE removes that day; COUNT counts it",
         Calendar("BEGIN:VEVENT\nUID:a\n" + daily + "EXDATE;VALUE=DATE:20240302\nSUMMARY:x\nEND:VEVENT"),
         {"2024-03-01T10:00 2024-03-01T11:00 0 x", "2024-03-03T10:00 2024-03-03T11:00 0 x"},
         nullptr},
        {"EXDATE in UTC against a local start",
         Calendar("BEGIN:VEVENT\nUID:a\n" + daily + "EXDATE:20240302T010000Z\nSUMMARY:x\nEND:VEVENT"),
         {"2024-03-01T10:00 2024-03-01T11:00 0 x", "2024-03-03T10:00 2024-03-03T11:00 0 x"},
         nullptr},
        {"RECURRENCE-ID override before its series",
         Calendar("BEGIN:VEVENT\nUID:s\nRECURRENCE-ID:20240302T100000\nDTSTART:20240302T150000\n"
                  "DTEND:20240302T160000\nSUMMARY:moved\nEND:VEVENT\n"
                  "BEGIN:VEVENT\nUID:s\n" + daily + "SUMMARY:x\nEND:VEVENT"),
         {"2024-03-01T10:00 2024-03-01T11:00 0 x", "2024-03-02T15:00 2024-03-02T16:00 0 moved",
          "2024-03-03T10:00 2024-03-03T11:00 0 x"},
         nullptr},
        {"an override without its series stands alone",
         Calendar("BEGIN:VEVENT\nUID:s\nRECURRENCE-ID:20240302T100000\nDTSTART:20240302T150000\n"
                  "DTEND:20240302T160000\nSUMMARY:alone\nEND:VEVENT"),
         {"2024-03-02T15:00 2024-03-02T16:00 0 alone"},
         nullptr},
        {"a cancelled occurrence",
         Calendar("BEGIN:VEVENT\nUID:s\n" + daily + "SUMMARY:x\nEND:VEVENT\nBEGIN:VEVENT\nUID:s\n"
                  "RECURRENCE-ID:20240302T100000\nDTSTART:20240302T100000\nSTATUS:CANCELLED\nEND:VEVENT"),
         {"2024-03-01T10:00 2024-03-01T11:00 0 x", "2024-03-03T10:00 2024-03-03T11:00 0 x"},
         nullptr},
        {"missing UIDs",
         Calendar("BEGIN:VEVENT\nDTSTART:20240305T100000\nSUMMARY:one\nEND:VEVENT\n"
                  "BEGIN:VEVENT\nDTSTART:20240306T100000\nSUMMARY:two\nEND:VEVENT"),
         {"2024-03-05T10:00 2024-03-05T10:00 0 one", "2024-03-06T10:00 2024-03-06T10:00 0 two"},
         nullptr},
        {"TZID and UTC times to local time",
         Calendar("BEGIN:VEVENT\nUID:a\nDTSTART;TZID=America/New_York:20240310T090000\n"
                  "DTEND;TZID=America/New_York:20240310T100000\nSUMMARY:ny\nEND:VEVENT\n"
                  "BEGIN:VEVENT\nUID:b\nDTSTART:20240309T000000Z\nDTEND:20240309T010000Z\nSUMMARY:utc\nEND:VEVENT"),
         {"2024-03-09T09:00 2024-03-09T10:00 0 utc", "2024-03-10T22:00 2024-03-10T23:00 0 ny"},
         nullptr},
        {"vendor-prefixed and Windows zone names",
         Calendar("BEGIN:VEVENT\nUID:a\nDTSTART;TZID=/mozilla.org/20050126_1/Europe/Madrid:20240310T090000\n"
                  "SUMMARY:madrid\nEND:VEVENT\nBEGIN:VEVENT\nUID:b\n"
                  "DTSTART;TZID=\"Pacific Standard Time\":20240305T090000\nSUMMARY:la\nEND:VEVENT"),
         {"2024-03-06T02:00 2024-03-06T02:00 0 la", "2024-03-10T17:00 2024-03-10T17:00 0 madrid"},
         nullptr},
        {"a zone known only from the file's VTIMEZONE",
         Calendar("BEGIN:VEVENT\nUID:a\nDTSTART;TZID=Own Zone:20240310T090000\nSUMMARY:own\nEND:VEVENT\n"
                  "BEGIN:VTIMEZONE\nTZID:Own Zone\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
                  "TZOFFSETFROM:+0100\nTZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE"),
         {"2024-03-10T17:00 2024-03-10T17:00 0 own"},
         nullptr},
        {"a change of a series in a zone only the file defines",
         Calendar("BEGIN:VTIMEZONE\nTZID:Branch office\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
                  "TZOFFSETFROM:+0100\nTZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE\nBEGIN:VEVENT\nUID:a\n"
                  "DTSTART;TZID=Branch office:20240301T100000\nRRULE:FREQ=DAILY;COUNT=3\nSUMMARY:own\nEND:VEVENT\n"
                  "BEGIN:VEVENT\nUID:a\nRECURRENCE-ID;TZID=Branch office:20240302T100000\n"
                  "DTSTART;TZID=Branch office:20240302T120000\nSUMMARY:moved\nEND:VEVENT"),
         {"2024-03-01T18:00 2024-03-01T18:00 0 own", "2024-03-02T20:00 2024-03-02T20:00 0 moved",
          "2024-03-03T18:00 2024-03-03T18:00 0 own"},
         nullptr},
        {"an unknown TZID is read as local time",
         Calendar("BEGIN:VEVENT\nUID:a\nDTSTART;TZID=Mars/Olympus_Mons:20240310T090000\nSUMMARY:m\nEND:VEVENT"),
         {"2024-03-10T09:00 2024-03-10T09:00 0 m"},
         "unknown time zone \"Mars/Olympus_Mons\""},
        {"empty values and names no standard knows",
         Calendar("BEGIN:VEVENT\nUID:a\nDTSTART:20240310T090000\nSUMMARY:e\nDESCRIPTION:\nLOCATION:\nURL:\nCLASS:\n"
                  "CATEGORIES:\nSUBCALENDAR-ID:7\nEND:VEVENT"),
         {"2024-03-10T09:00 2024-03-10T09:00 0 e"},
         nullptr},
        {"two RRULEs give the union of their occurrences",
         Calendar("BEGIN:VEVENT\nUID:a\nDTSTART:20240301T100000\nRRULE:FREQ=WEEKLY;COUNT=2\n"
                  "RRULE:FREQ=MONTHLY;BYMONTHDAY=20;COUNT=2\nSUMMARY:u\nEND:VEVENT"),
         {"2024-03-01T10:00 2024-03-01T10:00 0 u", "2024-03-08T10:00 2024-03-08T10:00 0 u",
          "2024-03-20T10:00 2024-03-20T10:00 0 u"},
         nullptr},
        {"RECURRENCE-ID in UTC names the date of a series of dates",
         Calendar("BEGIN:VEVENT\nUID:a\nDTSTART;VALUE=DATE:20240301\nRRULE:FREQ=DAILY;COUNT=3\nSUMMARY:d\nEND:VEVENT\n"
                  "BEGIN:VEVENT\nUID:a\nRECURRENCE-ID:20240302T000000Z\nDTSTART;VALUE=DATE:20240305\n"
                  "SUMMARY:moved\nEND:VEVENT"),
         {"2024-03-01T00:00 2024-03-02T00:00 1 d", "2024-03-03T00:00 2024-03-04T00:00 1 d",
          "2024-03-05T00:00 2024-03-06T00:00 1 moved"},
         nullptr},
        {"RANGE=THISANDFUTURE changes that occurrence and the following ones, later changes keep their times",
         Calendar("BEGIN:VEVENT\nUID:a\n" + daily4 + "SUMMARY:old\nEND:VEVENT\nBEGIN:VEVENT\nUID:a\n"
                  "RECURRENCE-ID;RANGE=THISANDFUTURE:20240302T100000\nDTSTART:20240302T140000\n"
                  "DTEND:20240302T143000\nSUMMARY:new\nEND:VEVENT\nBEGIN:VEVENT\nUID:a\n"
                  "RECURRENCE-ID:20240304T100000\nDTSTART:20240304T090000\nDTEND:20240304T091500\n"
                  "SUMMARY:own\nEND:VEVENT"),
         {"2024-03-01T10:00 2024-03-01T11:00 0 old", "2024-03-02T14:00 2024-03-02T14:30 0 new",
          "2024-03-03T14:00 2024-03-03T14:30 0 new", "2024-03-04T09:00 2024-03-04T09:15 0 own"},
         nullptr},
        {"RANGE=THISANDFUTURE on the first occurrence changes the whole series",
         Calendar("BEGIN:VEVENT\nUID:a\n" + daily4 + "SUMMARY:old\nEND:VEVENT\nBEGIN:VEVENT\nUID:a\n"
                  "RECURRENCE-ID;RANGE=THISANDFUTURE:20240301T100000\nDTSTART:20240302T080000\n"
                  "DTEND:20240302T090000\nSUMMARY:new\nEND:VEVENT"),
         {"2024-03-02T08:00 2024-03-02T09:00 0 new", "2024-03-03T08:00 2024-03-03T09:00 0 new",
          "2024-03-04T08:00 2024-03-04T09:00 0 new", "2024-03-05T08:00 2024-03-05T09:00 0 new"},
         nullptr},
        {"RANGE=THISANDFUTURE cancelled ends the series there",
         Calendar("BEGIN:VEVENT\nUID:a\n" + daily4 + "SUMMARY:old\nEND:VEVENT\nBEGIN:VEVENT\nUID:a\n"
                  "RECURRENCE-ID;RANGE=THISANDFUTURE:20240303T100000\nDTSTART:20240303T100000\n"
                  "STATUS:CANCELLED\nEND:VEVENT"),
         {"2024-03-01T10:00 2024-03-01T11:00 0 old", "2024-03-02T10:00 2024-03-02T11:00 0 old"},
         nullptr},
        {"a second RANGE=THISANDFUTURE on one series changes its own occurrence only",
         Calendar("BEGIN:VEVENT\nUID:a\n" + daily4 + "SUMMARY:old\nEND:VEVENT\nBEGIN:VEVENT\nUID:a\n"
                  "RECURRENCE-ID;RANGE=THISANDFUTURE:20240302T100000\nDTSTART:20240302T120000\n"
                  "DTEND:20240302T130000\nSUMMARY:new\nEND:VEVENT\nBEGIN:VEVENT\nUID:a\n"
                  "RECURRENCE-ID;RANGE=THISANDFUTURE:20240303T100000\nDTSTART:20240303T080000\n"
                  "DTEND:20240303T090000\nSUMMARY:newer\nEND:VEVENT"),
         {"2024-03-01T10:00 2024-03-01T11:00 0 old", "2024-03-02T12:00 2024-03-02T13:00 0 new",
          "2024-03-03T08:00 2024-03-03T09:00 0 newer", "2024-03-04T12:00 2024-03-04T13:00 0 new"},
         "on a series changed so from an earlier occurrence"},
        {"RANGE=THISANDFUTURE on an occurrence of one of two RRULEs changes its own occurrence only",
         Calendar("BEGIN:VEVENT\nUID:a\n" + daily + "RRULE:FREQ=WEEKLY;COUNT=3\nSUMMARY:old\nEND:VEVENT\n"
                  "BEGIN:VEVENT\nUID:a\nRECURRENCE-ID;RANGE=THISANDFUTURE:20240302T100000\n"
                  "DTSTART:20240302T120000\nDTEND:20240302T130000\nSUMMARY:new\nEND:VEVENT"),
         {"2024-03-01T10:00 2024-03-01T11:00 0 old", "2024-03-02T12:00 2024-03-02T13:00 0 new",
          "2024-03-03T10:00 2024-03-03T11:00 0 old", "2024-03-08T10:00 2024-03-08T11:00 0 old",
          "2024-03-15T10:00 2024-03-15T11:00 0 old"},
         "would not make the same occurrences from it on"},
        {"RANGE=THISANDFUTURE that would take the series past 9999 changes its own occurrence only",
         Calendar("BEGIN:VEVENT\nUID:a\n" + daily + "SUMMARY:old\nEND:VEVENT\nBEGIN:VEVENT\nUID:a\n"
                  "RECURRENCE-ID;RANGE=THISANDFUTURE:20240302T100000\nDTSTART:99991231T100000\nSUMMARY:far\n"
                  "END:VEVENT"),
         {"2024-03-01T10:00 2024-03-01T11:00 0 old", "2024-03-03T10:00 2024-03-03T11:00 0 old"},
         "outside the years it may have"},
        {"a TZID with an escaped comma is the zone the file defines",
         Calendar("BEGIN:VTIMEZONE\nTZID:Kuala Lumpur\\, Singapore\nBEGIN:STANDARD\nDTSTART:16010101T000000\n"
                  "TZOFFSETFROM:+0800\nTZOFFSETTO:+0800\nEND:STANDARD\nEND:VTIMEZONE\nBEGIN:VEVENT\nUID:a\n"
                  "DTSTART;TZID=\"Kuala Lumpur, Singapore\":20240310T090000\nSUMMARY:kl\nEND:VEVENT"),
         {"2024-03-10T10:00 2024-03-10T10:00 0 kl"},
         nullptr},
        {"a zone only the file defines, summer time included, for every occurrence",
         Calendar("BEGIN:VTIMEZONE\nTZID:Sydney office\nBEGIN:STANDARD\nDTSTART:19700315T030000\n"
                  "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=3SU\nTZOFFSETFROM:+1100\nTZOFFSETTO:+1000\nEND:STANDARD\n"
                  "BEGIN:DAYLIGHT\nDTSTART:19701004T020000\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=1SU\n"
                  "TZOFFSETFROM:+1000\nTZOFFSETTO:+1100\nEND:DAYLIGHT\nEND:VTIMEZONE\nBEGIN:VEVENT\nUID:a\n"
                  "DTSTART;TZID=Sydney office:20240305T090000\nRRULE:FREQ=WEEKLY;COUNT=4\nSUMMARY:s\nEND:VEVENT"),
         {"2024-03-05T07:00 2024-03-05T07:00 0 s", "2024-03-12T07:00 2024-03-12T07:00 0 s",
          "2024-03-19T08:00 2024-03-19T08:00 0 s", "2024-03-26T08:00 2024-03-26T08:00 0 s"},
         nullptr},
        {"a zone whose rules recur hourly is refused at once, at its rule",
         Calendar("BEGIN:VTIMEZONE\nTZID:Busy\nBEGIN:STANDARD\nDTSTART:19700101T000000\nRRULE:FREQ=HOURLY\n"
                  "TZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nEND:STANDARD\nEND:VTIMEZONE\nBEGIN:VEVENT\nUID:a\n"
                  "DTSTART;TZID=Busy:20240310T090000\nSUMMARY:b\nEND:VEVENT"),
         {"2024-03-10T09:00 2024-03-10T09:00 0 b"},
         "8: unknown time zone \"Busy\" (the VTIMEZONE's rules recur more often than daily)"},
        {"a TZID inside a VTIMEZONE's STANDARD does not name the zone",
         Calendar("BEGIN:VTIMEZONE\nBEGIN:STANDARD\nTZID:Office\nDTSTART:19700101T000000\nTZOFFSETFROM:+0100\n"
                  "TZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE\nBEGIN:VEVENT\nUID:a\n"
                  "DTSTART;TZID=Office:20240310T090000\nSUMMARY:o\nEND:VEVENT"),
         {"2024-03-10T09:00 2024-03-10T09:00 0 o"},
         "unknown time zone \"Office\""},
        {"alarms, to-dos and unknown properties are passed over",
         Calendar("BEGIN:VTODO\nUID:t\nSUMMARY:todo\nEND:VTODO\nBEGIN:VEVENT\nUID:a\nX-WR-THING:1\n"
                  "DTSTART:20240310T090000\nSUMMARY:e\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM\n"
                  "END:VEVENT"),
         {"2024-03-10T09:00 2024-03-10T09:00 0 e"},
         nullptr},
    };
    for (const MessyCase &c : cases) {
        SCOPED_TRACE(c.name);
        IcalReport report;
        EXPECT_EQ(ImportMarch(c.text, &report), c.expected);
        if (c.warning) {
            bool found = false;
            for (const std::string &w : report.warnings)
                found = found || w.find(c.warning) != std::string::npos;
            EXPECT_TRUE(found) << "no warning holding: " << c.warning;
        }
    }
}

// A date names an occurrence of a timed series by the day it falls on in
// the series' own zone (or UTC), not in the machine's; it goes out as that
// occurrence's time and is read back as the same one. A time names an
// occurrence of a series of dates by the date it is written with; moved
// with its series, it goes out as the date it names now.
TEST(IcalImport, RecurrenceIdOfTheOtherFormNamesThatDaysOccurrence)
{
    const std::string berlin = "BEGIN:VEVENT\nUID:a\nDTSTART;TZID=Europe/Berlin:20240301T233000\n"
                               "RRULE:FREQ=DAILY;COUNT=3\nSUMMARY:x\nEND:VEVENT\n";
    const std::string daily4 = "BEGIN:VEVENT\nUID:a\nRRULE:FREQ=DAILY;COUNT=4\nDTSTART:20240301T100000\n"
                               "DTEND:20240301T110000\nSUMMARY:old\nEND:VEVENT\n";
    const MessyCase cases[] = {
        {"the day on the series' zone",
         Calendar(berlin + "BEGIN:VEVENT\nUID:a\nRECURRENCE-ID;VALUE=DATE:20240302\n"
                           "DTSTART;TZID=Europe/Berlin:20240302T200000\nSUMMARY:moved\nEND:VEVENT"),
         {"2024-03-02T07:30 2024-03-02T07:30 0 x", "2024-03-03T04:00 2024-03-03T04:00 0 moved",
          "2024-03-04T07:30 2024-03-04T07:30 0 x"},
         nullptr},
        {"a time without a zone on the clock of a local series, the change moved into a zone",
         Calendar("BEGIN:VEVENT\nUID:a\nDTSTART:20240301T100000\nRRULE:FREQ=DAILY;COUNT=3\nSUMMARY:x\nEND:VEVENT\n"
                  "BEGIN:VEVENT\nUID:a\nRECURRENCE-ID:20240302T100000\nDTSTART;TZID=Europe/Berlin:20240302T090000\n"
                  "SUMMARY:moved\nEND:VEVENT"),
         {"2024-03-01T10:00 2024-03-01T10:00 0 x", "2024-03-02T17:00 2024-03-02T17:00 0 moved",
          "2024-03-03T10:00 2024-03-03T10:00 0 x"},
         nullptr},
        {"a time without a zone on the clock of a zoned series, the change moved into UTC",
         Calendar(berlin + "BEGIN:VEVENT\nUID:a\nRECURRENCE-ID:20240302T233000\nDTSTART:20240303T000000Z\n"
                           "SUMMARY:moved\nEND:VEVENT"),
         {"2024-03-02T07:30 2024-03-02T07:30 0 x", "2024-03-03T09:00 2024-03-03T09:00 0 moved",
          "2024-03-04T07:30 2024-03-04T07:30 0 x"},
         nullptr},
        {"the day in UTC for a series in UTC",
         Calendar("BEGIN:VEVENT\nUID:a\nDTSTART:20240301T230000Z\nRRULE:FREQ=DAILY;COUNT=3\nSUMMARY:x\nEND:VEVENT\n"
                  "BEGIN:VEVENT\nUID:a\nRECURRENCE-ID;VALUE=DATE:20240302\nDTSTART:20240303T000000Z\n"
                  "SUMMARY:moved\nEND:VEVENT"),
         {"2024-03-02T08:00 2024-03-02T08:00 0 x", "2024-03-03T09:00 2024-03-03T09:00 0 moved",
          "2024-03-04T08:00 2024-03-04T08:00 0 x"},
         nullptr},
        {"a series read by the first of two DTSTARTs, in a zone no one knows",
         Calendar("BEGIN:VEVENT\nUID:a\nDTSTART;TZID=Mars/Olympus:20240301T100000\n"
                  "DTSTART;TZID=Europe/Berlin:20240301T100000\nRRULE:FREQ=DAILY;COUNT=3\nSUMMARY:x\nEND:VEVENT\n"
                  "BEGIN:VEVENT\nUID:a\nRECURRENCE-ID;VALUE=DATE:20240302\nDTSTART:20240302T150000\n"
                  "SUMMARY:moved\nEND:VEVENT"),
         {"2024-03-01T10:00 2024-03-01T10:00 0 x", "2024-03-02T15:00 2024-03-02T15:00 0 moved",
          "2024-03-03T10:00 2024-03-03T10:00 0 x"},
         "unknown time zone"},
        {"a second RANGE=THISANDFUTURE by date changes its own occurrence only",
         Calendar(daily4 + "BEGIN:VEVENT\nUID:a\nRECURRENCE-ID;RANGE=THISANDFUTURE:20240302T100000\n"
                           "DTSTART:20240302T120000\nDTEND:20240302T130000\nSUMMARY:new\nEND:VEVENT\n"
                           "BEGIN:VEVENT\nUID:a\nRECURRENCE-ID;RANGE=THISANDFUTURE;VALUE=DATE:20240303\n"
                           "DTSTART:20240303T080000\nSUMMARY:newer\nEND:VEVENT"),
         {"2024-03-01T10:00 2024-03-01T11:00 0 old", "2024-03-02T12:00 2024-03-02T13:00 0 new",
          "2024-03-03T08:00 2024-03-03T08:00 0 newer", "2024-03-04T12:00 2024-03-04T13:00 0 new"},
         "on a series changed so from an earlier occurrence"},
        {"RANGE=THISANDFUTURE that makes a timed series one of dates changes its own occurrence only",
         Calendar(daily4 + "BEGIN:VEVENT\nUID:a\nRECURRENCE-ID;RANGE=THISANDFUTURE;VALUE=DATE:20240301\n"
                           "DTSTART;VALUE=DATE:20240301\nSUMMARY:day\nEND:VEVENT\n"
                           "BEGIN:VEVENT\nUID:a\nRECURRENCE-ID;RANGE=THISANDFUTURE:20240303T100000\n"
                           "DTSTART:20240303T140000\nSUMMARY:later\nEND:VEVENT"),
         {"2024-03-01T00:00 2024-03-02T00:00 1 day", "2024-03-02T10:00 2024-03-02T11:00 0 old",
          "2024-03-03T14:00 2024-03-03T14:00 0 later", "2024-03-04T14:00 2024-03-04T14:00 0 later"},
         "a timed series one of dates"},
        {"a change in UTC of a series of dates moved from an earlier occurrence on",
         Calendar("BEGIN:VEVENT\nUID:a\nDTSTART;VALUE=DATE:20240301\nRRULE:FREQ=DAILY;COUNT=6\nSUMMARY:d\nEND:VEVENT\n"
                  "BEGIN:VEVENT\nUID:a\nRECURRENCE-ID:20240304T000000Z\nDTSTART;VALUE=DATE:20240310\n"
                  "SUMMARY:moved\nEND:VEVENT\nBEGIN:VEVENT\nUID:a\n"
                  "RECURRENCE-ID;RANGE=THISANDFUTURE;VALUE=DATE:20240303\nDTSTART;VALUE=DATE:20240305\n"
                  "SUMMARY:later\nEND:VEVENT"),
         {"2024-03-01T00:00 2024-03-02T00:00 1 d", "2024-03-02T00:00 2024-03-03T00:00 1 d",
          "2024-03-05T00:00 2024-03-06T00:00 1 later", "2024-03-07T00:00 2024-03-08T00:00 1 later",
          "2024-03-08T00:00 2024-03-09T00:00 1 later", "2024-03-10T00:00 2024-03-11T00:00 1 moved"},
         nullptr},
    };
    for (const MessyCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        PimStore *a = OpenTestStore(dir.File("a.vol"));
        PimStore *b = OpenTestStore(dir.File("b.vol"));
        IcalReport report;
        ASSERT_TRUE(IcalImport(a, c.text.data(), c.text.size(), &report)) << report.line << ": " << report.error;
        EXPECT_EQ(Occurrences(a, March2024, April2024), c.expected);
        bool found = !c.warning;
        for (const std::string &w : report.warnings)
            found = found || w.find(c.warning) != std::string::npos;
        EXPECT_TRUE(found) << "no warning holding: " << c.warning;
        std::string first, error;
        ASSERT_TRUE(IcalExport(a, &first, &error));
        ASSERT_TRUE(IcalImport(b, first.data(), first.size(), &report)) << report.line << ": " << report.error;
        EXPECT_EQ(Occurrences(b, March2024, April2024), c.expected) << first;
        EXPECT_EQ(StableExport(b), StableExport(a));
        PimStoreClose(a);
        PimStoreClose(b);
    }
}

TEST(IcalImport, ReadsCategoriesClassAndBusyStatus)
{
    const std::string text = Calendar(
        "BEGIN:VEVENT\nUID:a\nDTSTART:20240310T090000\nCATEGORIES:個人,季節\nCATEGORIES:個人, 新しい分類\n"
        "CLASS:CONFIDENTIAL\nTRANSP:TRANSPARENT\nLOCATION:東京\\, 本社\nDESCRIPTION:line1\\nline2\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:b\nDTSTART:20240311T090000\nCLASS:PRIVATE\nTRANSP:TRANSPARENT\n"
        "X-MICROSOFT-CDO-BUSYSTATUS:OOF\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:c\nDTSTART:20240312T090000\nCLASS:X-SECRET\nX-MICROSOFT-CDO-BUSYSTATUS:TENTATIVE\n"
        "END:VEVENT\nBEGIN:VEVENT\nUID:d\nDTSTART:20240313T090000\nCLASS:PUBLIC\nEND:VEVENT");
    TempDir dir;
    PimStore *store = OpenTestStore(dir.File("pim.vol"));
    IcalReport report;
    ASSERT_TRUE(IcalImport(store, text.data(), text.size(), &report)) << report.error;
    std::vector<PimAppointment> all;
    ASSERT_EQ(PimStoreListAll(store, &all), PIM_OK);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].categories, "個人, 季節, 新しい分類");
    EXPECT_EQ(all[0].location, "東京, 本社");
    EXPECT_EQ(all[0].notes, "line1\nline2");
    const int busy[] = {0, 3, 1, 2}, sensitivity[] = {3, 2, 2, 0};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(all[i].busyStatus, busy[i]) << all[i].uid;
        EXPECT_EQ(all[i].sensitivity, sensitivity[i]) << all[i].uid;
    }
    // The categories the appointments name join the category list.
    std::vector<PimCategory> categories;
    ASSERT_EQ(PimStoreListCategories(store, &categories), PIM_OK);
    bool added = false;
    for (const PimCategory &c : categories)
        added = added || c.name == "新しい分類";
    EXPECT_TRUE(added);
    PimStoreClose(store);
}

TEST(IcalImport, ReimportUpdatesByUidAndCancelRemoves)
{
    TempDir dir;
    PimStore *store = OpenTestStore(dir.File("pim.vol"));
    const std::string first = Calendar(
        "BEGIN:VEVENT\nUID:keep\nDTSTART:20240310T090000\nSUMMARY:old\nEND:VEVENT\n"
        "BEGIN:VEVENT\nDTSTART:20240311T090000\nSUMMARY:no uid\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:gone\nDTSTART:20240312T090000\nSUMMARY:gone\nEND:VEVENT");
    IcalReport report;
    ASSERT_TRUE(IcalImport(store, first.data(), first.size(), &report)) << report.error;
    EXPECT_EQ(report.added, 3);
    ASSERT_TRUE(IcalImport(store, first.data(), first.size(), &report)) << report.error;
    EXPECT_EQ(report.added, 0);
    EXPECT_EQ(report.updated, 3);
    const std::string second = Calendar(
        "BEGIN:VEVENT\nUID:keep\nDTSTART:20240310T100000\nSUMMARY:new\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:gone\nDTSTART:20240312T090000\nSTATUS:CANCELLED\nEND:VEVENT");
    ASSERT_TRUE(IcalImport(store, second.data(), second.size(), &report)) << report.error;
    EXPECT_EQ(report.removed, 1);
    EXPECT_EQ(Occurrences(store, March2024, April2024),
              (std::vector<std::string>{"2024-03-10T10:00 2024-03-10T10:00 0 new",
                                        "2024-03-11T09:00 2024-03-11T09:00 0 no uid"}));
    PimStoreClose(store);
}

// Events are stored as they are read, those of one UID together however
// far apart they lie: a change of an occurrence before its series and
// after other events, the same event twice (the higher SEQUENCE kept), a
// zone that only the file defines, written after the event using it, and
// a cancelled event. The store's ids follow the file; the file read from
// its path gives the same store as its text.
TEST(IcalImport, EventsOfOneUidFarApartAreReadTogether)
{
    const std::string text = Calendar(
        "BEGIN:VEVENT\nUID:weekly\nRECURRENCE-ID:20240311T090000\nDTSTART:20240311T150000\n"
        "DTEND:20240311T160000\nSUMMARY:moved\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:twice\nSEQUENCE:2\nDTSTART:20240305T090000\nSUMMARY:twice newer\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:single\nDTSTART:20240306T090000\nSUMMARY:single\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:weekly\nDTSTART:20240304T090000\nDTEND:20240304T100000\n"
        "RRULE:FREQ=WEEKLY;COUNT=3\nSUMMARY:weekly\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:zoned\nDTSTART;TZID=Custom/Zone:20240307T120000\nSUMMARY:zoned\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:twice\nSEQUENCE:1\nDTSTART:20240308T090000\nSUMMARY:twice older\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:off\nSTATUS:CANCELLED\nDTSTART:20240309T090000\nSUMMARY:off\nEND:VEVENT\n"
        "BEGIN:VTIMEZONE\nTZID:Custom/Zone\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0100\n"
        "TZOFFSETTO:+0100\nTZNAME:CZ\nEND:STANDARD\nEND:VTIMEZONE");
    TempDir dir;
    PimStore *store = OpenTestStore(dir.File("text.vol"));
    IcalReport report;
    ASSERT_TRUE(IcalImport(store, text.data(), text.size(), &report)) << report.error;
    EXPECT_EQ(report.added, 4);
    EXPECT_TRUE(std::any_of(report.warnings.begin(), report.warnings.end(), [](const std::string &w) {
        return w.find("a second event with UID \"twice\"") != std::string::npos;
    }));
    EXPECT_EQ(Occurrences(store, March2024, April2024),
              (std::vector<std::string>{"2024-03-04T09:00 2024-03-04T10:00 0 weekly",
                                        "2024-03-05T09:00 2024-03-05T09:00 0 twice newer",
                                        "2024-03-06T09:00 2024-03-06T09:00 0 single",
                                        "2024-03-07T20:00 2024-03-07T20:00 0 zoned",
                                        "2024-03-11T15:00 2024-03-11T16:00 0 moved",
                                        "2024-03-18T09:00 2024-03-18T10:00 0 weekly"}));
    std::vector<PimAppointment> all;
    ASSERT_EQ(PimStoreListAll(store, &all), PIM_OK);
    std::string order;
    for (const PimAppointment &a : all)
        order += a.uid + " ";
    EXPECT_EQ(order, "twice single weekly zoned ");
    EXPECT_NE(StableExport(store).find("TZID:Custom/Zone"), std::string::npos);
    PimStoreClose(store);

    WriteFile(dir.File("calendar.ics"), text);
    PimStore *fromFile = OpenTestStore(dir.File("file.vol"));
    ASSERT_TRUE(IcalImportFile(fromFile, dir.File("calendar.ics").c_str(), &report)) << report.error;
    PimStoreClose(fromFile);
    EXPECT_EQ(StoreContent(dir.File("file.vol")), StoreContent(dir.File("text.vol")));
}

struct MalformedCase {
    const char *name;
    std::string text;
    int line;
    const char *reason;  // a substring of the reason
};

TEST(IcalImport, RefusesWhatIsNotICalendarOrCutOffAndLeavesTheStoreUnchanged)
{
    const MalformedCase cases[] = {
        {"not iCalendar at all", "hello world\n", 1, "not an iCalendar file"},
        {"empty file", "", 0, "no BEGIN:VCALENDAR"},
        {"a continuation line first", " BEGIN:VCALENDAR\n", 1, "not an iCalendar file"},
        {"truncated file", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20240301T100000\n", 3, "missing END:VEVENT"},
        {"cut off after a good event",
         "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:n\nDTSTART:20240311T090000\nEND:VEVENT\nBEGIN:VEVENT\n", 6,
         "cut off"},
    };
    TempDir dir;
    PimStore *store = OpenTestStore(dir.File("pim.vol"));
    const std::string before = Calendar("BEGIN:VEVENT\nUID:k\nDTSTART:20240310T090000\nSUMMARY:kept\nEND:VEVENT");
    IcalReport report;
    ASSERT_TRUE(IcalImport(store, before.data(), before.size(), &report));
    const std::string snapshot = StableExport(store);
    for (const MalformedCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        IcalReport r;
        EXPECT_FALSE(IcalImport(store, text.data(), text.size(), &r));
        EXPECT_EQ(r.line, c.line) << r.error;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        EXPECT_EQ(StableExport(store), snapshot);
    }
    PimStoreClose(store);
}

TEST(IcalImport, SkipsAnEventThatCannotBeReadWithItsLineAndReadsTheRest)
{
    // Each broken event sits between two good ones; the warning names the
    // line of the fault itself.
    const MalformedCase cases[] = {
        {"a line without a colon", "BEGIN:VEVENT\nUID:x\nDTSTART:20240301T100000\nSUMMARY\nEND:VEVENT", 12,
         "followed by"},
        {"a mis-folded line", "BEGIN:VEVENT\nUID:x\nDTSTART:20240301T100000\nDESCRIPTION:one\ntwo\nEND:VEVENT", 13,
         "followed by"},
        {"END that does not match", "BEGIN:VEVENT\nUID:x\nDTSTART:20240301T100000\nEND:VTODO\nEND:VEVENT", 12,
         "END:VTODO without its BEGIN"},
        {"an alarm left open", "BEGIN:VEVENT\nUID:x\nDTSTART:20240301T100000\nBEGIN:VALARM\nEND:VEVENT", 13,
         "END:VALARM was expected"},
        {"unreadable DTSTART", "BEGIN:VEVENT\nUID:x\nSUMMARY:s\nDTSTART:tomorrow\nEND:VEVENT", 12, "DTSTART"},
        {"a ':' in a time's value", "BEGIN:VEVENT\nUID:x\nDTSTART;TZID=Europe/Berlin:2024in:20240301T100000\nEND:VEVENT",
         11, "unreadable value in DTSTART"},
        {"unreadable RRULE", "BEGIN:VEVENT\nUID:x\nDTSTART:20240301T100000\nRRULE:FREQ=SOMETIMES\nEND:VEVENT", 12,
         "RRULE"},
        {"impossible date", "BEGIN:VEVENT\nUID:x\nDTSTART:20240301T100000\nDTEND:20241345T250000\nEND:VEVENT", 12,
         "out of range"},
        {"VEVENT without DTSTART", "BEGIN:VEVENT\nUID:x\nSUMMARY:s\nEND:VEVENT", 9, "without DTSTART"},
        {"invalid UTF-8", "BEGIN:VEVENT\nUID:x\nDTSTART:20240301T100000\nSUMMARY:\xff\xfe\nEND:VEVENT", 12, "UTF-8"},
        {"a NUL byte", "BEGIN:VEVENT\nUID:x\nDTSTART:20240301T100000\nSUMMARY:a\0b\nEND:VEVENT"s, 12, "NUL"},
    };
    const std::string first = "BEGIN:VEVENT\nUID:a\nDTSTART:20240310T090000\nSUMMARY:first\nEND:VEVENT\n";
    const std::string last = "\nBEGIN:VEVENT\nUID:b\nDTSTART:20240311T090000\nSUMMARY:last\nEND:VEVENT";
    for (const MalformedCase &c : cases) {
        SCOPED_TRACE(c.name);
        IcalReport report;
        const std::string text = Calendar(first + c.text + last);
        EXPECT_EQ(ImportMarch(text, &report), (std::vector<std::string>{"2024-03-10T09:00 2024-03-10T09:00 0 first",
                                                                         "2024-03-11T09:00 2024-03-11T09:00 0 last"}));
        EXPECT_EQ(report.skipped, 1);
        ASSERT_EQ(report.warnings.size(), 1u);
        const std::string &w = report.warnings[0];
        EXPECT_EQ(w.substr(0, w.find(':')), std::to_string(c.line)) << w;
        EXPECT_NE(w.find(c.reason), std::string::npos) << w;
        EXPECT_NE(w.find("skipped"), std::string::npos) << w;
    }
    // Content after the calendar is passed over with a warning.
    IcalReport report;
    const std::string trailing = Calendar(first) + "SUMMARY:stray\r\n";
    EXPECT_EQ(ImportMarch(trailing, &report), (std::vector<std::string>{"2024-03-10T09:00 2024-03-10T09:00 0 first"}));
    ASSERT_EQ(report.warnings.size(), 1u);
    EXPECT_EQ(report.warnings[0].rfind("10: content outside", 0), 0u) << report.warnings[0];
}

TEST(IcalImport, ALargeFileReportsAndStoresWhatAParseOfItGives)
{
    // Hundreds of events, so that the store takes many batches from the
    // reading: unreadable events, a UID given twice, an unknown zone and a
    // zone only the file defines, first used far into the file by a
    // series whose times follow it.
    std::string body;
    for (int i = 0; i < 600; i++) {
        const std::string uid = "UID:e" + std::to_string(i % 590) + "\n";
        const std::string day = "202403" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1);
        body += "BEGIN:VEVENT\n" + uid + "DTSTART:" + day + "T090000\nSUMMARY:event " + std::to_string(i) + "\n";
        if (i % 97 == 5)
            body += "DESCRIPTION\n";
        if (i % 151 == 7)
            body += "LOCATION;TZID=Nowhere/Zone:x\nDTEND;TZID=Nowhere/Zone:" + day + "T100000\n";
        body += "END:VEVENT\n";
        if (i == 450)
            body += "BEGIN:VEVENT\nUID:late-series\nDTSTART;TZID=Far Zone:20240304T090000\nRRULE:FREQ=WEEKLY;COUNT=3\n"
                    "SUMMARY:far\nEND:VEVENT\n";
    }
    body += "BEGIN:VTIMEZONE\nTZID:Far Zone\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0100\n"
            "TZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE";
    const std::string text = Calendar(body);
    IcalCalendar parsed;
    IcalReport parseReport;
    ASSERT_TRUE(IcalParse(text.data(), text.size(), &parsed, &parseReport)) << parseReport.error;
    ASSERT_GT(parseReport.skipped, 3);
    IcalReport report;
    const std::vector<std::string> march = ImportMarch(text, &report);
    EXPECT_EQ(report.warnings, parseReport.warnings);
    EXPECT_EQ(report.skipped, parseReport.skipped);
    EXPECT_EQ((size_t)report.added, parsed.appointments.size());
    // 09:00 at UTC+1 is 17:00 in Tokyo.
    EXPECT_EQ(std::count_if(march.begin(), march.end(),
                            [](const std::string &o) { return o.find("T17:00 ") != std::string::npos && o.find(" far") != std::string::npos; }),
              3);
}

TEST(IcalImport, MadridSeriesKeepsItsZoneAcrossSummerTime)
{
    // Weekly 09:00 in Madrid: 17:00 in Tokyo under CET, 16:00 under CEST
    // (Madrid moved on 31 March and back on 27 October 2024).
    const std::string text = Calendar(
        "BEGIN:VEVENT\nUID:madrid\nDTSTART;TZID=Europe/Madrid:20240318T090000\n"
        "DTEND;TZID=Europe/Madrid:20240318T100000\nRRULE:FREQ=WEEKLY;UNTIL=20241104T080000Z\n"
        "EXDATE;TZID=Europe/Madrid:20240408T090000\nSUMMARY:weekly\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:madrid\nRECURRENCE-ID;TZID=Europe/Madrid:20240325T090000\n"
        "DTSTART;TZID=Europe/Madrid:20240325T120000\nDTEND;TZID=Europe/Madrid:20240325T130000\n"
        "SUMMARY:later\nEND:VEVENT");
    TempDir dir;
    PimStore *store = OpenTestStore(dir.File("pim.vol"));
    IcalReport report;
    ASSERT_TRUE(IcalImport(store, text.data(), text.size(), &report)) << report.error;
    const std::vector<std::string> spring = {
        "2024-03-18T17:00 2024-03-18T18:00 0 weekly", "2024-03-25T20:00 2024-03-25T21:00 0 later",
        "2024-04-01T16:00 2024-04-01T17:00 0 weekly", "2024-04-15T16:00 2024-04-15T17:00 0 weekly"};
    const std::vector<std::string> autumn = {
        "2024-10-21T16:00 2024-10-21T17:00 0 weekly", "2024-10-28T17:00 2024-10-28T18:00 0 weekly",
        "2024-11-04T17:00 2024-11-04T18:00 0 weekly"};
    EXPECT_EQ(Occurrences(store, PimTimeFromCivil(2024, 3, 1), PimTimeFromCivil(2024, 4, 20)), spring);
    EXPECT_EQ(Occurrences(store, PimTimeFromCivil(2024, 10, 20), PimTimeFromCivil(2024, 12, 1)), autumn);

    // Written back in its zone, and read back the same.
    std::string exported, error;
    ASSERT_TRUE(IcalExport(store, &exported, &error));
    EXPECT_NE(exported.find("DTSTART;TZID=Europe/Madrid:20240318T090000"), std::string::npos) << exported;
    EXPECT_NE(exported.find("BEGIN:VTIMEZONE"), std::string::npos);
    TempDir dir2;
    PimStore *copy = OpenTestStore(dir2.File("pim.vol"));
    ASSERT_TRUE(IcalImport(copy, exported.data(), exported.size(), &report)) << report.error;
    EXPECT_EQ(Occurrences(copy, PimTimeFromCivil(2024, 3, 1), PimTimeFromCivil(2024, 4, 20)), spring);
    EXPECT_EQ(Occurrences(copy, PimTimeFromCivil(2024, 10, 20), PimTimeFromCivil(2024, 12, 1)), autumn);
    PimStoreClose(copy);
    PimStoreClose(store);
}

TEST(IcalExport, AZoneCoversEveryTimeItsEventsName)
{
    // Times before the start: an extra date, and a first occurrence moved
    // a year and a half earlier.
    const std::string text = Calendar(
        "BEGIN:VEVENT\nUID:a\nDTSTART;TZID=Europe/Berlin:20240601T100000\n"
        "RDATE;TZID=Europe/Berlin:20220110T100000\nSUMMARY:rdate\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:b\nDTSTART;TZID=America/New_York:20240601T100000\nRRULE:FREQ=WEEKLY;COUNT=3\n"
        "SUMMARY:moved\nEND:VEVENT\nBEGIN:VEVENT\nUID:b\nRECURRENCE-ID;TZID=America/New_York:20240601T100000\n"
        "DTSTART;TZID=America/New_York:20221201T100000\nSUMMARY:moved\nEND:VEVENT");
    TempDir dir;
    PimStore *store = OpenTestStore(dir.File("pim.vol"));
    IcalReport report;
    ASSERT_TRUE(IcalImport(store, text.data(), text.size(), &report)) << report.line << ": " << report.error;
    std::string out, error;
    ASSERT_TRUE(IcalExport(store, &out, &error));
    PimStoreClose(store);
    // The first observance of each zone, before the first time it serves.
    for (const auto &[zone, first] : {std::pair<std::string, std::string>{"Europe/Berlin", "20220110T100000"},
                                      {"America/New_York", "20221201T100000"}}) {
        SCOPED_TRACE(zone);
        const size_t at = out.find("TZID:" + zone + "\r\n");
        ASSERT_NE(at, std::string::npos) << out;
        const size_t start = out.find("DTSTART:", at) + 8;
        EXPECT_LT(out.substr(start, 15), first) << out.substr(at, 400);
    }
}

TEST(IcalExport, RoundTripGivesTheSameEvents)
{
    const std::string text = Calendar(
        "BEGIN:VEVENT\nUID:single\nDTSTART:20240310T143000\nDTEND:20240310T153000\nSUMMARY:会議, 第2回\n"
        "LOCATION:本社;3F\nDESCRIPTION:a\\nb\nCATEGORIES:会社関係 (取引先),個人\nCLASS:PRIVATE\n"
        "X-MICROSOFT-CDO-BUSYSTATUS:TENTATIVE\nCREATED:20240101T000000Z\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:allday\nDTSTART;VALUE=DATE:20240320\nDTEND;VALUE=DATE:20240322\nSUMMARY:休暇\n"
        "TRANSP:TRANSPARENT\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:series\nDTSTART:20240301T090000\nDTEND:20240301T093000\n"
        "RRULE:FREQ=WEEKLY;BYDAY=FR,MO;UNTIL=20240430T235959\nEXDATE:20240304T090000\nEXDATE;VALUE=DATE:20240308\n"
        "RDATE:20240302T090000\nSUMMARY:朝会\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:series\nRECURRENCE-ID:20240311T090000\nDTSTART:20240312T100000\n"
        "DTEND:20240312T110000\nSUMMARY:朝会 (移動)\nCLASS:X-PERSONAL\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:series\nRECURRENCE-ID:20240315T090000\nDTSTART:20240315T090000\nSTATUS:CANCELLED\n"
        "END:VEVENT\n"
        "BEGIN:VEVENT\nUID:yearly\nDTSTART;VALUE=DATE:20240229\nRRULE:FREQ=YEARLY;COUNT=3\nSUMMARY:閏日\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:split\nDTSTART:20240401T080000\nRRULE:FREQ=DAILY;COUNT=5\nSUMMARY:s\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:split\nRECURRENCE-ID;RANGE=THISANDFUTURE:20240403T080000\nDTSTART:20240403T070000\n"
        "SUMMARY:s2\nX-KEPT:1\nRDATE:20240420T070000\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:zoned\nDTSTART;TZID=Europe/Berlin:20240601T100000\nRRULE:FREQ=DAILY;COUNT=4\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:zoned\nRECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/Berlin:20240602T100000\n"
        "DTSTART;TZID=Europe/Berlin:20240602T120000\nSUMMARY:z2\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:zoned\nRECURRENCE-ID:20240603T100000\nDTSTART;TZID=Europe/Berlin:20240603T080000\n"
        "SUMMARY:z3\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:utc\nDTSTART;TZID=Europe/Berlin:20240325T100000\nRRULE:FREQ=DAILY;COUNT=10\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:utc\nRECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/Berlin:20240327T100000\n"
        "DTSTART:20240327T100000Z\nSUMMARY:u2\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:twice\nDTSTART:20240701T100000\nRRULE:FREQ=DAILY;COUNT=5\nSUMMARY:t\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:twice\nRECURRENCE-ID;RANGE=THISANDFUTURE:20240702T100000\nDTSTART:20240702T100000\n"
        "SUMMARY:t2\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:twice\nRECURRENCE-ID;RANGE=THISANDFUTURE:20240703T100000\nDTSTART:20240703T120000\n"
        "SUMMARY:t3\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:ny\nDTSTART;TZID=America/New_York:20240308T090000\nDURATION:PT45M\n"
        "RRULE:FREQ=DAILY;COUNT=4\nSUMMARY:ny\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:once\nDTSTART:20240501T100000\nSUMMARY:once\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:once\nRECURRENCE-ID:20240501T100000\nDTSTART:20240501T110000\n"
        "RRULE:FREQ=DAILY;COUNT=3\nSUMMARY:once moved\nEND:VEVENT");
    TempDir dir;
    PimStore *a = OpenTestStore(dir.File("a.vol"));
    PimStore *b = OpenTestStore(dir.File("b.vol"));
    IcalReport report;
    ASSERT_TRUE(IcalImport(a, text.data(), text.size(), &report)) << report.line << ": " << report.error;
    std::string first, error;
    ASSERT_TRUE(IcalExport(a, &first, &error));
    ASSERT_TRUE(IcalImport(b, first.data(), first.size(), &report)) << report.line << ": " << report.error;
    EXPECT_EQ(StableExport(a), StableExport(b));
    const PimTime from = PimTimeFromCivil(2024, 1, 1), to = PimTimeFromCivil(2027, 1, 1);
    std::vector<std::string> occurrences = Occurrences(a, from, to);
    EXPECT_EQ(occurrences, Occurrences(b, from, to));
    // Spot checks that the round trip kept what matters.
    EXPECT_NE(std::find(occurrences.begin(), occurrences.end(), "2024-03-01T09:00 2024-03-01T09:30 0 朝会"),
              occurrences.end());
    EXPECT_NE(std::find(occurrences.begin(), occurrences.end(), "2024-03-12T10:00 2024-03-12T11:00 0 朝会 (移動)"),
              occurrences.end());
    EXPECT_NE(std::find(occurrences.begin(), occurrences.end(), "2024-03-08T23:00 2024-03-08T23:45 0 ny"),
              occurrences.end());
    EXPECT_NE(std::find(occurrences.begin(), occurrences.end(), "2024-03-11T22:00 2024-03-11T22:45 0 ny"),
              occurrences.end());
    // A change from an occurrence on goes out as a series of its own, its
    // text (and the file's stamps) kept.
    EXPECT_NE(std::find(occurrences.begin(), occurrences.end(), "2024-04-05T07:00 2024-04-05T07:00 0 s2"),
              occurrences.end());
    EXPECT_EQ(std::find(occurrences.begin(), occurrences.end(), "2024-04-03T08:00 2024-04-03T08:00 0 s"),
              occurrences.end());
    EXPECT_NE(first.find("UID:split/20240403T080000\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("X-KEPT:1\r\n"), std::string::npos) << first;
    EXPECT_EQ(first.find("RANGE=THISANDFUTURE"), std::string::npos) << first;
    // A change written in UTC goes on on the series' clock, into summer time.
    EXPECT_NE(std::find(occurrences.begin(), occurrences.end(), "2024-04-01T18:00 2024-04-01T18:00 0 u2"),
              occurrences.end());
    // A second change from an occurrence on, read as a change of that one
    // only, goes out as such.
    EXPECT_NE(std::find(occurrences.begin(), occurrences.end(), "2024-07-04T10:00 2024-07-04T10:00 0 t2"),
              occurrences.end());
    // The change of a single event is that event, without the rule it
    // carries (a change's rule is never read).
    EXPECT_NE(std::find(occurrences.begin(), occurrences.end(), "2024-05-01T11:00 2024-05-01T11:00 0 once moved"),
              occurrences.end());
    EXPECT_EQ(std::find(occurrences.begin(), occurrences.end(), "2024-05-02T11:00 2024-05-02T11:00 0 once moved"),
              occurrences.end());
    // A floating RECURRENCE-ID of a zoned series moves on the series' clock.
    EXPECT_NE(std::find(occurrences.begin(), occurrences.end(), "2024-06-03T15:00 2024-06-03T15:00 0 z3"),
              occurrences.end());
    EXPECT_NE(std::find(occurrences.begin(), occurrences.end(), "2024-06-04T19:00 2024-06-04T19:00 0 z2"),
              occurrences.end());
    std::vector<PimAppointment> as, bs;
    ASSERT_EQ(PimStoreListAll(a, &as), PIM_OK);
    ASSERT_EQ(PimStoreListAll(b, &bs), PIM_OK);
    ASSERT_EQ(as.size(), bs.size());
    for (size_t i = 0; i < as.size(); i++) {
        SCOPED_TRACE(as[i].uid);
        EXPECT_EQ(as[i].uid, bs[i].uid);
        EXPECT_EQ(as[i].subject, bs[i].subject);
        EXPECT_EQ(as[i].location, bs[i].location);
        EXPECT_EQ(as[i].notes, bs[i].notes);
        EXPECT_EQ(as[i].categories, bs[i].categories);
        EXPECT_EQ(as[i].busyStatus, bs[i].busyStatus);
        EXPECT_EQ(as[i].sensitivity, bs[i].sensitivity);
        EXPECT_EQ(as[i].tzid, bs[i].tzid);
        // An event whose file gives no CREATED was created by each import.
        if (as[i].uid == "single") {
            EXPECT_EQ(as[i].created, bs[i].created);
        }
        ASSERT_EQ(as[i].overrides.size(), bs[i].overrides.size());
        for (size_t k = 0; k < as[i].overrides.size(); k++)
            EXPECT_EQ(as[i].overrides[k].sensitivity, bs[i].overrides[k].sensitivity);
    }
    PimStoreClose(a);
    PimStoreClose(b);
}

}  // namespace
