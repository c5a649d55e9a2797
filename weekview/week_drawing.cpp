#include "weekview/week_drawing.h"

#include "appointments/appt_lists.h"
#include "calendar/dates.h"
#include "calendar/month_model.h"
#include "monthview/month_grid.h"
#include "resources/resources.h"
#include "screen/scaling.h"
#include "settings/settings.h"
#include "views/surfaces.h"

#include <cwchar>

// One-character weekday names, 0 = Sunday.

// Logical height of a closed week row of the strip.
enum { ThinRowHeight = 7 };

// The subject with its location holds at most this many characters, as the
// list rows always did.
enum { SubjectLimit = 99 };

// Day column width of the sideways strip and list; narrower in a window
// too narrow for seven of them (down to a day's two digits), so that
// Saturday stays on the screen.
static int WideColumnWidth(void)
{
    int column = IsLongScreen() ? 50 : 40;
    while (IsLandscapeScreen() && column > 20 && ScaleX(7 * column) > GetSystemMetrics(SM_CXSCREEN))
        column--;
    return column;
}

int WeekColumnWidth(void)
{
    return IsLandscapeScreen() ? WideColumnWidth() : AppSettings.MDayCellWidth;
}

int SelectedWeekRow(void)
{
    const int s = MonthModel.selection;
    return s >= 0 && s < MonthCellCount ? s / 7 : -1;
}

// Logical height of strip row j while row open is the open one.
static int StripRowHeight(int j, int open)
{
    return j == open ? (int)AppSettings.MDayCellHeight : (int)ThinRowHeight;
}

// Logical top of strip row j: below the header and the rows above it.
static int StripRowTop(int j, int open)
{
    int y = AppSettings.MHeadCellHeight;
    for (int k = 0; k < j; k++)
        y += StripRowHeight(k, open);
    return y;
}

// The weekday header of a strip with columns c logical units wide: the
// header picture per column (stretched when c is not the cell width) and
// the weekday's name in its colour.
static void DrawStripHeader(HDC target, HDC source, int c)
{
    const Settings &s = AppSettings;
    const int w = CellWidth(), hh = s.MHeadCellHeight;
    HFONT font = CreatePointFont(target, s.BaseFontName, 400, s.FSHead);
    HGDIOBJ oldFont = SelectObject(target, font);
    const COLORREF oldColour = SetTextColor(target, s.WeekDayFg);
    HGDIOBJ oldSource = SelectObject(source, HeaderCellBitmap);
    for (int col = 0; col < 7; col++) {
        const int d = ColumnWeekday(col);
        RECT r = {ScaleX(col * c), 0, ScaleX(col * c + c), ScaleY(hh)};
        if (HeaderCellBitmap == nullptr) {
            // no picture: the weekday's name on BaseBg
        } else if (c == w) {
            BitBlt(target, r.left, 0, ScaleX(w), ScaleY(hh), source, 0, 0, SRCCOPY);
        } else {
            StretchBlt(target, r.left, 0, ScaleX(c), ScaleY(hh), source, 0, 0, ScaleX(w), ScaleY(hh), SRCCOPY);
        }
        SetTextColor(target, WeekdayColour(d));
        DrawText(target, ProgramString(IDS_WEEKDAY_SUNDAY + d), -1, &r, DT_CENTER | DT_TOP);
    }
    SelectObject(source, oldSource);
    SetTextColor(target, oldColour);
    SelectObject(target, oldFont);
    DeleteObject(font);
}

// The size of the 六曜 under the day numbers, and the logical height of its
// line at the bottom of the open row.
enum { RokuyoPoints = 5, RokuyoLineHeight = 8 };

// The day's 六曜 centred at the bottom of its column (logical left x, the
// row's bottom, column width c), when the settings ask for it; the
// number's font stays selected.
static void DrawStripRokuyo(HDC target, const DayCell *d, int x, int bottom, int c)
{
    if (!AppSettings.RokuyoInCells || d->koyomi.lunarMonth == 0)
        return;
    HFONT font = CreatePointFont(target, AppSettings.BaseFontName, 400, RokuyoPoints);
    HGDIOBJ oldFont = SelectObject(target, font);
    const COLORREF oldColour = SetTextColor(target, RokuyoColour(d->koyomi.rokuyo));
    RECT r = {ScaleX(x), ScaleY(bottom - RokuyoLineHeight), ScaleX(x + c), ScaleY(bottom)};
    DrawText(target, RokuyoName(d->koyomi.rokuyo), -1, &r, DT_CENTER | DT_TOP | DT_SINGLELINE);
    SetTextColor(target, oldColour);
    SelectObject(target, oldFont);
    DeleteObject(font);
}

// One day cell of a strip at column col of row j: its picture (today's or
// a day's, with the cursor frame while it is selected) squeezed into the
// row's height, and its day number when the row is the open one.
static void DrawStripCell(HDC target, HDC source, int cell, int col, int j, int open, int c)
{
    const Settings &s = AppSettings;
    const DayCell *d = &MonthModel.cells[cell];
    const bool selected = cell == MonthModel.selection;
    const int top = StripRowTop(j, open);
    HBITMAP picture = d->today ? TodayCellBitmap : DayCellBitmap;
    if (picture) {
        HGDIOBJ old = SelectObject(source, picture);
        if (selected)
            DrawCellFrame(source, 0, 0, s.Cursor, FALSE);
        StretchBlt(target, ScaleX(col * c), ScaleY(top), ScaleX(c), ScaleY(StripRowHeight(j, open)), source, 0, 0,
                   ScaleX(CellWidth()), ScaleY(CellHeight()), SRCCOPY);
        if (selected)
            DrawCellFrame(source, 0, 0, s.BaseBg, FALSE);
        SelectObject(source, old);
    }
    if (j != open)
        return;
    SetTextColor(target, CellDateColour(cell, ColumnWeekday(col)));
    WCHAR number[6];
    swprintf(number, 6, L"%2d", d->day);
    RECT r = {ScaleX(col * c), ScaleY(top), ScaleX(col * c + c), ScaleY(top + s.MDayCellHeight)};
    DrawText(target, number, -1, &r, DT_CENTER | DT_TOP);
    DrawStripRokuyo(target, d, col * c, top + s.MDayCellHeight, c);
}

// Draws one strip bitmap with day columns c logical units wide.
static void DrawStrip(HDC target, HDC source, HBITMAP strip, int c)
{
    if (strip == nullptr)
        return;
    const Settings &s = AppSettings;
    HGDIOBJ oldStrip = SelectObject(target, strip);
    HGDIOBJ oldBrush = SelectObject(target, BaseBgBrush);
    PatBlt(target, 0, 0, ScaleX(7 * c), ScaleY(2 * (s.MDayCellHeight + s.MHeadCellHeight)), PATCOPY);
    SelectObject(target, oldBrush);
    if (MonthGridHasCells()) {
        DrawStripHeader(target, source, c);
        const int open = SelectedWeekRow();
        HFONT font = CreatePointFont(target, s.BaseFontName, 600, s.FSMonDay);
        HGDIOBJ oldFont = SelectObject(target, font);
        const COLORREF oldColour = SetTextColor(target, s.WeekDayFg);
        for (int col = 0; col < 7; col++)
            for (int j = 0; j < 6; j++) {
                const int cell = 7 * j + col;
                if (MonthModel.cells[cell].kind == CellInMonth)
                    DrawStripCell(target, source, cell, col, j, open, c);
            }
        SetTextColor(target, oldColour);
        SelectObject(target, oldFont);
        DeleteObject(font);
    }
    SelectObject(target, oldStrip);
}

void DrawWeekStrip(void)
{
    MakeWeekStrips();
    HDC source = CreateCompatibleDC(nullptr);
    HDC target = CreateCompatibleDC(nullptr);
    SetBkMode(target, TRANSPARENT);
    DrawStrip(target, source, WeekStripBitmap, AppSettings.MDayCellWidth);
    DrawStrip(target, source, WideWeekStripBitmap, WideColumnWidth());
    DeleteDC(target);
    DeleteDC(source);
}

// -1, 0 or 1 as the year and month of t lie before, at or after the
// displayed month.
static int CompareToDisplayedMonth(const SYSTEMTIME *t)
{
    const long a = (long)t->wYear * 12 + t->wMonth, b = (long)MonthModel.first.wYear * 12 + MonthModel.first.wMonth;
    return a < b ? -1 : a > b ? 1 : 0;
}

// The column (0..6) of the bar's first day in row r, and whether the
// appointment began before that row.
static int StartColumn(const ApptItem *a, int r, bool *startsBefore)
{
    if (CompareToDisplayedMonth(&a->start) == 0) {
        const int cell = CellOfDay(a->start.wDay);
        *startsBefore = cell / 7 != r;
        return *startsBefore ? 0 : cell % 7;
    }
    *startsBefore = true;
    const int cell = CellOfDay(1);
    return cell / 7 == r ? cell % 7 : 0;
}

// The column of the bar's end in row r: the end day's column, or 7 (the
// row's right edge) when the appointment goes on after the row; when it
// goes on after the month, the column after the month's last day.
static int EndColumn(const ApptItem *a, int r, bool *continuesAfter)
{
    if (CompareToDisplayedMonth(&a->end) == 0) {
        const int cell = CellOfDay(a->end.wDay);
        *continuesAfter = cell / 7 != r;
        return *continuesAfter ? 7 : cell % 7;
    }
    *continuesAfter = true;
    const int cell = CellOfDay(0);
    return cell / 7 == r ? cell % 7 + 1 : 7;
}

void WeekBarEnds(const ApptItem *a, int c, int *left, int *right, bool *startsBefore, bool *continuesAfter)
{
    const int r = SelectedWeekRow();
    if (r < 0) {
        *left = *right = 0;
        *startsBefore = *continuesAfter = false;
        return;
    }
    const int e = StartColumn(a, r, startsBefore);
    const int f = EndColumn(a, r, continuesAfter);
    const float s = AppSettings.BarStartTime, end = AppSettings.BarEndTime;
    if (*startsBefore || a->allDay == 1 || !HoursMapped()) {
        *left = c * e;
    } else {
        *left = HourToX(a->startHour, c * e, c);
        if (a->startHour < s)
            *left = c * e;
        if (a->startHour > end)
            *left = c * (e + 1) - 4;
    }
    if (*continuesAfter || a->allDay == 1) {
        *right = c * f;
    } else if (!HoursMapped()) {
        *right = c * (f + 1);
    } else {
        *right = HourToX(a->endHour, c * f, c);
        if (a->endHour < s)
            *right = c * f + 4;
        if (a->endHour > end)
            *right = c * (f + 1);
    }
}

// Draws text at logical x of the row, clipped to the row from there to its
// right edge.
static void DrawRowText(HDC dc, const RECT *row, int x, const WCHAR *text)
{
    RECT r = {row->left + ScaleX(x), row->top, row->right, row->bottom};
    if (r.left < r.right)
        DrawText(dc, text, -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

// "HH:MM" of t into a buffer of 13 characters.
static void FormatTime(WCHAR text[13], const SYSTEMTIME *t)
{
    swprintf(text, 13, L"%02d:%02d", t->wHour, t->wMinute);
}

// Appends text to buffer (of SubjectLimit + 1 characters), cutting it at
// SubjectLimit characters.
static void AppendCut(WCHAR *buffer, const WCHAR *text)
{
    size_t n = wcslen(buffer);
    for (; text && *text && n < SubjectLimit; text++)
        buffer[n++] = *text;
    buffer[n] = 0;
}

// The subject, followed by "（location）" when there is a location.
static void ComposeSubject(WCHAR subject[SubjectLimit + 1], const ApptItem *a)
{
    subject[0] = 0;
    AppendCut(subject, ApptSubject(a));
    const WCHAR *location = ApptLocation(a);
    if (location[0]) {
        AppendCut(subject, ProgramString(IDS_LOCATION_OPEN));
        AppendCut(subject, location);
        AppendCut(subject, ProgramString(IDS_LOCATION_CLOSE));
    }
}

// The bar of appointment a with its times and subject.
static void DrawRowAppointment(HDC dc, const RECT *row, const ApptItem *a)
{
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    int x1, x2;
    bool startsBefore, continuesAfter;
    WeekBarEnds(a, WeekColumnWidth(), &x1, &x2, &startsBefore, &continuesAfter);
    if (x2 > x1) {
        HBRUSH brush = CreateSolidBrush(a->colour);
        const RECT bar = {row->left + ScaleX(x1), row->top, row->left + ScaleX(x2), row->bottom};
        FillRect(dc, &bar, brush);
        DeleteObject(brush);
    }
    if (a->allDay != 1 && !(startsBefore && continuesAfter)) {
        WCHAR text[13];
        if (!startsBefore) {
            FormatTime(text, &a->start);
            DrawRowText(dc, row, 0, text);
        }
        if (!continuesAfter) {
            DrawRowText(dc, row, 36, L"-");
            FormatTime(text, &a->end);
            DrawRowText(dc, row, 40, text);
        }
    }
    WCHAR subject[SubjectLimit + 1];
    ComposeSubject(subject, a);
    DrawRowText(dc, row, 80, subject);
    SetBkMode(dc, oldMode);
}

// The eight day lines of a row, the selected day's two in Cursor.
static void DrawDayLines(HDC dc, const RECT *row)
{
    const int c = WeekColumnWidth();
    const int width = GetDeviceCaps(dc, LOGPIXELSY) == 96 ? 1 : 2;
    HPEN grey = CreatePen(PS_SOLID, width, GetSysColor(COLOR_GRAYTEXT));
    HPEN cursor = CreatePen(PS_SOLID, width, AppSettings.Cursor);
    HGDIOBJ oldPen = SelectObject(dc, grey);
    const int s = MonthModel.selection;
    const int selectedColumn = s >= 0 && s < MonthCellCount ? s % 7 : -2;
    for (int i = 0; i <= 7; i++) {
        SelectObject(dc, i == selectedColumn || i == selectedColumn + 1 ? cursor : grey);
        const int x = row->left + ScaleX(i * c);
        MoveToEx(dc, x, row->top, nullptr);
        LineTo(dc, x, row->bottom);
    }
    SelectObject(dc, oldPen);
    DeleteObject(grey);
    DeleteObject(cursor);
}

void DrawWeekListItem(const DRAWITEMSTRUCT *item)
{
    HDC dc = item->hDC;
    const ListRowColours saved = BeginListRow(item);
    DrawDayLines(dc, &item->rcItem);
    if (item->itemData)
        DrawRowAppointment(dc, &item->rcItem, (const ApptItem *)item->itemData);
    EndListRow(dc, saved);
}
