#include "platform/apptscreens/screen_window.h"

#include "platform/base/device_config.h"
#include "platform/ui/internal.h"
#include "platform/ui/layer_widget.h"
#include "platform/ui/look.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollArea>

namespace {

struct ScreenState {
    int command = 0;
    QWidget *content = nullptr;
    QWidget *firstField = nullptr;  // takes the keyboard when the screen opens
    int commands[2] = {0, 0};       // what its two soft keys give
};

ScreenState *StateOf(HWND hwnd)
{
    return static_cast<ScreenState *>(hwnd->controlData);
}

LRESULT ScreenWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    hwnd = WindowRecord(hwnd);
    ScreenState *state = StateOf(hwnd);
    switch (msg) {
    case WM_COMMAND:
        if (state && (LOWORD(wParam) == state->commands[0] || LOWORD(wParam) == state->commands[1]))
            state->command = LOWORD(wParam);
        return 0;
    case WM_SIZE:
        if (state && state->content)
            state->content->setGeometry(0, 0, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_CLOSE:
        if (state)
            state->command = state->commands[1];
        return 0;
    case WM_KEYDOWN:
        // Escape is the right soft key (OK on the summary, キャンセル in the
        // editor). Enter and the arrows belong to the fields; nothing here
        // acts on them, so Enter can never confirm the screen by accident.
        if (wParam == VK_ESCAPE && state)
            state->command = state->commands[1];
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND PimScreenCreate(HWND owner, const wchar_t *title, const wchar_t *left, int leftCommand, const wchar_t *right,
                     int rightCommand)
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = ScreenWindowProc;
    wc.lpszClassName = L"pim_screen";
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    RegisterClass(&wc);  // refused, harmlessly, once registered
    HWND screen = WindowRecord(CreateWindowEx(0, L"pim_screen", title, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, IsLiveWindow(owner) ? TopLevelOf(owner) : nullptr, nullptr, nullptr,
                                 nullptr));
    if (screen == nullptr)
        return nullptr;
    auto *state = new ScreenState;
    state->commands[0] = leftCommand;
    state->commands[1] = rightCommand;
    screen->controlData = state;
    screen->freeControlData = [](void *p) { delete static_cast<ScreenState *>(p); };
    HMENU menu = CreateMenu();
    AppendMenu(menu, MF_STRING, (uintptr_t)leftCommand, left);
    AppendMenu(menu, MF_STRING, (uintptr_t)rightCommand, right);
    SHMENUBARINFO info = {};
    info.cbSize = sizeof info;
    info.hwndParent = screen;
    info.dwFlags = SHCMBF_HMENU;
    info.nToolBarId = (uintptr_t)menu;
    SHCreateMenuBar(&info);
    const RECT work = DeviceWorkArea();
    MoveWindow(screen, work.left, work.top, work.right - work.left, work.bottom - work.top - DeviceMenuBarHeight(),
               FALSE);
    return screen;
}

void PimScreenDestroy(HWND screen)
{
    HWND bar = MenuBarOf(screen);
    HMENU menu = bar ? bar->menu : nullptr;
    DestroyWindow(screen);
    DestroyMenu(menu);
}

void PimScreenSetFirstField(HWND screen, QWidget *field)
{
    StateOf(screen)->firstField = field;
}

void PimScreenFinish(HWND screen, int command)
{
    if (ScreenState *state = IsLiveWindow(screen) ? StateOf(screen) : nullptr)
        state->command = command;
}

int PimScreenRun(HWND screen)
{
    HWND owner = screen->owner;
    if (owner)
        EnableWindow(owner, FALSE);
    ShowWindow(screen, SW_SHOW);
    SetFocus(screen);  // keys the fields pass on come here, not to the window behind
    ScreenState *state = StateOf(screen);
    state->content->show();
    if (state->firstField && !state->content->focusWidget())
        state->firstField->setFocus(Qt::OtherFocusReason);
    ModalAnswerer answerer;
    answerer.answer = [state](int command) {
        if (command != state->commands[0] && command != state->commands[1])
            return false;
        state->command = command;
        return true;
    };
    answerer.describe = [screen] { return "screen title=\"" + Narrow(screen->text) + "\""; };
    PushModal(&answerer);
    int pending;
    if (TakePendingAnswer(&pending))
        answerer.answer(pending);
    state->command = 0;
    while (state->command == 0)
        PumpModalOnce();
    PopModal(&answerer);
    if (owner && IsLiveWindow(owner))
        EnableWindow(owner, TRUE);
    return state->command;
}

void PimScreenReactivateOwner(HWND owner)
{
    if (IsLiveWindow(owner)) {
        ActivateTopLevel(TopLevelOf(owner));
        SetFocus(TopLevelOf(owner));
    }
}

QScrollArea *PimScreenContent(HWND screen)
{
    if (StateOf(screen)->content)
        return static_cast<QScrollArea *>(StateOf(screen)->content);
    auto *scroll = new QScrollArea(screen->widget);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFont(LookFont(9, false));
    RECT c;
    GetClientRect(screen, &c);
    scroll->setGeometry(0, 0, c.right, c.bottom);
    StateOf(screen)->content = scroll;
    return scroll;
}

bool CompositionGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::InputMethod) {
        auto *im = static_cast<QInputMethodEvent *>(event);
        composing_[watched] = im->preeditString();
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && !composing_[watched].isEmpty()) {
            QInputMethodEvent commit;
            commit.setCommitString(composing_[watched]);
            composing_[watched].clear();
            QCoreApplication::sendEvent(watched, &commit);
            return true;
        }
        if (enter && onEnter)
            onEnter(watched);
        if (enter)
            return true;  // a bare Enter never reaches the window behind
    }
    return false;
}
