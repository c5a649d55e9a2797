// Property sheets: a top-level window over the whole work area holding the
// pages (child dialogs) above a row of tabs, run modally on the program's
// own queue.
#include "platform/ui/control_state.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Sheet {
    PROPSHEETHEADER header = {};
    std::vector<PROPSHEETPAGE> pages;  // the sheet's copies; WM_INITDIALOG gets their addresses
    std::vector<std::wstring> titles;
    std::vector<HWND> windows;  // NULL until the page is made
    std::vector<RECT> tabs;     // in the sheet's client pixels
    int current = -1;
    bool done = false;
    intptr_t result = 0;
};

Sheet *SheetOf(HWND hwnd)
{
    return IsLiveWindow(hwnd) ? static_cast<Sheet *>(hwnd->controlData) : nullptr;
}

int TabHeight()
{
    return ControlScale(24);
}

RECT PageArea(HWND sheet)
{
    RECT r;
    GetClientRect(sheet, &r);
    r.bottom = std::max<int>(r.top, r.bottom - TabHeight());
    return r;
}

void LayoutTabs(HWND hwnd, Sheet *s);

// Sends a sheet notification to a page; returns what the page left in
// DWL_MSGRESULT.
intptr_t NotifyPage(HWND sheet, HWND page, UINT code, LPARAM lParam)
{
    if (!IsLiveWindow(page))
        return 0;
    PSHNOTIFY n = {{sheet, 0, code}, lParam};
    SetWindowLong(page, DWL_MSGRESULT, 0);
    SendMessage(page, WM_NOTIFY, 0, (LPARAM)&n);
    return IsLiveWindow(page) ? GetWindowLong(page, DWL_MSGRESULT) : 0;
}

// Makes page i when it does not exist yet. Returns FALSE when its template
// cannot be made into a dialog.
bool MakePage(HWND hwnd, Sheet *s, int i)
{
    if (s->windows[i])
        return true;
    const PROPSHEETPAGE &p = s->pages[i];
    HWND page = WindowRecord(CreateDialogParam(p.hInstance, p.pszTemplate, hwnd, p.pfnDlgProc, (LPARAM)&s->pages[i]));
    if (page == nullptr)
        return false;
    s->windows[i] = page;
    const RECT area = PageArea(hwnd);
    ShowWindow(page, SW_HIDE);
    MoveWindow(page, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    return true;
}

// The first control of a page that takes the focus, or the page.
HWND FirstFocus(HWND page)
{
    for (HWND c : page->children)
        if ((c->style & WS_TABSTOP) && c->visible && c->enabled)
            return c;
    return page;
}

// Shows page i. Returns FALSE when the page being left keeps the sheet on
// it, or page i cannot be made.
bool ActivatePage(HWND hwnd, Sheet *s, int i)
{
    if (i < 0 || i >= (int)s->pages.size())
        return false;
    if (i == s->current)
        return true;
    if (s->current >= 0 && NotifyPage(hwnd, s->windows[s->current], PSN_KILLACTIVE, 0))
        return false;
    if (!MakePage(hwnd, s, i))
        return false;
    if (s->current >= 0 && IsLiveWindow(s->windows[s->current]))
        ShowWindow(s->windows[s->current], SW_HIDE);
    s->current = i;
    LayoutTabs(hwnd, s);
    HWND page = s->windows[i];
    ShowWindow(page, SW_SHOW);
    NotifyPage(hwnd, page, PSN_SETACTIVE, 0);
    if (IsLiveWindow(page))
        SetFocus(FirstFocus(page));
    InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

// Confirms the sheet: the page shown may refuse to be left, and every page
// made so far hears PSN_APPLY in order; one that answers PSNRET_INVALID
// keeps the sheet open, shown on that page.
void Confirm(HWND hwnd, Sheet *s)
{
    if (s->current >= 0 && NotifyPage(hwnd, s->windows[s->current], PSN_KILLACTIVE, 0))
        return;
    for (int i = 0; i < (int)s->windows.size(); i++) {
        const intptr_t r = NotifyPage(hwnd, s->windows[i], PSN_APPLY, TRUE);
        if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
            if (r == PSNRET_INVALID)
                ActivatePage(hwnd, s, i);
            return;
        }
    }
    s->done = true;
    s->result = 1;
}

void Cancel(HWND hwnd, Sheet *s)
{
    for (HWND page : s->windows)
        NotifyPage(hwnd, page, PSN_RESET, 0);
    s->done = true;
    s->result = 0;
}

// Lays out the tabs along the bottom, left to right, each as wide as its
// title. A row wider than the sheet slides to centre the shown tab, so
// that a part of each neighbour shows and a tap on it brings it whole.
void LayoutTabs(HWND hwnd, Sheet *s)
{
    RECT client;
    GetClientRect(hwnd, &client);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, hwnd->font ? hwnd->font : (HFONT)GetStockObject(SYSTEM_FONT));
    s->tabs.clear();
    int x = 0;
    const int top = client.bottom - TabHeight();
    for (const std::wstring &title : s->titles) {
        SIZE size = {};
        GetTextExtentPoint32(dc, title.c_str(), (int)title.size(), &size);
        const int width = size.cx + ControlScale(12);
        s->tabs.push_back({x, top, x + width, client.bottom});
        x += width;
    }
    const int overflow = x - client.right;
    if (overflow > 0 && s->current >= 0 && s->current < (int)s->tabs.size()) {
        const RECT &shown = s->tabs[s->current];
        const int shift = std::clamp<int>((shown.left + shown.right - client.right) / 2, 0, overflow);
        for (RECT &tab : s->tabs)
            tab.left -= shift, tab.right -= shift;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
}

void PaintSheet(HWND hwnd, Sheet *s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    if (s) {
        RECT strip = {0, client.bottom - TabHeight(), client.right, client.bottom};
        FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));
        HGDIOBJ oldFont = SelectObject(dc, hwnd->font ? hwnd->font : (HFONT)GetStockObject(SYSTEM_FONT));
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        SetBkMode(dc, TRANSPARENT);
        MoveToEx(dc, 0, strip.top, nullptr);
        LineTo(dc, client.right, strip.top);
        for (int i = 0; i < (int)s->tabs.size(); i++) {
            RECT tab = s->tabs[i];
            const bool shown = i == s->current;
            // The shown tab joins its page: white, open at the top.
            if (shown) {
                RECT face = {tab.left, tab.top, tab.right, tab.bottom - ControlScale(2)};
                FillRect(dc, &face, GetSysColorBrush(COLOR_WINDOW));
            }
            MoveToEx(dc, tab.left, tab.top, nullptr);
            LineTo(dc, tab.left, tab.bottom - ControlScale(2));
            LineTo(dc, tab.right, tab.bottom - ControlScale(2));
            LineTo(dc, tab.right, tab.top - 1);
            if (shown) {
                HPEN white = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOW));
                HGDIOBJ previous = SelectObject(dc, white);
                MoveToEx(dc, tab.left + 1, tab.top, nullptr);
                LineTo(dc, tab.right, tab.top);
                SelectObject(dc, previous);
                DeleteObject(white);
            }
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            DrawText(dc, s->titles[i].c_str(), -1, &tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        SelectObject(dc, oldPen);
        SelectObject(dc, oldFont);
    }
    EndPaint(hwnd, &ps);
}

std::string DescribeSheet(HWND hwnd, const Sheet *s)
{
    std::string out = "sheet caption=\"" + Narrow(hwnd->text) + "\" page=" + std::to_string(s->current);
    for (size_t i = 0; i < s->titles.size() && i < s->tabs.size(); i++) {
        POINT centre = {(s->tabs[i].left + s->tabs[i].right) / 2, (s->tabs[i].top + s->tabs[i].bottom) / 2};
        ClientToScreen(hwnd, &centre);
        out += " | " + Narrow(s->titles[i]) + " @" + std::to_string(centre.x) + "," + std::to_string(centre.y);
    }
    return out;
}

}  // namespace

LRESULT PropSheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    hwnd = WindowRecord(hwnd);
    Sheet *s = SheetOf(hwnd);
    switch (msg) {
    case WM_PAINT:
        PaintSheet(hwnd, s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        if (s) {
            LayoutTabs(hwnd, s);
            const RECT area = PageArea(hwnd);
            for (HWND page : s->windows)
                if (IsLiveWindow(page))
                    MoveWindow(page, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (s) {
            const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            for (int i = 0; i < (int)s->tabs.size(); i++) {
                const RECT &t = s->tabs[i];
                if (x >= t.left && x < t.right && y >= t.top && y < t.bottom) {
                    ActivatePage(hwnd, s, i);  // the row may slide: one tab a tap
                    break;
                }
            }
        }
        return 0;
    case WM_COMMAND:
        if (s && LOWORD(wParam) == IDOK)
            Confirm(hwnd, s);
        else if (s && LOWORD(wParam) == IDCANCEL)
            Cancel(hwnd, s);
        return 0;
    case WM_CLOSE:
        if (s)
            Cancel(hwnd, s);
        return 0;
    case PSM_SETCURSEL:
        return s && ActivatePage(hwnd, s, (int)wParam);
    case PSM_GETCURRENTPAGEHWND:
        return s && s->current >= 0 ? (LRESULT)s->windows[s->current] : 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

intptr_t PropertySheet(const PROPSHEETHEADER *header)
{
    if (header == nullptr || header->nPages == 0 || header->ppsp == nullptr)
        return -1;
    Sheet s;
    s.header = *header;
    s.pages.assign(header->ppsp, header->ppsp + header->nPages);
    for (const PROPSHEETPAGE &p : s.pages) {
        const ResDialog *t = IS_INTRESOURCE(p.pszTemplate) ? FindResDialog(p.hInstance, (UINT)(uintptr_t)p.pszTemplate)
                                                            : nullptr;
        if (t == nullptr)
            return -1;
        s.titles.push_back((p.dwFlags & PSP_USETITLE) && p.pszTitle ? p.pszTitle : t->caption ? t->caption : L"");
    }
    s.windows.assign(s.pages.size(), nullptr);
    PFNPROPSHEETCALLBACK callback = (header->dwFlags & PSH_USECALLBACK) ? header->pfnCallback : nullptr;
    if (callback) {
        callback(nullptr, PSCB_GETVERSION, 0);
        callback(nullptr, PSCB_PRECREATE, 0);
    }

    // The sheet fills the work area whether or not PSH_MAXIMIZE asks: the
    // handheld has no room for anything smaller.
    HWND ownerTop = IsLiveWindow(header->hwndParent) ? TopLevelOf(WindowRecord(header->hwndParent)) : nullptr;
    HWND sheet = WindowRecord(CreateWindowEx(0, PROPSHEET_CLASS, header->pszCaption ? header->pszCaption : L"", WS_POPUP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, ownerTop, nullptr,
                                header->hInstance, nullptr));
    if (sheet == nullptr)
        return -1;
    sheet->controlData = &s;
    sheet->freeControlData = nullptr;  // s lives on this stack frame
    SendMessage(sheet, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
    LayoutTabs(sheet, &s);
    const int start = header->nStartPage < header->nPages ? (int)header->nStartPage : 0;
    bool made = true;
    for (int i = 0; i < (int)s.pages.size(); i++)
        if ((s.pages[i].dwFlags & PSP_PREMATURE) || i == start)
            made = made && MakePage(sheet, &s, i);
    if (!made) {
        sheet->controlData = nullptr;
        DestroyWindow(sheet);
        return -1;
    }
    if (callback)
        callback(sheet, PSCB_INITIALIZED, 0);
    // A sheet with a menu bar of its own ends where the bar begins.
    if (IsLiveWindow(sheet) && WindowRecord(SHFindMenuBar(sheet))) {
        const RECT work = DeviceWorkArea();
        MoveWindow(sheet, work.left, work.top, work.right - work.left,
                   DeviceScreenHeight() - DeviceMenuBarHeight() - work.top, TRUE);
    }
    if (ownerTop)
        EnableWindow(ownerTop, FALSE);
    ShowWindow(sheet, SW_SHOW);
    ActivatePage(sheet, &s, start);

    ModalAnswerer answerer;
    answerer.answer = [sheet, &s](int id) {
        if (!IsLiveWindow(sheet))
            return false;
        if (id == IDOK || id == IDCANCEL) {
            SendMessage(sheet, WM_COMMAND, MAKEWPARAM(id, 0), 0);
            return true;
        }
        return id >= 1000 && id - 1000 < (int)s.pages.size() && ActivatePage(sheet, &s, id - 1000);
    };
    answerer.describe = [sheet, &s] { return DescribeSheet(sheet, &s); };
    PushModal(&answerer);
    int pending;
    if (TakePendingAnswer(&pending))
        answerer.answer(pending);
    while (IsLiveWindow(sheet) && !s.done)
        PumpModalOnce();
    PopModal(&answerer);
    if (ownerTop && IsLiveWindow(ownerTop))
        EnableWindow(ownerTop, TRUE);
    if (IsLiveWindow(sheet)) {
        DestroyWindow(sheet);  // the pages hear WM_DESTROY while s lives
    }
    if (ownerTop && IsLiveWindow(ownerTop)) {
        ActivateTopLevel(ownerTop);
        SetFocus(ownerTop);
    }
    return s.result;
}
