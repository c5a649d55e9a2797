#include "monthview/day_pane.h"

#include "appointments/appt_lists.h"
#include "calendar/month_model.h"
#include "monthview/main_window.h"
#include "monthview/month_grid.h"
#include "resources/resources.h"
#include "screen/scaling.h"
#include "settings/settings.h"
#include "views/surfaces.h"

#include <algorithm>
#include <cwchar>
#include <vector>

// A row's text is cut to this many characters (subject and location
// together), as its buffer is drawn in one piece.
enum { RowTextLength = 99 };

// The selected cell, or NULL while nothing is selected.
static const DayCell *SelectedCell(void)
{
    const int s = MonthModel.selection;
    return s >= 0 && s < MonthCellCount ? &MonthModel.cells[s] : nullptr;
}

// The smallest size the almanac lines shrink to before they are cut.
enum { SmallestNotePoints = 5 };

// Draws text in the largest size up to FSDayInfS at which it fits box, so
// that nothing is cut at any resolution (below SmallestNotePoints it is
// cut at the box's end). This function can't fail.
static void DrawFitted(HDC dc, const WCHAR *text, const RECT *box)
{
    const int length = (int)wcslen(text);
    for (int points = AppSettings.FSDayInfS; points >= SmallestNotePoints; points--) {
        HFONT font = CreatePointFont(dc, AppSettings.BaseFontName, 400, points);
        HGDIOBJ oldFont = SelectObject(dc, font);
        // The height is the font's, whatever the text: a size too tall for
        // the box is passed over without laying the text out.
        SIZE size = {0, 0};
        GetTextExtentPoint32(dc, text, 0, &size);
        bool fits = size.cy <= box->bottom - box->top;
        if (fits) {
            GetTextExtentPoint32(dc, text, length, &size);
            fits = size.cx <= box->right - box->left && size.cy <= box->bottom - box->top;
        }
        if (fits || points == SmallestNotePoints) {
            RECT r = *box;
            DrawText(dc, text, length, &r, DT_LEFT | DT_TOP | DT_SINGLELINE);
        }
        SelectObject(dc, oldFont);
        DeleteObject(font);
        if (fits)
            return;
    }
}

void ComposeDayNotes(const DayCell *cell, WCHAR notes[DayNoteLength], WCHAR date[DayNoteLength])
{
    notes[0] = date[0] = 0;
    int length = 0;
    if (cell->holiday == 1 && cell->holidayName != nullptr)
        length = swprintf(notes, DayNoteLength, L"%ls", cell->holidayName);
    if (length < 0)
        length = 0;
    if (cell->koyomi.lunarMonth == 0)
        return;
    if (length > 0 && length < DayNoteLength - 1)
        notes[length++] = L' ';
    FormatKoyomi(&cell->koyomi, KoyomiNotes | KoyomiNarrow, notes + length, DayNoteLength - length);
    FormatKoyomi(&cell->koyomi, KoyomiDate | KoyomiMarks | KoyomiNarrow, date, DayNoteLength);
}

// The two lines beside the day label, each in the top or bottom half of
// space (ComposeDayNotes).
static void DrawDayNotes(HDC dc, const DayCell *cell, const RECT *space)
{
    WCHAR notes[DayNoteLength], date[DayNoteLength];
    ComposeDayNotes(cell, notes, date);
    const int middle = space->top + (space->bottom - space->top) / 2;
    const RECT top = {space->left, space->top, space->right, middle};
    const RECT bottom = {space->left, middle, space->right, space->bottom};
    DrawFitted(dc, notes, &top);
    DrawFitted(dc, date, &bottom);
}

// The day label and beside it the day's notes inside the info box's frame.
static void DrawInfoBoxText(HDC dc, const DayCell *cell)
{
    const Settings &s = AppSettings;
    const int w = CellWidth(), h = CellHeight(), hh = s.MHeadCellHeight;
    HBRUSH fill = CreateSolidBrush(s.DayBgBtm);
    const RECT inside = {ScaleX(2 * w) + 1, ScaleY(hh + 5 * h) + 1, ScaleX(7 * w) - 2, ScaleY(hh + 6 * h) - 2};
    FillRect(dc, &inside, fill);
    DeleteObject(fill);
    if (cell == nullptr)
        return;

    SetTextColor(dc, s.DayInfFg);
    HFONT large = CreatePointFont(dc, s.BaseFontName, 700, s.FSDayInfL);
    HGDIOBJ oldFont = SelectObject(dc, large);
    WCHAR label[12];
    swprintf(label, 12, ProgramString(IDS_DAY_LABEL), cell->day);
    SIZE size = {0, 0};
    GetTextExtentPoint32(dc, label, (int)wcslen(label), &size);
    const int x = ScaleX(2 * w) + 4, y = ScaleY(hh + 5 * h) + 2;
    RECT labelRect = {x, y, x + size.cx + 1, y + size.cy + 1};
    DrawText(dc, label, -1, &labelRect, DT_LEFT | DT_TOP);
    SelectObject(dc, oldFont);
    DeleteObject(large);

    const RECT notes = {ScaleX(2 * w) + size.cx + 7, inside.top, inside.right - 1, inside.bottom};
    DrawDayNotes(dc, cell, &notes);
}

// One appointment's bar on the hour scale: its logical ends, thickness and
// arrows for times beyond the scale.
struct ScaleBar {
    int left, right, thickness;
    bool leftArrow, rightArrow;
};

static ScaleBar PlaceScaleBar(const DayApptLink *link, int x0, int x1)
{
    const ApptItem *a = link->appt;
    const float s = AppSettings.BarStartTime, e = AppSettings.BarEndTime;
    const float start = a->startHour, end = a->endHour;
    ScaleBar bar = {HourToX(start, x0, x1 - x0), HourToX(end, x0, x1 - x0), 3, false, false};
    if (!HoursMapped()) {
        bar.left = x0, bar.right = x1;
        return bar;
    }
    if (link->startsBefore == 1 || link->continuesAfter == 1 || a->allDay == 1) {
        if (link->startsBefore == 1 || a->allDay == 1)
            bar.left = x0;
        if (link->continuesAfter == 1 || a->allDay == 1)
            bar.right = x1;
        if (link->startsBefore != 1 && a->allDay != 1) {
            if (start < s)
                bar.left = x0, bar.leftArrow = true;
            if (start > e)
                bar.left = x1, bar.rightArrow = true;
        }
        if (link->continuesAfter != 1 && a->allDay != 1) {
            if (end < s)
                bar.right = x0, bar.leftArrow = true;
            if (end > e)
                bar.right = x1, bar.rightArrow = true;
        }
        return bar;
    }
    bar.thickness = 10;
    if (start < s)
        bar.left = x0, bar.leftArrow = true;
    if (end < s)
        bar.right = x0, bar.leftArrow = true;
    if (start > e)
        bar.left = x1, bar.rightArrow = true;
    if (end > e)
        bar.right = x1, bar.rightArrow = true;
    return bar;
}

// Draws one bar in colour (when shown), with the arrows asked for, outlined
// by the black pen that dc holds.
static void DrawScaleBar(HDC dc, COLORREF colour, const ScaleBar &bar, bool shown, bool leftArrow, bool rightArrow,
                         int base)
{
    const int w7 = 7 * CellWidth();
    const int top = ScaleY(base + 27 - bar.thickness), bottom = ScaleY(base + 27);
    HBRUSH brush = CreateSolidBrush(colour);
    if (shown) {
        const RECT r = {ScaleX(bar.left), top, ScaleX(bar.right), bottom};
        FillRect(dc, &r, brush);
    }
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    const int middle = bottom - (bottom - top) / 2;
    if (leftArrow) {
        const POINT arrow[] = {{ScaleX(9), top}, {ScaleX(9), bottom}, {ScaleX(4), middle}};
        Polygon(dc, arrow, 3);
    }
    if (rightArrow) {
        const POINT arrow[] = {{ScaleX(w7 - 9), top}, {ScaleX(w7 - 9), bottom}, {ScaleX(w7 - 4), middle}};
        Polygon(dc, arrow, 3);
    }
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

// The day's bars in list order, a later one over an earlier one. What a
// later bar paints over whole is left out: a bar that later bars cover, an
// arrow that a later bar of the same thickness draws again on its side.
static void DrawScaleBars(HDC dc, const DayCell *cell, int base)
{
    const int x0 = 9, x1 = 7 * CellWidth() - 9;
    static std::vector<ScaleBar> bars;
    static std::vector<StripMark> marks;
    bars.clear();
    marks.clear();
    for (const DayApptLink *link = cell->appts; link; link = link->next) {
        const ScaleBar bar = PlaceScaleBar(link, x0, x1);
        bars.push_back(bar);
        marks.push_back({std::min(bar.left, bar.right), std::max(bar.left, bar.right), bar.thickness, true});
    }
    FindShownMarks(&marks, x0, x1, 10);
    // Arrows drawn later, by side and thickness (3 or 10).
    static std::vector<BYTE> arrows;
    arrows.assign(bars.size(), 0);
    bool later[2][2] = {};
    for (size_t i = bars.size(); i-- > 0;) {
        const int thick = bars[i].thickness > 3 ? 1 : 0;
        if (bars[i].leftArrow && !later[0][thick])
            arrows[i] |= 1;
        if (bars[i].rightArrow && !later[1][thick])
            arrows[i] |= 2;
        later[0][thick] = later[0][thick] || bars[i].leftArrow;
        later[1][thick] = later[1][thick] || bars[i].rightArrow;
    }
    size_t i = 0;
    for (const DayApptLink *link = cell->appts; link; link = link->next, i++) {
        if (marks[i].shown || arrows[i] != 0)
            DrawScaleBar(dc, link->appt->colour, bars[i], marks[i].shown, arrows[i] & 1, arrows[i] & 2, base);
    }
}

// The hour scale's bar strip: background, arrow areas, the day's bars, the
// outline and the ticks (the labels stay from the grid).
static void DrawBarStrip(HDC dc, const DayCell *cell)
{
    const Settings &s = AppSettings;
    const int w7 = 7 * CellWidth(), base = s.MHeadCellHeight + 6 * CellHeight(), l2 = w7 - 18;
    const int top = ScaleY(base + 17), bottom = ScaleY(base + 27);
    HBRUSH stripBrush = CreateSolidBrush(s.TimeBarBg);
    const RECT strip = {ScaleX(9), top, ScaleX(w7 - 9), bottom};
    FillRect(dc, &strip, stripBrush);
    DeleteObject(stripBrush);
    const RECT leftArea = {ScaleX(4), top, ScaleX(9), bottom};
    const RECT rightArea = {ScaleX(w7 - 9), top, ScaleX(w7 - 3), bottom};
    FillRect(dc, &leftArea, BaseBgBrush);
    FillRect(dc, &rightArea, BaseBgBrush);

    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    if (cell && cell->apptCount > 0)
        DrawScaleBars(dc, cell, base);
    const POINT outline[] = {{ScaleX(9), top}, {ScaleX(w7 - 9), top}, {ScaleX(w7 - 9), bottom},
                             {ScaleX(9), bottom}, {ScaleX(9), top}};
    Polyline(dc, outline, 5);
    for (int h = s.BarStartTime; h <= LastTickHour(); h++) {
        const int x = ScaleX(9 + HourTickOffset(h, l2));
        MoveToEx(dc, x, top, nullptr);
        LineTo(dc, x, ScaleY(base + 19));
    }
    SelectObject(dc, oldPen);
}

// Refills DayList with the cell's links and the empty last row; no row
// stays selected.
static void FillDayList(const DayCell *cell)
{
    if (DayList == nullptr)
        return;
    SendMessage(DayList, LB_RESETCONTENT, 0, 0);
    if (cell && cell->apptCount >= 1)
        for (const DayApptLink *link = cell->appts; link; link = link->next)
            SendMessage(DayList, LB_ADDSTRING, 0, (LPARAM)link);
    SendMessage(DayList, LB_ADDSTRING, 0, 0);
}

void RenderDayPane(void)
{
    const DayCell *cell = SelectedCell();
    if (MonthBitmap && MonthGridHasCells()) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ oldBitmap = SelectObject(dc, MonthBitmap);
        SetBkMode(dc, TRANSPARENT);
        DrawInfoBoxText(dc, cell);
        DrawBarStrip(dc, cell);
        SelectObject(dc, oldBitmap);
        DeleteDC(dc);
    }
    FillDayList(cell);
}

// Draws "hh:mm" of time at logical x of the row, its opaque box running to
// the row's right end.
static void DrawRowTime(HDC dc, const RECT *row, int x, const SYSTEMTIME *time)
{
    WCHAR text[13];
    swprintf(text, 13, L"%02d:%02d", time->wHour, time->wMinute);
    const RECT box = {row->left + x, row->top, row->right, row->bottom};
    ExtTextOut(dc, box.left, row->top, ETO_OPAQUE, &box, text, (UINT)wcslen(text), nullptr);
}

// The time column: start, hyphen and end as far as they fall on this day.
static void DrawRowTimes(HDC dc, const RECT *row, const DayApptLink *link)
{
    const ApptItem *a = link->appt;
    if (a->allDay == 1 || (link->startsBefore == 1 && link->continuesAfter == 1))
        return;
    if (link->startsBefore == 0)
        DrawRowTime(dc, row, 0, &a->start);
    if (link->continuesAfter == 0) {
        const RECT box = {row->left + ScaleX(36), row->top, row->right, row->bottom};
        ExtTextOut(dc, box.left, row->top, ETO_OPAQUE, &box, L"-", 1, nullptr);
        DrawRowTime(dc, row, ScaleX(40), &a->end);
    }
}

// The subject, with the location in full-width parentheses when there is
// one, cut to RowTextLength characters.
static void RowText(const ApptItem *a, WCHAR *text)
{
    text[0] = 0;
    wcsncat(text, ApptSubject(a), RowTextLength);
    const WCHAR *location = ApptLocation(a);
    if (location[0]) {
        const WCHAR *parts[] = {ProgramString(IDS_LOCATION_OPEN), location, ProgramString(IDS_LOCATION_CLOSE)};
        for (const WCHAR *part : parts)
            wcsncat(text, part, RowTextLength - wcslen(text));
    }
}

void DrawDayListItem(const DRAWITEMSTRUCT *item)
{
    HDC dc = item->hDC;
    const RECT *row = &item->rcItem;
    const DayApptLink *link = (const DayApptLink *)item->itemData;
    const ListRowColours saved = BeginListRow(item);
    if (!(item->itemState & ODS_SELECTED) && link && AppSettings.YColKbn == 0)
        SetTextColor(dc, link->appt->colour);

    if (link) {
        const ApptItem *a = link->appt;
        const bool landscape = IsLandscapeScreen();
        DrawRowTimes(dc, row, link);
        const int half = row->top + (row->bottom - row->top) / 2;
        if (AppSettings.YColKbn == 1) {
            HBRUSH mark = CreateSolidBrush(a->colour);
            const RECT r = landscape ? RECT{row->left + ScaleX(2), half, row->left + ScaleX(6), row->bottom}
                                     : RECT{row->left + ScaleX(74), row->top, row->left + ScaleX(78), row->bottom};
            FillRect(dc, &r, mark);
            DeleteObject(mark);
        }
        WCHAR text[RowTextLength + 1];
        RowText(a, text);
        const RECT box = landscape ? RECT{row->left + ScaleX(10), half, row->right, row->bottom}
                                   : RECT{row->left + ScaleX(80), row->top, row->right, row->bottom};
        ExtTextOut(dc, box.left, box.top, ETO_OPAQUE | ETO_CLIPPED, &box, text, (UINT)wcslen(text), nullptr);
    }
    EndListRow(dc, saved);
}
