// The horizontal trackbar: a channel and a thumb, positions from a range,
// every move reported to the parent as WM_HSCROLL.
#include "platform/ui/control_state.h"

#include <algorithm>
#include <string>

namespace {

struct Trackbar {
    int min = 0, max = 100, pos = 0;
    int line = 1, page = 10;
    bool dragging = false;
};

// Width of the thumb, and the margin at each end of the channel.
int ThumbWidth()
{
    return ControlScale(10);
}

// The x range the thumb's centre moves over.
void ChannelSpan(HWND hwnd, int *left, int *right)
{
    RECT r;
    GetClientRect(hwnd, &r);
    *left = ThumbWidth() / 2 + ControlScale(2);
    *right = std::max(*left, (int)r.right - ThumbWidth() / 2 - ControlScale(2));
}

int XOfPos(HWND hwnd, const Trackbar *t)
{
    int left, right;
    ChannelSpan(hwnd, &left, &right);
    if (t->max <= t->min)
        return left;
    return left + (int)((long long)(t->pos - t->min) * (right - left) / (t->max - t->min));
}

int PosOfX(HWND hwnd, const Trackbar *t, int x)
{
    int left, right;
    ChannelSpan(hwnd, &left, &right);
    if (right <= left || t->max <= t->min)
        return t->min;
    const long long span = right - left, range = t->max - t->min;
    const long long offset = std::clamp<long long>(x - left, 0, span);
    return t->min + (int)((offset * range + span / 2) / span);
}

// Keeps the position in range and the window text (which the driver's dump
// shows) in step with it.
void SetPos(HWND hwnd, Trackbar *t, int pos)
{
    t->pos = std::clamp(pos, t->min, std::max(t->min, t->max));
    hwnd->text = std::to_wstring(t->pos);
    InvalidateRect(hwnd, nullptr, FALSE);
}

void Report(HWND hwnd, Trackbar *t, int code)
{
    if (hwnd->parent)
        SendMessage(hwnd->parent, WM_HSCROLL, MAKEWPARAM(code, t->pos), (LPARAM)HandleOf(hwnd));
}

void Paint(HWND hwnd, Trackbar *t)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    int left, right;
    ChannelSpan(hwnd, &left, &right);
    const int mid = (r.top + r.bottom) / 2, groove = std::max(2, ControlScale(2));
    RECT channel = {left - ThumbWidth() / 2, mid - groove, right + ThumbWidth() / 2, mid + groove};
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
    const int x = XOfPos(hwnd, t);
    const int inset = std::min<int>(ControlScale(2), (r.bottom - r.top) / 4);
    RECT thumb = {x - ThumbWidth() / 2, r.top + inset, x - ThumbWidth() / 2 + ThumbWidth(), r.bottom - inset};
    FillRect(dc, &thumb, GetSysColorBrush(WindowRecord(GetFocus()) == hwnd ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    EndPaint(hwnd, &ps);
}

void Key(HWND hwnd, Trackbar *t, WPARAM key)
{
    int code;
    int pos = t->pos;
    switch (key) {
    case VK_LEFT:
    case VK_UP:
        code = TB_LINEUP, pos -= t->line;
        break;
    case VK_RIGHT:
    case VK_DOWN:
        code = TB_LINEDOWN, pos += t->line;
        break;
    case VK_PRIOR:
        code = TB_PAGEUP, pos -= t->page;
        break;
    case VK_NEXT:
        code = TB_PAGEDOWN, pos += t->page;
        break;
    case VK_HOME:
        code = TB_TOP, pos = t->min;
        break;
    case VK_END:
        code = TB_BOTTOM, pos = t->max;
        break;
    default:
        // Enter, Escape, Tab and the rest belong to the dialog.
        if (hwnd->parent)
            SendMessage(hwnd->parent, WM_KEYDOWN, key, 0);
        return;
    }
    SetPos(hwnd, t, pos);
    Report(hwnd, t, code);
    if (IsLiveWindow(hwnd))
        Report(hwnd, t, TB_ENDTRACK);
}

}  // namespace

LRESULT TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    hwnd = WindowRecord(hwnd);
    Trackbar *t = ControlState<Trackbar>(hwnd);
    if (t == nullptr)
        return 0;
    switch (msg) {
    case WM_CREATE:
        SetPos(hwnd, t, 0);
        return 0;
    case WM_PAINT:
        Paint(hwnd, t);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        t->dragging = true;
        SetPos(hwnd, t, PosOfX(hwnd, t, GET_X_LPARAM(lParam)));
        Report(hwnd, t, TB_THUMBTRACK);
        return 0;
    case WM_MOUSEMOVE:
        if (t->dragging) {
            const int pos = PosOfX(hwnd, t, GET_X_LPARAM(lParam));
            if (pos != t->pos) {
                SetPos(hwnd, t, pos);
                Report(hwnd, t, TB_THUMBTRACK);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (t->dragging) {
            t->dragging = false;
            Report(hwnd, t, TB_THUMBPOSITION);
            if (IsLiveWindow(hwnd))
                Report(hwnd, t, TB_ENDTRACK);
        }
        return 0;
    case WM_KEYDOWN:
        Key(hwnd, t, wParam);
        return 0;
    case WM_SETTEXT:
        return TRUE;  // the text is the position
    case TBM_GETPOS:
        return t->pos;
    case TBM_GETRANGEMIN:
        return t->min;
    case TBM_GETRANGEMAX:
        return t->max;
    case TBM_SETPOS:
        SetPos(hwnd, t, (int)lParam);
        return 0;
    case TBM_SETRANGE:
        t->min = (SHORT)LOWORD(lParam);
        t->max = (SHORT)HIWORD(lParam);
        SetPos(hwnd, t, t->pos);
        return 0;
    case TBM_SETPAGESIZE: {
        const int old = t->page;
        t->page = (int)lParam;
        return old;
    }
    case TBM_GETPAGESIZE:
        return t->page;
    case TBM_SETLINESIZE: {
        const int old = t->line;
        t->line = (int)lParam;
        return old;
    }
    case TBM_GETLINESIZE:
        return t->line;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
