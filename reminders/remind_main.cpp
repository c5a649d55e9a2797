// mebirako-remind: shows the calendar's alarms while the program is not
// running. No window: it sleeps until the next alarm, and the program and
// this process never both show one (whoever owns the alarms does).
#include "platform/base/kernel.h"
#include "platform/desktop/desktop.h"
#include "reminders/reminder_service.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <unistd.h>

extern char **environ;

static const char Usage[] = "usage: mebirako-remind [--now YYYY-MM-DDTHH:MM] [--install-autostart]\n"
                            "  shows the calendar's alarms as desktop notifications while the\n"
                            "  program is not running\n"
                            "  --now TIME           the device clock starts at TIME (tests)\n"
                            "  --install-autostart  start at every login (an XDG autostart entry)\n";

// This executable's folder, with the trailing '/'; "" when unknown.
static std::string OwnFolder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "";
    path[n] = 0;
    std::string p = path;
    return p.substr(0, p.rfind('/') + 1);
}

// 開く: the program beside this one (a running one comes to the front).
static void OpenProgram(const DueAlarm &)
{
    const std::string program = OwnFolder() + "mebirako";
    char *argv[] = {(char *)program.c_str(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        fprintf(stderr, "mebirako-remind: cannot start %s\n", program.c_str());
}

static bool ParseNow(const char *text, SYSTEMTIME *t)
{
    int y, mo, d, h, mi, s = 0, end = -1;
    const int n = sscanf(text, "%d-%d-%dT%d:%d%n:%d%n", &y, &mo, &d, &h, &mi, &end, &s, &end);
    if (n < 5 || end < 0 || text[end] != 0 || y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0)
        return false;
    *t = SYSTEMTIME{(WORD)y, (WORD)mo, 0, (WORD)d, (WORD)h, (WORD)mi, (WORD)s, 0};
    return true;
}

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--now") == 0 && i + 1 < argc) {
            SYSTEMTIME t;
            if (!ParseNow(argv[++i], &t) || !SetLocalTime(&t)) {
                fprintf(stderr, "mebirako-remind: --now takes YYYY-MM-DDTHH:MM, not %s\n", argv[i]);
                return 2;
            }
        } else if (strcmp(argv[i], "--install-autostart") == 0) {
            std::string error;
            const std::string path = DesktopInstallAutostart(OwnFolder() + "mebirako-remind", &error);
            if (path.empty()) {
                fprintf(stderr, "mebirako-remind: %s\n", error.c_str());
                return 1;
            }
            printf("%s\n", path.c_str());
            return 0;
        } else if (strcmp(argv[i], "--help") == 0) {
            fputs(Usage, stdout);
            return 0;
        } else {
            fputs(Usage, stderr);
            return 2;
        }
    }
    std::string error;
    if (!FixedClockIsValid(&error)) {
        fprintf(stderr, "mebirako-remind: %s\n", error.c_str());
        return 2;
    }
    ReminderHooks hooks;
    hooks.open = OpenProgram;
    // The loop's application first: the services below live in it.
    DesktopPrepareLoop();
    if (!DesktopNotificationsAvailable()) {
        fprintf(stderr, "mebirako-remind: the desktop has no notification service; the program shows the "
                        "alarms while it runs\n");
        return 1;
    }
    if (!StartReminders(hooks, &error)) {
        fprintf(stderr, "mebirako-remind: cannot open the calendar store: %s\n", error.c_str());
        return 1;
    }
    const int code = DesktopRunLoop();
    StopReminders();
    return code;
}
