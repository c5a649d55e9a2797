// The built-in controls: buttons, statics and list boxes. Each is a window
// procedure of the layer, so the program can subclass it, and owner-drawn
// ones hand their drawing to the parent with WM_DRAWITEM.
#include "platform/ui/internal.h"
#include "platform/ui/look.h"

#include "platform/gdi/gdi_qt.h"

#include <QPainter>
#include <algorithm>

namespace {

void NotifyParent(HWND hwnd, WORD code)
{
    if (hwnd->parent)
        SendMessage(hwnd->parent, WM_COMMAND, MAKEWPARAM(hwnd->id, code), (LPARAM)HandleOf(hwnd));
}

// Paints the client area white, or with the colour the parent chooses.
void EraseClient(HWND hwnd, HDC dc, HBRUSH brush)
{
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, brush ? brush : (HBRUSH)GetStockObject(WHITE_BRUSH));
}

HFONT ControlFont(HWND hwnd)
{
    return hwnd->font ? hwnd->font : (HFONT)GetStockObject(SYSTEM_FONT);
}

}  // namespace

// ---- Buttons -----------------------------------------------------------

static void DrawOwnerButton(HWND hwnd, HDC dc)
{
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = (UINT)hwnd->id;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (hwnd->pressed ? ODS_SELECTED : 0) | (hwnd->enabled ? 0 : ODS_DISABLED) |
                    (WindowRecord(GetFocus()) == hwnd ? ODS_FOCUS : 0);
    dis.hwndItem = HandleOf(hwnd);
    dis.hDC = dc;
    GetClientRect(hwnd, &dis.rcItem);
    if (hwnd->parent)
        SendMessage(hwnd->parent, WM_DRAWITEM, (WPARAM)hwnd->id, (LPARAM)&dis);
}

// A push button, check box or radio button drawn by the layer.
static void DrawPlainButton(HWND hwnd, HDC dc)
{
    RECT r;
    GetClientRect(hwnd, &r);
    const DWORD type = hwnd->style & BS_TYPEMASK;
    const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                     type == BS_AUTORADIOBUTTON;
    HBRUSH face = GetSysColorBrush(box ? COLOR_WINDOW : COLOR_BTNFACE);
    FillRect(dc, &r, face);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(hwnd));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(hwnd->enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    if (box) {
        const int size = std::min<int>(r.bottom - r.top - 2, (13 * GetDeviceCaps(dc, LOGPIXELSY) + 48) / 96);
        RECT mark = {r.left + 1, (r.top + r.bottom - size) / 2, r.left + 1 + size, (r.top + r.bottom + size) / 2};
        DrawEdge(dc, &mark, EDGE_SUNKEN, BF_RECT);
        if (hwnd->check) {
            RECT inner = {mark.left + size / 4, mark.top + size / 4, mark.right - size / 4, mark.bottom - size / 4};
            FillRect(dc, &inner, (HBRUSH)GetStockObject(BLACK_BRUSH));
        }
        RECT text = {mark.right + size / 2, r.top, r.right, r.bottom};
        DrawText(dc, hwnd->text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    } else {
        RECT edge = r;
        DrawEdge(dc, &edge, hwnd->pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        if (type == BS_DEFPUSHBUTTON)
            FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
        DrawText(dc, hwnd->text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, oldFont);
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    hwnd = WindowRecord(hwnd);
    const DWORD type = hwnd->style & BS_TYPEMASK;
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (type == BS_OWNERDRAW)
            DrawOwnerButton(hwnd, dc);
        else
            DrawPlainButton(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        hwnd->pressed = true;
        SetFocus(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
        return 0;
    case WM_LBUTTONUP: {
        if (!hwnd->pressed)
            return 0;
        hwnd->pressed = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
        RECT r;
        GetClientRect(hwnd, &r);
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
            return 0;
        if (type == BS_AUTOCHECKBOX)
            hwnd->check = !hwnd->check;
        if (type == BS_AUTORADIOBUTTON && hwnd->parent) {
            for (HWND s : hwnd->parent->children)
                if ((s->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON && s->kind == WindowKind::Button) {
                    s->check = s == hwnd;
                    InvalidateRect(s, nullptr, FALSE);
                }
        }
        NotifyParent(hwnd, BN_CLICKED);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_SPACE) {
            if (type == BS_AUTOCHECKBOX) {
                hwnd->check = !hwnd->check;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            NotifyParent(hwnd, BN_CLICKED);
            return 0;
        }
        // Other keys go on to the window that holds the button.
        if (hwnd->parent)
            return SendMessage(hwnd->parent, msg, wParam, lParam);
        return 0;
    case BM_GETCHECK:
        return hwnd->check;
    case BM_SETCHECK:
        hwnd->check = (int)wParam;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case BM_GETSTATE:
        return hwnd->check | (hwnd->pressed ? BST_PUSHED : 0);
    case BM_SETSTATE:
        hwnd->pressed = wParam != 0;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- Statics -----------------------------------------------------------

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    hwnd = WindowRecord(hwnd);
    switch (msg) {
    case WM_PAINT: {
        if ((hwnd->style & 0x1F) == SS_BITMAP) {
            // The picture is shown at its own size from the top-left corner;
            // it is copied straight into the backing image, without a DC.
            ResizeBacking(hwnd);
            const QImage *picture = hwnd->image ? GdiBitmapImage((HBITMAP)hwnd->image) : nullptr;
            if (picture) {
                QPainter p(&hwnd->backing);
                p.drawImage(0, 0, *picture);
            }
            ValidateRect(hwnd, nullptr);
            RefreshWidget(hwnd);
            return 0;
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        {
            HBRUSH brush = hwnd->parent ? (HBRUSH)SendMessage(hwnd->parent, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)HandleOf(hwnd))
                                        : nullptr;
            EraseClient(hwnd, dc, brush);
            HGDIOBJ oldFont = SelectObject(dc, ControlFont(hwnd));
            if (brush == nullptr) {
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            }
            RECT r;
            GetClientRect(hwnd, &r);
            const UINT align = (hwnd->style & 3) == SS_CENTER ? DT_CENTER : (hwnd->style & 3) == SS_RIGHT ? DT_RIGHT : DT_LEFT;
            DrawText(dc, hwnd->text.c_str(), -1, &r, align | DT_WORDBREAK);
            SelectObject(dc, oldFont);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case STM_SETIMAGE: {
        HGDIOBJ old = hwnd->image;
        hwnd->image = (HGDIOBJ)lParam;
        // A picture control takes the size of its picture, whatever it was
        // created with; where it does not reach, its parent shows.
        BITMAP info;
        if ((hwnd->style & 0x1F) == SS_BITMAP && hwnd->image && GetObject(hwnd->image, sizeof info, &info)) {
            const int frame = 2 * BorderWidth(hwnd);
            if (hwnd->rect.right - hwnd->rect.left != info.bmWidth + frame ||
                hwnd->rect.bottom - hwnd->rect.top != info.bmHeight + frame)
                SetWindowPos(hwnd, nullptr, 0, 0, info.bmWidth + frame, info.bmHeight + frame,
                             SWP_NOMOVE | SWP_NOZORDER);
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return (LRESULT)old;
    }
    case STM_GETIMAGE:
        return (LRESULT)hwnd->image;
    case WM_LBUTTONUP:
        if (hwnd->style & SS_NOTIFY)
            NotifyParent(hwnd, 0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- List boxes ----------------------------------------------------------

static int VisibleRows(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return hwnd->rowHeight > 0 ? std::max<int>(1, (r.bottom - r.top) / hwnd->rowHeight) : 1;
}

static void ScrollToRow(HWND hwnd, int row)
{
    if (row < 0)
        return;
    const int visible = VisibleRows(hwnd);
    if (row < hwnd->topRow)
        hwnd->topRow = row;
    else if (row >= hwnd->topRow + visible)
        hwnd->topRow = row - visible + 1;
    hwnd->topRow = std::max(0, std::min<int>(hwnd->topRow, (int)hwnd->rows.size() - 1));
}

static void SelectRow(HWND hwnd, int row, bool notify)
{
    if (row >= (int)hwnd->rows.size())
        row = -1;
    if (row == hwnd->selected)
        return;
    hwnd->selected = row;
    ScrollToRow(hwnd, row);
    InvalidateRect(hwnd, nullptr, FALSE);
    if (notify && (hwnd->style & LBS_NOTIFY))
        NotifyParent(hwnd, LBN_SELCHANGE);
}

// Three rows a notch of the wheel, as desktops scroll lists; the selection
// stays where it is.
static void ScrollByWheel(HWND hwnd, int delta)
{
    RECT client;
    GetClientRect(hwnd, &client);
    const int visible = hwnd->rowHeight > 0 ? std::max(1, (int)client.bottom / hwnd->rowHeight) : 1;
    const int last = std::max(0, (int)hwnd->rows.size() - visible);
    const int top = std::clamp(hwnd->topRow - delta * 3 / WHEEL_DELTA, 0, last);
    if (top == hwnd->topRow)
        return;
    hwnd->topRow = top;
    InvalidateRect(hwnd, nullptr, FALSE);
}

static void PaintListBox(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    const bool ownerDraw = (hwnd->style & LBS_OWNERDRAWFIXED) != 0;
    hwnd->drawnRows.assign(hwnd->rows.size(), std::wstring());
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(hwnd));
    for (int i = hwnd->topRow, y = 0; i < (int)hwnd->rows.size() && y < client.bottom; i++, y += hwnd->rowHeight) {
        RECT item = {0, y, client.right, y + hwnd->rowHeight};
        const bool selected = i == hwnd->selected;
        GdiBeginTextCapture(dc);
        if (ownerDraw) {
            DRAWITEMSTRUCT dis = {};
            dis.CtlType = ODT_LISTBOX;
            dis.CtlID = (UINT)hwnd->id;
            dis.itemID = (UINT)i;
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = selected ? ODS_SELECTED : 0;
            dis.hwndItem = HandleOf(hwnd);
            dis.hDC = dc;
            dis.rcItem = item;
            dis.itemData = hwnd->rows[i].data;
            if (hwnd->parent)
                SendMessage(hwnd->parent, WM_DRAWITEM, (WPARAM)hwnd->id, (LPARAM)&dis);
        } else {
            FillRect(dc, &item, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            RECT text = item;
            text.left += 2;
            DrawText(dc, hwnd->rows[i].text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
        hwnd->drawnRows[i] = GdiEndTextCapture(dc);
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// The default handling of a key in a list box: Up and Down move the
// selection, Home and End jump.
static void ListBoxKey(HWND hwnd, WPARAM key)
{
    const int count = (int)hwnd->rows.size();
    if (count == 0)
        return;
    int row = hwnd->selected;
    if (key == VK_UP)
        row = row <= 0 ? 0 : row - 1;
    else if (key == VK_DOWN)
        row = row < 0 ? 0 : std::min(count - 1, row + 1);
    else if (key == VK_HOME)
        row = 0;
    else if (key == VK_END)
        row = count - 1;
    else
        return;
    SelectRow(hwnd, row, true);
}

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    hwnd = WindowRecord(hwnd);
    const int count = (int)hwnd->rows.size();
    switch (msg) {
    case WM_CREATE:
        // Rows are as high as the default font needs: 16 pixels of a 96 DPI
        // screen, scaled to the device.
        hwnd->rowHeight = LookScale(16);
        return 0;
    case WM_PAINT:
        PaintListBox(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        const int y = GET_Y_LPARAM(lParam);
        const int row = hwnd->rowHeight > 0 ? hwnd->topRow + y / hwnd->rowHeight : -1;
        if (row >= 0 && row < count)
            SelectRow(hwnd, row, true);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if ((hwnd->style & LBS_NOTIFY) && hwnd->selected >= 0)
            NotifyParent(hwnd, LBN_DBLCLK);
        return 0;
    case WM_MOUSEWHEEL:
        ScrollByWheel(hwnd, GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_KEYDOWN: {
        if ((hwnd->style & LBS_WANTKEYBOARDINPUT) && hwnd->parent) {
            const LRESULT r = SendMessage(hwnd->parent, WM_VKEYTOITEM,
                                          MAKEWPARAM(wParam, std::max(0, hwnd->selected)), (LPARAM)HandleOf(hwnd));
            if (r == -2)
                return 0;
            if (r >= 0) {
                SelectRow(hwnd, (int)r, true);
                return 0;
            }
        }
        ListBoxKey(hwnd, wParam);
        return 0;
    }
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        ListRow row;
        if (hwnd->style & (LBS_HASSTRINGS) || !(hwnd->style & LBS_OWNERDRAWFIXED))
            row.text = lParam ? (LPCWSTR)lParam : L"";
        else
            row.data = (uintptr_t)lParam;
        int at = msg == LB_INSERTSTRING && (int)wParam >= 0 && (int)wParam <= count ? (int)wParam : count;
        hwnd->rows.insert(hwnd->rows.begin() + at, row);
        InvalidateRect(hwnd, nullptr, FALSE);
        return at;
    }
    case LB_DELETESTRING:
        if ((int)wParam < 0 || (int)wParam >= count)
            return LB_ERR;
        hwnd->rows.erase(hwnd->rows.begin() + wParam);
        if (hwnd->selected >= (int)hwnd->rows.size())
            hwnd->selected = -1;
        InvalidateRect(hwnd, nullptr, FALSE);
        return (LRESULT)hwnd->rows.size();
    case LB_RESETCONTENT:
        hwnd->rows.clear();
        hwnd->selected = -1;
        hwnd->topRow = 0;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case LB_SETCURSEL:
        if ((int)wParam >= count || (int)wParam < 0) {
            SelectRow(hwnd, -1, false);
            return (int)wParam == -1 ? 0 : LB_ERR;
        }
        SelectRow(hwnd, (int)wParam, false);
        return (LRESULT)wParam;
    case LB_GETCURSEL:
        return hwnd->selected;
    case LB_GETCOUNT:
        return count;
    case LB_GETTEXT:
        if ((int)wParam < 0 || (int)wParam >= count || lParam == 0)
            return LB_ERR;
        wcscpy((LPWSTR)lParam, hwnd->rows[wParam].text.c_str());
        return (LRESULT)hwnd->rows[wParam].text.size();
    case LB_GETTEXTLEN:
        return (int)wParam >= 0 && (int)wParam < count ? (LRESULT)hwnd->rows[wParam].text.size() : LB_ERR;
    case LB_GETITEMDATA:
        return (int)wParam >= 0 && (int)wParam < count ? (LRESULT)hwnd->rows[wParam].data : LB_ERR;
    case LB_SETITEMDATA:
        if ((int)wParam < 0 || (int)wParam >= count)
            return LB_ERR;
        hwnd->rows[wParam].data = (uintptr_t)lParam;
        return 0;
    case LB_SETITEMHEIGHT:
        hwnd->rowHeight = std::max(1, (int)LOWORD(lParam));
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case LB_GETITEMHEIGHT:
        return hwnd->rowHeight;
    case LB_GETTOPINDEX:
        return hwnd->topRow;
    case LB_SETTOPINDEX:
        hwnd->topRow = std::max(0, std::min<int>((int)wParam, count - 1));
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case LB_GETITEMRECT: {
        if ((int)wParam < 0 || (int)wParam >= count || lParam == 0)
            return LB_ERR;
        RECT client;
        GetClientRect(hwnd, &client);
        const int y = ((int)wParam - hwnd->topRow) * hwnd->rowHeight;
        *(RECT *)lParam = {0, y, client.right, y + hwnd->rowHeight};
        return 0;
    }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterBuiltInClasses()
{
    static const struct {
        const WCHAR *name;
        WNDPROC proc;
    } builtIn[] = {
        {L"BUTTON", ButtonProc}, {L"STATIC", StaticProc}, {L"LISTBOX", ListBoxProc}, {L"menu_worker", MenuBarProc},
        {L"#32770", DialogWindowProc}, {L"SysDateTimePick32", DatePickerProc},
        {TRACKBAR_CLASS, TrackbarProc},
        {L"COMBOBOX", ComboBoxProc},
        {L"EDIT", EditProc},
        {PROPSHEET_CLASS, PropSheetProc}};
    for (const auto &b : builtIn) {
        WNDCLASS wc = {};
        wc.lpfnWndProc = b.proc;
        wc.lpszClassName = b.name;
        RegisterClass(&wc);  // refused, harmlessly, once registered
    }
}
