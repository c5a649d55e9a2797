// mebirako-remind: shows the calendar's alarms while the program is not
// running. No window: it sleeps until the next alarm, and the program and
// this process never both show one (whoever owns the alarms does).
#include "platform/base/kernel.h"
#include "platform/desktop/desktop.h"
#include "reminders/notice_text.h"
#include "reminders/reminder_service.h"
#include "resources/resources.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// 開く: the program beside this one on the alarm's day with its
// appointment shown (a running one comes to the front and shows them).
static void OpenProgram(const DueAlarm &alarm)
{
    const std::string program = OwnFolder() + "mebirako";
    AlarmWindow one;
    one.alarms.push_back(alarm);
    const std::string text = AlarmWindowText(one);
    char *argv[] = {(char *)program.c_str(), (char *)"--alarm", (char *)text.c_str(), nullptr};
    // The programs started before that have ended are reaped here, so that
    // none lingers as a zombie for longer than until the next 開く.
    static std::vector<pid_t> started;
    std::erase_if(started, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        fprintf(stderr, "mebirako-remind: cannot start %s\n", program.c_str());
    else
        started.push_back(pid);
}

// A problem that keeps the alarms from being shown: on the standard error
// and, since this process runs from the session's autostart with no
// terminal, as a desktop notice.
static void TellProblem(unsigned id, const std::string &detail)
{
    fprintf(stderr, "mebirako-remind: %s\n", detail.c_str());
    std::string title, body;
    ProblemNoticeText(id, detail, &title, &body);
    if (DesktopNotificationsAvailable() && DesktopNotifyProblem(title, body) == 0)
        fprintf(stderr, "mebirako-remind: the notification service refused the notice \"%s\"\n", title.c_str());
}

static void TellUnreadable(const std::string &error)
{
    TellProblem(IDS_NOTICE_UNREADABLE, "cannot read the alarms: " + error);
}

// Runs this program again with args, its output into *out. Returns false
// when it cannot be started or does not end with 0 (it says why on the
// standard error it shares).
static bool RunSelf(const std::vector<std::string> &args, std::string *out)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    std::vector<char *> argv = {(char *)"mebirako-remind"};
    for (const std::string &a : args)
        argv.push_back((char *)a.c_str());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    char buffer[16384];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) != 0) {
        if (n > 0)
            out->append(buffer, (size_t)n);
        else if (errno != EINTR)
            break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The alarms are planned and answered by a short-lived run of this program
// (--plan, --answer): the store, the calendar library and what they leave in
// memory stay out of the process that waits.
static bool PlanInChild(const std::string &store, int64_t lo, int64_t hi, AlarmWindow *out, std::string *error)
{
    std::string text;
    if (!RunSelf({"--plan", store, std::to_string(lo), std::to_string(hi)}, &text)) {
        // A failed run writes its reason where the window would be.
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        *error = text.empty() ? "the planning run of mebirako-remind failed" : text;
        return false;
    }
    if (!ReadAlarmWindowText(text, out)) {
        *error = "the planning run of mebirako-remind failed";
        return false;
    }
    return true;
}

static const struct {
    DesktopNoticeAction action;
    const char *name;
} AnswerNames[] = {
    {NoticeDismiss, "dismiss"}, {NoticeSnooze5, "snooze-5"}, {NoticeSnooze10, "snooze-10"}, {NoticeSnooze15, "snooze-15"}};

static bool AnswerInChild(const std::string &store, const DueAlarm &alarm, DesktopNoticeAction action, int64_t now,
                          std::string *error)
{
    for (const auto &a : AnswerNames) {
        if (a.action != action)
            continue;
        AlarmWindow one;
        one.alarms.push_back(alarm);
        std::string ignored;
        if (RunSelf({"--answer", store, a.name, std::to_string(now), AlarmWindowText(one)}, &ignored))
            return true;
        *error = "the answering run of mebirako-remind failed";
        return false;
    }
    return true;  // 開く writes nothing
}

// --plan STORE LO HI: the window's text on the standard output.
static int PlanMain(char **args)
{
    int64_t lo = 0, hi = 0;
    char *end1 = nullptr, *end2 = nullptr;
    lo = strtoll(args[1], &end1, 10);
    hi = strtoll(args[2], &end2, 10);
    if (*end1 != 0 || *end2 != 0) {
        fputs(Usage, stderr);
        return 2;
    }
    AlarmWindow window;
    std::string error;
    if (!PlanAlarmsOfStore(args[0], lo, hi, &window, &error)) {
        // For the waiting process, which says it (once) to the user.
        printf("%s\n", error.c_str());
        return 1;
    }
    const std::string text = AlarmWindowText(window);
    return fwrite(text.data(), 1, text.size(), stdout) == text.size() && fflush(stdout) == 0 ? 0 : 1;
}

// --answer STORE ACTION NOW ALARM: the answer to the one alarm of the
// window text ALARM written to the store.
static int AnswerMain(char **args)
{
    char *end = nullptr;
    const int64_t now = strtoll(args[2], &end, 10);
    AlarmWindow window;
    const DesktopNoticeAction *action = nullptr;
    for (const auto &a : AnswerNames)
        if (strcmp(args[1], a.name) == 0)
            action = &a.action;
    if (action == nullptr || *end != 0 || !ReadAlarmWindowText(args[3], &window) || window.alarms.size() != 1) {
        fputs(Usage, stderr);
        return 2;
    }
    std::string error;
    if (!AnswerAlarmInStore(args[0], window.alarms[0], *action, now, &error)) {
        fprintf(stderr, "mebirako-remind: cannot keep the answer to \"%s\": %s\n", window.alarms[0].subject.c_str(),
                error.c_str());
        return 1;
    }
    return 0;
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

// Starts showing the alarms; false (said on stderr) when the store cannot
// be opened.
static bool Start()
{
    ReminderHooks hooks;
    hooks.open = OpenProgram;
    hooks.planElsewhere = PlanInChild;
    hooks.answerElsewhere = AnswerInChild;
    hooks.unreadable = TellUnreadable;
    std::string error;
    if (StartReminders(hooks, &error))
        return true;
    TellProblem(IDS_NOTICE_NO_STORE, "cannot open the calendar store: " + error);
    return false;
}

int main(int argc, char **argv)
{
    if (argc == 5 && strcmp(argv[1], "--plan") == 0)
        return PlanMain(argv + 2);
    if (argc == 6 && strcmp(argv[1], "--answer") == 0)
        return AnswerMain(argv + 2);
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
    // The loop's application first: the services below live in it.
    DesktopPrepareLoop();
    if (DesktopNotificationsAvailable()) {
        if (!Start())
            return 1;
    } else if (DesktopWaitForNotifications([] {
                   if (!Start())
                       DesktopQuitLoop(1);
               })) {
        fprintf(stderr, "mebirako-remind: the desktop has no notification service yet; waiting for one\n");
    } else {
        fprintf(stderr, "mebirako-remind: no session bus; the program shows the alarms while it runs\n");
        return 1;
    }
    const int code = DesktopRunLoop();
    StopReminders();
    return code;
}
