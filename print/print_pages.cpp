#include "print/print_pages.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "calendar/almanac.h"
#include "calendar/dates.h"
#include "calendar/holidays.h"
#include "calendar/month_model.h"
#include "platform/base/kernel.h"
#include "platform/base/time_units.h"
#include "platform/pim/store.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "yearview/year_drawing.h"


// Lengths on paper: millimetres in the page's pixels.
static int Mm(HDC dc, double mm)
{
    return (int)(mm * GetDeviceCaps(dc, LOGPIXELSY) / 25.4 + 0.5);
}

static HFONT PageFont(HDC dc, double mm, bool bold)
{
    LOGFONTW f = {};
    f.lfHeight = -std::max(1, Mm(dc, mm));
    f.lfWeight = bold ? 700 : 400;
    f.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(f.lfFaceName, AppSettings.BaseFontName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&f);
}

static void Fill(HDC dc, const RECT &r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

static void Line(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// Text in a font made for it, in colour, into r.
static void Text(HDC dc, const std::wstring &text, RECT r, double mm, bool bold, COLORREF colour, UINT format)
{
    HFONT font = PageFont(dc, mm, bold);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, colour);
    DrawText(dc, text.c_str(), (int)text.size(), &r, format | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
}

static long DaysOf(const SYSTEMTIME &t)
{
    return DaysFromCivil(t.wYear, t.wMonth, t.wDay);
}

static SYSTEMTIME DateOfDays(long days)
{
    SYSTEMTIME t = {};
    int y;
    unsigned m, d;
    CivilFromDays(days, &y, &m, &d);
    t.wYear = (WORD)y, t.wMonth = (WORD)m, t.wDay = (WORD)d;
    t.wDayOfWeek = WeekdayOf(&t);
    return t;
}

// The first day of the week (by FirstDayWeek) holding day.
static long WeekStart(const SYSTEMTIME &day)
{
    const long d = DaysOf(day);
    return d - (WeekdayOf(&day) - AppSettings.FirstDayWeek % 7 + 7) % 7;
}

// The holiday name of a day, or null.
static const WCHAR *HolidayOf(const SYSTEMTIME &day)
{
    HolidayEntry entries[HolidayEntryCount];
    HolidaysOfMonth(&day, entries);
    for (const HolidayEntry &e : entries)
        if (e.day == day.wDay)
            return e.name;
    return nullptr;
}

static COLORREF DayColour(const SYSTEMTIME &day)
{
    return HolidayOf(day) ? AppSettings.HolidayFg : WeekdayColour(WeekdayOf(&day));
}

// The appointments touching each of count days from first, in start order.
static std::vector<std::vector<PimOccurrence>> AppointmentsOfDays(PimStore *store, long first, int count)
{
    std::vector<std::vector<PimOccurrence>> days((size_t)count);
    std::vector<PimOccurrence> found;
    if (store == nullptr ||
        PimStoreQueryOverlap(store, first * SecondsPerDay, (first + count) * SecondsPerDay, &found) != PIM_OK)
        return days;
    for (const PimOccurrence &o : found) {
        const PimTime last = o.end > o.start ? o.end - 1 : o.start;
        for (long d = std::max(first, (long)(PimDayStart(o.start) / SecondsPerDay));
             d <= std::min(first + count - 1, (long)(PimDayStart(last) / SecondsPerDay)); d++)
            days[(size_t)(d - first)].push_back(o);
    }
    return days;
}

static std::wstring Wide(const std::string &utf8)
{
    WCHAR *text = WideFromUtf8(utf8.c_str());
    std::wstring out = text ? text : L"";
    free(text);
    return out;
}

// "HH:MM 件名" (an all-day appointment, or one going on from the day
// before, without the time). The week page's lines (week) have room for
// the hours, "HH:MM-HH:MM" when it ends on its day, and for the location
// after the subject, "件名（場所）", as the week view shows it.
static std::wstring ApptLine(const PimOccurrence &o, long day, bool week)
{
    std::wstring what = Wide(o.subject);
    if (week && !o.location.empty())
        what += L"（" + Wide(o.location) + L"）";
    unsigned h, mi, eh, emi;
    PimTimeToCivil(o.start, nullptr, nullptr, nullptr, &h, &mi);
    PimTimeToCivil(o.end, nullptr, nullptr, nullptr, &eh, &emi);
    if (o.allDay || PimDayStart(o.start) / SecondsPerDay != day)
        return what;
    WCHAR time[16];
    if (week && PimDayStart(o.end) == PimDayStart(o.start))
        swprintf(time, 16, L"%02u:%02u-%02u:%02u ", h, mi, eh, emi);
    else
        swprintf(time, 16, L"%02u:%02u ", h, mi);
    return time + what;
}

void PrintTitle(const PrintRequest &request, WCHAR *out, int size)
{
    const SYSTEMTIME &d = request.day;
    KoyomiDay koyomi;
    WCHAR era[24] = L"";
    if (KoyomiOfDay(d.wYear, request.kind == PrintYear ? 12 : d.wMonth, request.kind == PrintYear ? 31 : 1, &koyomi))
        FormatEraYear(&koyomi, era, 24);
    if (request.kind == PrintYear) {
        swprintf(out, (size_t)size, ProgramString(IDS_PRINT_YEAR_TITLE), d.wYear, era);
    } else if (request.kind == PrintWeek) {
        const SYSTEMTIME first = DateOfDays(WeekStart(d));
        swprintf(out, (size_t)size, ProgramString(IDS_PRINT_WEEK_TITLE), first.wYear, first.wMonth, first.wDay);
    } else {
        swprintf(out, (size_t)size, ProgramString(IDS_PRINT_MONTH_TITLE), d.wYear, d.wMonth, era);
    }
}

// The page's area inside its margins, below the title, which is drawn.
static RECT DrawTitleArea(HDC dc, const PrintRequest &request)
{
    const int margin = Mm(dc, 10);
    RECT page = {margin, margin, GetDeviceCaps(dc, HORZRES) - margin, GetDeviceCaps(dc, VERTRES) - margin};
    WCHAR title[64];
    PrintTitle(request, title, 64);
    RECT r = {page.left, page.top, page.right, page.top + Mm(dc, 10)};
    Text(dc, title, r, 7, true, RGB(0, 0, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    page.top += Mm(dc, 12);
    return page;
}

// The weekday names over columns of width w from x.
static void DrawWeekdayHeads(HDC dc, int x, int top, int w, int height)
{
    for (int c = 0; c < 7; c++) {
        const int weekday = (c + AppSettings.FirstDayWeek) % 7;
        RECT r = {x + c * w, top, x + (c + 1) * w, top + height};
        Fill(dc, r, RGB(236, 236, 236));
        Text(dc, ProgramString(IDS_WEEKDAY_SUNDAY + weekday), r, 3.5, true, WeekdayColour(weekday),
             DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

// A grid of rows x columns cells between the corners, in grey lines.
static void DrawGridLines(HDC dc, const RECT &r, int columns, int rows)
{
    HPEN pen = CreatePen(PS_SOLID, std::max(1, Mm(dc, 0.25)), RGB(150, 150, 150));
    HGDIOBJ old = SelectObject(dc, pen);
    const int w = (r.right - r.left) / columns, h = (r.bottom - r.top) / rows;
    for (int c = 0; c <= columns; c++)
        Line(dc, r.left + c * w, r.top, r.left + c * w, r.top + rows * h);
    for (int j = 0; j <= rows; j++)
        Line(dc, r.left, r.top + j * h, r.left + columns * w, r.top + j * h);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The appointment lines of one day from top to bottom in r: as many as fit,
// the last of them "他N件" when some do not.
static void DrawApptLines(HDC dc, const RECT &r, const std::vector<PimOccurrence> &appts, long day, double mm)
{
    const int lineHeight = Mm(dc, mm * 1.3);
    const int fit = std::max(0, (int)((r.bottom - r.top) / lineHeight));
    const int count = (int)appts.size();
    const int shown = count <= fit ? count : std::max(0, fit - 1);
    for (int i = 0; i < shown; i++) {
        RECT line = {r.left, r.top + i * lineHeight, r.right, r.top + (i + 1) * lineHeight};
        Text(dc, ApptLine(appts[(size_t)i], day, false), line, mm, false, RGB(0, 0, 0),
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    if (shown < count && fit > 0) {
        WCHAR more[16];
        swprintf(more, 16, ProgramString(IDS_PRINT_MORE), count - shown);
        RECT line = {r.left, r.top + shown * lineHeight, r.right, r.top + (shown + 1) * lineHeight};
        Text(dc, more, line, mm, true, RGB(90, 90, 90), DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
}

// The width of text in a font made for it.
static int TextWidth(HDC dc, const std::wstring &text, double mm, bool bold)
{
    HFONT font = PageFont(dc, mm, bold);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {};
    GetTextExtentPoint32(dc, text.c_str(), (int)text.size(), &size);
    SelectObject(dc, old);
    DeleteObject(font);
    return (int)size.cx;
}

// The height of text wrapped to the width of r in the selected font.
static int WrappedHeight(HDC dc, const std::wstring &text, const RECT &r, UINT format)
{
    RECT box = {r.left, r.top, r.right, r.top};
    return DrawText(dc, text.c_str(), (int)text.size(), &box, format | DT_CALCRECT);
}

// text, or as much of it as fits maxHeight wrapped to the width of r with
// "…" after it. Only a text that does not fit is measured more than once.
static std::wstring CutToHeight(HDC dc, const std::wstring &text, const RECT &r, UINT format, int maxHeight)
{
    if (WrappedHeight(dc, text, r, format) <= maxHeight)
        return text;
    size_t fits = 0, tooLong = text.size();
    while (tooLong - fits > 1) {
        const size_t mid = (fits + tooLong) / 2;
        (WrappedHeight(dc, text.substr(0, mid) + L"…", r, format) <= maxHeight ? fits : tooLong) = mid;
    }
    return text.substr(0, fits) + L"…";
}

// The appointments of one day of the week page from top to bottom in r,
// each with its hours and its subject wrapped over up to three lines (cut
// with "…" after that), then "他N件" for those that do not fit.
static void DrawWeekAppts(HDC dc, const RECT &r, const std::vector<PimOccurrence> &appts, long day, double mm)
{
    const UINT format = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;
    const int moreHeight = Mm(dc, mm * 1.3), gap = Mm(dc, mm * 0.4);
    HFONT font = PageFont(dc, mm, false);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT one = {0, 0, r.right - r.left, 0};
    const int lineHeight = DrawText(dc, L"0", 1, &one, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    int y = r.top;
    size_t shown = 0;
    for (; shown < appts.size(); shown++) {
        const RECT line = {r.left, y, r.right, y};
        const std::wstring text = CutToHeight(dc, ApptLine(appts[shown], day, true), line, format, 3 * lineHeight);
        const int height = WrappedHeight(dc, text, line, format);
        const int room = r.bottom - y - (shown + 1 < appts.size() ? moreHeight : 0);
        if (height == 0 || height > room)
            break;
        RECT box = {r.left, y, r.right, y + height};
        DrawText(dc, text.c_str(), (int)text.size(), &box, format);
        y += height + gap;
    }
    SelectObject(dc, old);
    DeleteObject(font);
    if (shown < appts.size() && y + moreHeight <= r.bottom) {
        WCHAR more[16];
        swprintf(more, 16, ProgramString(IDS_PRINT_MORE), (int)(appts.size() - shown));
        Text(dc, more, RECT{r.left, y, r.right, y + moreHeight}, mm, true, RGB(90, 90, 90),
             DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
}

// The day number along the top of a cell, at its right the day's 六曜 when
// the cells show it and the holiday's name; a name too long for the room
// left goes on a line of its own under them. Returns where the lines below
// may begin.
static int DrawDayHead(HDC dc, const RECT &cell, const SYSTEMTIME &day, double mm)
{
    const int pad = Mm(dc, 1);
    WCHAR number[4];
    swprintf(number, 4, L"%d", day.wDay);
    RECT r = {cell.left + pad, cell.top + pad / 2, cell.right - pad, cell.top + Mm(dc, mm * 1.4)};
    Text(dc, number, r, mm, true, DayColour(day), DT_LEFT | DT_TOP | DT_SINGLELINE);
    int below = cell.top + Mm(dc, mm * 1.5);
    const double noteMm = mm * 0.55;
    RECT n = {cell.left + pad + Mm(dc, mm * 1.5), cell.top + pad, cell.right - pad, r.bottom};
    KoyomiDay koyomi;
    if (AppSettings.RokuyoInCells && KoyomiOfDay(day.wYear, day.wMonth, day.wDay, &koyomi)) {
        Text(dc, RokuyoName(koyomi.rokuyo), n, noteMm, false, RokuyoColour(koyomi.rokuyo),
             DT_RIGHT | DT_TOP | DT_SINGLELINE);
        n.right -= Mm(dc, noteMm * 2.5);  // two characters and a gap
    }
    const WCHAR *holiday = HolidayOf(day);
    if (holiday == nullptr)
        return below;
    if (TextWidth(dc, holiday, noteMm, false) > n.right - n.left) {
        n = RECT{cell.left + pad, below, cell.right - pad, below + Mm(dc, noteMm * 1.4)};
        below = n.bottom;
    }
    Text(dc, holiday, n, noteMm, false, AppSettings.HolidayFg, DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS);
    return below;
}

static void DrawMonthPage(HDC dc, PimStore *store, const PrintRequest &request)
{
    RECT area = DrawTitleArea(dc, request);
    // A column at the side for notes, lined.
    const int notesWidth = (area.right - area.left) / 6;
    RECT notes = {area.right - notesWidth, area.top, area.right, area.bottom};
    area.right = notes.left - Mm(dc, 4);
    Text(dc, ProgramString(IDS_PRINT_NOTES), RECT{notes.left, notes.top, notes.right, notes.top + Mm(dc, 6)}, 3.5,
         true, RGB(0, 0, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    HPEN pen = CreatePen(PS_SOLID, std::max(1, Mm(dc, 0.2)), RGB(180, 180, 180));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    for (int y = notes.top + Mm(dc, 14); y < notes.bottom; y += Mm(dc, 8))
        Line(dc, notes.left, y, notes.right, y);
    SelectObject(dc, oldPen);
    DeleteObject(pen);

    SYSTEMTIME first = request.day;
    first.wDay = 1;
    const long firstDay = DaysOf(first);
    const long gridStart = WeekStart(first);
    const int days = DaysInMonth(&first);
    const int rows = (int)((firstDay - gridStart + days + 6) / 7);
    const int head = Mm(dc, 6);
    const int w = (area.right - area.left) / 7, h = (area.bottom - area.top - head) / rows;
    DrawWeekdayHeads(dc, area.left, area.top, w, head);
    const RECT grid = {area.left, area.top + head, area.left + 7 * w, area.top + head + rows * h};
    const auto appts = AppointmentsOfDays(store, gridStart, rows * 7);
    for (int i = 0; i < rows * 7; i++) {
        const SYSTEMTIME day = DateOfDays(gridStart + i);
        const RECT cell = {grid.left + (i % 7) * w, grid.top + (i / 7) * h, grid.left + (i % 7 + 1) * w,
                           grid.top + (i / 7 + 1) * h};
        if (day.wMonth != first.wMonth) {
            Fill(dc, cell, RGB(245, 245, 245));
            continue;
        }
        const int below = DrawDayHead(dc, cell, day, 4);
        const int pad = Mm(dc, 1);
        const RECT lines = {cell.left + pad, below, cell.right - pad, cell.bottom - pad / 2};
        DrawApptLines(dc, lines, appts[(size_t)i], gridStart + i, 2.6);
    }
    DrawGridLines(dc, grid, 7, rows);
}

static void DrawWeekPage(HDC dc, PimStore *store, const PrintRequest &request)
{
    const RECT area = DrawTitleArea(dc, request);
    const long start = WeekStart(request.day);
    const int head = Mm(dc, 12);
    const int w = (area.right - area.left) / 7;
    const auto appts = AppointmentsOfDays(store, start, 7);
    for (int c = 0; c < 7; c++) {
        const SYSTEMTIME day = DateOfDays(start + c);
        const RECT top = {area.left + c * w, area.top, area.left + (c + 1) * w, area.top + head};
        Fill(dc, top, RGB(236, 236, 236));
        WCHAR label[24];
        swprintf(label, 24, L"%d/%d (%ls)", day.wMonth, day.wDay, ProgramString(IDS_WEEKDAY_SUNDAY + WeekdayOf(&day)));
        const int pad = Mm(dc, 1.5);
        Text(dc, label, RECT{top.left + pad, top.top, top.right - pad, top.top + head * 3 / 5}, 4, true,
             DayColour(day), DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (const WCHAR *holiday = HolidayOf(day))
            Text(dc, holiday, RECT{top.left + pad, top.top + head * 3 / 5, top.right - pad, top.bottom}, 2.6, false,
                 AppSettings.HolidayFg, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        const RECT lines = {top.left + pad, top.bottom + pad, top.right - pad, area.bottom - pad};
        DrawWeekAppts(dc, lines, appts[(size_t)c], start + c, 2.8);
    }
    DrawGridLines(dc, RECT{area.left, area.top, area.left + 7 * w, area.bottom}, 7, 1);
}

static void DrawYearPage(HDC dc, PimStore *store, const PrintRequest &request)
{
    const RECT area = DrawTitleArea(dc, request);
    YearMarks marks;
    LoadYearMarks(store, request.day.wYear, &marks);
    const bool wide = area.right - area.left > area.bottom - area.top;
    DrawYearMonths(dc, LayOutYear(&area, wide ? 4 : 3), &marks, YearDay{}, YearDay{}, AppSettings.BaseFontName);
}

void DrawPrintPage(HDC dc, PimStore *store, const PrintRequest &request)
{
    SetBkMode(dc, TRANSPARENT);
    switch (request.kind) {
    case PrintWeek:
        DrawWeekPage(dc, store, request);
        break;
    case PrintYear:
        DrawYearPage(dc, store, request);
        break;
    default:
        DrawMonthPage(dc, store, request);
        break;
    }
}

BOOL PrintDocument(HDC dc, PimStore *store, const PrintRequest &request)
{
    WCHAR title[64];
    PrintTitle(request, title, 64);
    DOCINFOW info = {};
    info.cbSize = sizeof info;
    info.lpszDocName = title;
    if (StartDoc(dc, &info) <= 0 || StartPage(dc) <= 0)
        return FALSE;
    DrawPrintPage(dc, store, request);
    return EndPage(dc) > 0 && EndDoc(dc) > 0;
}
