// The alarm owner's lock: flock on a file in the user's runtime folder. The
// owner keeps the file open for writing; a waiting process watches it with
// inotify and tries again each time a writer closes it (an owner giving up
// or ending, even by a crash), so nothing polls.
#include "platform/desktop/desktop.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct OwnerState {
    int fd = -1;  // the lock file, open while owning or waiting
    bool owning = false;
    int watch = -1;  // inotify, while waiting
    QSocketNotifier *notifier = nullptr;
    std::function<void()> owned;
};
OwnerState Owner;

// The user's runtime folder: $XDG_RUNTIME_DIR, else a private folder in
// /tmp that this user owns (refused when someone else made it).
std::string RuntimeFolder()
{
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return runtime;
    const std::string folder = "/tmp/mebirako-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return "";
    return folder;
}

bool OpenLockFile()
{
    if (Owner.fd >= 0)
        return true;
    const std::string path = DesktopAlarmLockPath();
    if (path.empty())
        return false;
    Owner.fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    return Owner.fd >= 0;
}

void StopWaiting()
{
    if (Owner.notifier) {
        Owner.notifier->setEnabled(false);
        Owner.notifier->deleteLater();  // may be inside its own signal
        Owner.notifier = nullptr;
    }
    if (Owner.watch >= 0)
        close(Owner.watch);
    Owner.watch = -1;
}

void OnLockFileClosed()
{
    char buffer[1024];
    while (read(Owner.watch, buffer, sizeof buffer) > 0) {
    }
    if (!DesktopTryOwnAlarms())
        return;
    StopWaiting();
    std::function<void()> owned = std::move(Owner.owned);
    Owner.owned = nullptr;
    if (owned)
        owned();
}

}  // namespace

std::string DesktopAlarmLockPath(void)
{
    const std::string folder = RuntimeFolder();
    return folder.empty() ? "" : folder + "/mebirako-alarms.lock";
}

bool DesktopTryOwnAlarms(void)
{
    if (Owner.owning)
        return true;
    if (!OpenLockFile())
        return false;
    Owner.owning = flock(Owner.fd, LOCK_EX | LOCK_NB) == 0;
    return Owner.owning;
}

void DesktopWaitToOwnAlarms(std::function<void()> owned)
{
    StopWaiting();
    Owner.owned = std::move(owned);
    if (!OpenLockFile())
        return;
    // Watch first, then try: an owner closing in between is not missed.
    Owner.watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (Owner.watch < 0 || inotify_add_watch(Owner.watch, DesktopAlarmLockPath().c_str(), IN_CLOSE_WRITE) < 0) {
        StopWaiting();
        return;
    }
    Owner.notifier = new QSocketNotifier(Owner.watch, QSocketNotifier::Read);
    QObject::connect(Owner.notifier, &QSocketNotifier::activated, [] { OnLockFileClosed(); });
    OnLockFileClosed();
}

void DesktopReleaseAlarms(void)
{
    StopWaiting();
    Owner.owned = nullptr;
    // Closing (not only unlocking) is what tells a waiting process.
    if (Owner.fd >= 0)
        close(Owner.fd);
    Owner.fd = -1;
    Owner.owning = false;
}

static std::string MarkPath()
{
    const std::string folder = RuntimeFolder();
    return folder.empty() ? "" : folder + "/mebirako-alarms.mark";
}

bool DesktopReadAlarmMark(int64_t *instant)
{
    const std::string path = MarkPath();
    FILE *f = path.empty() ? nullptr : fopen(path.c_str(), "re");
    if (f == nullptr)
        return false;
    long long value = 0;
    const bool ok = fscanf(f, "%lld", &value) == 1;
    fclose(f);
    if (ok)
        *instant = value;
    return ok;
}

void DesktopWriteAlarmMark(int64_t instant)
{
    const std::string path = MarkPath();
    if (path.empty())
        return;
    const std::string temp = path + ".new";
    FILE *f = fopen(temp.c_str(), "we");
    const bool ok = f && fprintf(f, "%lld\n", (long long)instant) > 0;
    if (f == nullptr || fclose(f) != 0 || !ok || rename(temp.c_str(), path.c_str()) != 0) {
        fprintf(stderr, "mebirako: cannot write %s\n", path.c_str());
        unlink(temp.c_str());
    }
}
