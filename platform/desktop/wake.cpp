// Waking up at an instant of the device clock, and word of clock jumps and
// store changes. One timerfd holds the wait: on the system's clock it is an
// absolute CLOCK_REALTIME timer that the kernel cancels when the clock is
// set (and that fires at once after a suspend that slept past it); on a
// fixed device clock, which runs on the process's ticks, a monotonic one.
// One inotify instance watches both the zone's folder and the store's: the
// kernel makes the closing of each instance that held watches (at the
// latest, the process's end) wait for a grace period of its own, several
// milliseconds.
#include "platform/desktop/desktop.h"

#include "platform/base/kernel.h"
#include "platform/pim/store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <climits>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

// Without an alarm the system clock is still watched for jumps, with a
// timer this far ahead (2100-01-01 UTC).
const int64_t FarAhead = 4102444800;

struct WakeState {
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    int64_t at = INT64_MAX;
    std::function<void()> due;
    std::function<void()> jumped;
    int zoneWatch = -1;  // of /etc, in Watches
    std::string zoneSeen;
};
WakeState Wake;

// The inotify instance, made on first use and kept to the process's end.
struct WatchSet {
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
};
WatchSet Watches;

struct StoreWatch {
    int watch = -1;  // of the store's folder, in Watches
    QTimer *settle = nullptr;
    std::string name;
    std::function<void()> changed;
};
StoreWatch Store;

// The device clock as UTC milliseconds.
int64_t DeviceNowUtcMs()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    PimTime local = 0;
    PimTimeFromSystemTime(&now, &local);
    return PimLocalToUtc(local) * 1000 + now.wMilliseconds;
}

void Arm();

void ReportJump()
{
    if (Wake.jumped)
        Wake.jumped();
}

void OnTimer()
{
    uint64_t expirations = 0;
    const ssize_t n = read(Wake.fd, &expirations, sizeof expirations);
    if (n < 0 && errno == ECANCELED) {
        Arm();
        ReportJump();
        return;
    }
    if (n < 0)
        return;  // EAGAIN: nothing has expired after all
    if (Wake.at == INT64_MAX || DeviceNowUtcMs() < Wake.at * 1000) {
        Arm();  // the far-ahead watch, or a fixed clock set back meanwhile
        return;
    }
    std::function<void()> due = std::move(Wake.due);
    Wake.due = nullptr;
    Wake.at = INT64_MAX;
    Arm();
    if (due)
        due();
}

// (Re)creates the timer for Wake.at on the clock the device runs on now.
void Arm()
{
    const bool fixed = DeviceClockFixed();
    if (Wake.notifier) {
        // Arm runs from the notifier's own signal too.
        Wake.notifier->setEnabled(false);
        Wake.notifier->deleteLater();
        Wake.notifier = nullptr;
    }
    if (Wake.fd >= 0)
        close(Wake.fd);
    Wake.fd = timerfd_create(fixed ? CLOCK_MONOTONIC : CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (Wake.fd < 0)
        return;
    itimerspec spec = {};
    int flags = 0;
    if (fixed) {
        if (Wake.at == INT64_MAX)
            return;  // a fixed clock only jumps by SetLocalTime, which says so
        const int64_t waitMs = std::max<int64_t>(Wake.at * 1000 - DeviceNowUtcMs(), 0);
        spec.it_value.tv_sec = (time_t)(waitMs / 1000);
        spec.it_value.tv_nsec = (long)(waitMs % 1000) * 1000000 + 1;
    } else {
        flags = TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET;
        spec.it_value.tv_sec = (time_t)std::min(Wake.at, FarAhead);
    }
    timerfd_settime(Wake.fd, flags, &spec, nullptr);
    Wake.notifier = new QSocketNotifier(Wake.fd, QSocketNotifier::Read);
    QObject::connect(Wake.notifier, &QSocketNotifier::activated, [] { OnTimer(); });
}

void DeviceClockSet()
{
    // SetLocalTime runs inside a driver step; the plan is made again from
    // the event loop.
    QTimer::singleShot(0, [] {
        Arm();
        ReportJump();
    });
}

// What /etc/localtime names now (its link target, or its change time).
std::string ZoneFileIdentity()
{
    const QFileInfo info(QStringLiteral("/etc/localtime"));
    return (info.symLinkTarget() + QLatin1Char('|') + QString::number(info.lastModified().toSecsSinceEpoch()))
        .toStdString();
}

void OnWatchEvents();

// The inotify instance's descriptor; -1 when none can be made.
int WatchesFd()
{
    if (Watches.fd >= 0)
        return Watches.fd;
    Watches.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (Watches.fd < 0)
        return -1;
    Watches.notifier = new QSocketNotifier(Watches.fd, QSocketNotifier::Read);
    QObject::connect(Watches.notifier, &QSocketNotifier::activated, [] { OnWatchEvents(); });
    return Watches.fd;
}

// Adds a watch of folder (to what another may have of the same one).
// Returns its descriptor, -1 when it cannot be made.
int AddWatch(const std::string &folder, uint32_t events)
{
    const int fd = WatchesFd();
    return fd < 0 ? -1 : inotify_add_watch(fd, folder.c_str(), events | IN_MASK_ADD);
}

// Removes a watch, unless the other watch is the same one.
void RemoveWatch(int watch, int other)
{
    if (watch >= 0 && watch != other)
        inotify_rm_watch(Watches.fd, watch);
}

// A change in /etc: the zone's file linked or put anew.
void OnZoneEvent()
{
    const std::string now = ZoneFileIdentity();
    if (now == Wake.zoneSeen)
        return;
    Wake.zoneSeen = now;
    tzset();
    ReportJump();
}

void WatchZone()
{
    if (Wake.zoneWatch >= 0)
        return;
    Wake.zoneWatch = AddWatch("/etc", IN_ATTRIB | IN_MOVE | IN_CREATE | IN_DELETE | IN_DELETE_SELF);
    Wake.zoneSeen = ZoneFileIdentity();
}

void StopZoneWatch()
{
    RemoveWatch(Wake.zoneWatch, Store.watch);
    Wake.zoneWatch = -1;
}

// Reads what the watches saw; a store change once it settles (a
// transaction writes many pages), a zone change at once.
void OnWatchEvents()
{
    alignas(inotify_event) char buffer[4096];
    bool store = false, zone = false;
    ssize_t n;
    while ((n = read(Watches.fd, buffer, sizeof buffer)) > 0) {
        for (char *p = buffer; p < buffer + n;) {
            const inotify_event *e = (const inotify_event *)p;
            const std::string name = e->len ? e->name : "";
            if (e->wd == Store.watch && Store.watch >= 0 && (e->mask & (IN_MODIFY | IN_MOVED_TO)) &&
                (name == Store.name || name == Store.name + "-wal"))
                store = true;
            if (e->wd == Wake.zoneWatch && Wake.zoneWatch >= 0)
                zone = true;
            p += sizeof(inotify_event) + e->len;
        }
    }
    if (zone)
        OnZoneEvent();
    if (store && Store.settle && !Store.settle->isActive())
        Store.settle->start();
}

void StopStoreWatch()
{
    // Called from the watch's own signals too.
    if (Store.settle) {
        Store.settle->stop();
        Store.settle->deleteLater();
        Store.settle = nullptr;
    }
    RemoveWatch(Store.watch, Wake.zoneWatch);
    Store.watch = -1;
    Store.changed = nullptr;
}

}  // namespace

void DesktopPrepareLoop(void)
{
    if (QCoreApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "mebirako";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

int DesktopRunLoop(void)
{
    DesktopPrepareLoop();
    // A signal ends the loop through a pipe, so that the process closes
    // its store and gives the alarms up on its way out.
    static int quitPipe[2] = {-1, -1};
    if (quitPipe[0] < 0 && pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        struct sigaction action = {};
        action.sa_handler = [](int) { (void)!write(quitPipe[1], "q", 1); };
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        auto *notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, [] { QCoreApplication::exit(0); });
    }
    return QCoreApplication::exec();
}

void DesktopLater(std::function<void()> run, int ms)
{
    QTimer::singleShot(ms, QCoreApplication::instance(), std::move(run));
}

void DesktopQuitLoop(int code)
{
    QCoreApplication::exit(code);
}

void DesktopWakeAt(int64_t at, std::function<void()> due)
{
    Wake.at = at;
    Wake.due = at == INT64_MAX ? nullptr : std::move(due);
    Arm();
}

void DesktopCancelWake(void)
{
    DesktopWakeAt(INT64_MAX, nullptr);
}

void DesktopOnClockJump(std::function<void()> jumped)
{
    Wake.jumped = std::move(jumped);
    SetClockChangedHook(Wake.jumped ? DeviceClockSet : nullptr);
    if (Wake.jumped) {
        WatchZone();
        Arm();
    } else {
        StopZoneWatch();
    }
}

bool DesktopWatchStore(const std::string &path, std::function<void()> changed)
{
    StopStoreWatch();
    if (!changed)
        return true;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    Store.name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Writes and a file put in place; not the log made and removed as a
    // reader opens and closes the store (the watcher's own readings).
    Store.watch = AddWatch(folder, IN_MODIFY | IN_MOVED_TO);
    if (Store.watch < 0)
        return false;
    Store.changed = std::move(changed);
    Store.settle = new QTimer;
    Store.settle->setSingleShot(true);
    Store.settle->setInterval(150);
    QObject::connect(Store.settle, &QTimer::timeout, [] {
        if (Store.changed)
            Store.changed();
    });
    return true;
}
