#include "monthview/open_file.h"

#include "monthview/navigation.h"
#include "platform/pim/ical_open.h"
#include "resources/resources.h"

#include <cwchar>

static BOOL (*OtherCopyData)(HWND window, const COPYDATASTRUCT *data) = nullptr;

// The last component of path.
static LPCWSTR FileNameOf(LPCWSTR path)
{
    LPCWSTR slash = wcsrchr(path, L'/');
    return slash != nullptr ? slash + 1 : path;
}

// "2024年3月4日〜2024年3月20日", or one day when both are the same.
static void FormatDays(const SYSTEMTIME &first, const SYSTEMTIME &last, WCHAR *out, size_t capacity)
{
    const int n = swprintf(out, capacity, ProgramString(IDS_IMPORT_FIRST_DAY), first.wYear, first.wMonth, first.wDay);
    if (n > 0 && (first.wYear != last.wYear || first.wMonth != last.wMonth || first.wDay != last.wDay))
        swprintf(out + n, capacity - (size_t)n, ProgramString(IDS_IMPORT_LAST_DAY), last.wYear, last.wMonth, last.wDay);
}

// The question: the file, what it holds, which days, whether to import it.
static void ComposeQuestion(LPCWSTR path, const CalendarFileSummary &summary, WCHAR *out, size_t capacity)
{
    size_t used = (size_t)swprintf(out, capacity, L"%ls\n\n", FileNameOf(path));
    if (summary.appointments > 0) {
        used += (size_t)swprintf(out + used, capacity - used, ProgramString(IDS_IMPORT_COUNT), summary.appointments);
        if (summary.series > 0)
            used += (size_t)swprintf(out + used, capacity - used, ProgramString(IDS_IMPORT_SERIES), summary.series);
        WCHAR days[80];
        FormatDays(summary.first, summary.last, days, 80);
        used += (size_t)swprintf(out + used, capacity - used, L"\n%ls\n", days);
    }
    if (summary.cancelled > 0)
        used += (size_t)swprintf(out + used, capacity - used, ProgramString(IDS_IMPORT_CANCELLED), summary.cancelled);
    if (summary.warnings > 0)
        used += (size_t)swprintf(out + used, capacity - used, ProgramString(IDS_IMPORT_WARNINGS), summary.warnings,
                                 summary.firstWarning);
    swprintf(out + used, capacity - used, L"%ls", ProgramString(IDS_IMPORT_QUESTION));
}

static void TellFailure(HWND window, UINT what, LPCWSTR path, LPCWSTR reason)
{
    WCHAR text[1200];
    swprintf(text, 1200, L"%ls\n%ls\n\n%ls", ProgramString(what), path, reason);
    MessageBox(window, text, ProgramString(IDS_IMPORT_CAPTION), MB_OK | MB_ICONERROR);
}

// What the store refused to take, after the rest was imported.
static void TellRefusals(HWND window, LPCWSTR path, const CalendarImportOutcome &outcome)
{
    WCHAR text[1200];
    const int n = swprintf(text, 1200, L"%ls\n\n", FileNameOf(path));
    swprintf(text + n, 1200 - (size_t)n, ProgramString(IDS_IMPORT_REFUSED), outcome.imported, outcome.refused,
             outcome.firstRefusal);
    MessageBox(window, text, ProgramString(IDS_IMPORT_CAPTION), MB_OK | MB_ICONWARNING);
}

void OpenCalendarFile(HWND window, LPCWSTR path)
{
    if (path == nullptr || path[0] == 0)
        return;
    CalendarFileSummary summary;
    WCHAR error[512];
    if (!SummarizeCalendarFile(path, &summary, error, 512)) {
        TellFailure(window, IDS_IMPORT_UNREADABLE, path, error);
        return;
    }
    if (summary.appointments == 0 && summary.cancelled == 0) {
        TellFailure(window, IDS_IMPORT_NOTHING, path, summary.firstWarning);
        return;
    }
    WCHAR question[1200];
    ComposeQuestion(path, summary, question, 1200);
    if (MessageBox(window, question, ProgramString(IDS_IMPORT_CAPTION), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    CalendarImportOutcome outcome;
    if (!ImportCalendarFile(path, &outcome, error, 512)) {
        TellFailure(window, IDS_IMPORT_FAILED, path, error);
        return;
    }
    if (outcome.refused > 0)
        TellRefusals(window, path, outcome);
    if (summary.appointments > 0)
        JumpToDate(window, &summary.first, 0);
    else
        RefreshMonth();
    InvalidateRect(window, nullptr, FALSE);
}

LPCWSTR OpenFileOfCopyData(const COPYDATASTRUCT *data)
{
    if (data == nullptr || data->dwData != COPYDATA_OPEN_FILE || data->lpData == nullptr ||
        data->cbData < sizeof(WCHAR) || data->cbData % sizeof(WCHAR) != 0)
        return nullptr;
    LPCWSTR path = (LPCWSTR)data->lpData;
    return path[data->cbData / sizeof(WCHAR) - 1] == 0 ? path : nullptr;
}

void SetCopyDataHandler(BOOL (*handler)(HWND window, const COPYDATASTRUCT *data))
{
    OtherCopyData = handler;
}

BOOL TakeCopyData(HWND window, const COPYDATASTRUCT *data)
{
    if (LPCWSTR path = OpenFileOfCopyData(data)) {
        OpenCalendarFile(window, path);
        return TRUE;
    }
    return OtherCopyData != nullptr && OtherCopyData(window, data);
}
