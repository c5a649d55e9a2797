// The handheld's screen as one desktop window: a task bar on top with the
// active window's title, the work area where the program's windows live,
// and the soft-key bar at the bottom. Keyboard input enters here.
#include "platform/device/device.h"
#include "platform/device/taskbar.h"

#include "platform/base/device_config.h"
#include "platform/device/instance_socket.h"
#include "platform/edb/edb.h"
#include "platform/gdi/gdi_qt.h"
#include "platform/pim/poom.h"
#include "platform/ui/internal.h"
#include "platform/ui/layer_widget.h"
#include "platform/ui/look.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QSettings>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

void CheckStoreChanges();

// The task bar's status and what a tap on it does.
std::wstring StatusText;
void (*StatusTapped)(void) = nullptr;

class DeviceWindow : public QWidget {
public:
    DeviceWindow()
    {
        setWindowTitle(QStringLiteral("Mebirako"));
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_InputMethodEnabled, false);
        resize(DeviceScreenWidth(), DeviceScreenHeight());
        // Below 240 x 232 logical pixels the month grid and its hour scale
        // would no longer fit between the task bar and the soft keys.
        setMinimumSize(MinimumLength(240), MinimumLength(232));
    }

    static int MinimumLength(int logical) { return (logical * DeviceDpi() + 48) / 96; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xFF, 0xFF, 0xFF));
        const int h = DeviceTaskBarHeight();
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, LookColour(LookPart::BarTop));
        g.setColorAt(1, LookColour(LookPart::BarBottom));
        p.fillRect(0, 0, width(), h, g);
        // An empty soft-key bar where the active window has none of its own
        // (a dialog): the screen keeps its shape.
        const int bar = DeviceMenuBarHeight();
        QLinearGradient b(0, height() - bar, 0, height());
        b.setColorAt(0, LookColour(LookPart::BarTop));
        b.setColorAt(1, LookColour(LookPart::BarBottom));
        p.fillRect(0, height() - bar, width(), bar, b);
        HWND active = ActiveTopLevel();
        p.setPen(LookColour(LookPart::BarText));
        p.setFont(LookFont(9, true));
        if (active)
            p.drawText(QRect(LookScale(6), 0, width(), h), Qt::AlignVCenter | Qt::AlignLeft, ToQString(active->text));
        if (!StatusText.empty()) {
            p.setFont(LookFont(8, false));
            p.drawText(QRect(0, 0, width() - LookScale(6), h), Qt::AlignVCenter | Qt::AlignRight,
                       ToQString(StatusText));
        }
    }

    // A tap on the task bar's status.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->position().y() < DeviceTaskBarHeight() && event->position().x() > width() / 2 && StatusTapped &&
            !StatusText.empty())
            StatusTapped();
        else
            QWidget::mousePressEvent(event);
    }

    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Control)
            SetControlKeyDown(false);
    }

    void resizeEvent(QResizeEvent *) override;

    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::ActivationChange && isActiveWindow())
            CheckStoreChanges();
        QWidget::changeEvent(event);
    }

    void closeEvent(QCloseEvent *event) override
    {
        // Closing the desktop window closes the program's windows the way the
        // platform's close does; the program then ends by itself.
        event->ignore();
        DismissTopModal();
        for (HWND w : AllWindows())
            if (!w->parent && w->kind != WindowKind::MenuBar && !w->owner)
                PostMessage(w, WM_CLOSE, 0, 0);
    }
};

DeviceWindow *Screen = nullptr;
bool InstanceServed = false;
QTimer *StoreCheck = nullptr;

// Whether the user pressed anything since the last second's tick, and
// since the program last rested; a start counts as such a press.
bool PressedThisSecond = false, PressedSinceRest = true;

// Looks at the store before each press of a button or key reaches the
// program, so that a tap on a day never shows it as it was.
class StoreCheckOnInput : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
            PressedThisSecond = PressedSinceRest = true;
            CheckStoreChanges();
        }
        return false;
    }
};
StoreCheckOnInput *InputCheck = nullptr;

// Tells the program's window when another program changed the calendar
// store: every second, whenever a window is activated and before input.
// Never while a modal thing is open: the program may hold appointments
// read before.
void CheckStoreChanges()
{
    if (TopModal() != nullptr)
        return;
    if (HWND window = PoomTakeRemoteChange(); window && IsLiveWindow(window)) {
        PressedSinceRest = true;  // the program reads the change
        PostMessage(window, PIM_ITEM_CHANGED_REMOTE, 0, 0);
    }
}

// Once a second: the store's changes, and after a second without a press
// the program rests: what its readings mapped of the store and the memory
// it freed meanwhile go back to the system (else paging through the years
// would keep every page read, and the heap its largest).
void OnSecond()
{
    CheckStoreChanges();
    if (PressedSinceRest && !PressedThisSecond) {
        PoomRest();
        EdbRest();
        malloc_trim(0);
        PressedSinceRest = false;
    }
    PressedThisSecond = false;
}

int VirtualKeyOf(const QKeyEvent *event)
{
    const int k = event->key();
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Tab:
        return VK_TAB;
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_F1:
        return VK_F1;
    case Qt::Key_F2:
        return VK_F2;
    case Qt::Key_F5:
        return VK_F5;
    }
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return k;  // the virtual keys of letters and digits are their capitals
    return 0;
}

void DeviceWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Control) {
        SetControlKeyDown(true);
        return;
    }
    SetControlKeyDown((event->modifiers() & Qt::ControlModifier) != 0);
    const int vk = VirtualKeyOf(event);
    if (PopupKeyInput(vk) || MessageBoxKeyInput(vk))
        return;
    if (vk == VK_F1 || vk == VK_F2) {
        PressSoftKey(vk == VK_F1 ? 0 : 1);
        return;
    }
    std::wstring text;
    if (!ControlKeyDown())
        for (QChar c : event->text())
            if (c.isPrint())
                text += (wchar_t)c.unicode();
    if (vk || !text.empty())
        PostKeyInput(vk, text);
}

// Top-level windows fill the work area; one with a soft-key bar stops above
// it. Soft-key bars sit at the bottom of the screen.
void LayOutTopLevels()
{
    const RECT work = DeviceWorkArea();
    const int bar = DeviceMenuBarHeight();
    for (HWND w : std::vector<HWND>(AllWindows())) {
        if (w->parent || !IsLiveWindow(w))
            continue;
        if (w->kind == WindowKind::MenuBar) {
            MoveWindow(w, 0, DeviceScreenHeight() - bar, DeviceScreenWidth(), bar, TRUE);
            continue;
        }
        if (w->kind == WindowKind::Dialog)
            continue;
        const int bottom = MenuBarOf(w) ? DeviceScreenHeight() - bar : work.bottom;
        MoveWindow(w, work.left, work.top, work.right - work.left, bottom - work.top, TRUE);
    }
}

void DeviceWindow::resizeEvent(QResizeEvent *)
{
    if (width() == DeviceScreenWidth() && height() == DeviceScreenHeight())
        return;
    SetDeviceScreenSize(width(), height());
    LayOutTopLevels();
    update();
}

std::string InstanceSocketName(const std::wstring &className, const std::wstring &title)
{
    std::string name = "mebirako-" + std::to_string(getuid()) + "-";
    for (wchar_t c : className + L"-" + title)
        name += (iswalnum(c) && c < 128) || c == L'-' ? std::string(1, (char)c) : std::to_string((unsigned)c);
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    const std::string dir = runtime && *runtime ? runtime : QDir::tempPath().toStdString();
    return dir + "/" + name;
}

// A handle that stands for a window of another process; SetForegroundWindow
// and SendMessage of WM_COPYDATA understand it.
struct RemoteWindow {
    HWND__ record;
    std::string socket;
};
RemoteWindow Remote;

// The window the instance server stands for: where data that another
// start sends goes.
HWND InstanceWindow = nullptr;

// The longest request line: a WM_COPYDATA of 64 KiB in base64.
const size_t MaxRequestBytes = 100 * 1024;
const DWORD MaxCopyDataBytes = 64 * 1024;

// "KIND BASE64" of a copydata request: delivered to InstanceWindow as
// WM_COPYDATA once the socket's handler has returned, since the window's
// answer may open a modal box. Returns false for a malformed request.
bool DeliverCopyData(const QByteArray &request)
{
    const qsizetype space = request.indexOf(' ');
    bool numeric = false;
    const qulonglong kind = request.left(space).toULongLong(&numeric);
    const QByteArray bytes = QByteArray::fromBase64(request.mid(space + 1));
    if (space <= 0 || !numeric || bytes.size() > (qsizetype)MaxCopyDataBytes)
        return false;
    QTimer::singleShot(0, [kind, bytes] {
        if (!IsLiveWindow(InstanceWindow))
            return;
        QByteArray copy = bytes;
        COPYDATASTRUCT data = {(uintptr_t)kind, (DWORD)copy.size(), copy.data()};
        SendMessage(InstanceWindow, WM_COPYDATA, 0, (LPARAM)&data);
    });
    return true;
}

// Where the window's size, place and shape are kept between runs.
QString WindowStatePath()
{
    const char *config = getenv("XDG_CONFIG_HOME");
    const char *home = getenv("HOME");
    const std::string dir = config && *config ? config : std::string(home ? home : ".") + "/.config";
    return QString::fromStdString(dir + "/mebirako/window.conf");
}

// The size and place of the last run, unless the device's screen is fixed
// (MEBIRAKO_SCREEN) or the driver runs the program.
void RestoreWindowState()
{
    if (DriverActive() || getenv("MEBIRAKO_SCREEN"))
        return;
    const QSettings state(WindowStatePath(), QSettings::IniFormat);
    if (!Screen->restoreGeometry(state.value(QStringLiteral("geometry")).toByteArray()))
        return;
    SetDeviceScreenSize(Screen->width(), Screen->height());
}

void SaveWindowState()
{
    if (DriverActive() || getenv("MEBIRAKO_SCREEN") || !Screen->isVisible())
        return;
    QSettings state(WindowStatePath(), QSettings::IniFormat);
    state.setValue(QStringLiteral("geometry"), Screen->saveGeometry());
    state.sync();
    if (state.status() != QSettings::NoError)
        fprintf(stderr, "mebirako: cannot keep the window's size in %s\n", WindowStatePath().toLocal8Bit().constData());
}

// The lock file of the instance socket this process holds (see
// TakeInstanceLock), for the whole run.
std::string InstanceLockName;
int InstanceLockFile = -1;

// Takes the instance lock of socket name: a file beside the socket, locked
// while this process runs. False when another process holds it (or the
// file cannot be made: the program then runs as if it were alone).
bool TakeInstanceLock(const std::string &name)
{
    const int fd = open((name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return !held;
    }
    if (InstanceLockFile >= 0)
        close(InstanceLockFile);
    InstanceLockFile = fd;
    InstanceLockName = name;
    return true;
}

// The device's screen: made on first use, shown by ShowDeviceScreen.
QWidget *ScreenWidget()
{
    if (Screen == nullptr) {
        Screen = new DeviceWindow;
        if (DriverActive())
            Screen->setAttribute(Qt::WA_DontShowOnScreen);
    }
    return Screen;
}

RECT WorkArea()
{
    return {0, DeviceTaskBarHeight(), DeviceScreenWidth(), DeviceScreenHeight()};
}

void ActiveWindowChanged()
{
    CheckStoreChanges();
    HWND active = ActiveTopLevel();
    for (HWND w : AllWindows())
        if (w->kind == WindowKind::MenuBar && w->widget)
            w->widget->setVisible(w->visible && w->owner == active);
    if (Screen) {
        // The desktop's title bar says what the task bar says.
        Screen->setWindowTitle(active && !active->text.empty() ? ToQString(active->text) : QStringLiteral("Mebirako"));
        Screen->update();
    }
}

void Raise()
{
    if (Screen == nullptr)
        return;
    Screen->showNormal();
    Screen->raise();
    Screen->activateWindow();
}

// Answers another instance's request on the instance socket: "raise", or
// "copydata KIND BASE64" (answered "ok" once taken).
std::string AnswerInstanceRequest(const std::string &line)
{
    const QByteArray request = QByteArray::fromStdString(line).trimmed();
    if (request == "raise")
        Raise();
    else if (request.startsWith("copydata ") && DeliverCopyData(request.mid(9)))
        return "ok";
    return std::string();
}

void RegisterInstance(HWND hwnd)
{
    // The desktop shows the program's icon for the device window.
    if (Screen && hwnd->cls->icon) {
        const QImage icon = GdiIconImage(hwnd->cls->icon);
        if (!icon.isNull())
            Screen->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    }
    if (DriverActive() || InstanceServed)
        return;
    const std::string name = InstanceSocketName(hwnd->cls->name, hwnd->text);
    // Only the holder of the instance lock serves the socket, so a socket
    // left there is a dead instance's and may be removed.
    if (InstanceLockName != name && !TakeInstanceLock(name))
        return;
    if (!ServeInstanceSocket(name, MaxRequestBytes, AnswerInstanceRequest))
        return;
    InstanceServed = true;
    InstanceWindow = hwnd;
}

HWND FindOtherInstance(const std::wstring &className, const std::wstring &title)
{
    if (DriverActive())
        return nullptr;
    const std::string name = InstanceSocketName(className, title);
    // The first instance holds the lock for its whole run: a second start
    // that finds it taken is the second, even when both start at once and
    // the first does not listen yet.
    if (InstanceLockName == name || TakeInstanceLock(name))
        return nullptr;
    Remote.socket = name;
    return &Remote.record;
}

bool RaiseOtherInstance(HWND remote)
{
    if (remote != &Remote.record)
        return false;
    return AskInstance(Remote.socket, "raise", 2000, 0, nullptr);
}

LRESULT SendToOtherInstance(HWND remote, UINT msg, LPARAM lParam)
{
    const COPYDATASTRUCT *data = (const COPYDATASTRUCT *)lParam;
    if (remote != &Remote.record || msg != WM_COPYDATA || data == nullptr || data->cbData > MaxCopyDataBytes ||
        (data->cbData > 0 && data->lpData == nullptr))
        return 0;
    const QByteArray request = "copydata " + QByteArray::number((qulonglong)data->dwData) + ' ' +
                               QByteArray((const char *)data->lpData, (qsizetype)data->cbData).toBase64();
    // The answer comes as soon as the data is taken, before it is handled.
    std::string answer;
    const bool taken = AskInstance(Remote.socket, request.toStdString(), 2000, 2000, &answer) &&
                       answer.compare(0, 2, "ok") == 0;
    return taken ? TRUE : 0;
}

const DeviceDriver ScreenDevice = {ScreenWidget,     WorkArea,          ActiveWindowChanged, Raise,
                                   RegisterInstance, FindOtherInstance, RaiseOtherInstance,  SendToOtherInstance};

}  // namespace

void ShowDeviceScreen()
{
    InstallDeviceDriver(&ScreenDevice);
    ScreenWidget();
    RestoreWindowState();
    Screen->show();
    if (StoreCheck == nullptr) {
        StoreCheck = new QTimer;
        QObject::connect(StoreCheck, &QTimer::timeout, OnSecond);
        StoreCheck->start(1000);
        InputCheck = new StoreCheckOnInput;
        QCoreApplication::instance()->installEventFilter(InputCheck);
    }
}

void DestroyDeviceScreen()
{
    InstanceWindow = nullptr;
    if (Screen)
        SaveWindowState();
    delete StoreCheck;
    StoreCheck = nullptr;
    PressedThisSecond = false;
    PressedSinceRest = true;
    delete InputCheck;  // leaves the application's filters
    InputCheck = nullptr;
    StopInstanceSocket();
    InstanceServed = false;
    delete Screen;
    Screen = nullptr;
    InstallDeviceDriver(nullptr);
}

QImage GrabDeviceScreen()
{
    return ScreenWidget()->grab().toImage();
}

void DeviceSetTaskBarStatus(const std::wstring &text, void (*tapped)(void))
{
    StatusText = text;
    StatusTapped = tapped;
    if (Screen)
        Screen->update(0, 0, Screen->width(), DeviceTaskBarHeight());
}

std::wstring DeviceTaskBarStatus(void)
{
    return StatusText;
}
