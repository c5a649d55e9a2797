#include "weekview/week_window.h"

#include "appointments/appt_commands.h"
#include "appointments/appt_lists.h"
#include "appointments/session.h"
#include "calendar/month_model.h"
#include "calendar/week_numbers.h"
#include "monthview/commands.h"
#include "monthview/front_ends.h"
#include "monthview/main_window.h"
#include "monthview/navigation.h"
#include "resources/resources.h"
#include "screen/scaling.h"
#include "settings/settings.h"
#include "settingsui/settings_sheet.h"
#include "views/menu_state.h"
#include "views/popups.h"
#include "views/program.h"
#include "views/surfaces.h"
#include "views/view_window.h"
#include "weekview/week_drawing.h"

#include <algorithm>
#include <cwchar>
#include <vector>

HWND WeekWindow;
HMENU WeekMenu;
HWND WeekMenuBar;
SHACTIVATEINFO WeekActivateInfo;
HWND WeekPrevButton;
HWND WeekNextButton;
HWND WeekStripPicture;
HWND WeekList;
WNDPROC WeekListOwnProc;

// Logical height of the title row and of the month-step buttons in it.
enum { TitleHeight = 20, StepButtonWidth = 40 };

// Logical height of the strip picture: room for two full rows with headers.
static int StripHeight(void)
{
    return 2 * (AppSettings.MDayCellHeight + AppSettings.MHeadCellHeight);
}

// Logical top of the list: the title row, the strip and a margin.
static int ListTop(void)
{
    return 2 * (AppSettings.MDayCellHeight + AppSettings.MHeadCellHeight + 10);
}

// Paints a window now without erasing it first.
static void RepaintNow(HWND hwnd)
{
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

// Builds the soft-key bar from a freshly loaded menu 137; WeekMenuBar stays
// NULL when the platform refuses it.
static void CreateWeekMenuBar(HWND hwnd)
{
    WeekMenu = LoadMenu(AppInstance, MAKEINTRESOURCE(IDM_MAIN_MENU));
    WeekMenuBar = CreateViewMenuBar(hwnd, WeekMenu);
}

void CreateWeekControls(HWND hwnd)
{
    RECT window, bar = {0, 0, 0, 0};
    GetWindowRect(hwnd, &window);
    if (WeekMenuBar)
        GetWindowRect(WeekMenuBar, &bar);
    const int width = window.right - window.left;
    const int height = (window.bottom - window.top) - (bar.bottom - bar.top);
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_BORDER | BS_OWNERDRAW;
    WeekPrevButton = CreateWindow(L"BUTTON", L"", button, 0, 0, ScaleX(StepButtonWidth), ScaleY(TitleHeight), hwnd,
                                  (HMENU)(intptr_t)IDC_WEEK_PREV, AppInstance, nullptr);
    WeekNextButton = CreateWindow(L"BUTTON", L"", button, width - ScaleX(StepButtonWidth), 0, ScaleX(StepButtonWidth),
                                  ScaleY(TitleHeight), hwnd, (HMENU)(intptr_t)IDC_WEEK_NEXT, AppInstance, nullptr);
    WeekStripPicture = CreateWindow(L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, 0, ScaleY(TitleHeight), width,
                                    ScaleY(StripHeight()), hwnd, (HMENU)(intptr_t)IDC_WEEK_STRIP, AppInstance,
                                    nullptr);
    const int top = ScaleY(ListTop());
    WeekList = CreateWindow(L"LISTBOX", L"",
                            WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_NOTIFY |
                                LBS_WANTKEYBOARDINPUT,
                            0, top, width, height - top, hwnd, (HMENU)(intptr_t)IDC_WEEK_LIST, AppInstance, nullptr);
    if (WeekList)
        WeekListOwnProc = (WNDPROC)SetWindowLong(WeekList, GWL_WNDPROC, (intptr_t)WeekListProc);
}

// The appointments linked to the cells of week row r, sorted by address
// for look-ups.
static std::vector<const ApptItem *> WeekItems(int r)
{
    std::vector<const ApptItem *> items;
    for (int cell = 7 * r; cell < 7 * r + 7; cell++)
        for (const DayApptLink *link = MonthModel.cells[cell].appts; link; link = link->next)
            items.push_back(link->appt);
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return items;
}

void FillWeekList(HWND)
{
    SendMessage(WeekList, LB_RESETCONTENT, 0, 0);
    const int r = SelectedWeekRow();
    if (r >= 0) {
        // Only appointments on a day of this week are listed: an item read
        // earlier in the month may have ended before the week began.
        const std::vector<const ApptItem *> week = WeekItems(r);
        size_t left = week.size();
        for (const ApptItem *item = MonthAppointments; item && left > 0; item = item->next)
            if (std::binary_search(week.begin(), week.end(), item)) {
                SendMessage(WeekList, LB_ADDSTRING, 0, (LPARAM)item);
                left--;
            }
    }
    SendMessage(WeekList, LB_ADDSTRING, 0, 0);
}

// The first cell of the displayed month in the week row of cell, or -1.
static int FirstInMonthOfRow(int cell)
{
    const int r0 = cell - cell % 7;
    for (int i = r0; i < r0 + 7; i++)
        if (MonthModel.cells[i].kind == CellInMonth)
            return i;
    return -1;
}

void SettleWeekSelection(int previous, HWND hwnd)
{
    const int s = MonthModel.selection;
    if (s != previous) {
        if (s < 0) {
            GoPrevMonth(previous, StepToEnd);
        } else if (s > 41) {
            GoNextMonth(previous, StepToEnd);
        } else if (MonthModel.cells[s].kind != CellInMonth) {
            const int first = FirstInMonthOfRow(s);
            if (first >= 0)
                MonthModel.selection = (SHORT)first;
            else if (MonthModel.cells[s].kind == CellBeforeMonth)
                GoPrevMonth(previous, StepToEnd);
            else
                GoNextMonth(previous, StepToEnd);
        }
    }
    DrawWeekStrip();
    FillWeekList(hwnd);
}

int HitWeekStrip(HWND hwnd, int x, int y)
{
    const Settings &st = AppSettings;
    RECT window;
    GetWindowRect(hwnd, &window);
    if (x <= 0 || x >= window.right - window.left)
        return 0;
    if (y <= ScaleY(st.MHeadCellHeight + TitleHeight) ||
        y >= ScaleY(st.MHeadCellHeight + 2 * st.MDayCellHeight + TitleHeight))
        return 0;
    const int column = ScaleX(WeekColumnWidth());
    const int s = MonthModel.selection;
    if (column <= 0 || s < 0 || s >= MonthCellCount)
        return 0;
    const int col = x / column;
    if (col == s % 7)
        return 1;
    if (col >= 7)
        return 0;
    const int cell = s - s % 7 + col;
    if (MonthModel.cells[cell].kind != CellInMonth)
        return 0;
    MonthModel.selection = (SHORT)cell;
    SettleWeekSelection(s, hwnd);
    return 1;
}

void SetMonthSoftKey(HWND menuBar)
{
    if (menuBar == nullptr)
        return;
    TBBUTTONINFO info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT;
    info.pszText = (LPWSTR)ProgramString(IDS_MONTH_SOFT_KEY);
    SendMessage(menuBar, TB_SETBUTTONINFO, IDM_MONTH_VIEW, (LPARAM)&info);
}

void PaintWeekHeader(HWND hwnd)
{
    PAINTSTRUCT ps;
    RECT window;
    HDC dc = BeginViewPaint(hwnd, &ps, &window);
    WCHAR title[40], week[16];
    const int row = MonthModel.selection < MonthCellCount ? MonthModel.selection / 7 : 0;
    WeekNumberTitle(MonthRowWeekNumber(row), AppSettings.WeekNumbers, week, 16);
    swprintf(title, 40, ProgramString(IDS_WEEK_TITLE), MonthModel.first.wYear, MonthModel.first.wMonth,
             week[0] ? L"  " : L"", week);
    RECT titleRect = {window.left, 0, window.right, ScaleY(TitleHeight)};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, AppSettings.YMHeadFg);
    DrawText(dc, title, -1, &titleRect, DT_CENTER | DT_VCENTER);
    SendMessage(WeekStripPicture, STM_SETIMAGE, IMAGE_BITMAP,
                (LPARAM)(IsLandscapeScreen() ? WideWeekStripBitmap : WeekStripBitmap));
    EndPaint(hwnd, &ps);
}

void RefreshWeek(void)
{
    if (WeekWindow == nullptr)
        return;
    DrawWeekStrip();
    FillWeekList(WeekWindow);
    RepaintNow(WeekWindow);
}

static LRESULT OnCreate(HWND hwnd)
{
    WeekWindow = hwnd;
    CreateWeekMenuBar(hwnd);
    WeekActivateInfo = {};
    WeekActivateInfo.cbSize = 12;
    CreateWeekControls(hwnd);
    DrawWeekStrip();
    FillWeekList(hwnd);
    RepaintNow(hwnd);
    SetFocus(hwnd);
    SetMonthSoftKey(WeekMenuBar);
    DisableItemCommands(WeekMenuBar);
    DisablePasteCommand(WeekMenuBar);
    DrawMenuBar(WeekMenuBar);
    return 0;
}

static LRESULT OnSize(int width, int height)
{
    MoveWindow(WeekNextButton, width - ScaleX(StepButtonWidth), 0, ScaleX(StepButtonWidth), ScaleY(TitleHeight), TRUE);
    MoveWindow(WeekStripPicture, 0, ScaleY(TitleHeight), width, ScaleY(StripHeight()), TRUE);
    const int top = ScaleY(ListTop());
    MoveWindow(WeekList, 0, top, width, height - top, TRUE);
    return 0;
}

// Back to the strip: the list loses its selection, the week window takes
// the focus and the item commands are greyed.
static void ActivateStrip(HWND hwnd)
{
    SendMessage(WeekList, LB_SETCURSEL, (WPARAM)-1, 0);
    SetFocus(hwnd);
    DisableItemCommands(WeekMenuBar);
}

static LRESULT OnKeyDown(HWND hwnd, WPARAM key)
{
    if (key == VK_RETURN) {
        EnterViewList(WeekList, WeekMenuBar);
        RepaintNow(WeekList);
        return 0;
    }
    const int previous = MonthModel.selection;
    if (previous == NoSelection)
        return 0;
    MonthModel.selection = (SHORT)CellAfterArrow(previous, key);
    SettleWeekSelection(previous, hwnd);
    RepaintNow(hwnd);
    return 0;
}

// Opens the appointment of a list row, or a new appointment on the
// selected day for the empty row (item NULL). Returns 0 or the number of
// the message to show.
static int OpenWeekListRow(HWND hwnd, const ApptItem *item)
{
    return item ? ShowAppointment(hwnd, item) : NewAppointment(hwnd);
}

static LRESULT OnVKeyToItem(HWND hwnd, WPARAM wParam)
{
    const WORD key = LOWORD(wParam);
    const int caret = HIWORD(wParam);
    if (key == VK_RETURN) {
        ActivateStrip(hwnd);
        RepaintNow(WeekList);
        DrawMenuBar(WeekMenuBar);
        return -2;
    }
    if (key == VK_RIGHT) {
        const LRESULT data = SendMessage(WeekList, LB_GETITEMDATA, (WPARAM)caret, 0);
        ReportStoreResult(hwnd, OpenWeekListRow(hwnd, data == LB_ERR ? nullptr : (const ApptItem *)data));
        RefreshMonth();
        RefreshWeek();
        return -2;
    }
    return -1;
}

static LRESULT OnLButtonDown(HWND hwnd, int x, int y)
{
    if (HitWeekStrip(hwnd, x, y) != 1)
        return 0;
    ActivateStrip(hwnd);
    DrawMenuBar(WeekMenuBar);
    RepaintNow(hwnd);
    if (IsTapAndHold(hwnd, x, y))
        TrackResourcePopup(IDM_CELL_POPUP, hwnd, {x, y}, hwnd);
    return 0;
}

// Back to the month view with the week's month and day: its cursor, its
// window and a fresh month, then the week window closes.
static void ShowMonthView(HWND hwnd)
{
    DrawCursor(NoSelection);
    ShowWindow(MainWindow, SW_SHOW);
    RefreshMonth();
    SendMessage(hwnd, WM_CLOSE, 0, 0);
}

// Runs the command of WM_COMMAND's word parameter. Returns FALSE for a
// command the week view does not handle.
static BOOL RunWeekCommand(HWND hwnd, WPARAM wParam)
{
    switch (LOWORD(wParam)) {
    case IDOK:
        SendMessage(hwnd, WM_CLOSE, 0, 0);
        return TRUE;
    case IDM_MONTH_VIEW:
        ShowMonthView(hwnd);
        return TRUE;
    case IDM_PAGE_BACK:
    case IDM_PAGE_FORWARD:
        // A week back or on, as Up and Down in the strip.
        OnKeyDown(hwnd, LOWORD(wParam) == IDM_PAGE_BACK ? VK_UP : VK_DOWN);
        return TRUE;
    }
    const ViewPanel week = {hwnd, WeekList, WeekMenuBar, 1, 1, IDC_WEEK_PREV, IDC_WEEK_NEXT, RefreshWeek};
    return RunViewCommand(week, LOWORD(wParam));
}

// Closing: the menu, its bar and the window go; the month view forgets the
// handle.
static LRESULT OnClose(HWND hwnd)
{
    DestroyViewMenuBar(&WeekMenuBar, &WeekMenu);
    DestroyWindow(hwnd);
    return 0;
}

static LRESULT OnDestroy(HWND hwnd)
{
    if (WeekWindow == hwnd) {
        WeekWindow = nullptr;
        WeekPrevButton = WeekNextButton = WeekStripPicture = WeekList = nullptr;
        WeekListOwnProc = nullptr;
    }
    if (WeekViewWindow == hwnd)
        WeekViewWindow = nullptr;
    return 0;
}

LRESULT WeekWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const ViewInput view = {&WeekActivateInfo, IDC_WEEK_PREV, IDC_WEEK_NEXT, IDC_WEEK_LIST, WeekList,
                            DrawWeekListItem,  OnKeyDown,     OnVKeyToItem,  OnLButtonDown, RunWeekCommand};
    LRESULT result;
    if (HandleViewMessage(view, hwnd, msg, wParam, lParam, &result))
        return result;
    switch (msg) {
    case WM_CREATE:
        return OnCreate(hwnd);
    case WM_SIZE:
        return OnSize(LOWORD(lParam), HIWORD(lParam));
    case WM_PAINT:
        PaintWeekHeader(hwnd);
        return 0;
    case PIM_ITEM_CHANGED_REMOTE: {
        // The month view has read the store again; the week shows it.
        const int row = ListSelection(WeekList);
        RefreshWeek();
        RestoreListSelection(WeekList, row);
        RepaintNow(hwnd);
        return 0;
    }
    case WM_CLOSE:
        return OnClose(hwnd);
    case WM_DESTROY:
        return OnDestroy(hwnd);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT WeekListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ViewListProc({WeekListOwnProc, WeekMenuBar}, hwnd, msg, wParam, lParam);
}
