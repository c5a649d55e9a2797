// The drop-down list combo box: a closed box that shows the selected entry,
// and its list opened over the screen as a modal thing.
#include "platform/ui/control_state.h"
#include "platform/ui/look.h"

#include "platform/gdi/gdi_qt.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Combo {
    std::vector<std::wstring> items;
    int selected = -1;
    int listHeight = 0;  // the height given at creation: the open list's
    bool dropped = false;
};

// Height of one row, closed box or list, for the control's font.
int RowHeight(HWND hwnd)
{
    const QFontMetrics fm(GdiQFont(hwnd->font ? hwnd->font : (HFONT)GetStockObject(SYSTEM_FONT)));
    return fm.height() + ControlScale(6);
}

// The window text follows the selection, so the driver's dump shows it.
void Select(HWND hwnd, Combo *c, int index)
{
    c->selected = index >= 0 && index < (int)c->items.size() ? index : -1;
    hwnd->text = c->selected >= 0 ? c->items[c->selected] : L"";
    InvalidateRect(hwnd, nullptr, FALSE);
}

// The closed box takes the height of a row; the list its own.
void FitHeight(HWND hwnd, Combo *c)
{
    const int height = RowHeight(hwnd) + 2 * BorderWidth(hwnd);
    if (hwnd->rect.bottom - hwnd->rect.top != height)
        MoveWindow(hwnd, hwnd->rect.left, hwnd->rect.top, hwnd->rect.right - hwnd->rect.left, height, TRUE);
    (void)c;
}

// The open list: a box of rows below (or above) the closed box, over a
// screen-wide widget so that a tap outside closes it.
class DropList : public QWidget {
public:
    DropList(HWND combo, Combo *state) : QWidget(DeviceScreenWidget()), combo_(combo), state_(state)
    {
        setGeometry(0, 0, DeviceScreenWidth(), DeviceScreenHeight());
        font_ = GdiQFont(combo->font ? combo->font : (HFONT)GetStockObject(SYSTEM_FONT));
        rowHeight_ = RowHeight(combo);
        RECT r;
        GetWindowRect(combo, &r);
        const int count = std::max<int>(1, (int)state->items.size());
        int height = std::min(count * rowHeight_, std::max(rowHeight_, state->listHeight)) + 2;
        height = std::min(height, DeviceScreenHeight());
        int y = r.bottom;
        if (y + height > DeviceScreenHeight())
            y = std::max(0, (int)r.top - height);
        box_ = QRect(r.left, y, std::max<int>(r.right - r.left, ControlScale(40)), height);
        visibleRows_ = std::max(1, (height - 2) / rowHeight_);
        hot_ = state->selected;
        top_ = std::clamp(hot_ - visibleRows_ + 1, 0, std::max(0, (int)state->items.size() - visibleRows_));
        setMouseTracking(true);  // the highlight follows the pointer
        show();
        raise();
    }

    bool done = false;
    int chosen = -1;

    void Key(int vk)
    {
        const int n = (int)state_->items.size();
        if (n > 0 && (vk == VK_DOWN || vk == VK_UP)) {
            hot_ = std::clamp(hot_ + (vk == VK_DOWN ? 1 : -1), 0, n - 1);
            top_ = std::clamp(top_, std::max(0, hot_ - visibleRows_ + 1), hot_);
            update();
        } else if (vk == VK_RETURN) {
            Choose(hot_);
        } else if (vk == VK_ESCAPE) {
            done = true;
        }
    }

    void Choose(int index)
    {
        chosen = index;
        done = true;
    }

    std::string Describe() const
    {
        RECT r;
        GetWindowRect(combo_, &r);
        std::string out = "combo list id=" + std::to_string(combo_->id) + " highlighted=" + std::to_string(hot_);
        for (int i = 0; i < (int)state_->items.size(); i++) {
            const int y = box_.top() + 1 + (i - top_) * rowHeight_;
            out += " | " + Narrow(state_->items[i]);
            if (i >= top_ && i < top_ + visibleRows_)
                out += " @" + std::to_string(box_.left() + box_.width() / 2) + "," + std::to_string(y + rowHeight_ / 2);
        }
        return out;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        LookPaintPopupBox(&p, box_, font_);
        for (int i = top_; i < (int)state_->items.size() && i < top_ + visibleRows_; i++) {
            const QRect row(box_.left() + 1, box_.top() + 1 + (i - top_) * rowHeight_, box_.width() - 2, rowHeight_);
            LookPaintPopupRow(&p, row, i == hot_, LookPart::Text);
            p.drawText(row.adjusted(ControlScale(3), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       ToQString(state_->items[i]));
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint pt = event->position().toPoint();
        if (!box_.contains(pt)) {
            done = true;
            return;
        }
        if (const int i = RowAt(pt.y()); i >= 0) {
            hot_ = i;
            update();
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QPoint pt = event->position().toPoint();
        if (box_.contains(pt))
            if (const int i = RowAt(pt.y()); i >= 0)
                Choose(i);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const QPoint pt = event->position().toPoint();
        if (const int i = box_.contains(pt) ? RowAt(pt.y()) : -1; i >= 0 && i != hot_) {
            hot_ = i;
            update();
        }
    }

private:
    int RowAt(int y) const
    {
        const int i = top_ + (y - box_.top() - 1) / rowHeight_;
        return y > box_.top() && i >= top_ && i < top_ + visibleRows_ && i < (int)state_->items.size() ? i : -1;
    }

    HWND combo_;
    Combo *state_;
    QFont font_;
    QRect box_;
    int rowHeight_ = 0, visibleRows_ = 1, hot_ = -1, top_ = 0;
};

DropList *OpenList = nullptr;

// Opens the list and runs it until an entry is chosen or it is closed; a
// new choice is reported with CBN_SELCHANGE.
void DropDown(HWND hwnd, Combo *c)
{
    if (c->dropped)
        return;
    c->dropped = true;
    NotifyControlParent(hwnd, CBN_DROPDOWN);
    DropList list(hwnd, c);
    DropList *outer = OpenList;
    OpenList = &list;
    ModalAnswerer answerer;
    answerer.answer = [&list](int id) {
        if (id == IDOK) {
            list.Key(VK_RETURN);
            return true;
        }
        if (id == IDCANCEL) {
            list.done = true;
            return true;
        }
        return false;
    };
    answerer.describe = [&list] { return list.Describe(); };
    PushModal(&answerer);
    while (!list.done && IsLiveWindow(hwnd))
        PumpModalOnce();
    PopModal(&answerer);
    OpenList = outer;
    list.hide();
    if (!IsLiveWindow(hwnd))
        return;
    c->dropped = false;
    const bool changed = list.chosen >= 0 && list.chosen != c->selected;
    if (list.chosen >= 0)
        Select(hwnd, c, list.chosen);
    NotifyControlParent(hwnd, CBN_CLOSEUP);
    if (changed && IsLiveWindow(hwnd))
        NotifyControlParent(hwnd, CBN_SELCHANGE);
}

void Paint(HWND hwnd, const Combo *c)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    const bool focused = WindowRecord(GetFocus()) == hwnd;
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    if (!(hwnd->style & WS_BORDER))
        FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    const int arrow = std::min<int>(r.bottom - r.top, GetSystemMetrics(SM_CXVSCROLL) + ControlScale(2));
    RECT text = {r.left + ControlScale(1), r.top + ControlScale(1), r.right - arrow - ControlScale(1),
                 r.bottom - ControlScale(1)};
    if (focused)
        FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
    HGDIOBJ oldFont = SelectObject(dc, hwnd->font ? hwnd->font : (HFONT)GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : hwnd->enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    RECT label = text;
    label.left += ControlScale(2);
    if (c->selected >= 0)
        DrawText(dc, c->items[c->selected].c_str(), -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    // The arrow button at the right end.
    RECT button = {r.right - arrow, r.top, r.right, r.bottom};
    FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = button;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    const int s = std::max<int>(2, arrow / 5);
    POINT tri[3] = {{cx - s, cy - s / 2}, {cx + s, cy - s / 2}, {cx, cy + s / 2 + 1}};
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Polygon(dc, tri, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    EndPaint(hwnd, &ps);
}

// Up and Down on the closed box step the selection, as a choice of the user.
void Key(HWND hwnd, Combo *c, WPARAM key, LPARAM lParam)
{
    const int n = (int)c->items.size();
    if (key == VK_UP || key == VK_DOWN) {
        if (n == 0)
            return;
        const int next = std::clamp(c->selected < 0 ? 0 : c->selected + (key == VK_DOWN ? 1 : -1), 0, n - 1);
        if (next != c->selected) {
            Select(hwnd, c, next);
            NotifyControlParent(hwnd, CBN_SELCHANGE);
        }
        return;
    }
    if (key == VK_SPACE) {
        DropDown(hwnd, c);
        return;
    }
    if (hwnd->parent)
        SendMessage(hwnd->parent, WM_KEYDOWN, key, lParam);
}

}  // namespace

// Keys while a list is open go to it rather than to the closed box.
static bool DropListKey(HWND hwnd, WPARAM key)
{
    const Combo *c = static_cast<const Combo *>(hwnd->controlData);
    if (OpenList == nullptr || c == nullptr || !c->dropped)
        return false;
    OpenList->Key((int)key);
    return true;
}

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    hwnd = WindowRecord(hwnd);
    Combo *c = ControlState<Combo>(hwnd);
    if (c == nullptr)
        return 0;
    const int n = (int)c->items.size();
    switch (msg) {
    case WM_CREATE:
        c->listHeight = hwnd->rect.bottom - hwnd->rect.top;
        hwnd->text.clear();
        FitHeight(hwnd, c);
        return 0;
    case WM_SETFONT:
        hwnd->font = (HFONT)wParam;
        FitHeight(hwnd, c);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_PAINT:
        Paint(hwnd, c);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        DropDown(hwnd, c);
        return 0;
    case WM_KEYDOWN:
        if (!DropListKey(hwnd, wParam))
            Key(hwnd, c, wParam, lParam);
        return 0;
    case WM_SETTEXT:
        return TRUE;  // a drop-down list shows its selection only
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        const int at = msg == CB_INSERTSTRING && (int)wParam >= 0 && (int)wParam <= n ? (int)wParam : n;
        c->items.insert(c->items.begin() + at, lParam ? (LPCWSTR)lParam : L"");
        if (c->selected >= at)
            c->selected++;
        InvalidateRect(hwnd, nullptr, FALSE);
        return at;
    }
    case CB_DELETESTRING:
        if ((int)wParam < 0 || (int)wParam >= n)
            return CB_ERR;
        c->items.erase(c->items.begin() + wParam);
        Select(hwnd, c, c->selected == (int)wParam ? -1 : c->selected > (int)wParam ? c->selected - 1 : c->selected);
        return (LRESULT)c->items.size();
    case CB_RESETCONTENT:
        c->items.clear();
        Select(hwnd, c, -1);
        return 0;
    case CB_GETCOUNT:
        return n;
    case CB_GETCURSEL:
        return c->selected;
    case CB_SETCURSEL:
        Select(hwnd, c, (int)wParam);
        return (int)wParam >= 0 && (int)wParam < n ? (LRESULT)wParam : CB_ERR;
    case CB_GETLBTEXT:
        if ((int)wParam < 0 || (int)wParam >= n || lParam == 0)
            return CB_ERR;
        wcscpy((LPWSTR)lParam, c->items[wParam].c_str());
        return (LRESULT)c->items[wParam].size();
    case CB_GETLBTEXTLEN:
        return (int)wParam >= 0 && (int)wParam < n ? (LRESULT)c->items[wParam].size() : CB_ERR;
    case CB_SHOWDROPDOWN:
        if (wParam)
            DropDown(hwnd, c);
        else if (c->dropped && OpenList)
            OpenList->done = true;
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return c->dropped;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
