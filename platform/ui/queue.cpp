// The message queue, the loop, painting on demand, accelerators, focus and
// activation, and the default window procedure.
#include "platform/ui/internal.h"
#include "platform/ui/layer_widget.h"

#include "platform/base/kernel.h"
#include "platform/base/resource.h"
#include "platform/gdi/gdi_qt.h"

#include <QCoreApplication>
#include <algorithm>
#include <deque>

namespace {

std::deque<MSG> Queue;
bool QuitPosted = false;
int QuitCode = 0;
std::function<void()> IdleHook;
bool DriverRuns = false;  // the headless driver runs the program
std::vector<ModalAnswerer *> Modals;
std::vector<int> PendingAnswers;
// A hold belongs to the press that follows it: a later press without a
// gesture check in between forgets it.
bool HoldIsPending = false;
unsigned PressCount = 0;
unsigned HoldPress = 0;
HWND Active = nullptr;

MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m = {hwnd, message, wParam, lParam, GetTickCount(), {0, 0}};
    return m;
}

bool Matches(const MSG &m, HWND hwnd, UINT first, UINT last)
{
    if (hwnd && m.hwnd != hwnd)
        return false;
    return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
}

// The first window that waits to be painted, parents before children.
HWND FirstInvalidWindow()
{
    for (HWND w : AllWindows())
        if (w->invalid && IsShownOnScreen(w))
            return w;
    return nullptr;
}

// Takes the next message, or makes WM_PAINT when the queue is empty. The
// queue holds records; the program gets the window's handle.
bool NextMessage(MSG *msg, HWND hwnd, UINT first, UINT last, bool remove)
{
    for (auto it = Queue.begin(); it != Queue.end(); ++it)
        if (Matches(*it, hwnd, first, last)) {
            *msg = *it;
            msg->hwnd = HandleOf(it->hwnd);
            if (remove)
                Queue.erase(it);
            return true;
        }
    if (QuitPosted && hwnd == nullptr) {
        *msg = MakeMessage(nullptr, WM_QUIT, (WPARAM)QuitCode, 0);
        if (remove)
            QuitPosted = false;
        return true;
    }
    if (HWND w = FirstInvalidWindow(); w && (hwnd == nullptr || hwnd == w) &&
                                       Matches(MakeMessage(w, WM_PAINT, 0, 0), hwnd, first, last)) {
        *msg = MakeMessage(HandleOf(w), WM_PAINT, 0, 0);
        return true;
    }
    return false;
}

}  // namespace

void DropPostedMessages(HWND record)
{
    Queue.erase(std::remove_if(Queue.begin(), Queue.end(), [record](const MSG &m) { return m.hwnd == record; }),
                Queue.end());
}

bool DriverActive()
{
    return DriverRuns;
}

void SetDriverActive(bool active)
{
    DriverRuns = active;
}

void SetIdleHook(std::function<void()> hook)
{
    IdleHook = std::move(hook);
}

void RunIdle()
{
    if (IdleHook) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (Queue.empty() && !FirstInvalidWindow())
            IdleHook();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } else {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!IsLiveWindow(hwnd))
        return Device().sendToOtherInstance(hwnd, msg, lParam);  // 0 unless another instance's
    hwnd = WindowRecord(hwnd);
    if (hwnd->proc == nullptr)
        return 0;
    return CallProcedure(hwnd->proc, HandleOf(hwnd), msg, wParam, lParam);
}

static void (*OutOfMemoryReport)(HWND) = nullptr;

void SetOutOfMemoryReport(void (*report)(HWND window))
{
    OutOfMemoryReport = report;
}

void ReportOutOfMemory(HWND window)
{
    static bool reporting = false;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    if (OutOfMemoryReport == nullptr || reporting)
        return;  // a report that itself ran out is not reported again
    reporting = true;
    try {
        OutOfMemoryReport(window);
    } catch (const std::bad_alloc &) {
    }
    reporting = false;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    hwnd = WindowRecord(hwnd);
    if (hwnd && !IsLiveWindow(hwnd))
        return FALSE;
    Queue.push_back(MakeMessage(hwnd, msg, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    QuitPosted = true;
    QuitCode = exitCode;
}

BOOL GetMessage(MSG *msg, HWND hwnd, UINT first, UINT last)
{
    hwnd = WindowRecord(hwnd);
    if (hwnd && !IsLiveWindow(hwnd))
        return FALSE;  // a destroyed window's messages never come
    while (!NextMessage(msg, hwnd, first, last, true))
        RunIdle();
    return msg->message != WM_QUIT;
}

BOOL PeekMessage(MSG *msg, HWND hwnd, UINT first, UINT last, UINT remove)
{
    hwnd = WindowRecord(hwnd);
    if (hwnd && !IsLiveWindow(hwnd))
        return FALSE;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return NextMessage(msg, hwnd, first, last, (remove & PM_REMOVE) != 0);
}

// Characters that a key makes, for WM_CHAR.
static wchar_t CharOfKey(WPARAM key)
{
    switch (key) {
    case VK_RETURN:
        return L'\r';
    case VK_BACK:
        return L'\b';
    case VK_ESCAPE:
        return 0x1B;
    case VK_TAB:
        return L'\t';
    }
    return 0;
}

BOOL TranslateMessage(const MSG *msg)
{
    if (msg == nullptr || msg->message != WM_KEYDOWN)
        return FALSE;
    // Printable text arrives with its key as a WM_CHAR right behind it
    // (PostKeyInput); only the control keys are made into characters here.
    if (wchar_t c = CharOfKey(msg->wParam)) {
        PostMessage(msg->hwnd, WM_CHAR, c, 0);
        return TRUE;
    }
    return FALSE;
}

LRESULT DispatchMessage(const MSG *msg)
{
    if (msg == nullptr || !IsLiveWindow(msg->hwnd))
        return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

struct HACCEL__ {
    const ResAccelTable *table;
};

HACCEL LoadAccelerators(HINSTANCE instance, LPCWSTR name)
{
    const ResAccelTable *t = IS_INTRESOURCE(name) ? FindResAccel(instance, (UINT)(uintptr_t)name) : nullptr;
    if (t == nullptr)
        return nullptr;
    static std::vector<std::unique_ptr<HACCEL__>> loaded;
    loaded.push_back(std::make_unique<HACCEL__>(HACCEL__{t}));
    return loaded.back().get();
}

namespace {
bool ControlDown = false;
}

bool ControlKeyDown()
{
    return ControlDown;
}

void SetControlKeyDown(bool down)
{
    ControlDown = down;
}

int TranslateAccelerator(HWND hwnd, HACCEL accel, const MSG *msg)
{
    hwnd = WindowRecord(hwnd);
    if (accel == nullptr || msg == nullptr || msg->message != WM_KEYDOWN || !IsLiveWindow(hwnd))
        return 0;
    const bool control = ControlKeyDown();
    for (int i = 0; i < accel->table->count; i++) {
        const ResAccel &a = accel->table->entries[i];
        if ((a.flags & FVIRTKEY) && a.key == msg->wParam && ((a.flags & FCONTROL) != 0) == control) {
            SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.command, 1), 0);
            return 1;
        }
    }
    return 0;
}

// ---- Painting ----------------------------------------------------------

HDC BeginPaint(HWND hwnd, PAINTSTRUCT *ps)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd) || ps == nullptr)
        return nullptr;
    *ps = {};
    ResizeBacking(hwnd);
    ps->hdc = GdiCreateImageDC(&hwnd->backing);
    ps->rcPaint = {0, 0, hwnd->backing.width(), hwnd->backing.height()};
    if (hwnd->erase)
        ps->fErase = !SendMessage(hwnd, WM_ERASEBKGND, (WPARAM)ps->hdc, 0);
    hwnd->invalid = false;
    hwnd->erase = false;
    return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT *ps)
{
    hwnd = WindowRecord(hwnd);
    if (ps && ps->hdc)
        DeleteDC(ps->hdc);
    if (IsLiveWindow(hwnd))
        RefreshWidget(hwnd);
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    if (hwnd == nullptr)
        return GdiCreateScreenDC();
    if (!IsLiveWindow(hwnd))
        return nullptr;
    ResizeBacking(hwnd);
    return GdiCreateImageDC(&hwnd->backing);
}

int ReleaseDC(HWND hwnd, HDC dc)
{
    hwnd = WindowRecord(hwnd);
    if (dc == nullptr)
        return 0;
    DeleteDC(dc);
    if (IsLiveWindow(hwnd))
        RefreshWidget(hwnd);
    return 1;
}

BOOL InvalidateRect(HWND hwnd, const RECT *, BOOL erase)
{
    hwnd = WindowRecord(hwnd);
    if (hwnd == nullptr) {
        for (HWND w : AllWindows())
            InvalidateRect(w, nullptr, erase);
        return TRUE;
    }
    if (!IsLiveWindow(hwnd))
        return FALSE;
    hwnd->invalid = true;
    hwnd->erase = hwnd->erase || erase;
    RefreshWidget(hwnd);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT *)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd))
        return FALSE;
    hwnd->invalid = false;
    hwnd->erase = false;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd))
        return FALSE;
    // Paints the window and its children now, without the queue.
    std::vector<HWND> order = {hwnd};
    for (size_t i = 0; i < order.size(); i++)
        for (HWND c : order[i]->children)
            order.push_back(c);
    for (HWND w : order)
        if (IsLiveWindow(w) && w->invalid && IsShownOnScreen(w))
            SendMessage(w, WM_PAINT, 0, 0);
    return TRUE;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd))
        return 0;
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = hwnd->cls ? hwnd->cls->background : nullptr;
        if (brush == nullptr)
            return 0;
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect((HDC)wParam, &r, brush);
        return 1;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETTEXT:
        hwnd->text = lParam ? (LPCWSTR)lParam : L"";
        InvalidateRect(hwnd, nullptr, TRUE);
        if (!hwnd->parent)
            DeviceActiveWindowChanged();
        return TRUE;
    case WM_GETTEXT: {
        const int size = (int)wParam;
        LPWSTR buffer = (LPWSTR)lParam;
        if (size <= 0 || buffer == nullptr)
            return 0;
        const int n = std::min<int>(size - 1, (int)hwnd->text.size());
        wmemcpy(buffer, hwnd->text.c_str(), n);
        buffer[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH:
        return (LRESULT)hwnd->text.size();
    case WM_SETFONT:
        hwnd->font = (HFONT)wParam;
        if (lParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return (LRESULT)hwnd->font;
    case WM_MOUSEWHEEL:
        // A window that does not scroll passes the wheel to the one it lies in.
        return hwnd->parent ? SendMessage(hwnd->parent, msg, wParam, lParam) : 0;
    }
    return 0;
}

// ---- Activation ---------------------------------------------------------

HWND ActiveTopLevel()
{
    return IsLiveWindow(Active) ? Active : nullptr;
}

// Makes hwnd the active top-level window; NULL picks the most recently
// created visible one that remains.
void ActivateTopLevel(HWND hwnd)
{
    hwnd = WindowRecord(hwnd);
    if (hwnd == nullptr) {
        const auto &all = AllWindows();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (!(*it)->parent && (*it)->visible && (*it)->kind != WindowKind::MenuBar && !(*it)->destroying) {
                hwnd = *it;
                break;
            }
    }
    HWND old = ActiveTopLevel();
    if (old == hwnd)
        return;
    Active = hwnd;
    if (old && !old->destroying)
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, (LPARAM)HandleOf(hwnd));
    if (hwnd) {
        hwnd->widget->raise();
        SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, (LPARAM)HandleOf(old));
    }
    DeviceActiveWindowChanged();
}

HWND GetActiveWindow(void)
{
    return HandleOf(ActiveTopLevel());
}

// ---- Input -------------------------------------------------------------

static bool TakesPointer(HWND hwnd);

void PostMouseInput(HWND hwnd, UINT message, int x, int y)
{
    hwnd = WindowRecord(hwnd);
    if (message == WM_LBUTTONDOWN)
        PressCount++;
    if (!IsLiveWindow(hwnd))
        return;
    // A disabled window, or one inside a window disabled behind a modal
    // one, takes no taps. A soft-key bar serves its owner and is disabled with it.
    if (!TakesPointer(hwnd))
        return;
    // As on the handheld, a static without SS_NOTIFY is transparent to the
    // stylus: its input goes to the window beneath, its parent, in the
    // parent's client pixels.
    while (hwnd->kind == WindowKind::Static && !(hwnd->style & SS_NOTIFY) && IsLiveWindow(hwnd->parent)) {
        const RECT c = ClientArea(hwnd);
        x += hwnd->rect.left + c.left;
        y += hwnd->rect.top + c.top;
        hwnd = hwnd->parent;
        if (!hwnd->enabled)
            return;
    }
    PostMessage(hwnd, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
}

// Whether a window takes pointer input now: neither it nor a window it lies
// in is disabled.
static bool TakesPointer(HWND hwnd)
{
    for (HWND w = hwnd; w; w = w->parent)
        if (!w->enabled || (w->kind == WindowKind::MenuBar && IsLiveWindow(w->owner) && !w->owner->enabled))
            return false;
    return true;
}

void PostWheelInput(HWND hwnd, int delta, int screenX, int screenY)
{
    hwnd = WindowRecord(hwnd);
    if (!IsLiveWindow(hwnd) || !TakesPointer(hwnd))
        return;
    PostMessage(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)delta), MAKELPARAM(screenX, screenY));
}

void PostKeyInput(int virtualKey, const std::wstring &text)
{
    HWND target = WindowRecord(GetFocus());
    if (!IsLiveWindow(target) || !IsShownOnScreen(target))
        target = ActiveTopLevel();
    // A window disabled behind a modal one hears no keys.
    if (target == nullptr || !target->enabled || !TopLevelOf(target)->enabled)
        return;
    if (virtualKey)
        PostMessage(target, WM_KEYDOWN, virtualKey, 1);
    for (wchar_t c : text)
        PostMessage(target, WM_CHAR, c, 1);
    if (virtualKey)
        PostMessage(target, WM_KEYUP, virtualKey, 1);
}

// ---- Modal things --------------------------------------------------------

void PumpModalOnce()
{
    MSG msg;
    if (NextMessage(&msg, nullptr, 0, 0, true)) {
        if (msg.message == WM_QUIT) {
            // Keep the quit for the outer loop.
            PostQuitMessage((int)msg.wParam);
            return;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        return;
    }
    RunIdle();
}

void PushModal(ModalAnswerer *modal)
{
    Modals.push_back(modal);
}

void PopModal(ModalAnswerer *modal)
{
    Modals.erase(std::remove(Modals.begin(), Modals.end(), modal), Modals.end());
}

ModalAnswerer *TopModal()
{
    return Modals.empty() ? nullptr : Modals.back();
}

void QueueAnswer(int answer)
{
    PendingAnswers.push_back(answer);
}

bool TakePendingAnswer(int *answer)
{
    if (PendingAnswers.empty())
        return false;
    *answer = PendingAnswers.front();
    PendingAnswers.erase(PendingAnswers.begin());
    return true;
}

void SetHoldPending(bool pending)
{
    HoldIsPending = pending;
    HoldPress = PressCount + 1;  // the press about to be posted
}

bool HoldPending()
{
    return HoldIsPending && HoldPress == PressCount;
}

void ResetQueue()
{
    Queue.clear();
    QuitPosted = false;
    QuitCode = 0;
    Modals.clear();
    PendingAnswers.clear();
    HoldIsPending = false;
    Active = nullptr;
}
