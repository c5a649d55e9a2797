#include "monthview/main_window.h"

#include "appointments/appt_lists.h"
#include "calendar/month_model.h"
#include "calendar/week_numbers.h"
#include "appointments/session.h"
#include "monthview/commands.h"
#include "monthview/day_pane.h"
#include "monthview/month_grid.h"
#include "monthview/navigation.h"
#include "monthview/open_file.h"
#include "resources/resources.h"
#include "screen/scaling.h"
#include "settings/settings.h"
#include "views/menu_state.h"
#include "views/popups.h"
#include "views/program.h"
#include "views/surfaces.h"
#include "views/view_window.h"

#include <cwchar>

HWND MainMenuBar;
HMENU MainMenu;
SHACTIVATEINFO ShellActivateInfo;
HWND PrevMonthButton;
HWND NextMonthButton;
HWND MonthImage;
HWND DayList;
WNDPROC DayListOwnProc;
HWND WeekViewWindow;

// Logical height of the month image: header, six rows and the hour scale.
static int MonthImageHeight(void)
{
    const Settings &s = AppSettings;
    return s.MHeadCellHeight + 6 * CellHeight() + s.TimeBarHeight;
}

// Logical top of the portrait list: below the title row and the image.
static int PortraitListTop(void)
{
    return MonthImageHeight() + 20;
}

// Logical left edges of the grid: beside a margin for the week numbers, a
// narrower one in a tight landscape layout; the list keeps a gap to it.
// A cell keeps room for a day's two digits (SmallestCellWidth): in a window
// too narrow for that and the list's ten characters the list gives way.
enum { GridMargin = 25, TightGridMargin = 16, ListGap = 5, SmallestCell = 12, SmallestCellWidth = 20 };
static int GridLeft = GridMargin;

// The narrowest landscape list, in pixels, that shows a row's times and ten
// characters of its subject after the indent, beside a scroll bar.
static int LandscapeListWidth(void)
{
    return ScaleX(2 + 10) + GetSystemMetrics(SM_CXVSCROLL) + 10 * MulDivRound(AppSettings.FSYotei, ScreenDpiY(), 72);
}

// Fits grid and list side by side into a client of w x h pixels: the cells
// as the settings ask where they fit, else narrower (first at the tighter
// margin) and lower until the list and the whole hour scale have room.
// TRUE when the cells change size.
static BOOL FitLandscape(int w, int h)
{
    const Settings &s = AppSettings;
    const int list = LandscapeListWidth();
    auto fits = [&](int left, int cell) { return ScaleX(left + 7 * cell + ListGap) + list <= w; };
    int cell = s.MDayCellWidth, high = s.MDayCellHeight;
    GridLeft = fits(GridMargin, cell) ? GridMargin : TightGridMargin;
    while (cell > SmallestCellWidth && !fits(GridLeft, cell))
        cell--;
    while (high > SmallestCell && ScaleY(20 + s.MHeadCellHeight + 6 * high + s.TimeBarHeight) > h)
        high--;
    return FitCells(cell, high);
}

// Builds the soft-key bar from menu 137; MainMenuBar stays NULL when the
// platform refuses it.
static void CreateMainMenuBar(HWND hwnd)
{
    MainMenu = LoadMenu(AppInstance, MAKEINTRESOURCE(IDM_MAIN_MENU));
    MainMenuBar = CreateViewMenuBar(hwnd, MainMenu);
}

// The window's height and its menu bar's (0 without a bar), in pixels.
static void WindowAndBarHeights(HWND hwnd, int *window, int *bar)
{
    RECT w, m = {0, 0, 0, 0};
    GetWindowRect(hwnd, &w);
    if (MainMenuBar)
        GetWindowRect(MainMenuBar, &m);
    *window = w.bottom - w.top;
    *bar = m.bottom - m.top;
}

void CreateMainChildren(HWND hwnd)
{
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_BORDER | BS_OWNERDRAW;
    PrevMonthButton = CreateWindow(L"BUTTON", L"", button, 0, 0, ScaleX(40), ScaleY(20), hwnd,
                                   (HMENU)(intptr_t)IDC_PREV_MONTH, AppInstance, nullptr);
    NextMonthButton = CreateWindow(L"BUTTON", L"", button, ScaleX(200), 0, ScaleX(40), ScaleY(20), hwnd,
                                   (HMENU)(intptr_t)IDC_NEXT_MONTH, AppInstance, nullptr);
    MonthImage = CreateWindow(L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, ScaleX(GridLeft), ScaleY(20),
                              ScaleX(7 * CellWidth()), ScaleY(MonthImageHeight()), hwnd,
                              (HMENU)(intptr_t)IDC_MONTH_IMAGE, AppInstance, nullptr);
    int window, bar;
    WindowAndBarHeights(hwnd, &window, &bar);
    const int top = ScaleY(PortraitListTop());
    DayList = CreateWindow(L"LISTBOX", L"",
                           WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_NOTIFY |
                               LBS_WANTKEYBOARDINPUT,
                           0, top, ScaleX(240), window - bar - top, hwnd, (HMENU)(intptr_t)IDC_DAY_LIST,
                           AppInstance, nullptr);
    if (DayList)
        DayListOwnProc = (WNDPROC)SetWindowLong(DayList, GWL_WNDPROC, (intptr_t)DayListProc);
}

static LRESULT OnCreate(HWND hwnd)
{
    CreateMainMenuBar(hwnd);
    ShellActivateInfo = {};
    ShellActivateInfo.cbSize = 12;
    CreateMainChildren(hwnd);
    DisableItemCommands(MainMenuBar);
    DisablePasteCommand(MainMenuBar);
    DrawMenuBar(MainMenuBar);
    return 0;
}

// Lays the controls out for client size w x h: the list right of the image
// in two-line rows when the client is wider than high (the cells fitted to
// leave it room), below it otherwise.
static LRESULT OnSize(HWND hwnd, int w, int h)
{
    const BOOL resized = w > h ? FitLandscape(w, h) : FitCells(0, 0);
    if (w <= h)
        GridLeft = GridMargin;
    if (resized) {
        RecreateCellSurfaces(hwnd);
        RenderMonthGrid();
        RenderDayPane();
        DrawCursor(NoSelection);
    }
    MoveWindow(MonthImage, ScaleX(GridLeft), ScaleY(20), ScaleX(7 * CellWidth()), ScaleY(MonthImageHeight()), TRUE);
    MoveWindow(NextMonthButton, w - ScaleX(40), 0, ScaleX(40), ScaleY(20), TRUE);
    if (w > h) {
        SendMessage(DayList, LB_SETITEMHEIGHT, 0, MAKELPARAM(ScaleY(28), 0));
        const int left = ScaleX(GridLeft + 7 * CellWidth() + ListGap);
        MoveWindow(DayList, left, ScaleY(20), w - left, h - ScaleY(20), TRUE);
    } else {
        SendMessage(DayList, LB_SETITEMHEIGHT, 0, MAKELPARAM(ScaleY(14), 0));
        const int top = ScaleY(PortraitListTop());
        MoveWindow(DayList, 0, top, ScaleX(240), h - top, TRUE);
    }
    return 0;
}

// The week numbers, small, in the margin left of the grid's rows that
// show days of the month; nothing while the settings show none.
static void DrawRowWeekNumbers(HDC dc)
{
    const Settings &s = AppSettings;
    if (MonthRowWeekNumber(0) == 0 || !MonthGridHasCells())
        return;
    HFONT font = CreatePointFont(dc, s.BaseFontName, 400, s.FSTimeBar);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, s.YMHeadFg);
    for (int row = 0; row < 6; row++) {
        bool inMonth = false;
        for (int c = 0; c < 7; c++)
            inMonth = inMonth || MonthModel.cells[row * 7 + c].kind == CellInMonth;
        if (!inMonth)
            continue;
        WCHAR number[4];
        swprintf(number, 4, L"%d", MonthRowWeekNumber(row));
        const int top = 20 + s.MHeadCellHeight + row * CellHeight();
        RECT r = {0, ScaleY(top + 2), ScaleX(GridLeft - 1), ScaleY(top + CellHeight())};
        DrawText(dc, number, -1, &r, DT_CENTER | DT_TOP);
    }
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

void PaintMainWindow(HWND hwnd)
{
    PAINTSTRUCT ps;
    RECT window;
    HDC dc = BeginViewPaint(hwnd, &ps, &window);
    WCHAR title[20];
    swprintf(title, 20, ProgramString(IDS_MONTH_TITLE), MonthModel.first.wYear, MonthModel.first.wMonth);
    RECT titleRect = {window.left, 0, window.right, ScaleY(20)};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, AppSettings.YMHeadFg);
    DrawText(dc, title, -1, &titleRect, DT_CENTER | DT_VCENTER);
    DrawRowWeekNumbers(dc);
    SendMessage(MonthImage, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)MonthBitmap);
    EndPaint(hwnd, &ps);
}

// Paints a window (and its children) now.
static void RepaintNow(HWND hwnd)
{
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
}

// Back to the grid: the list loses its selection, the main window takes the
// focus. The caller switches the menu.
static void ActivateGrid(HWND hwnd)
{
    SendMessage(DayList, LB_SETCURSEL, (WPARAM)-1, 0);
    SetFocus(hwnd);
}

static LRESULT OnKeyDown(HWND hwnd, WPARAM key)
{
    const int previous = MonthModel.selection;
    if (key == VK_RETURN) {
        EnterViewList(DayList, MainMenuBar);
        RepaintNow(DayList);
        return 0;
    }
    if (previous == NoSelection)
        return 0;
    const SYSTEMTIME shown = MonthModel.first;
    MonthModel.selection = (SHORT)CellAfterArrow(previous, key);
    MoveSelection(previous);
    if (shown.wYear == MonthModel.first.wYear && shown.wMonth == MonthModel.first.wMonth) {
        // Inside the month only the grid's image (the cursor, the day's
        // pane) and the day's list change.
        RepaintNow(MonthImage);
        RepaintNow(DayList);
    } else {
        RepaintNow(hwnd);
    }
    return 0;
}

// The link of DayList's row, walking the selected cell's list; NULL on the
// empty last row (or without a selection).
static DayApptLink *LinkOfRow(int row)
{
    const int s = MonthModel.selection;
    if (s < 0 || s >= MonthCellCount)
        return nullptr;
    DayApptLink *link = MonthModel.cells[s].appts;
    for (int i = 0; i < row && link; i++)
        link = link->next;
    return link;
}

static LRESULT OnVKeyToItem(HWND hwnd, WPARAM wParam)
{
    const WORD key = LOWORD(wParam);
    const int caret = HIWORD(wParam);
    if (key == VK_RETURN) {
        ActivateGrid(hwnd);
        RepaintNow(DayList);
        DisableItemCommands(MainMenuBar);
        DrawMenuBar(MainMenuBar);
        return -2;
    }
    if (key == VK_RIGHT) {
        const int error = OpenDayListRow(hwnd, LinkOfRow(caret));
        if (error != 0)
            ShowErrorString(hwnd, error);
        RefreshMonth();
        SendMessage(DayList, LB_SETCURSEL, (WPARAM)caret, 0);
        RepaintNow(hwnd);
        return -2;
    }
    return -1;
}

static LRESULT OnLButtonDown(HWND hwnd, int x, int y)
{
    const int r = HitTestMainTap(hwnd, x, y);
    if (r == 1) {
        ActivateGrid(hwnd);
        DisableItemCommands(MainMenuBar);
        DrawMenuBar(MainMenuBar);
        RepaintNow(hwnd);
    }
    const int sel = (int)SendMessage(DayList, LB_GETCURSEL, 0, 0);
    const int count = (int)SendMessage(DayList, LB_GETCOUNT, 0, 0);
    if ((r == 1 || (r == 2 && sel >= 0 && sel < count - 1)) && IsTapAndHold(hwnd, x, y))
        TrackResourcePopup(r == 1 ? IDM_CELL_POPUP : IDM_APPT_POPUP, hwnd, {x, y}, hwnd);
    return 0;
}

int HitTestMainTap(HWND hwnd, int x, int y)
{
    const Settings &s = AppSettings;
    const int w = CellWidth(), h = CellHeight(), hh = s.MHeadCellHeight;
    int r = 0;
    if (MonthGridHasCells() && ScaleX(GridLeft) < x && x < ScaleX(7 * w + GridLeft) && ScaleY(hh + 20) < y &&
        y < ScaleY(hh + 6 * h + 20))
        r = 1;
    int window, bar;
    WindowAndBarHeights(hwnd, &window, &bar);
    if (0 < x && x < ScaleX(240) && ScaleY(PortraitListTop()) < y && y < window - bar)
        r = 2;
    if (r != 1)
        return r;
    const int row = (y - ScaleY(20) - ScaleY(hh)) / ScaleY(h);
    if (row < 0)
        return 0;
    const int column = (x - ScaleX(GridLeft)) / ScaleX(w);
    const int index = row * 7 + column;
    if (index < 0 || index >= MonthCellCount || MonthModel.cells[index].kind != CellInMonth)
        return 0;
    const int previous = MonthModel.selection;
    MonthModel.selection = (SHORT)index;
    RenderDayPane();
    DrawCursor(previous);
    return 1;
}

// Another program changed the calendar: the month (and the week view, when
// it is shown) is read again, the list keeping its selected row.
static void ShowStoreAsItIs(HWND hwnd)
{
    const int row = ListSelection(DayList);
    RefreshMonth();
    RestoreListSelection(DayList, row);
    RepaintNow(hwnd);
    if (WeekViewWindow)
        SendMessage(WeekViewWindow, PIM_ITEM_CHANGED_REMOTE, 0, 0);
}

bool ViewsTakeInput(void)
{
    const HWND active = GetActiveWindow();
    if (active == nullptr)
        return true;
    const bool view = active == MainWindow || (WeekViewWindow != nullptr && active == WeekViewWindow);
    return view && IsWindowEnabled(active);
}

void ShowWeekView(HWND hwnd)
{
    WCHAR title[StringBufferSize], weekClass[StringBufferSize];
    LoadString(AppInstance, IDS_APP_TITLE, title, StringBufferSize);
    LoadString(AppInstance, IDS_WEEK_CLASS, weekClass, StringBufferSize);
    WeekViewWindow = CreateWindow(weekClass, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, AppInstance, nullptr);
    if (WeekViewWindow == nullptr)
        return;
    FitAboveMenuBar(WeekViewWindow, SHFindMenuBar(WeekViewWindow));
    ShowWindow(WeekViewWindow, SW_SHOW);
    EraseCursor(MonthModel.selection);
    ShowWindow(hwnd, SW_HIDE);
}

LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const ViewInput view = {&ShellActivateInfo, IDC_PREV_MONTH, IDC_NEXT_MONTH, IDC_DAY_LIST,   DayList,
                            DrawDayListItem,    OnKeyDown,      OnVKeyToItem,   OnLButtonDown, RunMonthCommand};
    LRESULT result;
    if (HandleViewMessage(view, hwnd, msg, wParam, lParam, &result))
        return result;
    switch (msg) {
    case WM_CREATE:
        return OnCreate(hwnd);
    case WM_SIZE:
        return OnSize(hwnd, LOWORD(lParam), HIWORD(lParam));
    case WM_PAINT:
        PaintMainWindow(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // PaintMainWindow fills the whole window first
    case WM_COPYDATA:
        return TakeCopyData(hwnd, (const COPYDATASTRUCT *)lParam);
    case PIM_ITEM_CHANGED_REMOTE:
        ShowStoreAsItIs(hwnd);
        return 0;
    case WM_DESTROY:
        DestroyViewMenuBar(&MainMenuBar, &MainMenu);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT DayListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ViewListProc({DayListOwnProc, MainMenuBar}, hwnd, msg, wParam, lParam);
}
