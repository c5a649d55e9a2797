/*
 * Turns what the calendar parser and the store import report into fixed-size structures and
 * wide-character messages. Both entry points zero the result first, convert the path to UTF-8 and
 * collect line and error in an IcalReport, which becomes the message on failure. Summarizing works
 * on a parsed copy in memory; importing opens the store and closes it again within the call.
 */
#include "platform/pim/ical_open.h"

#include "platform/base/kernel.h"
#include "platform/base/time_units.h"
#include "platform/pim/ical.h"
#include "platform/pim/store.h"

#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

std::string Utf8(LPCWSTR text)
{
    char *utf8 = Utf8FromWide(text);
    std::string out = utf8 ? utf8 : "";
    free(utf8);
    return out;
}

// Copies the UTF-8 message into error; returns FALSE for "return Fail(...)".
BOOL Fail(const std::string &message, WCHAR *error, size_t capacity)
{
    if (error == nullptr || capacity == 0)
        return FALSE;
    WCHAR *wide = WideFromUtf8(message.c_str());
    // The message is an argument, not the format, so a percent sign quoted from a calendar file
    // stays plain text.
    swprintf(error, capacity, L"%ls", wide ? wide : L"");
    free(wide);
    return FALSE;
}

std::string Reason(const IcalReport &report)
{
    return report.line > 0 ? "line " + std::to_string(report.line) + ": " + report.error : report.error;
}

}  // namespace

BOOL SummarizeCalendarFile(LPCWSTR path, CalendarFileSummary *out, WCHAR *error, size_t capacity)
{
    *out = {};
    IcalCalendar calendar;
    IcalReport report;
    if (!IcalParseFile(Utf8(path).c_str(), &calendar, &report))
        return Fail(Reason(report), error, capacity);
    PimTime first = 0, last = 0;
    for (const PimAppointment &a : calendar.appointments) {
        // An all-day appointment ends at the midnight after its last day.
        const PimTime end = a.allDay && a.end > a.start ? a.end - SecondsPerDay : a.end;
        // The count, not a zero time, marks the first appointment, since zero is itself a valid
        // PimTime.
        if (out->appointments == 0 || a.start < first)
            first = a.start;
        if (out->appointments == 0 || end > last)
            last = end;
        out->appointments++;
        if (!a.rrule.empty())
            out->series++;
    }
    out->cancelled = (int)calendar.cancelledUids.size();
    out->warnings = (int)report.warnings.size();
    if (!report.warnings.empty())
        Fail("line " + report.warnings.front(), out->firstWarning, sizeof out->firstWarning / sizeof(WCHAR));
    // A file that only cancels events has no dates to convert: first and last stay zeroed and the
    // call succeeds.
    if (out->appointments > 0 && (!PimTimeToSystemTime(first, &out->first) || !PimTimeToSystemTime(last, &out->last)))
        return Fail("a date lies outside the calendar", error, capacity);
    return TRUE;
}

BOOL ImportCalendarFile(LPCWSTR path, CalendarImportOutcome *out, WCHAR *error, size_t capacity)
{
    *out = {};
    PimStatus status = PIM_OK;
    std::string why;
    PimStore *store = PimStoreOpen(nullptr, &status, &why);
    if (store == nullptr)
        return Fail(why, error, capacity);
    IcalReport report;
    const bool ok = IcalImportFile(store, Utf8(path).c_str(), &report);
    // The report holds its own strings, so the reason outlives the store.
    PimStoreClose(store);
    if (!ok)
        return Fail(Reason(report), error, capacity);
    out->imported = report.added + report.updated;
    out->refused = report.refused;
    if (report.refused > 0 && report.firstRefusal < report.warnings.size())
        Fail("line " + report.warnings[report.firstRefusal], out->firstRefusal,
             sizeof out->firstRefusal / sizeof(WCHAR));
    return TRUE;
}
