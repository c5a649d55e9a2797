// The "背景色" page (seven background colours, each with a swatch and a
// "変更" button) and the "文字色" page (thirteen text colours in an
// owner-drawn list with one "変更" button).
#include "resources/dialogs.h"
#include "resources/resources.h"
#include "screen/scaling.h"
#include "settings/settings.h"
#include "settingsui/colour_picker.h"
#include "settingsui/pages.h"
#include "settingsui/working_copy.h"

#include <algorithm>
#include <string>

// ---- Background colours ----------------------------------------------------

struct BackgroundColour {
    COLORREF WorkingCopy::*working;
    COLORREF Settings::*live;
    UINT name;  // the picker's title
};

// In the order of the page: swatch 1047 + i, button 1033 + i.
static const BackgroundColour BackgroundColours[7] = {
    {&WorkingCopy::BaseBg, &Settings::BaseBg, IDS_BACKGROUND_FIRST},
    {&WorkingCopy::WeekBgTop, &Settings::WeekBgTop, IDS_BACKGROUND_FIRST + 1},
    {&WorkingCopy::WeekBgBtm, &Settings::WeekBgBtm, IDS_BACKGROUND_FIRST + 2},
    {&WorkingCopy::DayBgTop, &Settings::DayBgTop, IDS_BACKGROUND_FIRST + 3},
    {&WorkingCopy::DayBgBtm, &Settings::DayBgBtm, IDS_BACKGROUND_FIRST + 4},
    {&WorkingCopy::TodayBgTop, &Settings::TodayBgTop, IDS_BACKGROUND_FIRST + 5},
    {&WorkingCopy::TodayBgBtm, &Settings::TodayBgBtm, IDS_BACKGROUND_FIRST + 6},
};

// The page's swatch bitmaps, from its opening until an apply or the close.
static HBITMAP BackgroundSwatches[7];

static void PaintBackgroundSwatches(void)
{
    for (int i = 0; i < 7; i++)
        PaintColourSwatch(BackgroundSwatches[i], WorkingSettings.*BackgroundColours[i].working);
}

static void ReleaseBackgroundSwatches(HWND page)
{
    for (int i = 0; i < 7; i++) {
        SendDlgItemMessage(page, IDC_BG_SWATCH_FIRST + i, STM_SETIMAGE, IMAGE_BITMAP, 0);
        if (BackgroundSwatches[i])
            DeleteObject(BackgroundSwatches[i]);
        BackgroundSwatches[i] = nullptr;
    }
}

static void ApplyBackground(HWND page)
{
    for (const BackgroundColour &c : BackgroundColours)
        if (WorkingSettings.*c.working != AppSettings.*c.live)
            WorkingSettings.changed = 1;
    ReleaseBackgroundSwatches(page);
}

BOOL BackgroundPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        SHINITDLGINFO info = {SHIDIM_FLAGS, page, SHIDIF_WANTSCROLLBAR | SHIDIF_SIPDOWN | SHIDIF_SIZEDLGFULLSCREEN};
        SHInitDialog(&info);
        for (int i = 0; i < 7; i++) {
            CreateSwatchBeside(page, IDC_BG_SWATCH_FIRST + i, IDC_BG_CHANGE_FIRST + i);
            BackgroundSwatches[i] = CreateSwatchBitmap(page);
        }
        PaintBackgroundSwatches();
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(page, &ps);
        for (int i = 0; i < 7; i++)
            SendDlgItemMessage(page, IDC_BG_SWATCH_FIRST + i, STM_SETIMAGE, IMAGE_BITMAP,
                               (LPARAM)BackgroundSwatches[i]);
        EndPaint(page, &ps);
        return TRUE;
    }
    case WM_NOTIFY: {
        const NMHDR *n = (const NMHDR *)lParam;
        if (n && n->code == PSN_APPLY)
            ApplyBackground(page);
        SetWindowLong(page, DWL_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    case WM_COMMAND: {
        const int i = LOWORD(wParam) - IDC_BG_CHANGE_FIRST;
        if (i < 0 || i >= 7)
            return FALSE;
        PickColour(page, &(WorkingSettings.*BackgroundColours[i].working), ProgramString(BackgroundColours[i].name));
        PaintBackgroundSwatches();
        RefreshPage(page);
        return TRUE;
    }
    case WM_DESTROY:
        ReleaseBackgroundSwatches(page);
        return FALSE;
    }
    return FALSE;
}

// ---- Text colours ------------------------------------------------------------

struct TextColourItem {
    BYTE index;
    UINT label;
};

// Entries 1-7 are indented day names under the heading of entry 0 (entry
// 12 likewise under 11). Saturday comes before Sunday.
enum { TextColourCount = 13 };
static const TextColourItem TextColourItems[TextColourCount] = {
    {0, IDS_TEXT_COLOUR_FIRST},       {1, IDS_TEXT_COLOUR_FIRST + 1},   {2, IDS_TEXT_COLOUR_FIRST + 2},
    {3, IDS_TEXT_COLOUR_FIRST + 3},   {4, IDS_TEXT_COLOUR_FIRST + 4},   {5, IDS_TEXT_COLOUR_FIRST + 5},
    {6, IDS_TEXT_COLOUR_FIRST + 6},   {7, IDS_TEXT_COLOUR_FIRST + 7},   {8, IDS_TEXT_COLOUR_FIRST + 8},
    {9, IDS_TEXT_COLOUR_FIRST + 9},   {10, IDS_TEXT_COLOUR_FIRST + 10}, {11, IDS_TEXT_COLOUR_FIRST + 11},
    {12, IDS_TEXT_COLOUR_FIRST + 12},
};

// The setting of each entry's index.
static COLORREF WorkingCopy::*const TextColourWorking[TextColourCount] = {
    &WorkingCopy::MondayFg, &WorkingCopy::TuedayFg,  &WorkingCopy::WeddayFg, &WorkingCopy::ThudayFg,
    &WorkingCopy::FridayFg, &WorkingCopy::SatdayFg,  &WorkingCopy::SundayFg, &WorkingCopy::HolidayFg,
    &WorkingCopy::DayInfFg, &WorkingCopy::Cursor,    &WorkingCopy::YMHeadFg, &WorkingCopy::TaianFg,
    &WorkingCopy::ButsumetsuFg,
};
static COLORREF Settings::*const TextColourLive[TextColourCount] = {
    &Settings::MondayFg, &Settings::TuedayFg, &Settings::WeddayFg, &Settings::ThudayFg,
    &Settings::FridayFg, &Settings::SatdayFg, &Settings::SundayFg, &Settings::HolidayFg,
    &Settings::DayInfFg, &Settings::Cursor,   &Settings::YMHeadFg, &Settings::TaianFg,
    &Settings::ButsumetsuFg,
};

static void FillTextColourList(HWND page)
{
    SendDlgItemMessage(page, IDC_TEXT_LIST, LB_RESETCONTENT, 0, 0);
    for (const TextColourItem &item : TextColourItems)
        SendDlgItemMessage(page, IDC_TEXT_LIST, LB_ADDSTRING, 0, (LPARAM)&item);
}

static void DrawTextColourEntry(HDC dc, const RECT *row, uintptr_t data)
{
    const TextColourItem *item = (const TextColourItem *)data;
    FillRowSwatch(dc, row, 180, 210, WorkingSettings.*TextColourWorking[item->index]);
    DrawRowText(dc, row, 0, 180, ProgramString(item->label));
}

// The picker's title for a text colour: the entry's label, an indented day
// name under the heading it stands under ("日付文字色 火曜日").
static std::wstring TextColourTitle(int index)
{
    std::wstring label = ProgramString(TextColourItems[index].label);
    const size_t start = label.find_first_not_of(L'　');
    if (start == 0 || start == std::wstring::npos)
        return label;
    std::wstring heading = ProgramString(TextColourItems[index < 11 ? 0 : 11].label);
    heading = heading.substr(0, heading.find(L'　'));
    return heading + L" " + label.substr(start);
}

static void ChangeTextColour(HWND page)
{
    const LRESULT selected = SendDlgItemMessage(page, IDC_TEXT_LIST, LB_GETCURSEL, 0, 0);
    if (selected >= 0) {
        const TextColourItem *item =
            (const TextColourItem *)SendDlgItemMessage(page, IDC_TEXT_LIST, LB_GETITEMDATA, (WPARAM)selected, 0);
        if (item && (LRESULT)(intptr_t)item != LB_ERR)
            PickColour(page, &(WorkingSettings.*TextColourWorking[item->index]), TextColourTitle(item->index).c_str());
    }
    FillTextColourList(page);
    RefreshPage(page);
}

static void LayoutTextColourPage(HWND page)
{
    const bool upright = PageIsUpright(page);
    MoveWindow(GetDlgItem(page, IDC_TEXT_CHANGE), ScaleX(upright ? 100 : 250), ScaleY(upright ? 190 : 70), ScaleX(40),
               ScaleY(20), TRUE);
    // No wider than the page, so that its scroll bar never covers the list's.
    RECT client;
    GetClientRect(page, &client);
    MoveWindow(GetDlgItem(page, IDC_TEXT_LIST), 0, 0, std::min<int>(ScaleX(240), client.right),
               ScaleY(upright ? 175 : 140), TRUE);
}

BOOL TextColourPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        SHINITDLGINFO info = {SHIDIM_FLAGS, page, SHIDIF_WANTSCROLLBAR | SHIDIF_SIPDOWN | SHIDIF_SIZEDLGFULLSCREEN};
        SHInitDialog(&info);
        CreateColourList(page, IDC_TEXT_LIST);
        FillTextColourList(page);
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(page, &ps);
        EndPaint(page, &ps);
        return TRUE;
    }
    case WM_NOTIFY: {
        const NMHDR *n = (const NMHDR *)lParam;
        if (n && n->code == PSN_APPLY)
            for (int i = 0; i < TextColourCount; i++)
                if (WorkingSettings.*TextColourWorking[i] != AppSettings.*TextColourLive[i])
                    WorkingSettings.changed = 1;
        SetWindowLong(page, DWL_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    case WM_DRAWITEM:
        if (wParam != IDC_TEXT_LIST)
            return FALSE;
        DrawColourListRow((const DRAWITEMSTRUCT *)lParam, DrawTextColourEntry);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) != IDC_TEXT_CHANGE)
            return FALSE;
        ChangeTextColour(page);
        return TRUE;
    case WM_VKEYTOITEM:
        // -1: the list box does its own key handling. The dialog's default
        // answer of this message is that value.
        SetWindowLong(page, DWL_MSGRESULT, -1);
        return FALSE;
    case WM_SIZE:
        LayoutTextColourPage(page);
        return FALSE;
    }
    return FALSE;
}
