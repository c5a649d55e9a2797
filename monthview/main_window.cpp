#include "monthview/main_window.h"

#include "calendar/month_model.h"
#include "monthview/surfaces.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "shell/scaling.h"

#include <cwchar>

HWND MainMenuBar;
HMENU MainMenu;
SHACTIVATEINFO ShellActivateInfo;

// Builds the soft-key bar from menu 137; MainMenuBar stays NULL when the
// platform refuses it.
static void CreateMainMenuBar(HWND hwnd)
{
    MainMenu = LoadMenu(AppInstance, MAKEINTRESOURCE(IDM_MAIN_MENU));
    SHMENUBARINFO info = {};
    info.cbSize = 36;
    info.hwndParent = hwnd;
    info.dwFlags = SHCMBF_HMENU;
    info.nToolBarId = (uintptr_t)MainMenu;
    info.hInstRes = AppInstance;
    MainMenuBar = SHCreateMenuBar(&info) ? info.hwndMB : nullptr;
}

static LRESULT OnCreate(HWND hwnd)
{
    CreateMainMenuBar(hwnd);
    ShellActivateInfo = {};
    ShellActivateInfo.cbSize = 12;
    DrawMenuBar(MainMenuBar);
    return 0;
}

void PaintMainWindow(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT window;
    GetWindowRect(hwnd, &window);
    HGDIOBJ oldBrush = SelectObject(dc, BaseBgBrush);
    PatBlt(dc, 0, 0, window.right, window.bottom, PATCOPY);
    SelectObject(dc, oldBrush);

    WCHAR title[20];
    swprintf(title, 20, L"%4d年%2d月", MonthModel.first.wYear, MonthModel.first.wMonth);
    RECT titleRect = {window.left, 0, window.right, ScaleY(20)};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, AppSettings.YMHeadFg);
    DrawText(dc, title, -1, &titleRect, DT_CENTER | DT_VCENTER);
    EndPaint(hwnd, &ps);
}

static LRESULT OnCommand(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDM_EXIT:
        SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    return DefWindowProc(hwnd, WM_COMMAND, wParam, lParam);
}

LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        return OnCreate(hwnd);
    case WM_ACTIVATE:
        SHHandleWMActivate(hwnd, wParam, lParam, &ShellActivateInfo, 0);
        return 0;
    case WM_SETTINGCHANGE:
        SHHandleWMSettingChange(hwnd, wParam, lParam, &ShellActivateInfo);
        return 0;
    case WM_PAINT:
        PaintMainWindow(hwnd);
        return 0;
    case WM_COMMAND:
        return OnCommand(hwnd, wParam, lParam);
    case WM_DESTROY:
        DestroyMenu(MainMenu);
        MainMenu = nullptr;
        if (MainMenuBar)
            DestroyWindow(MainMenuBar);
        MainMenuBar = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
