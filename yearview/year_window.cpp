#include "yearview/year_window.h"

#include "appointments/session.h"
#include "calendar/dates.h"
#include "calendar/month_model.h"
#include "monthview/commands.h"
#include "monthview/navigation.h"
#include "platform/base/kernel.h"
#include "platform/pim/poom.h"
#include "resources/resources.h"
#include "screen/scaling.h"
#include "settings/settings.h"
#include "views/program.h"
#include "views/surfaces.h"
#include "views/view_window.h"
#include "weekview/week_window.h"
#include "yearview/year_drawing.h"

#include <cwchar>

HWND YearWindow;
void (*YearPrintHook)(HWND window, const SYSTEMTIME *day);

static HWND YearMenuBar;
static HMENU YearMenu;
static SHACTIVATEINFO YearActivateInfo;
static YearMarks Marks;
static SYSTEMTIME Selected;  // year, month and day of the selection
static HWND OpenedFrom;      // the view the year view was opened from, hidden meanwhile

// The title line above the months, in logical pixels.
enum { YearTitleHeight = 20 };

static const WCHAR YearClassName[] = L"MebirakoYear";

// The months' rectangle and columns for the window's client area.
static YearLayout CurrentLayout(HWND hwnd)
{
    RECT client;
    GetClientRect(hwnd, &client);
    client.top += ScaleY(YearTitleHeight);
    return LayOutYear(&client, IsLandscapeScreen() ? 4 : 3);
}

static YearDay TodayOfYear(int year)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now.wYear == year ? YearDay{now.wMonth, now.wDay} : YearDay{};
}

static void Paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    RECT window, client;
    HDC dc = BeginViewPaint(hwnd, &ps, &window);
    GetClientRect(hwnd, &client);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, AppSettings.YMHeadFg);
    WCHAR title[16];
    swprintf(title, 16, ProgramString(IDS_YEAR_TITLE), Selected.wYear);
    RECT titleRect = {0, 0, client.right, ScaleY(YearTitleHeight)};
    DrawText(dc, title, -1, &titleRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    DrawYearMonths(dc, CurrentLayout(hwnd), &Marks, YearDay{Selected.wMonth, Selected.wDay},
                   TodayOfYear(Selected.wYear), AppSettings.BaseFontName);
    EndPaint(hwnd, &ps);
}

// Selects date (kept within the years the calendar shows), reading the
// marks of its year when the year changes, and repaints.
static void Select(HWND hwnd, long days)
{
    int y;
    unsigned m, d;
    CivilFromDays(days, &y, &m, &d);
    if (y < FirstShownYear || y > LastShownYear)
        return;
    Selected.wYear = (WORD)y, Selected.wMonth = (WORD)m, Selected.wDay = (WORD)d;
    if (Marks.year != y)
        LoadYearMarks(PoomStoreOf(PoomApp), y, &Marks);
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
}

static long SelectedDays(void)
{
    return DaysFromCivil(Selected.wYear, Selected.wMonth, Selected.wDay);
}

// The same day one year earlier or later (29 February becomes the 28th).
static void StepYear(HWND hwnd, int step)
{
    SYSTEMTIME target = Selected;
    target.wYear = (WORD)(Selected.wYear + step);
    target.wDay = (WORD)std::min<int>(Selected.wDay, DaysInMonth(&target));
    Select(hwnd, DaysFromCivil(target.wYear, target.wMonth, target.wDay));
}

// The view the year view was opened from, while it still is (the month
// view otherwise).
static HWND ViewOpenedFrom(void)
{
    return OpenedFrom != nullptr && IsWindow(OpenedFrom) ? OpenedFrom : MainWindow;
}

// The month view on the selected day (the week view it was opened from
// gives way to it); the year view closes.
static void OpenSelectedMonth(HWND hwnd)
{
    const SYSTEMTIME day = Selected;
    if (ViewOpenedFrom() != MainWindow)
        SendMessage(ViewOpenedFrom(), WM_COMMAND, IDM_MONTH_VIEW, 0);
    OpenedFrom = MainWindow;
    ShowWindow(MainWindow, SW_SHOW);
    JumpToDate(MainWindow, &day, 0);
    InvalidateRect(MainWindow, nullptr, TRUE);
    SendMessage(hwnd, WM_CLOSE, 0, 0);
}

// Escape: back to the view the year view was opened from, on the selected
// day.
static void LeaveToView(HWND hwnd)
{
    const HWND view = ViewOpenedFrom();
    if (view == MainWindow) {
        OpenSelectedMonth(hwnd);
        return;
    }
    const SYSTEMTIME day = Selected;
    ShowWindow(view, SW_SHOW);
    JumpToDate(view, &day, 1);
    RefreshWeek();
    SendMessage(hwnd, WM_CLOSE, 0, 0);
}

static void CreateYearMenuBar(HWND hwnd)
{
    YearMenu = LoadMenu(AppInstance, MAKEINTRESOURCE(IDM_YEAR_MENU));
    YearMenuBar = CreateViewMenuBar(hwnd, YearMenu);
}

static LRESULT OnKeyDown(HWND hwnd, WPARAM key)
{
    switch (key) {
    case VK_LEFT:
        Select(hwnd, SelectedDays() - 1);
        return 0;
    case VK_RIGHT:
        Select(hwnd, SelectedDays() + 1);
        return 0;
    case VK_UP:
        Select(hwnd, SelectedDays() - 7);
        return 0;
    case VK_DOWN:
        Select(hwnd, SelectedDays() + 7);
        return 0;
    case VK_RETURN:
        OpenSelectedMonth(hwnd);
        return 0;
    case VK_ESCAPE:
        LeaveToView(hwnd);
        return 0;
    }
    return 0;
}

static LRESULT OnTap(HWND hwnd, LPARAM lParam)
{
    SetFocus(hwnd);
    const YearDay day = YearDayAt(CurrentLayout(hwnd), Selected.wYear, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    if (day.month != 0)
        Select(hwnd, DaysFromCivil(Selected.wYear, (unsigned)day.month, (unsigned)day.day));
    return 0;
}

static BOOL RunYearCommand(HWND hwnd, WPARAM wParam)
{
    switch (LOWORD(wParam)) {
    case IDM_YEAR_OPEN:
        OpenSelectedMonth(hwnd);
        return TRUE;
    case IDM_YEAR_PREV:
        StepYear(hwnd, -1);
        return TRUE;
    case IDM_YEAR_NEXT:
        StepYear(hwnd, 1);
        return TRUE;
    case IDM_PRINT:
        if (YearPrintHook)
            YearPrintHook(hwnd, &Selected);
        return TRUE;
    }
    return FALSE;
}

static LRESULT OnClose(HWND hwnd)
{
    DestroyViewMenuBar(&YearMenuBar, &YearMenu);
    DestroyWindow(hwnd);
    const HWND view = ViewOpenedFrom();
    OpenedFrom = nullptr;
    ShowWindow(view, SW_SHOW);
    SetFocus(view);
    return 0;
}

static LRESULT YearWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (HandleShellMessage(hwnd, msg, wParam, lParam, &YearActivateInfo))
        return 0;
    switch (msg) {
    case WM_CREATE:
        YearWindow = hwnd;
        CreateYearMenuBar(hwnd);
        YearActivateInfo = {};
        YearActivateInfo.cbSize = 12;
        return 0;
    case WM_SIZE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_KEYDOWN:
        return OnKeyDown(hwnd, wParam);
    case WM_LBUTTONDOWN:
        return OnTap(hwnd, lParam);
    case WM_COMMAND:
        if (RunYearCommand(hwnd, wParam))
            return 0;
        break;
    case WM_CLOSE:
        return OnClose(hwnd);
    case WM_DESTROY:
        if (YearWindow == hwnd)
            YearWindow = nullptr;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void ShowYearView(HWND from)
{
    if (YearWindow)
        return;
    WNDCLASS wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = YearWindowProc;
    wc.hInstance = AppInstance;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = YearClassName;
    RegisterClass(&wc);  // refused, harmlessly, once registered
    const int s = MonthModel.selection;
    if (s >= 0 && s < MonthCellCount && MonthModel.cells[s].kind == CellInMonth) {
        Selected = MonthModel.first;
        Selected.wDay = MonthModel.cells[s].day;
    } else {
        GetLocalTime(&Selected);
    }
    Marks = YearMarks();
    LoadYearMarks(PoomStoreOf(PoomApp), Selected.wYear, &Marks);
    HWND window = CreateWindow(YearClassName, ProgramString(IDS_YEAR_WINDOW), WS_VISIBLE, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, AppInstance, nullptr);
    if (window == nullptr)
        return;
    FitAboveMenuBar(window, YearMenuBar);
    ShowWindow(window, SW_SHOW);
    SetFocus(window);
    OpenedFrom = from;
    if (from)
        ShowWindow(from, SW_HIDE);
}

void YearViewSelection(int *year, int *month, int *day)
{
    *year = YearWindow ? Selected.wYear : 0;
    *month = YearWindow ? Selected.wMonth : 0;
    *day = YearWindow ? Selected.wDay : 0;
}

// 年表示 from a view, which comes back when the year view is left.
static void OpenYearView(HWND window)
{
    ShowYearView(window);
}

void InstallYearViewCommand(void)
{
    AddViewCommand(IDM_YEAR_VIEW, OpenYearView);
}
