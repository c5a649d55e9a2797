// Window classes, window records, geometry, text and the per-window words.
#include "platform/ui/internal.h"
#include "platform/ui/layer_widget.h"

#include "platform/base/device_config.h"

#include <algorithm>
#include <memory>

namespace {

std::vector<std::unique_ptr<WindowClass>> Classes;
std::vector<HWND> Windows;
HWND FocusWindow = nullptr;

// The handle table: a slot holds the record of a live window (or none) and
// its generation, which moves on each time a window leaves it. A handle is
// HandleTag | generation << 24 | index << 2: never a valid address, so that
// a record pointer and a handle cannot be mistaken for each other, and with
// its lowest bits free (SetForegroundWindow's flag).
struct HandleSlot {
    HWND record = nullptr;
    uint32_t generation = 1;
};
std::vector<HandleSlot> Slots;
std::vector<uint32_t> FreeSlots;
constexpr uintptr_t HandleTag = (uintptr_t)1 << 62;
constexpr uint32_t SlotLimit = 1u << 22;

// Gives record a slot. False when every slot is taken.
bool TakeSlot(HWND record)
{
    if (FreeSlots.empty()) {
        if (Slots.size() >= SlotLimit)
            return false;
        Slots.emplace_back();
        FreeSlots.push_back((uint32_t)Slots.size() - 1);
    }
    record->slot = FreeSlots.back();
    FreeSlots.pop_back();
    Slots[record->slot].record = record;
    return true;
}

// Empties record's slot: every handle of it is stale from now on.
void ReleaseSlot(HWND record)
{
    HandleSlot &s = Slots[record->slot];
    s.record = nullptr;
    s.generation = s.generation == UINT32_MAX ? 1 : s.generation + 1;
    FreeSlots.push_back(record->slot);
}

WindowClass *FindClass(LPCWSTR name)
{
    if (name == nullptr)
        return nullptr;
    for (auto &c : Classes)
        if (c->name == name)
            return c.get();
    return nullptr;
}

// Case-insensitive match for the built-in control classes ("BUTTON",
// "button", "ListBox" all name the same class).
WindowClass *FindClassNoCase(LPCWSTR name)
{
    if (WindowClass *c = FindClass(name))
        return c;
    if (name == nullptr)
        return nullptr;
    for (auto &c : Classes)
        if (wcscasecmp(c->name.c_str(), name) == 0)
            return c.get();
    return nullptr;
}

WindowKind KindOfClass(const WindowClass *cls)
{
    if (cls->proc == ButtonProc)
        return WindowKind::Button;
    if (cls->proc == StaticProc)
        return WindowKind::Static;
    if (cls->proc == ListBoxProc)
        return WindowKind::ListBox;
    if (cls->proc == MenuBarProc)
        return WindowKind::MenuBar;
    if (cls->proc == DialogWindowProc)
        return WindowKind::Dialog;
    return WindowKind::Plain;
}

void SendSize(HWND hwnd)
{
    RECT c = ClientArea(hwnd);
    SendMessage(hwnd, WM_SIZE, 0, MAKELPARAM(c.right - c.left, c.bottom - c.top));
}

}  // namespace

const std::vector<HWND> &AllWindows()
{
    return Windows;
}

// What a stale handle decodes to: a record of no live window (never in
// Windows), so that every check of liveness refuses it while NULL keeps its
// own meaning (no window) where a function gives it one.
HWND__ StaleWindow;

HWND HandleOf(HWND record)
{
    if (record == nullptr)
        return nullptr;
    if (record == &StaleWindow)
        return (HWND)HandleTag;  // generation 0: no slot ever has it
    return (HWND)(HandleTag | (uintptr_t)Slots[record->slot].generation << 24 | (uintptr_t)record->slot << 2);
}

HWND WindowRecord(HWND handle)
{
    const uintptr_t v = (uintptr_t)handle;
    if (v & HandleTag) {
        const uint32_t index = (uint32_t)((v >> 2) & (SlotLimit - 1));
        const uint32_t generation = (uint32_t)(v >> 24);
        if ((v & 3) != 0 || index >= Slots.size() || Slots[index].generation != generation ||
            Slots[index].record == nullptr)
            return &StaleWindow;
        return Slots[index].record;
    }
    if (handle == nullptr)
        return nullptr;
    return std::find(Windows.begin(), Windows.end(), handle) != Windows.end() ? handle : &StaleWindow;
}

bool IsLiveWindow(HWND hwnd)
{
    const HWND record = WindowRecord(hwnd);
    return record != nullptr && record != &StaleWindow;
}

HWND TopLevelOf(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    while (hwnd && hwnd->parent)
        hwnd = hwnd->parent;
    return hwnd;
}

bool IsShownOnScreen(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    for (; hwnd; hwnd = hwnd->parent)
        if (!hwnd->visible)
            return false;
    return true;
}

int BorderWidth(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    return (hwnd->style & (WS_BORDER | WS_DLGFRAME)) || (hwnd->exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) ? 1 : 0;
}

int ScrollBarWidth(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    if (!(hwnd->style & WS_VSCROLL))
        return 0;
    // A list shows its scroll bar only while its rows do not fit.
    if (hwnd->kind == WindowKind::ListBox) {
        const int inner = hwnd->rect.bottom - hwnd->rect.top - 2 * BorderWidth(hwnd);
        if ((long)hwnd->rows.size() * hwnd->rowHeight <= inner)
            return 0;
    }
    return GetSystemMetrics(SM_CXVSCROLL);
}

int CaptionHeight(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    return (hwnd->style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
}

RECT ClientArea(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    const int b = BorderWidth(hwnd);
    RECT r = {b, b + CaptionHeight(hwnd), hwnd->rect.right - hwnd->rect.left - b - ScrollBarWidth(hwnd),
              hwnd->rect.bottom - hwnd->rect.top - b};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

// Places a window's widget: a child's position is in its parent's client
// area, which starts inside the parent's frame and caption.
static void PlaceWidget(HWND hwnd)
{
    int x = hwnd->rect.left, y = hwnd->rect.top;
    if (hwnd->parent) {
        const RECT c = ClientArea(hwnd->parent);
        x += c.left;
        y += c.top;
    }
    hwnd->widget->setGeometry(x, y, std::max<int>(0, hwnd->rect.right - hwnd->rect.left),
                              std::max<int>(0, hwnd->rect.bottom - hwnd->rect.top));
}

void NoteBackingSize(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    const RECT c = ClientArea(hwnd);
    const QSize size(std::max<int>(1, c.right - c.left), std::max<int>(1, c.bottom - c.top));
    if (hwnd->backingSize != size) {
        hwnd->backingSize = size;
        hwnd->backing = QImage();
        hwnd->invalid = true;
        hwnd->erase = true;
    }
}

void MakeBacking(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    if (hwnd->backing.isNull() && !hwnd->backingSize.isEmpty()) {
        QImage image(hwnd->backingSize, QImage::Format_RGB32);
        image.fill(Qt::white);
        hwnd->backing = image;
    }
}

void ResizeBacking(HWND hwnd)
{
    NoteBackingSize(hwnd);
    MakeBacking(hwnd);
}

void RefreshWidget(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    if (hwnd->widget)
        hwnd->widget->update();
}

ATOM RegisterClass(const WNDCLASS *wc)
{
    if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr ||
        FindClass(wc->lpszClassName))
        return 0;
    auto cls = std::make_unique<WindowClass>();
    cls->name = wc->lpszClassName;
    cls->proc = wc->lpfnWndProc;
    cls->style = wc->style;
    cls->icon = wc->hIcon;
    cls->background = wc->hbrBackground;
    cls->instance = wc->hInstance;
    Classes.push_back(std::move(cls));
    return (ATOM)(0xC000 + Classes.size());
}

HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void *param)
{
    parent = WindowRecord(parent);
    RegisterBuiltInClasses();
    WindowClass *cls = FindClassNoCase(className);
    if (cls == nullptr || (parent && !IsLiveWindow(parent)))
        return nullptr;
    const bool child = (style & WS_CHILD) != 0;
    if (child && parent == nullptr)
        return nullptr;

    HWND hwnd = new HWND__;
    if (!TakeSlot(hwnd)) {
        delete hwnd;
        return nullptr;
    }
    hwnd->cls = cls;
    hwnd->proc = cls->proc;
    hwnd->kind = KindOfClass(cls);
    hwnd->style = style & ~WS_VISIBLE;
    hwnd->exStyle = exStyle;
    hwnd->text = title ? title : L"";
    hwnd->instance = instance;
    hwnd->enabled = !(style & WS_DISABLED);
    if (child) {
        hwnd->parent = parent;
        hwnd->id = (int)(intptr_t)menuOrId;
        parent->children.push_back(hwnd);
    } else {
        hwnd->owner = parent;
    }
    const RECT work = DeviceWorkArea();
    if (!child && x == CW_USEDEFAULT) {
        x = work.left;
        y = work.top;
    }
    if (!child && width == CW_USEDEFAULT) {
        width = work.right - work.left;
        height = work.bottom - work.top;
    }
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (width == CW_USEDEFAULT)
        width = height = 0;
    hwnd->rect = {x, y, x + width, y + height};
    Windows.push_back(hwnd);
    NoteBackingSize(hwnd);
    hwnd->widget = new LayerWidget(hwnd, child ? parent->widget : DeviceScreenWidget());
    PlaceWidget(hwnd);

    struct {
        void *lpCreateParams;
    } create = {param};
    if (SendMessage(hwnd, WM_CREATE, 0, (LPARAM)&create) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsLiveWindow(hwnd))
        return nullptr;
    SendSize(hwnd);
    if (!child && hwnd->kind == WindowKind::Plain && hwnd->owner == nullptr)
        Device().registerInstance(hwnd);
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return HandleOf(hwnd);
}

static void DetachFromParent(HWND hwnd)
{
    if (hwnd->parent) {
        auto &siblings = hwnd->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    }
}

BOOL DestroyWindow(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd) || hwnd->destroying)
        return FALSE;
    hwnd->destroying = true;
    const bool wasActive = ActiveTopLevel() == hwnd;
    if (hwnd->visible && !hwnd->parent)
        hwnd->visible = false;
    // Windows it owns (menu bars, dialogs) go first, then the window itself
    // hears WM_DESTROY while its children still exist, then the children.
    for (HWND w : std::vector<HWND>(Windows))
        if (IsLiveWindow(w) && w->owner == hwnd && !w->parent)
            DestroyWindow(w);
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    for (HWND c : std::vector<HWND>(hwnd->children))
        DestroyWindow(c);
    if (FocusWindow == hwnd)
        FocusWindow = nullptr;
    if (hwnd->ownFont)
        DeleteObject(hwnd->ownFont);
    if (hwnd->controlData && hwnd->freeControlData)
        hwnd->freeControlData(hwnd->controlData);
    DetachFromParent(hwnd);
    Windows.erase(std::remove(Windows.begin(), Windows.end(), hwnd), Windows.end());
    DropPostedMessages(hwnd);
    ReleaseSlot(hwnd);
    if (hwnd->widget) {
        hwnd->widget->detach();
        hwnd->widget->hide();
        hwnd->widget->deleteLater();
    }
    delete hwnd;
    if (wasActive)
        ActivateTopLevel(nullptr);
    DeviceActiveWindowChanged();
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    return IsLiveWindow(hwnd);
}

BOOL ShowWindow(HWND hwnd, int command)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd))
        return FALSE;
    const bool was = hwnd->visible;
    const bool show = command != SW_HIDE;
    if (was == show)
        return was;
    hwnd->visible = show;
    if (show)
        hwnd->style |= WS_VISIBLE;
    else
        hwnd->style &= ~WS_VISIBLE;
    SendMessage(hwnd, WM_SHOWWINDOW, show, 0);
    if (!IsLiveWindow(hwnd))
        return was;
    hwnd->widget->setVisible(show);
    if (show) {
        hwnd->invalid = true;
        hwnd->erase = true;
    }
    if (!hwnd->parent && hwnd->kind != WindowKind::MenuBar) {
        if (show)
            ActivateTopLevel(hwnd);
        else if (ActiveTopLevel() == hwnd)
            ActivateTopLevel(nullptr);
    }
    DeviceActiveWindowChanged();
    return was;
}

BOOL IsWindowVisible(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    return IsLiveWindow(hwnd) && IsShownOnScreen(hwnd);
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd))
        return FALSE;
    const bool was = !hwnd->enabled;
    hwnd->enabled = enable != 0;
    if (enable)
        hwnd->style &= ~WS_DISABLED;
    else
        hwnd->style |= WS_DISABLED;
    InvalidateRect(hwnd, nullptr, TRUE);
    SendMessage(hwnd, WM_ENABLE, enable, 0);
    return was;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    return IsLiveWindow(hwnd) && hwnd->enabled;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd))
        return FALSE;
    const bool resized = width != hwnd->rect.right - hwnd->rect.left ||
                         height != hwnd->rect.bottom - hwnd->rect.top;
    const bool moved = x != hwnd->rect.left || y != hwnd->rect.top;
    hwnd->rect = {x, y, x + width, y + height};
    PlaceWidget(hwnd);
    NoteBackingSize(hwnd);
    if (repaint || resized)
        InvalidateRect(hwnd, nullptr, TRUE);
    if (moved)
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
    if (resized && IsLiveWindow(hwnd))
        SendSize(hwnd);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int width, int height, UINT flags)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd))
        return FALSE;
    if (flags & SWP_NOMOVE) {
        x = hwnd->rect.left;
        y = hwnd->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        width = hwnd->rect.right - hwnd->rect.left;
        height = hwnd->rect.bottom - hwnd->rect.top;
    }
    MoveWindow(hwnd, x, y, width, height, !(flags & SWP_NOREDRAW));
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

// Screen position of a window's top-left corner (outer rectangle).
static POINT WindowOrigin(HWND hwnd)
{
    POINT p = {hwnd->rect.left, hwnd->rect.top};
    for (HWND parent = hwnd->parent; parent; parent = parent->parent) {
        const RECT c = ClientArea(parent);
        p.x += parent->rect.left + c.left;
        p.y += parent->rect.top + c.top;
    }
    return p;
}

BOOL GetWindowRect(HWND hwnd, RECT *rect)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd) || rect == nullptr)
        return FALSE;
    const POINT o = WindowOrigin(hwnd);
    *rect = {o.x, o.y, o.x + hwnd->rect.right - hwnd->rect.left, o.y + hwnd->rect.bottom - hwnd->rect.top};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT *rect)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd) || rect == nullptr)
        return FALSE;
    const RECT c = ClientArea(hwnd);
    *rect = {0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT *pt)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd) || pt == nullptr)
        return FALSE;
    const POINT o = WindowOrigin(hwnd);
    const RECT c = ClientArea(hwnd);
    pt->x += o.x + c.left;
    pt->y += o.y + c.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT *pt)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd) || pt == nullptr)
        return FALSE;
    const POINT o = WindowOrigin(hwnd);
    const RECT c = ClientArea(hwnd);
    pt->x -= o.x + c.left;
    pt->y -= o.y + c.top;
    return TRUE;
}

BOOL SetWindowText(HWND hwnd, LPCWSTR text)
{
    hwnd = WindowRecord(hwnd);
    return IsLiveWindow(hwnd) && SendMessage(hwnd, WM_SETTEXT, 0, (LPARAM)text);
}

int GetWindowText(HWND hwnd, LPWSTR buffer, int size)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd) || buffer == nullptr || size <= 0)
        return 0;
    return (int)SendMessage(hwnd, WM_GETTEXT, size, (LPARAM)buffer);
}

int GetWindowTextLength(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    return IsLiveWindow(hwnd) ? (int)SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0) : 0;
}

intptr_t GetWindowLong(HWND hwnd, int index)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd))
        return 0;
    if (hwnd->kind == WindowKind::Dialog) {
        if (index == DWL_MSGRESULT)
            return hwnd->msgResult;
        if (index == DWL_USER)
            return hwnd->dialogUser;
        if (index == DWL_DLGPROC)
            return (intptr_t)hwnd->dialogProc;
    }
    switch (index) {
    case GWL_WNDPROC:
        return (intptr_t)hwnd->proc;
    case GWL_ID:
        return hwnd->id;
    case GWL_STYLE:
        return hwnd->style | (hwnd->visible ? WS_VISIBLE : 0);
    case GWL_EXSTYLE:
        return hwnd->exStyle;
    case GWL_USERDATA:
        return hwnd->userData;
    case GWL_HINSTANCE:
        return (intptr_t)hwnd->instance;
    }
    return 0;
}

intptr_t SetWindowLong(HWND hwnd, int index, intptr_t value)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd))
        return 0;
    const intptr_t old = GetWindowLong(hwnd, index);
    if (hwnd->kind == WindowKind::Dialog && (index == DWL_MSGRESULT || index == DWL_USER || index == DWL_DLGPROC)) {
        if (index == DWL_MSGRESULT)
            hwnd->msgResult = value;
        else if (index == DWL_USER)
            hwnd->dialogUser = value;
        else
            hwnd->dialogProc = (DLGPROC)value;
        return old;
    }
    switch (index) {
    case GWL_WNDPROC:
        hwnd->proc = (WNDPROC)value;
        break;
    case GWL_ID:
        hwnd->id = (int)value;
        break;
    case GWL_STYLE:
        hwnd->style = (DWORD)value & ~WS_VISIBLE;
        break;
    case GWL_EXSTYLE:
        hwnd->exStyle = (DWORD)value;
        break;
    case GWL_USERDATA:
        hwnd->userData = value;
        break;
    }
    return old;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    hwnd = WindowRecord(hwnd);
    return proc && IsLiveWindow(hwnd) ? CallProcedure(proc, HandleOf(hwnd), msg, wParam, lParam) : 0;
}

HWND GetParent(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd))
        return nullptr;
    return HandleOf(hwnd->parent ? hwnd->parent : hwnd->owner);
}

HWND GetDlgItem(HWND dialog, int id)
{
    dialog = WindowRecord(dialog);
    if (!IsLiveWindow(dialog))
        return nullptr;
    for (HWND c : dialog->children)
        if (c->id == id)
            return HandleOf(c);
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    return IsLiveWindow(hwnd) ? hwnd->id : 0;
}

HWND SetFocus(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    HWND old = FocusWindow;
    if (hwnd && !IsLiveWindow(hwnd))
        return nullptr;
    if (old == hwnd)
        return HandleOf(old);
    FocusWindow = hwnd;
    if (old && IsLiveWindow(old))
        SendMessage(old, WM_KILLFOCUS, (WPARAM)HandleOf(hwnd), 0);
    if (hwnd && IsLiveWindow(hwnd))
        SendMessage(hwnd, WM_SETFOCUS, (WPARAM)HandleOf(old), 0);
    return HandleOf(old);
}

HWND GetFocus(void)
{
    return HandleOf(FocusWindow);
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return DeviceScreenWidth();
    case SM_CYSCREEN:
        return DeviceScreenHeight();
    case SM_CXVSCROLL:
        return (13 * DeviceDpi() + 48) / 96;
    case SM_CYCAPTION:
        return (26 * DeviceDpi() + 48) / 96;
    }
    return 0;
}

void ResetWindowSystem()
{
    for (HWND w : std::vector<HWND>(Windows))
        if (IsLiveWindow(w) && !w->parent)
            DestroyWindow(w);
    for (HWND w : std::vector<HWND>(Windows))
        DestroyWindow(w);
    Classes.clear();
    FocusWindow = nullptr;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    // The lowest bit asks for the owned pop-ups too; they come along anyway.
    hwnd = (HWND)((uintptr_t)hwnd & ~(uintptr_t)1);
    if (Device().raiseOtherInstance(hwnd))
        return TRUE;
    if (!IsLiveWindow(hwnd))
        return FALSE;
    ActivateTopLevel(TopLevelOf(hwnd));
    Device().raise();
    return TRUE;
}

HWND FindWindow(LPCWSTR className, LPCWSTR title)
{
    for (HWND w : AllWindows())
        if (!w->parent && w->kind != WindowKind::MenuBar && (!className || w->cls->name == className) &&
            (!title || w->text == title))
            return HandleOf(w);
    if (className && title)
        return Device().findOtherInstance(className, title);
    return nullptr;
}
