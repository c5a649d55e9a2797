// The one-line edit box, drawn by the layer: the text with its caret at the
// end, the whole text selected while the focus has just arrived, digits
// only with ES_NUMBER.
#include "platform/ui/control_state.h"

#include <algorithm>

namespace {

struct Edit {
    size_t limit = 30000;   // the handheld's default limit of a one-line edit
    bool allSelected = false;  // typing replaces, Backspace clears
};

void Paint(HWND hwnd, const Edit *e)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(hwnd->enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(dc, hwnd->font ? hwnd->font : (HFONT)GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    const int pad = ControlScale(2);
    const std::wstring shown = EditShownText(hwnd);
    SIZE size = {};
    GetTextExtentPoint32(dc, shown.c_str(), (int)shown.size(), &size);
    const bool focused = WindowRecord(GetFocus()) == hwnd;
    RECT text = {r.left + pad, r.top, r.right - pad, r.bottom};
    UINT align = (hwnd->style & 3) == ES_RIGHT ? DT_RIGHT : (hwnd->style & 3) == ES_CENTER ? DT_CENTER : DT_LEFT;
    if (size.cx > text.right - text.left)
        align = DT_RIGHT;  // the end, where typing goes
    int textLeft = text.left;
    if (align == DT_RIGHT)
        textLeft = text.right - size.cx;
    else if (align == DT_CENTER)
        textLeft = (text.left + text.right - size.cx) / 2;
    const int top = (r.top + r.bottom - size.cy) / 2;
    if (focused && e->allSelected && !hwnd->text.empty()) {
        RECT mark = {textLeft, top, textLeft + size.cx, top + size.cy};
        FillRect(dc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        SetTextColor(dc, GetSysColor(hwnd->enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    DrawText(dc, shown.c_str(), (int)shown.size(), &text, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (focused) {
        // The caret, after the last character.
        const int x = std::min<int>(textLeft + size.cx, r.right - 1);
        RECT caret = {x, top, x + std::max(1, ControlScale(1)), top + size.cy};
        FillRect(dc, &caret, (HBRUSH)GetStockObject(BLACK_BRUSH));
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// The next control of the parent, after hwnd, that takes the focus by Tab.
HWND NextTabStop(HWND hwnd)
{
    if (hwnd->parent == nullptr)
        return nullptr;
    const auto &siblings = hwnd->parent->children;
    const auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    const size_t n = siblings.size(), start = (size_t)(at - siblings.begin());
    for (size_t step = 1; step < n; step++) {
        HWND c = siblings[(start + step) % n];
        if ((c->style & WS_TABSTOP) && c->visible && c->enabled)
            return c;
    }
    return nullptr;
}

void Changed(HWND hwnd)
{
    InvalidateRect(hwnd, nullptr, FALSE);
    NotifyControlParent(hwnd, EN_CHANGE);
}

void Char(HWND hwnd, Edit *e, wchar_t c)
{
    if (!hwnd->enabled || c == L'\r' || c == L'\n' || c == L'\t' || c == 0x1B)
        return;
    if (c == L'\b') {
        if (e->allSelected)
            hwnd->text.clear();
        else if (!hwnd->text.empty())
            hwnd->text.pop_back();
        e->allSelected = false;
        Changed(hwnd);
        return;
    }
    if (c < L' ' || ((hwnd->style & ES_NUMBER) && (c < L'0' || c > L'9')))
        return;
    if (e->allSelected)
        hwnd->text.clear();
    e->allSelected = false;
    if (hwnd->text.size() >= e->limit) {
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyControlParent(hwnd, EN_MAXTEXT);
        return;
    }
    hwnd->text.push_back(c);
    Changed(hwnd);
}

}  // namespace

std::wstring EditShownText(HWND hwnd)
{
    return (hwnd->style & ES_PASSWORD) ? std::wstring(hwnd->text.size(), L'\u25CF') : hwnd->text;
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    hwnd = WindowRecord(hwnd);
    Edit *e = ControlState<Edit>(hwnd);
    if (e == nullptr)
        return 0;
    switch (msg) {
    case WM_PAINT:
        Paint(hwnd, e);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        return 0;
    case WM_SETFOCUS:
        e->allSelected = true;
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyControlParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e->allSelected = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyControlParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_CHAR:
        Char(hwnd, e, (wchar_t)wParam);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_TAB) {
            if (HWND next = NextTabStop(hwnd)) {
                SetFocus(next);
                ScrollControlIntoView(next);
            }
            return 0;
        }
        if (wParam == VK_RETURN || wParam == VK_ESCAPE)
            return hwnd->parent ? SendMessage(hwnd->parent, msg, wParam, lParam) : 0;
        return 0;
    case WM_SETTEXT: {
        std::wstring text = lParam ? (LPCWSTR)lParam : L"";
        hwnd->text = text;
        e->allSelected = false;
        Changed(hwnd);
        return TRUE;
    }
    case EM_LIMITTEXT:
        e->limit = wParam ? (size_t)wParam : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return (LRESULT)e->limit;
    case EM_SETSEL:
        e->allSelected = (int)wParam == 0 && ((int)lParam == -1 || (size_t)lParam >= hwnd->text.size());
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case EM_GETSEL: {
        const DWORD end = (DWORD)hwnd->text.size(), start = e->allSelected ? 0 : end;
        return MAKELONG(start, end);
    }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
