// The "予定の色" page: the default appointment colour, what appointments
// take their colour from (category, busy status, sensitivity or calendar),
// the colours of the chosen list and the categories' "日付用" marks.
#include "categories/colour_rules.h"
#include "resources/dialogs.h"
#include "resources/resources.h"
#include "screen/scaling.h"
#include "settings/settings.h"
#include "settingsui/colour_picker.h"
#include "settingsui/pages.h"
#include "settingsui/working_copy.h"

#include <algorithm>
#include <initializer_list>

// Values of BaseColKbn.
#define COLOUR_BY_CATEGORY 0
#define COLOUR_BY_BUSY 1
#define COLOUR_BY_SENSITIVITY 2
#define COLOUR_BY_CALENDAR 3

// The swatch of the default colour, from the page's opening until an apply
// or the close; the colour list's own window procedure.
static HBITMAP DefaultSwatch;
static WNDPROC StandardListProc;

static WorkingRule *WorkingRulesOf(BYTE colourBy)
{
    return colourBy == COLOUR_BY_BUSY          ? WorkingSettings.busyRules
           : colourBy == COLOUR_BY_SENSITIVITY ? WorkingSettings.sensitivityRules
           : colourBy == COLOUR_BY_CALENDAR    ? WorkingSettings.calendarRules
                                               : nullptr;
}

static void FillApptList(HWND page)
{
    SendDlgItemMessage(page, IDC_APPT_LIST, LB_RESETCONTENT, 0, 0);
    if (WorkingSettings.BaseColKbn == COLOUR_BY_CATEGORY) {
        for (WorkingCategory *c = WorkingSettings.categories; c; c = c->next)
            SendDlgItemMessage(page, IDC_APPT_LIST, LB_ADDSTRING, 0, (LPARAM)c);
        return;
    }
    for (WorkingRule *r = WorkingRulesOf(WorkingSettings.BaseColKbn); r; r = r->next)
        SendDlgItemMessage(page, IDC_APPT_LIST, LB_ADDSTRING, 0, (LPARAM)r);
}

static void DrawApptEntry(HDC dc, const RECT *row, uintptr_t data)
{
    if (WorkingSettings.BaseColKbn == COLOUR_BY_CATEGORY) {
        const WorkingCategory *c = (const WorkingCategory *)data;
        DrawRowText(dc, row, 15, 40, c->forDate == 1 ? L"■" : L"□");
        FillRowSwatch(dc, row, 40, 70, c->colour);
        DrawRowText(dc, row, 73, -1, c->name);
        return;
    }
    const WorkingRule *r = (const WorkingRule *)data;
    FillRowSwatch(dc, row, 0, 30, r->colour);
    DrawRowText(dc, row, 33, -1, r->name);
}

// The working entry at index of the list shown, or NULL.
static void *ShownEntryAt(LRESULT index)
{
    if (index < 0)
        return nullptr;
    if (WorkingSettings.BaseColKbn == COLOUR_BY_CATEGORY) {
        WorkingCategory *c = WorkingSettings.categories;
        for (; c && index > 0; index--)
            c = c->next;
        return c;
    }
    WorkingRule *r = WorkingRulesOf(WorkingSettings.BaseColKbn);
    for (; r && index > 0; index--)
        r = r->next;
    return r;
}

static void ShowForDateHeading(HWND page)
{
    ShowWindow(GetDlgItem(page, IDC_FOR_DATE_HEAD), WorkingSettings.BaseColKbn == COLOUR_BY_CATEGORY ? SW_SHOW : SW_HIDE);
}

// Raises the change flag when the working list of colourBy has a colour, or
// any working category a mark, that differs from its live entry.
static void CompareLists(BYTE colourBy)
{
    if (colourBy == COLOUR_BY_CATEGORY) {
        const CategoryEntry *live = CategoryList;
        for (const WorkingCategory *w = WorkingSettings.categories; w && live; w = w->next, live = live->next)
            if (w->colour != live->colour)
                WorkingSettings.changed = 1;
    } else {
        const ColourRule *live = colourBy == COLOUR_BY_BUSY          ? BusyRules
                                 : colourBy == COLOUR_BY_SENSITIVITY ? SensitivityRules
                                                                     : CalendarRules;
        for (const WorkingRule *w = WorkingRulesOf(colourBy); w && live; w = w->next, live = live->next)
            if (w->colour != live->colour)
                WorkingSettings.changed = 1;
    }
    const CategoryEntry *live = CategoryList;
    for (const WorkingCategory *w = WorkingSettings.categories; w && live; w = w->next, live = live->next)
        if (w->forDate != live->forDate)
            WorkingSettings.changed = 1;
}

// A tap in the mark column of a category row selects the row and toggles
// its mark; the row shows the new mark at once.
static LRESULT ApptColourListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_LBUTTONDOWN)
        return CallWindowProc(StandardListProc, list, msg, wParam, lParam);
    CallWindowProc(StandardListProc, list, msg, wParam, lParam);
    if (WorkingSettings.BaseColKbn != COLOUR_BY_CATEGORY)
        return 0;
    const LRESULT selected = SendMessage(list, LB_GETCURSEL, 0, 0);
    const unsigned x = LOWORD(lParam);
    const int y = GET_Y_LPARAM(lParam);
    RECT row;
    // Only a tap on the selected row itself: below the last row the
    // selection stays where it was.
    if (selected < 0 || SendMessage(list, LB_GETITEMRECT, (WPARAM)selected, (LPARAM)&row) == LB_ERR ||
        y < row.top || y >= row.bottom)
        return 0;
    if (x > 0 && x < (unsigned)ScaleX(40)) {
        if (WorkingCategory *c = (WorkingCategory *)ShownEntryAt(selected)) {
            c->forDate = c->forDate == 0 ? 1 : 0;
            InvalidateRect(list, nullptr, FALSE);
        }
    }
    return 0;
}

static void Initialise(HWND page)
{
    SHINITDLGINFO info = {SHIDIM_FLAGS, page, SHIDIF_WANTSCROLLBAR | SHIDIF_SIPDOWN | SHIDIF_SIZEDLGFULLSCREEN};
    SHInitDialog(&info);
    for (UINT name = IDS_COLOUR_BY_FIRST; name < IDS_COLOUR_BY_FIRST + 4; name++)
        SendDlgItemMessage(page, IDC_COLOUR_BY, CB_ADDSTRING, 0, (LPARAM)ProgramString(name));
    SendDlgItemMessage(page, IDC_COLOUR_BY, CB_SETCURSEL, WorkingSettings.BaseColKbn, 0);
    if (HWND list = CreateColourList(page, IDC_APPT_LIST))
        StandardListProc = (WNDPROC)SetWindowLong(list, GWL_WNDPROC, (intptr_t)ApptColourListProc);
    CreateSwatchBeside(page, IDC_DEFAULT_SWATCH, IDC_DEFAULT_CHANGE);
    DefaultSwatch = CreateSwatchBitmap(page);
    FillApptList(page);
    PaintColourSwatch(DefaultSwatch, WorkingSettings.YoteiDefFg);
    ShowForDateHeading(page);
}

static void ChangeEntryColour(HWND page)
{
    const LRESULT selected = SendDlgItemMessage(page, IDC_APPT_LIST, LB_GETCURSEL, 0, 0);
    if (void *entry = ShownEntryAt(selected)) {
        const bool byCategory = WorkingSettings.BaseColKbn == COLOUR_BY_CATEGORY;
        COLORREF *colour = byCategory ? &((WorkingCategory *)entry)->colour : &((WorkingRule *)entry)->colour;
        PickColour(page, colour, byCategory ? ((WorkingCategory *)entry)->name : ((WorkingRule *)entry)->name);
    }
    FillApptList(page);
    RefreshPage(page);
}

static void ColourByChanged(HWND page)
{
    CompareLists(WorkingSettings.BaseColKbn);
    WorkingSettings.BaseColKbn = (BYTE)SendDlgItemMessage(page, IDC_COLOUR_BY, CB_GETCURSEL, 0, 0);
    FillApptList(page);
    ShowForDateHeading(page);
    RefreshPage(page);
}

static void ReleaseDefaultSwatch(HWND page)
{
    SendDlgItemMessage(page, IDC_DEFAULT_SWATCH, STM_SETIMAGE, IMAGE_BITMAP, 0);
    if (DefaultSwatch)
        DeleteObject(DefaultSwatch);
    DefaultSwatch = nullptr;
}

static void Apply(HWND page)
{
    WorkingSettings.BaseColKbn = (BYTE)SendDlgItemMessage(page, IDC_COLOUR_BY, CB_GETCURSEL, 0, 0);
    if (WorkingSettings.BaseColKbn != AppSettings.BaseColKbn)
        WorkingSettings.changed = 1;
    CompareLists(WorkingSettings.BaseColKbn);
    if (WorkingSettings.YoteiDefFg != AppSettings.YoteiDefFg)
        WorkingSettings.changed = 1;
    ReleaseDefaultSwatch(page);
}

static void Layout(HWND page)
{
    const bool upright = PageIsUpright(page);
    MoveWindow(GetDlgItem(page, IDC_APPT_CHANGE), ScaleX(upright ? 100 : 250), ScaleY(upright ? 190 : 70), ScaleX(40),
               ScaleY(20), TRUE);
    // Under the "日付用" heading, however high the dialog font makes it, and
    // above the page's end; no wider than the page.
    RECT client;
    GetClientRect(page, &client);
    const int top = std::max<int>(ScaleY(65), ChildRect(page, IDC_FOR_DATE_HEAD).bottom + ScaleY(1));
    const int bottom = std::min<int>(ScaleY(170), client.bottom);
    MoveWindow(GetDlgItem(page, IDC_APPT_LIST), 0, top, std::min<int>(ScaleX(240), client.right),
               std::max(bottom - top, ScaleY(42)), TRUE);
}

BOOL ApptColourPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        Initialise(page);
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(page, &ps);
        SendDlgItemMessage(page, IDC_DEFAULT_SWATCH, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)DefaultSwatch);
        EndPaint(page, &ps);
        return TRUE;
    }
    case WM_NOTIFY: {
        const NMHDR *n = (const NMHDR *)lParam;
        if (n && n->code == PSN_APPLY)
            Apply(page);
        SetWindowLong(page, DWL_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    case WM_DRAWITEM:
        if (wParam != IDC_APPT_LIST)
            return FALSE;
        DrawColourListRow((const DRAWITEMSTRUCT *)lParam, DrawApptEntry);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_APPT_CHANGE:
            ChangeEntryColour(page);
            return TRUE;
        case IDC_DEFAULT_CHANGE:
            PickColour(page, &WorkingSettings.YoteiDefFg, ProgramString(IDS_DEFAULT_APPT_COLOUR));
            PaintColourSwatch(DefaultSwatch, WorkingSettings.YoteiDefFg);
            RefreshPage(page);
            return TRUE;
        case IDC_COLOUR_BY:
            if (HIWORD(wParam) == CBN_SELCHANGE)
                ColourByChanged(page);
            return TRUE;
        }
        return FALSE;
    case WM_VKEYTOITEM:
        // -1, the dialog's default answer: the list does its own keys.
        SetWindowLong(page, DWL_MSGRESULT, -1);
        return FALSE;
    case WM_SIZE:
        Layout(page);
        return FALSE;
    case WM_DESTROY:
        ReleaseDefaultSwatch(page);
        return FALSE;
    }
    return FALSE;
}
