// The headless driver: runs the real program in this process and plays a
// script against it. Each command runs when the program is idle (its queue
// empty, every window painted), so a script sees the program exactly as a
// user would after each step, with no timing guesswork.
#include "platform/device/device.h"
#include "platform/device/taskbar.h"

#include "platform/apptscreens/appt_screens.h"
#include "platform/base/device_config.h"
#include "platform/base/kernel.h"
#include "platform/gdi/gdi_qt.h"
#include "platform/ui/internal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

std::map<std::string, std::function<std::string(const std::string &)>> &Registered()
{
    static std::map<std::string, std::function<std::string(const std::string &)>> commands;
    return commands;
}

struct KeyName {
    const char *name;
    int qtKey;
};
const KeyName KeyNames[] = {
    {"Enter", Qt::Key_Return}, {"Return", Qt::Key_Return}, {"Left", Qt::Key_Left},     {"Right", Qt::Key_Right},
    {"Up", Qt::Key_Up},        {"Down", Qt::Key_Down},     {"F1", Qt::Key_F1},         {"F2", Qt::Key_F2},
    {"Escape", Qt::Key_Escape}, {"Tab", Qt::Key_Tab},      {"Backspace", Qt::Key_Backspace},
    {"Delete", Qt::Key_Delete}, {"Home", Qt::Key_Home},    {"End", Qt::Key_End},       {"Space", Qt::Key_Space},
    {"PageUp", Qt::Key_PageUp}, {"PageDown", Qt::Key_PageDown}, {"F5", Qt::Key_F5},
};

class Driver {
public:
    Driver(const std::string &script, std::string *output, std::string *errors)
        : output_(output), errors_(errors)
    {
        std::istringstream in(script);
        std::string line;
        while (std::getline(in, line))
            lines_.push_back(line);
    }

    bool failed() const { return failed_; }

    // One step, run when the program is idle.
    void Step()
    {
        if (waiting_.isValid()) {
            if (waiting_.elapsed() < waitMs_) {
                QThread::msleep(2);
                return;
            }
            waiting_.invalidate();
        }
        if (next_ < lines_.size()) {
            const size_t number = ++next_;
            Run(lines_[number - 1], number);
            return;
        }
        Finish();
    }

private:
    void Fail(size_t line, const std::string &what)
    {
        failed_ = true;
        *errors_ += "line " + std::to_string(line) + ": " + what + "\n";
    }

    // The script is done (or failed): end the program as a user would close
    // it, then force the end if it will not go.
    void Finish()
    {
        if (DismissTopModal())
            return;
        if (finishRounds_++ == 0) {
            for (HWND w : std::vector<HWND>(AllWindows()))
                if (IsLiveWindow(w) && !w->parent && w->kind != WindowKind::MenuBar && !w->owner)
                    PostMessage(w, WM_CLOSE, 0, 0);
        } else if (finishRounds_ > 50) {
            PostQuitMessage(0);
        }
    }

    void Run(const std::string &line, size_t number)
    {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        if (verb.empty() || verb[0] == '#')
            return;
        std::string rest;
        std::getline(in, rest);
        while (!rest.empty() && rest[0] == ' ')
            rest.erase(0, 1);
        if (failed_)
            return;
        if (verb == "tap" || verb == "hold" || verb == "dblclick" || verb == "hover") {
            int x, y;
            if (sscanf(rest.c_str(), "%d %d", &x, &y) != 2)
                return Fail(number, verb + " needs X Y");
            if (verb == "hover")
                Hover(x, y);
            else
                Tap(x, y, verb == "hold", verb == "dblclick");
        } else if (verb == "wheel") {
            int delta, x, y;
            if (sscanf(rest.c_str(), "%d %d %d", &delta, &x, &y) != 3)
                return Fail(number, "wheel needs DELTA X Y");
            Wheel(delta, x, y);
        } else if (verb == "key") {
            if (!Key(rest))
                return Fail(number, "unknown key '" + rest + "'");
        } else if (verb == "text" || verb == "preedit") {
            if (!InputMethodText(rest, verb == "text"))
                return Fail(number, "no text field has the focus");
        } else if (verb == "command") {
            HWND target = ActiveTopLevel();
            if (target == nullptr)
                return Fail(number, "no window for the command");
            PostMessage(target, WM_COMMAND, MAKEWPARAM(atoi(rest.c_str()), 0), 0);
        } else if (verb == "answer") {
            const int answer = atoi(rest.c_str());
            if (ModalAnswerer *modal = TopModal()) {
                if (!modal->answer(answer))
                    return Fail(number, "the open " + modal->describe() + " has no answer " + rest);
            } else {
                QueueAnswer(answer);
            }
        } else if (verb == "wait") {
            waitMs_ = atoi(rest.c_str());
            waiting_.start();
        } else if (verb == "clock" && rest.empty()) {
            SYSTEMTIME now;
            GetLocalTime(&now);
            char text[48];
            snprintf(text, sizeof text, "clock=%04d-%02d-%02dT%02d:%02d:%02d\n", now.wYear, now.wMonth, now.wDay,
                     now.wHour, now.wMinute, now.wSecond);
            *output_ += text;
        } else if (verb == "clock") {
            SYSTEMTIME t = {};
            int y, mo, d, h, mi, sec = 0;
            const int n = sscanf(rest.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &sec);
            t.wYear = (WORD)y, t.wMonth = (WORD)mo, t.wDay = (WORD)d, t.wHour = (WORD)h, t.wMinute = (WORD)mi;
            t.wSecond = (WORD)sec;
            // As the user sets the device's clock (or it wakes from a sleep).
            if (n < 5 || y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0 || !SetLocalTime(&t))
                return Fail(number, "clock needs YYYY-MM-DDTHH:MM");
        } else if (verb == "screen") {
            int w, h;
            if (sscanf(rest.c_str(), "%dx%d", &w, &h) != 2 || w < 160 || h < 160)
                return Fail(number, "screen needs WIDTHxHEIGHT");
            // As a user turns the device or resizes its window.
            DeviceScreenWidget()->resize(w, h);
        } else if (verb == "shot") {
            if (rest.empty() || !GrabDeviceScreen().save(QString::fromStdString(rest), "PNG"))
                return Fail(number, "cannot write the screenshot '" + rest + "'");
        } else if (verb == "dump") {
            *output_ += DescribeWindows();
            if (QToolTip::isVisible())
                *output_ += "tooltip \"" + QToolTip::text().toStdString() + "\"\n";
            if (ModalAnswerer *modal = TopModal())
                *output_ += "modal " + modal->describe() + "\n";
            if (!DeviceTaskBarStatus().empty())
                *output_ += "status \"" + QString::fromStdWString(DeviceTaskBarStatus()).toStdString() + "\"\n";
        } else if (auto it = Registered().find(verb); it != Registered().end()) {
            *output_ += it->second(rest);
        } else {
            Fail(number, "unknown command '" + verb + "'");
        }
    }

    // The widget under screen point (x, y) and the point in its pixels.
    static QWidget *WidgetAt(int x, int y, QPointF *local)
    {
        QWidget *screen = DeviceScreenWidget();
        QWidget *target = screen->childAt(x, y);
        if (target == nullptr)
            target = screen;
        *local = target->mapFrom(screen, QPoint(x, y));
        return target;
    }

    void Tap(int x, int y, bool hold, bool twice)
    {
        QWidget *screen = DeviceScreenWidget();
        QPointF local;
        QWidget *target = WidgetAt(x, y, &local);
        const QPointF global(x, y);
        if (hold)
            SetHoldPending(true);
        // A tap gives the keyboard to the field under it, as a click does.
        for (QWidget *w = target; w && w != screen; w = w->parentWidget())
            if (w->focusPolicy() & Qt::ClickFocus) {
                w->setFocus(Qt::MouseFocusReason);
                break;
            }
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        if (hold)
            return;
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        if (!twice)
            return;
        // A double click comes from Qt as press, release, double click, release.
        QMouseEvent again(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &again);
        QApplication::sendEvent(target, &release);
    }

    // The pointer moved over (x, y) with no button down, and rested there
    // long enough for a tool tip.
    static void Hover(int x, int y)
    {
        QPointF local;
        QWidget *target = WidgetAt(x, y, &local);
        QMouseEvent move(QEvent::MouseMove, local, QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QHelpEvent tip(QEvent::ToolTip, local.toPoint(), target->mapToGlobal(local.toPoint()));
        QApplication::sendEvent(target, &tip);
    }

    // A turn of the wheel, delta in eighths of a degree (120 a notch,
    // positive away from the user).
    static void Wheel(int delta, int x, int y)
    {
        QPointF local;
        QWidget *target = WidgetAt(x, y, &local);
        QWheelEvent wheel(local, QPointF(x, y), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    }

    // Text from the input method into the focused field: committed, or
    // still being composed (preedit).
    bool InputMethodText(const std::string &text, bool commit)
    {
        QWidget *field = DeviceScreenWidget()->focusWidget();
        if (field == nullptr || !field->testAttribute(Qt::WA_InputMethodEnabled))
            return false;
        QInputMethodEvent event(commit ? QString() : QString::fromStdString(text), {});
        if (commit)
            event.setCommitString(QString::fromStdString(text));
        QApplication::sendEvent(field, &event);
        return true;
    }

    // Keys go where the desktop would send them: to the focused text field
    // of a screen, else to the device.
    static QWidget *KeyTarget()
    {
        QWidget *screen = DeviceScreenWidget();
        QWidget *field = screen->focusWidget();
        return field && field != screen && field->isVisible() ? field : screen;
    }

    bool Key(const std::string &name)
    {
        std::string key = name;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        if (key.rfind("Ctrl+", 0) == 0) {
            modifiers = Qt::ControlModifier;
            key = key.substr(5);
        }
        int qtKey = 0;
        QString text;
        for (const KeyName &k : KeyNames)
            if (key == k.name)
                qtKey = k.qtKey;
        if (qtKey == 0 && key.size() == 1 && isalnum((unsigned char)key[0])) {
            qtKey = toupper((unsigned char)key[0]);
            if (modifiers == Qt::NoModifier)
                text = QString::fromStdString(key);
        }
        if (qtKey == 0)
            return false;
        if (qtKey == Qt::Key_Return)
            text = QStringLiteral("\r");
        QWidget *target = KeyTarget();
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
        QApplication::sendEvent(target, &press);  // Qt passes an unhandled key up to the device
        QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
        QApplication::sendEvent(target, &release);
        return true;
    }

    std::vector<std::string> lines_;
    size_t next_ = 0;
    std::string *output_;
    std::string *errors_;
    bool failed_ = false;
    int finishRounds_ = 0;
    QElapsedTimer waiting_;
    qint64 waitMs_ = 0;
};

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    if (getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "mebirako-drive";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    LoadQtJapaneseTexts();
}

}  // namespace

void DriveRegisterCommand(const std::string &name, std::function<std::string(const std::string &)> run)
{
    Registered()[name] = std::move(run);
}

int DriveProgram(WinMainProc winMain, const ResourceTable *resources, const std::string &script,
                 std::string *output, std::string *errors, const std::wstring &commandLine)
{
    std::string ignoredOutput, ignoredErrors;
    output = output ? output : &ignoredOutput;
    errors = errors ? errors : &ignoredErrors;
    std::string clockError;
    if (!FixedClockIsValid(&clockError)) {
        *errors += clockError + "\n";
        return 2;
    }
    GdiStartFontWarmUp();
    EnsureApplication();
    GdiFontWarmUpMayAskQt();
    SetDriverActive(true);
    ResetDeviceClock();
    ResetWindowSystem();
    ResetQueue();
    Driver driver(script, output, errors);
    SetIdleHook([&driver] { driver.Step(); });
    static HINSTANCE__ instance;
    instance.resources = resources;
    RegisterAppointmentScreens();
    ShowDeviceScreen();
    std::wstring line = commandLine;
    const int code = winMain(&instance, nullptr, line.data(), SW_SHOW);
    GdiFinishFontWarmUp();
    SetIdleHook(nullptr);
    ResetWindowSystem();
    ResetQueue();
    DestroyDeviceScreen();
    ResetDeviceClock();
    SetDriverActive(false);
    return driver.failed() ? 2 : code;
}

int PlatformDriveMain(int argc, char **argv, const ResourceTable *resources, WinMainProc winMain)
{
    if (argc < 2 || argc > 4) {
        fprintf(stderr, "usage: mebirako-drive SCRIPT [FILE | --alarm TEXT]\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        fprintf(stderr, "mebirako-drive: cannot read %s\n", argv[1]);
        return 2;
    }
    std::stringstream script;
    script << in.rdbuf();
    std::string output, errors;
    const int code =
        DriveProgram(winMain, resources, script.str(), &output, &errors, CommandLineOfArguments(argc - 2, argv + 2));
    fputs(output.c_str(), stdout);
    fputs(errors.c_str(), stderr);
    return code;
}
