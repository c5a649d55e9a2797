// Menus from resources, pop-up menus at a point, and the soft-key menu bar
// at the bottom of the screen.
#include "platform/ui/internal.h"
#include "platform/ui/layer_widget.h"
#include "platform/ui/look.h"

#include "platform/base/device_config.h"
#include "platform/base/resource.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

// ---- Menus ---------------------------------------------------------------

// Builds one level of a resource menu; items of a pop-up follow it, and the
// last item of each level carries MF_END.
static HMENU BuildMenuLevel(const ResMenuItem *items, int count, int *at)
{
    HMENU menu = new HMENU__;
    while (*at < count) {
        const ResMenuItem &r = items[(*at)++];
        MenuItem item;
        item.flags = r.flags & ~MF_END;
        item.command = r.command;
        item.text = r.text ? r.text : L"";
        if (r.flags & MF_POPUP) {
            item.sub = BuildMenuLevel(items, count, at);
            item.sub->owned = false;
        }
        menu->items.push_back(item);
        if (r.flags & MF_END)
            break;
    }
    return menu;
}

HMENU LoadMenu(HINSTANCE instance, LPCWSTR name)
{
    if (!IS_INTRESOURCE(name))
        return nullptr;
    const ResMenu *res = FindResMenu(instance, (UINT)(uintptr_t)name);
    if (res == nullptr)
        return nullptr;
    int at = 0;
    return BuildMenuLevel(res->items, res->count, &at);
}

HMENU CreateMenu(void)
{
    return new HMENU__;
}

HMENU CreatePopupMenu(void)
{
    return new HMENU__;
}

BOOL AppendMenu(HMENU menu, UINT flags, uintptr_t idOrSub, LPCWSTR text)
{
    if (menu == nullptr)
        return FALSE;
    MenuItem item;
    item.flags = flags & ~MF_END;
    item.text = text ? text : L"";
    if (flags & MF_POPUP) {
        item.sub = (HMENU)idOrSub;
        if (item.sub)
            item.sub->owned = false;
    } else {
        item.command = (UINT)idOrSub;
    }
    menu->items.push_back(item);
    return TRUE;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    if (menu == nullptr || position < 0 || position >= (int)menu->items.size())
        return nullptr;
    return menu->items[position].sub;
}

static void FreeMenu(HMENU menu)
{
    for (MenuItem &item : menu->items)
        if (item.sub)
            FreeMenu(item.sub);
    delete menu;
}

BOOL DestroyMenu(HMENU menu)
{
    // Sub-menus die with the menu that holds them.
    if (menu == nullptr || !menu->owned)
        return FALSE;
    FreeMenu(menu);
    return TRUE;
}

// The item by command (searching sub-menus too) or by position.
static MenuItem *FindItem(HMENU menu, UINT item, UINT flags)
{
    if (menu == nullptr)
        return nullptr;
    if (flags & MF_BYPOSITION)
        return item < menu->items.size() ? &menu->items[item] : nullptr;
    for (MenuItem &m : menu->items) {
        if (!m.sub && !(m.flags & MF_SEPARATOR) && m.command == item)
            return &m;
        if (m.sub)
            if (MenuItem *found = FindItem(m.sub, item, flags))
                return found;
    }
    return nullptr;
}

int EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    MenuItem *m = FindItem(menu, item, flags);
    if (m == nullptr)
        return -1;
    const int old = m->flags & (MF_GRAYED | MF_DISABLED);
    m->flags = (m->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

static bool ItemEnabled(const MenuItem &item)
{
    return !(item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR));
}

// ---- Pop-up menus ----------------------------------------------------------

namespace {

class PopupMenu;
std::vector<PopupMenu *> OpenPopups;

// One open pop-up menu: a box of items drawn over the screen. It covers the
// whole screen so that a tap outside the box dismisses it.
class PopupMenu : public QWidget {
public:
    PopupMenu(HMENU menu, int x, int y, PopupMenu *parentMenu)
        : QWidget(DeviceScreenWidget()), menu_(menu), parentMenu_(parentMenu)
    {
        setGeometry(0, 0, DeviceScreenWidth(), DeviceScreenHeight());
        font_ = LookFont(9, false);
        const QFontMetrics fm(font_);
        rowHeight_ = fm.height() + LookScale(8);
        sepHeight_ = LookScale(7);
        int width = 0, height = 2;
        for (const MenuItem &item : menu_->items) {
            width = std::max(width, fm.horizontalAdvance(ToQString(item.text)));
            height += (item.flags & MF_SEPARATOR) ? sepHeight_ : rowHeight_;
        }
        width += LookScale(40);
        // Keep the box on the screen: move it left or up when it would run off.
        x = std::max(0, std::min(x, DeviceScreenWidth() - width));
        if (y + height > DeviceScreenHeight())
            y = std::max(0, y - height);
        box_ = QRect(x, y, width, height);
        setMouseTracking(true);  // the highlight follows the pointer
        OpenPopups.push_back(this);
        show();
        raise();
    }
    ~PopupMenu() override
    {
        OpenPopups.erase(std::remove(OpenPopups.begin(), OpenPopups.end(), this), OpenPopups.end());
    }

    UINT chosen = 0;
    bool done = false;

    // Closes this menu and every menu it came from with the command.
    void Choose(UINT command)
    {
        for (PopupMenu *m = this; m; m = m->parentMenu_) {
            m->chosen = command;
            m->done = true;
        }
    }
    void Dismiss() { done = true; }

    // Runs the menu until it is done; returns the chosen command or 0.
    UINT Run()
    {
        while (!done)
            PumpModalOnce();
        return chosen;
    }

    void Key(int vk)
    {
        const int n = (int)menu_->items.size();
        if (vk == VK_DOWN || vk == VK_UP) {
            for (int step = 0; step < n; step++) {
                hot_ = (hot_ + (vk == VK_DOWN ? 1 : n - 1) + (hot_ < 0 && vk == VK_UP ? 1 : 0)) % n;
                if (ItemEnabled(menu_->items[hot_]) || menu_->items[hot_].sub)
                    break;
            }
            update();
        } else if (vk == VK_RETURN || vk == VK_RIGHT) {
            if (hot_ >= 0)
                Activate(hot_);
        } else if (vk == VK_ESCAPE || vk == VK_LEFT) {
            Dismiss();
        }
    }

    // Takes a command as the driver's answer; false when it is not here.
    bool Answer(UINT command)
    {
        MenuItem *item = FindItem(menu_, command, MF_BYCOMMAND);
        if (item == nullptr || !ItemEnabled(*item))
            return false;
        Choose(command);
        return true;
    }

    std::string Describe() const
    {
        std::string out = "popup";
        for (const MenuItem &item : menu_->items)
            out += " | " + DescribeItem(item);
        return out + " highlighted=" + std::to_string(hot_);
    }

    static std::string DescribeItem(const MenuItem &item)
    {
        if (item.flags & MF_SEPARATOR)
            return "-";
        std::string s = Narrow(item.text);
        if (item.sub)
            return s + " >";
        s += " (" + std::to_string(item.command) + ")";
        if (!ItemEnabled(item))
            s += " [grayed]";
        return s;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        LookPaintPopupBox(&p, box_, font_);
        int y = box_.top() + 1;
        for (int i = 0; i < (int)menu_->items.size(); i++) {
            const MenuItem &item = menu_->items[i];
            if (item.flags & MF_SEPARATOR) {
                p.setPen(LookColour(LookPart::MenuFrame));
                p.drawLine(box_.left() + 4, y + sepHeight_ / 2, box_.right() - 4, y + sepHeight_ / 2);
                y += sepHeight_;
                continue;
            }
            const QRect row(box_.left() + 1, y, box_.width() - 2, rowHeight_);
            const LookPart text = ItemEnabled(item) || item.sub ? LookPart::Text : LookPart::GrayText;
            LookPaintPopupRow(&p, row, i == hot_, text);
            p.drawText(row.adjusted(LookScale(10), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, ToQString(item.text));
            if (item.sub)
                p.drawText(row.adjusted(0, 0, -LookScale(6), 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("▸"));
            y += rowHeight_;
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint pt = event->position().toPoint();
        if (!box_.contains(pt)) {
            Dismiss();
            return;
        }
        const int i = ItemAt(pt.y());
        if (i >= 0) {
            hot_ = i;
            update();
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QPoint pt = event->position().toPoint();
        if (!box_.contains(pt))
            return;
        const int i = ItemAt(pt.y());
        if (i >= 0)
            Activate(i);
    }

    // Over an item the highlight moves to it; grayed items are passed over
    // as the arrow keys pass them.
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const QPoint pt = event->position().toPoint();
        const int i = box_.contains(pt) ? ItemAt(pt.y()) : -1;
        if (i >= 0 && i != hot_ && (ItemEnabled(menu_->items[i]) || menu_->items[i].sub)) {
            hot_ = i;
            update();
        }
    }

private:
    int ItemAt(int y) const
    {
        int top = box_.top() + 1;
        for (int i = 0; i < (int)menu_->items.size(); i++) {
            const int h = (menu_->items[i].flags & MF_SEPARATOR) ? sepHeight_ : rowHeight_;
            if (y >= top && y < top + h)
                return (menu_->items[i].flags & MF_SEPARATOR) ? -1 : i;
            top += h;
        }
        return -1;
    }

    int ItemTop(int index) const
    {
        int top = box_.top() + 1;
        for (int i = 0; i < index; i++)
            top += (menu_->items[i].flags & MF_SEPARATOR) ? sepHeight_ : rowHeight_;
        return top;
    }

    void Activate(int i)
    {
        const MenuItem &item = menu_->items[i];
        if (item.sub) {
            // A cascaded menu beside this one; what it chooses closes both.
            PopupMenu sub(item.sub, box_.right() - LookScale(8), ItemTop(i), this);
            sub.Run();
            return;
        }
        if (ItemEnabled(item))
            Choose(item.command);
    }

    HMENU menu_;
    PopupMenu *parentMenu_;
    QFont font_;
    QRect box_;
    int rowHeight_ = 20;
    int sepHeight_ = 7;
    int hot_ = -1;
};

}  // namespace

bool PopupKeyInput(int vk)
{
    if (OpenPopups.empty())
        return false;
    OpenPopups.back()->Key(vk);
    return true;
}

std::string DescribePopups()
{
    std::string out;
    for (PopupMenu *m : OpenPopups)
        out += m->Describe() + "\n";
    return out;
}

// The pop-up answers the driver's "answer N" with command N.
static UINT RunPopup(HMENU menu, int x, int y)
{
    PopupMenu popup(menu, x, y, nullptr);
    ModalAnswerer answerer;
    answerer.answer = [](int command) {
        for (auto it = OpenPopups.rbegin(); it != OpenPopups.rend(); ++it)
            if ((*it)->Answer((UINT)command))
                return true;
        return false;
    };
    answerer.describe = [] { return DescribePopups(); };
    PushModal(&answerer);
    int pending;
    if (TakePendingAnswer(&pending))
        answerer.answer(pending);
    const UINT command = popup.Run();
    PopModal(&answerer);
    return command;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, void *)
{
    owner = WindowRecord(owner);
    if (menu == nullptr)
        return FALSE;
    const UINT command = RunPopup(menu, x, y);
    if (flags & TPM_RETURNCMD)
        return (BOOL)command;
    if (command && IsLiveWindow(owner))
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return TRUE;
}

// ---- The menu bar ----------------------------------------------------------

BOOL SHCreateMenuBar(SHMENUBARINFO *info)
{
    if (info == nullptr || !IsLiveWindow(info->hwndParent))
        return FALSE;
    HMENU menu = nullptr;
    if (info->dwFlags & SHCMBF_HMENU)
        menu = (HMENU)(uintptr_t)info->nToolBarId;
    else if (!(info->dwFlags & SHCMBF_EMPTYBAR))
        menu = LoadMenu(info->hInstRes, MAKEINTRESOURCE(info->nToolBarId));
    const int h = DeviceMenuBarHeight();
    HWND bar = WindowRecord(CreateWindowEx(0, L"menu_worker", L"", WS_POPUP, 0, DeviceScreenHeight() - h, DeviceScreenWidth(), h,
                              info->hwndParent, nullptr, info->hInstRes, nullptr));
    if (bar == nullptr)
        return FALSE;
    bar->menu = menu;
    for (int i = 0; i < 2 && menu && i < (int)menu->items.size(); i++)
        bar->softKeyText[i] = menu->items[i].text;
    info->hwndMB = HandleOf(bar);
    if (!(info->dwFlags & SHCMBF_HIDDEN))
        ShowWindow(bar, SW_SHOWNA);
    DeviceActiveWindowChanged();
    return TRUE;
}

HWND MenuBarOf(HWND topLevel)
{
    topLevel = WindowRecord(topLevel);
    for (HWND w : AllWindows())
        if (w->kind == WindowKind::MenuBar && w->owner == topLevel && w->visible)
            return w;
    return nullptr;
}

HWND SHFindMenuBar(HWND window)
{
    window = WindowRecord(window);
    if (!IsLiveWindow(window))
        return nullptr;
    for (HWND w : AllWindows())
        if (w->kind == WindowKind::MenuBar && w->owner == window)
            return HandleOf(w);
    return nullptr;
}

BOOL DrawMenuBar(HWND menuBar)
{
    menuBar = WindowRecord(menuBar);
    if (!IsLiveWindow(menuBar))
        return FALSE;
    RefreshWidget(menuBar);
    return TRUE;
}

// Presses soft key 0 (left) or 1 (right) of the active window's bar.
void PressSoftKey(int index)
{
    HWND bar = MenuBarOf(ActiveTopLevel());
    if (bar == nullptr || bar->menu == nullptr || index >= (int)bar->menu->items.size())
        return;
    const MenuItem &item = bar->menu->items[index];
    HWND owner = bar->owner;
    if (item.sub) {
        const int width = DeviceScreenWidth();
        // The pop-up opens above its key, right-aligned for the right key.
        const int x = index == 0 ? 0 : width;
        const UINT command = RunPopup(item.sub, x, bar->rect.top);
        if (command && IsLiveWindow(owner))
            PostMessage(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    } else if (ItemEnabled(item) && IsLiveWindow(owner)) {
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(item.command, 0), 0);
    }
}

LRESULT MenuBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    hwnd = WindowRecord(hwnd);
    switch (msg) {
    case SHCMBM_GETSUBMENU:
        // lParam names the pop-up by its position: 1 is the right soft key.
        if (hwnd->menu == nullptr)
            return 0;
        for (int i = (int)lParam; i >= 0; i--)
            if (i < (int)hwnd->menu->items.size() && hwnd->menu->items[i].sub)
                return (LRESULT)hwnd->menu->items[i].sub;
        return 0;
    case SHCMBM_GETMENU:
        return (LRESULT)hwnd->menu;
    case SHCMBM_SETBUTTONTEXT:
        if (wParam < 2) {
            hwnd->softKeyText[wParam] = lParam ? (LPCWSTR)lParam : L"";
            RefreshWidget(hwnd);
            return TRUE;
        }
        return FALSE;
    case TB_SETBUTTONINFO: {
        const TBBUTTONINFO *info = (const TBBUTTONINFO *)lParam;
        if (hwnd->menu == nullptr || info == nullptr)
            return FALSE;
        for (int i = 0; i < 2 && i < (int)hwnd->menu->items.size(); i++) {
            const MenuItem &item = hwnd->menu->items[i];
            if (item.sub || item.command != (UINT)wParam)
                continue;
            if (info->dwMask & TBIF_TEXT) {
                hwnd->softKeyText[i] = info->pszText ? info->pszText : L"";
                RefreshWidget(hwnd);
            }
            return TRUE;
        }
        return FALSE;
    }
    case WM_LBUTTONUP: {
        const int x = GET_X_LPARAM(lParam);
        PressSoftKey(x < (hwnd->rect.right - hwnd->rect.left) / 2 ? 0 : 1);
        return 0;
    }
    case WM_PAINT:
        ValidateRect(hwnd, nullptr);
        RefreshWidget(hwnd);
        return 0;
    case WM_DESTROY:
        // The bar does not own the menu: its window destroys that.
        hwnd->menu = nullptr;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void PaintMenuBar(HWND hwnd, QPainter &p)
{
    const int w = hwnd->rect.right - hwnd->rect.left, h = hwnd->rect.bottom - hwnd->rect.top;
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, LookColour(LookPart::BarTop));
    g.setColorAt(1, LookColour(LookPart::BarBottom));
    p.fillRect(0, 0, w, h, g);
    p.setPen(LookColour(LookPart::BarDivider));
    p.drawLine(w / 2, h / 5, w / 2, h - h / 5);
    p.setFont(LookFont(9, true));
    for (int i = 0; i < 2; i++) {
        const bool enabled = hwnd->menu && i < (int)hwnd->menu->items.size() &&
                             (ItemEnabled(hwnd->menu->items[i]) || hwnd->menu->items[i].sub);
        p.setPen(LookColour(enabled ? LookPart::BarText : LookPart::GrayText));
        p.drawText(QRect(i * w / 2, 0, w / 2, h), Qt::AlignCenter, ToQString(hwnd->softKeyText[i]));
    }
}

std::string DescribeMenu(HMENU menu, const std::string &indent)
{
    std::string out;
    if (menu == nullptr)
        return out;
    for (const MenuItem &item : menu->items) {
        out += indent + PopupMenu::DescribeItem(item) + "\n";
        if (item.sub)
            out += DescribeMenu(item.sub, indent + "  ");
    }
    return out;
}
