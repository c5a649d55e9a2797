// Reminders the way a user meets them: the tool's alarm list, and the real
// program (through the driver) and mebirako-remind showing alarms on a mock
// notification service of a session bus of the test's own.
#include "platform/alarms/alarm_store.h"
#include "platform/apptscreens/alarm_choice.h"
#include "platform/codepage/files.h"
#include "platform/device/device.h"
#include "platform/pim/alarm_text.h"
#include "reminders/program_reminders.h"
#include "reminders/reminder_service.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "shell/app.h"
#include "shell/drive_commands.h"
#include "tests/common/notify_mock.h"
#include "tests/common/temp_folder.h"
#include "tests/ical/ical_test_util.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>

namespace {

const int Zone = setenv("TZ", "Asia/Tokyo", 1);

const char *const Fixture =
    "BEGIN:VEVENT\r\nUID:single\r\nDTSTART:20090331T143000\r\nDTEND:20090331T153000\r\nSUMMARY:会議\r\n"
    "LOCATION:会議室A\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
    // All day: 9:00 the day before.
    "BEGIN:VEVENT\r\nUID:allday\r\nDTSTART;VALUE=DATE:20090402\r\nDTEND;VALUE=DATE:20090403\r\nSUMMARY:誕生日\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15H\r\nEND:VALARM\r\nEND:VEVENT\r\n"
    // A series with one day removed and one moved, the moved one with an
    // alarm of its own.
    "BEGIN:VEVENT\r\nUID:series\r\nDTSTART:20090330T080000\r\nDTEND:20090330T090000\r\n"
    "RRULE:FREQ=DAILY;COUNT=5\r\nEXDATE:20090331T080000\r\nSUMMARY:朝会\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:series\r\nRECURRENCE-ID:20090401T080000\r\nDTSTART:20090401T100000\r\n"
    "DTEND:20090401T110000\r\nSUMMARY:朝会(変更)\r\n"
    "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:toend\r\nDTSTART:20090403T090000\r\nDTEND:20090403T120000\r\nSUMMARY:試験\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;RELATED=END:-PT10M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:absolute\r\nDTSTART:20090405T100000\r\nDTEND:20090405T110000\r\nSUMMARY:発表\r\n"
    "BEGIN:VALARM\r\nACTION:EMAIL\r\nTRIGGER;VALUE=DATE-TIME:20090403T110000Z\r\nSUMMARY:発表\r\n"
    "DESCRIPTION:発表\r\nATTENDEE:mailto:a@example.org\r\nEND:VALARM\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:repeat\r\nDTSTART:20090403T180000\r\nDTEND:20090403T190000\r\nSUMMARY:薬\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT30M\r\nREPEAT:2\r\nDURATION:PT10M\r\nEND:VALARM\r\nEND:VEVENT\r\n";

// Two appointments with alarms at 14:15 and 14:45 (the second in the
// tests of what a start shows after the first was closed).
const char *const Meetings =
    "BEGIN:VEVENT\r\nUID:meeting\r\nDTSTART:20090331T143000\r\nDTEND:20090331T153000\r\nSUMMARY:会議\r\n"
    "LOCATION:会議室A\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:call\r\nDTSTART:20090331T150000\r\nDTEND:20090331T151500\r\nSUMMARY:電話\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n";

QApplication &App()
{
    static int argc = 1;
    static char name[] = "reminders_tests";
    static char *argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Not a static object: destroyed among the statics at exit it would
    // outlive the input devices the driver's keys made.
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

// The application ends after the last test, before the statics go: its
// threads (the bus, the painter's pool) stop and each thread's font cache
// is freed while Qt's thread storage still knows how to free it. Left to
// the process's exit, a thread that ended after that storage was gone
// would leave its font engines behind for the leak checker.
class ApplicationEnd : public testing::Environment {
public:
    void TearDown() override { delete QCoreApplication::instance(); }
};
testing::Environment *const Ending = testing::AddGlobalTestEnvironment(new ApplicationEnd);

// A store of the test's own holding events.
struct StoreWith {
    TempDir dir;
    std::string store = dir.File("pim.vol");
    explicit StoreWith(const char *events)
    {
        setenv("MEBIRAKO_STORE", store.c_str(), 1);
        WriteFile(dir.File("in.ics"), ::Calendar(events));
        PimStore *s = OpenTestStore(store);
        IcalReport report;
        EXPECT_TRUE(IcalImportFile(s, dir.File("in.ics").c_str(), &report)) << report.error;
        PimStoreClose(s);
    }
};

// The program through the driver, with the commands "notices" (the mock's
// notices, "title | body" a line) and "choose ID KEY" (the user's action).
std::string Drive(const NotifyMock &mock, const char *now, const std::string &script,
                  const std::wstring &commandLine = std::wstring())
{
    App();
    setenv("MEBIRAKO_NOW", now, 1);
    DriveRegisterCommand("notices", [&mock](const std::string &) {
        std::string out;
        for (const MockNotice &n : mock.Notices())
            out += "notice " + std::to_string(n.id) + ": " + n.title + " | " + n.body + "\n";
        return out;
    });
    DriveRegisterCommand("choose", [&mock](const std::string &rest) {
        const size_t space = rest.find(' ');
        mock.Choose((uint32_t)atoi(rest.c_str()), rest.substr(space + 1));
        return std::string();
    });
    RegisterDriveCommands();
    std::string output, errors;
    const int code = DriveProgram(WinMain, ProgramResources(), script, &output, &errors, commandLine);
    EXPECT_EQ(code, 0) << errors;
    return output;
}

size_t Count(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

// The kept text of the appointment uid.
std::string KeptText(const std::string &store, const char *uid)
{
    PimStore *s = OpenTestStore(store);
    PimAppointment a;
    EXPECT_EQ(PimStoreGetByUid(s, uid, &a), PIM_OK);
    PimStoreClose(s);
    return a.ical;
}

// A series' occurrence moved to the day after the series, its alarm a day
// before it (3 April 10:00); the series itself has none.
const char *const MovedOccurrence =
    "BEGIN:VEVENT\r\nUID:series\r\nDTSTART:20090330T080000\r\nDTEND:20090330T090000\r\n"
    "RRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:朝会\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:series\r\nRECURRENCE-ID:20090401T080000\r\nDTSTART:20090404T100000\r\n"
    "DTEND:20090404T110000\r\nSUMMARY:朝会(変更)\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P1D\r\nEND:VALARM\r\nEND:VEVENT\r\n";

// The alarms of store that fire in the minute from local.
AlarmWindow AlarmsAt(const std::string &store, PimTime local)
{
    AlarmWindow window;
    std::string error;
    const int64_t at = AlarmInstantOf(local);
    EXPECT_TRUE(PlanAlarmsOfStore(store, at, at + 60, &window, &error)) << error;
    return window;
}

// Polls until done() holds; false when it still does not after a minute.
// The bound is there for a fault, not for the time things take: on a
// loaded machine the bus, the mock and the processes are slow.
template <typename Done>
bool Eventually(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// mebirako-remind started with its clock at now; ended (SIGTERM) when the
// object goes, if not before.
class RemindProcess {
public:
    explicit RemindProcess(const char *now)
    {
        pid = fork();
        if (pid == 0) {
            execl(MEBIRAKO_REMIND, MEBIRAKO_REMIND, "--now", now, (char *)nullptr);
            _exit(127);
        }
    }
    ~RemindProcess() { End(); }
    // Ends it; true when it ended as it should on SIGTERM (exit code 0).
    bool End()
    {
        if (pid <= 0)
            return false;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    pid_t pid = -1;
};

// The mock's notices once there are any (none when none came).
std::vector<MockNotice> FirstNotices(const NotifyMock &mock)
{
    std::vector<MockNotice> shown;
    Eventually([&] { return !(shown = mock.Notices()).empty(); });
    return shown;
}

// Waits for the mark of mebirako-remind: it owns the alarms and has planned
// them. False when it does not come.
bool RemindOwnsTheAlarms()
{
    const std::string mark = std::string(getenv("XDG_RUNTIME_DIR")) + "/mebirako-alarms.mark";
    return Eventually([&] { return std::filesystem::exists(mark); });
}

// The pids of the processes that pid started and that still run.
std::vector<pid_t> ChildrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child; in >> child;)
        children.push_back(child);
    return children;
}

// The arguments of process pid.
std::vector<std::string> ArgumentsOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');)
        args.push_back(arg);
    return args;
}

}  // namespace

TEST(AlarmList, EveryKindOfTriggerInTimeOrder)
{
    StoreWith calendar(Fixture);
    std::string out, err;
    ASSERT_EQ(RunTool(calendar.store, {"alarms", "2009-03-30T00:00", "2009-04-06T00:00"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "2009-03-30T07:55\t2009-03-30T08:00\t朝会\tseries\n"
                   "2009-03-31T14:15\t2009-03-31T14:30\t会議\tsingle\n"
                   "2009-04-01T09:00\t2009-04-01T10:00\t朝会(変更)\tseries\n"
                   "2009-04-01T09:00\t2009-04-02\t誕生日\tallday\n"
                   "2009-04-02T07:55\t2009-04-02T08:00\t朝会\tseries\n"
                   "2009-04-03T07:55\t2009-04-03T08:00\t朝会\tseries\n"
                   "2009-04-03T11:50\t2009-04-03T09:00\t試験\ttoend\n"
                   "2009-04-03T17:30\t2009-04-03T18:00\t薬\trepeat\n"
                   "2009-04-03T17:40\t2009-04-03T18:00\t薬\trepeat\n"
                   "2009-04-03T17:50\t2009-04-03T18:00\t薬\trepeat\n"
                   "2009-04-03T20:00\t2009-04-05T10:00\t発表\tabsolute\n");
    // TO is not included.
    ASSERT_EQ(RunTool(calendar.store, {"alarms", "2009-03-31T14:00", "2009-03-31T14:15"}, &out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(RunTool(calendar.store, {"alarms", "2009-03-31"}, &out, &err), 2);
}

TEST(AlarmList, AddTakesAlarmsInMinutes)
{
    StoreWith calendar("");
    std::string out, err;
    ASSERT_EQ(RunTool(calendar.store, {"add", "--alarm", "10", "--alarm", "0", "--uid", "u1", "2009-03-31T14:30",
                                       "2009-03-31T15:00", "会議"},
                      &out, &err),
              0)
        << err;
    ASSERT_EQ(RunTool(calendar.store, {"alarms", "2009-03-31T00:00", "2009-04-01T00:00"}, &out), 0);
    EXPECT_EQ(out, "2009-03-31T14:20\t2009-03-31T14:30\t会議\tu1\n"
                   "2009-03-31T14:30\t2009-03-31T14:30\t会議\tu1\n");
    for (const char *bad : {"-5", "ten", "40321", ""}) {
        EXPECT_EQ(RunTool(calendar.store, {"add", "--alarm", bad, "2009-03-31T14:30", "2009-03-31T15:00", "x"}, &out,
                          &err),
                  2)
            << bad;
        EXPECT_NE(err.find("--alarm takes minutes"), std::string::npos) << err;
    }
}

// After writes through one connection, the plan brought up to date from
// the appointments they name is the plan of the store read anew; a write
// the list cannot name (a changed occurrence) says so.
TEST(AlarmList, APlanUpdatedFromItsConnectionsWritesIsThePlanReadAnew)
{
    StoreWith calendar(Fixture);
    PimStore *s = OpenTestStore(calendar.store);
    std::vector<AlarmEvent> events;
    ASSERT_EQ(ReadAlarmEvents(s, &events), PIM_OK);
    AlarmPlan plan;
    plan.Build(std::move(events));
    std::vector<int64_t> ids;
    EXPECT_TRUE(PimStoreTakeWritten(s, &ids));
    EXPECT_TRUE(ids.empty());
    // One added, one's alarm moved, one removed, one acknowledged.
    const std::string added = "BEGIN:VEVENT\r\nUID:new\r\nDTSTART:20090402T120000\r\nDTEND:20090402T130000\r\n"
                              "SUMMARY:昼食\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT20M\r\nEND:VALARM\r\n"
                              "END:VEVENT\r\n";
    const std::string moved = "BEGIN:VEVENT\r\nUID:toend\r\nDTSTART:20090403T090000\r\nDTEND:20090403T120000\r\n"
                              "SUMMARY:試験\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n"
                              "END:VEVENT\r\n";
    for (const std::string &event : {added, moved})
        ASSERT_EQ(PimStorePutObject(s, ::Calendar(event), nullptr, nullptr), PIM_OK) << PimStoreError(s);
    PimAppointment gone;
    ASSERT_EQ(PimStoreGetByUid(s, "absolute", &gone), PIM_OK);
    ASSERT_EQ(PimStoreDelete(s, gone.id), PIM_OK);
    const int64_t lo = AlarmInstantOf(PimTimeFromCivil(2009, 3, 30)), hi = AlarmInstantOf(PimTimeFromCivil(2009, 4, 6));
    const AlarmWindow due = AlarmWindowOfPlan(plan, lo, hi);
    auto single = std::find_if(due.alarms.begin(), due.alarms.end(), [](const DueAlarm &a) { return a.uid == "single"; });
    ASSERT_NE(single, due.alarms.end());
    ASSERT_EQ(AcknowledgeAlarm(s, *single, single->at + 60), PIM_OK);
    ASSERT_TRUE(PimStoreTakeWritten(s, &ids));
    EXPECT_EQ(ids.size(), 4u);
    std::vector<AlarmEvent> fresh;
    ASSERT_EQ(ReadAlarmEventsOf(s, ids, &fresh), PIM_OK);
    plan.Update(ids, std::move(fresh));
    AlarmPlan anew;
    ASSERT_EQ(ReadAlarmEvents(s, &events), PIM_OK);
    anew.Build(std::move(events));
    const std::string updated = AlarmWindowText(AlarmWindowOfPlan(plan, lo, hi));
    EXPECT_EQ(updated, AlarmWindowText(AlarmWindowOfPlan(anew, lo, hi)));
    EXPECT_NE(updated.find("昼食"), std::string::npos) << updated;
    EXPECT_EQ(updated.find("発表"), std::string::npos) << updated;
    // A changed occurrence of the series.
    PimAppointment series;
    ASSERT_EQ(PimStoreGetByUid(s, "series", &series), PIM_OK);
    PimOverride change = series.overrides.at(0);
    change.subject = "朝会(再変更)";
    ASSERT_EQ(PimStoreSaveOverride(s, series.id, change), PIM_OK) << PimStoreError(s);
    EXPECT_FALSE(PimStoreTakeWritten(s, &ids));
    EXPECT_TRUE(PimStoreTakeWritten(s, &ids));
    EXPECT_TRUE(ids.empty());
    PimStoreClose(s);
}

TEST(ProgramReminders, NotificationWhenTheClockPassesTheAlarm)
{
    App();
    StoreWith calendar(Meetings);
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    const std::string out =
        Drive(mock, "2009-03-31T14:00", "notices\nclock 2009-03-31T14:16\nwait 300\nnotices\n");
    EXPECT_EQ(out, "notice 1: 会議 | 2009年3月31日(火) 14:30〜15:30\n会議室A\n");
}

TEST(ProgramReminders, SnoozeBringsTheAlarmBack)
{
    App();
    StoreWith calendar(Meetings);
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    const std::string out = Drive(mock, "2009-03-31T14:15",
                                  "wait 300\nchoose 1 snooze-10\nwait 300\n"
                                  "clock 2009-03-31T14:24\nwait 300\nnotices\n"
                                  "clock 2009-03-31T14:26\nwait 300\nnotices\n");
    // Not at 14:24; again ten minutes after the snooze (14:25).
    EXPECT_EQ(out, "notice 1: 会議 | 2009年3月31日(火) 14:30〜15:30\n会議室A\n"
                   "notice 1: 会議 | 2009年3月31日(火) 14:30〜15:30\n会議室A\n"
                   "notice 2: 会議 | 2009年3月31日(火) 14:30〜15:30\n会議室A\n");
    EXPECT_NE(EventProperty(KeptText(calendar.store, "meeting"), "X-MOZ-SNOOZE-TIME"), "");
}

TEST(ProgramReminders, ClosedAlarmIsAcknowledgedAndTheNextStartShowsOnlyTheOther)
{
    App();
    StoreWith calendar(Meetings);
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    Drive(mock, "2009-03-31T14:15", "wait 300\nchoose 1 dismiss\nwait 300\n");
    const std::string text = KeptText(calendar.store, "meeting");
    EXPECT_NE(text.find("\r\nACKNOWLEDGED:20090331T0515"), std::string::npos) << text;
    EXPECT_NE(EventProperty(text, "X-MOZ-LASTACK"), "") << text;
    // A new session (a runtime folder of its own, so nothing remembers what
    // was shown): the closed alarm stays closed, the other one was missed.
    const std::string next = mock.Folder() + "/next-session";
    std::filesystem::create_directory(next);
    setenv("XDG_RUNTIME_DIR", next.c_str(), 1);
    const std::string out = Drive(mock, "2009-03-31T14:50", "wait 300\nnotices\n");
    EXPECT_EQ(out, "notice 1: 会議 | 2009年3月31日(火) 14:30〜15:30\n会議室A\n"
                   "notice 2: 電話 | 2009年3月31日(火) 15:00〜15:15\n");
}

TEST(ProgramReminders, AlarmsMissedAcrossAClockJumpAreShownOnceTogether)
{
    App();
    // And one two days on, beyond what is planned at the start.
    StoreWith calendar((std::string(Meetings) +
                        "BEGIN:VEVENT\r\nUID:later\r\nDTSTART:20090402T100000\r\nDTEND:20090402T110000\r\n"
                        "SUMMARY:面談\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\n"
                        "END:VEVENT\r\n")
                           .c_str());
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    // Each jump shows what it passed, once.
    const std::string out = Drive(mock, "2009-03-31T09:00",
                                  "clock 2009-03-31T16:00\nwait 500\nnotices\n"
                                  "clock 2009-04-02T12:00\nwait 500\nnotices\n");
    const std::string first = "notice 1: 見逃した通知 (2件) | 2009年3月31日(火) 14:30〜15:30 会議\n"
                              "2009年3月31日(火) 15:00〜15:15 電話\n";
    EXPECT_EQ(out, first + first + "notice 2: 面談 | 2009年4月2日(木) 10:00〜11:00\n");
}

// Without a notification service the program shows the alarm in a message
// box, whose OK is 閉じる.
TEST(ProgramReminders, WithoutANotificationServiceAMessageBoxShowsTheAlarm)
{
    App();
    StoreWith calendar(Meetings);
    NotifyMock bare(false);
    ASSERT_TRUE(bare.Ready());
    const std::string out = Drive(bare, "2009-03-31T14:15", "wait 300\ndump\nanswer 1\nwait 300\n");
    EXPECT_NE(out.find("modal messagebox caption=\"通知\" text=\"会議\n2009年3月31日(火) 14:30〜15:30\n会議室A\" "
                       "buttons=OK(1)"),
              std::string::npos)
        << out;
    EXPECT_NE(KeptText(calendar.store, "meeting").find("\r\nACKNOWLEDGED:20090331T0515"), std::string::npos);
}

// A notice the service refuses is shown in the program's message box
// instead, and its OK is 閉じる as there.
TEST(ProgramReminders, ANoticeTheServiceRefusesIsShownInAMessageBox)
{
    App();
    StoreWith calendar(Meetings);
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    mock.RefuseNotices();
    const std::string out = Drive(mock, "2009-03-31T14:15", "wait 300\ndump\nanswer 1\nwait 300\n");
    EXPECT_NE(out.find("modal messagebox caption=\"通知\" text=\"会議\n2009年3月31日(火) 14:30〜15:30\n会議室A\""),
              std::string::npos)
        << out;
    EXPECT_NE(KeptText(calendar.store, "meeting").find("\r\nACKNOWLEDGED:20090331T0515"), std::string::npos);
}

// 開く shows the alarm's day and its appointment in the month view: from
// the program's own notice, on the command line mebirako-remind starts the
// program with, and handed by such a start to the program that runs.
TEST(ProgramReminders, OpenShowsTheDayAndTheAppointment)
{
    App();
    StoreWith calendar(MovedOccurrence);
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    const AlarmWindow due = AlarmsAt(calendar.store, PimTimeFromCivil(2009, 4, 3, 10));
    ASSERT_EQ(due.alarms.size(), 1u);
    const std::string text = AlarmWindowText(due);
    const std::wstring commandLine = L"--alarm " + std::wstring(text.begin(), text.end());
    DriveRegisterCommand("handover", [&commandLine](const std::string &) {
        EXPECT_TRUE(PassAlarmTo(MainWindow, commandLine.c_str()));
        return std::string();
    });
    const struct {
        const char *way, *script;
        std::wstring commandLine;
    } ways[] = {
        {"notice", "wait 300\nchoose 1 open\nwait 300\ndump\nanswer 1\nmonth\n", L""},
        {"command line", "wait 300\ndump\nanswer 1\nmonth\n", commandLine},
        {"second start", "handover\nwait 300\ndump\nanswer 1\nmonth\n", L""},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        const std::string out = Drive(mock, "2009-04-03T10:00", w.script, w.commandLine);
        EXPECT_NE(out.find("label \"朝会(変更)\""), std::string::npos) << out;
        EXPECT_NE(out.find("label \"2009/04/04(土) 10:00 ～ 11:00\""), std::string::npos) << out;
        EXPECT_NE(out.find("month=2009-04 day=4\n"), std::string::npos) << out;
    }
    // A command line of the option with no alarm after it shows nothing.
    const std::string out = Drive(mock, "2009-04-03T09:00", "dump\nmonth\n", L"--alarm window");
    EXPECT_EQ(out.find("modal"), std::string::npos) << out;
    EXPECT_NE(out.find("month=2009-04 day=3\n"), std::string::npos) << out;
}

// 開く on an alarm ten days ahead while the view of command is shown: the
// summary, then shown (the view the user is on) on the appointment's day,
// its list holding the appointment.
static void OpenFromView(const char *command, const char *shown)
{
    StoreWith calendar("BEGIN:VEVENT\r\nUID:review\r\nDTSTART:20090413T143000\r\nDTEND:20090413T153000\r\n"
                       "SUMMARY:審査\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P10D\r\nEND:VALARM\r\nEND:VEVENT\r\n");
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    const std::string out =
        Drive(mock, "2009-04-03T14:30",
              std::string("command ") + command + "\nwait 300\nchoose 1 open\nwait 300\ndump\nanswer 1\ndump\nmonth\n");
    const size_t summary = out.find("modal screen title=\"予定\"");
    ASSERT_NE(summary, std::string::npos) << out;
    EXPECT_NE(out.find("label \"2009/04/13(月) 14:30 ～ 15:30\""), std::string::npos) << out;
    const std::string after = out.substr(summary);
    EXPECT_NE(after.find(std::string("window class=\"") + shown + "\" title=\"Mebirako\" rect=0,52,480,588 visible focus active"),
              std::string::npos)
        << after;
    EXPECT_NE(after.find("row 0: \"14:30 - 15:30 審査\""), std::string::npos) << after;
    EXPECT_NE(after.find("month=2009-04 day=13\n"), std::string::npos) << after;
}

// From the week view: the summary over it, then the week view again, on
// the appointment's week and taking the keys.
TEST(ProgramReminders, OpenFromTheWeekViewShowsTheAppointmentsWeek)
{
    App();
    OpenFromView("32785", "週一覧");
}

// From the year view: it gives way to the month view, as its 月表示 does.
TEST(ProgramReminders, OpenFromTheYearViewShowsTheAppointmentsMonth)
{
    App();
    OpenFromView("32841", "MEBIRAKO");
}

// 開く while a summary is open over the month view waits for it to close:
// the month stays under it, then the alarm's day and appointment come.
TEST(ProgramReminders, OpenWaitsForAnOpenSummaryToClose)
{
    App();
    StoreWith calendar((std::string(MovedOccurrence) + Meetings).c_str());
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    const std::string text = AlarmWindowText(AlarmsAt(calendar.store, PimTimeFromCivil(2009, 4, 3, 10)));
    const std::wstring commandLine = L"--alarm " + std::wstring(text.begin(), text.end());
    DriveRegisterCommand("handover", [&commandLine](const std::string &) {
        EXPECT_TRUE(PassAlarmTo(MainWindow, commandLine.c_str()));
        return std::string();
    });
    // 31 March's first appointment (朝会 of the series) shown, then 開く.
    const std::string out = Drive(mock, "2009-03-31T08:00",
                                  "key Enter\ncommand 32804\nwait 300\nhandover\nwait 700\nmonth\nanswer 1\nwait 700\n"
                                  "month\ndump\nanswer 1\n");
    const size_t waited = out.find("month=2009-03 day=31\n");
    const size_t jumped = out.find("month=2009-04 day=4\n");
    EXPECT_NE(waited, std::string::npos) << out;
    EXPECT_NE(jumped, std::string::npos) << out;
    EXPECT_LT(waited, jumped) << out;
    EXPECT_NE(out.find("label \"朝会(変更)\"", jumped), std::string::npos) << out;
}

// mebirako-remind on its own: it shows the alarm, and the user's 閉じる is
// kept in the store.
TEST(Remind, ShowsTheAlarmAndKeepsTheAnswer)
{
    App();
    StoreWith calendar(Meetings);
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    RemindProcess remind("2009-03-31T14:14:58");
    const std::vector<MockNotice> shown = FirstNotices(mock);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "会議");
    EXPECT_EQ(shown[0].body, "2009年3月31日(火) 14:30〜15:30\n会議室A");
    mock.Choose(shown[0].id, "dismiss");
    std::string text;
    Eventually([&] { return (text = KeptText(calendar.store, "meeting")).find("ACKNOWLEDGED") != std::string::npos; });
    EXPECT_TRUE(remind.End());
    EXPECT_NE(text.find("\r\nACKNOWLEDGED:20090331T0515"), std::string::npos) << text;
    EXPECT_EQ(mock.Notices().size(), 1u);
}

// mebirako-remind plans again when another process writes the store: an
// appointment added while it waits reminds at its time.
TEST(Remind, AnAlarmAddedWhileItWaitsIsShown)
{
    App();
    StoreWith calendar("");
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    RemindProcess remind("2009-03-31T14:14:56");
    ASSERT_TRUE(RemindOwnsTheAlarms());  // and has planned them (none)
    std::string out, err;
    ASSERT_EQ(RunTool(calendar.store, {"add", "--alarm", "15", "2009-03-31T14:30", "2009-03-31T15:00", "会議"}, &out,
                      &err),
              0)
        << err;
    const std::vector<MockNotice> shown = FirstNotices(mock);
    EXPECT_TRUE(remind.End());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "会議");
    EXPECT_EQ(shown[0].body, "2009年3月31日(火) 14:30〜15:00");
}

// The notices mebirako-remind gives of a problem, "title | body" each.
std::vector<std::string> ProblemNotices(const NotifyMock &mock)
{
    std::vector<std::string> problems;
    for (const MockNotice &n : mock.Notices())
        if (n.actions.empty())
            problems.push_back(n.title + " | " + n.body);
    return problems;
}

// Started from the session's autostart, it has no terminal: a store it
// cannot open is told in a notice (and on stderr), and it ends.
TEST(Remind, AStoreItCannotOpenIsToldInANotice)
{
    App();
    TempDir dir;
    const std::string store = dir.File("pim.vol");
    WriteFile(store, "this is not a calendar store, but a file of another program\n");
    setenv("MEBIRAKO_STORE", store.c_str(), 1);
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    RemindProcess remind("2009-03-31T14:14:58");
    int status = -1;
    Eventually([&] { return waitpid(remind.pid, &status, WNOHANG) != 0; });
    remind.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::vector<std::string> told = ProblemNotices(mock);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("Mebirako: 予定の通知を出せません | 予定表を開けないため、予定の通知を出せません。\n"
                            "cannot open the calendar store: ",
                            0),
              0u)
        << told[0];
    EXPECT_NE(told[0].find("not a calendar store"), std::string::npos) << told[0];
}

// The opens of the files of a folder by any process (here the planning runs
// of mebirako-remind reading the store).
class OpensIn {
public:
    explicit OpensIn(const std::string &folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_OPEN), 0) << folder;
    }
    ~OpensIn() { close(fd_); }
    // Forgets the opens seen so far.
    void Drain()
    {
        char buffer[4096];
        while (read(fd_, buffer, sizeof buffer) > 0) {
        }
    }
    // Waits for an open of the file name since the last Drain.
    bool Opened(const std::string &name)
    {
        return Eventually([&] {
            alignas(inotify_event) char buffer[4096];
            bool seen = false;
            for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
                for (char *p = buffer; p < buffer + n; p += sizeof(inotify_event) + ((inotify_event *)p)->len)
                    seen = seen || (((inotify_event *)p)->len > 0 && name == ((inotify_event *)p)->name);
            return seen;
        });
    }

private:
    int fd_;
};

// Alarms that cannot be read while it waits are told once while that
// lasts, not at each new try; once read again, a new fault is told again.
TEST(Remind, AlarmsThatCannotBeReadAreToldOnceWhileThatLasts)
{
    App();
    // The store mended holds an alarm that is due once it is read (a second
    // after the start), whose notice shows that the alarms were read again.
    StoreWith mended((std::string(Meetings) +
                      "BEGIN:VEVENT\r\nUID:mended\r\nDTSTART:20090331T110000\r\nDTEND:20090331T113000\r\n"
                      "SUMMARY:点検\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:20090331T010001Z\r\n"
                      "END:VALARM\r\nEND:VEVENT\r\n")
                         .c_str());
    StoreWith calendar(Meetings);  // the store of the process (the last made)
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    RemindProcess remind("2009-03-31T10:00:00");
    ASSERT_TRUE(RemindOwnsTheAlarms());
    // Each content is put in place whole, so that no reading finds the
    // store half written (or empty, which is a new store).
    auto put = [&](const std::string &text) {
        WriteFile(calendar.dir.File("next"), text);
        std::filesystem::rename(calendar.dir.File("next"), calendar.store);
    };
    auto told = [&](size_t count) {
        std::vector<std::string> problems;
        Eventually([&] { return (problems = ProblemNotices(mock)).size() >= count; });
        return problems;
    };
    put("damaged\n");
    put("damaged again\n");
    const std::vector<std::string> first = told(1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].rfind("Mebirako: 予定の通知を出せません | 予定表の通知を読めないため", 0), 0u) << first[0];
    // Read again and still unreadable, then read mended: by the mended
    // store's alarm, what the reading before made of its fault is told.
    OpensIn opens(calendar.dir.path);
    opens.Drain();
    put("damaged once more\n");
    ASSERT_TRUE(opens.Opened("pim.vol"));
    put(ReadFile(mended.store));
    ASSERT_TRUE(Eventually([&] {
        const std::vector<MockNotice> shown = mock.Notices();
        return std::any_of(shown.begin(), shown.end(), [](const MockNotice &n) { return n.title == "点検"; });
    }));
    EXPECT_EQ(ProblemNotices(mock).size(), 1u);
    put("damaged later\n");
    EXPECT_EQ(told(2).size(), 2u);
    EXPECT_TRUE(remind.End());
}

// Started at login before the desktop's notification service, it waits for
// the service and then shows the alarm.
TEST(Remind, WaitsForTheNotificationServiceToComeUp)
{
    App();
    StoreWith calendar(Meetings);
    NotifyMock mock(false);
    ASSERT_TRUE(mock.Ready());
    RemindProcess remind("2009-03-31T14:14:58");
    QThread::msleep(500);
    EXPECT_EQ(waitpid(remind.pid, nullptr, WNOHANG), 0);  // still there
    mock.StartService();
    const std::vector<MockNotice> shown = FirstNotices(mock);
    EXPECT_TRUE(remind.End());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "会議");
}

// 開く on a notice of mebirako-remind starts the program beside it with the
// alarm on its command line (what the program makes of it is tested above).
TEST(Remind, OpenStartsTheProgramOnTheAlarm)
{
    App();
    StoreWith calendar(MovedOccurrence);
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    RemindProcess remind("2009-04-03T09:59:58");
    const std::vector<MockNotice> shown = FirstNotices(mock);
    ASSERT_EQ(shown.size(), 1u);
    mock.Choose(shown[0].id, "open");
    std::vector<std::string> args;
    Eventually([&] {
        for (pid_t child : ChildrenOf(remind.pid)) {
            // (A child may show its parent's arguments until it runs its own.)
            const std::vector<std::string> a = ArgumentsOf(child);
            if (a.size() == 3 && a[1] == "--alarm") {
                args = a;
                kill(child, SIGKILL);
            }
        }
        return !args.empty();
    });
    remind.End();
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], std::filesystem::path(MEBIRAKO_REMIND).parent_path().string() + "/mebirako");
    EXPECT_EQ(args[1], "--alarm");
    AlarmWindow handed;
    ASSERT_TRUE(ReadAlarmWindowText(args[2], &handed)) << args[2];
    const AlarmWindow due = AlarmsAt(calendar.store, PimTimeFromCivil(2009, 4, 3, 10));
    ASSERT_EQ(handed.alarms.size(), 1u);
    ASSERT_EQ(due.alarms.size(), 1u);
    EXPECT_EQ(AlarmWindowText({0, 0, handed.alarms, 0}), AlarmWindowText({0, 0, due.alarms, 0}));
}

TEST(ProgramReminders, ProgramAndRemindTogetherShowAnAlarmOnce)
{
    App();
    StoreWith calendar(Meetings);
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    // mebirako-remind first: it owns the alarms (its mark shows it has
    // taken them over), then the program runs past the same alarm.
    RemindProcess remind("2009-03-31T14:14:58");
    ASSERT_TRUE(RemindOwnsTheAlarms());
    const std::string out = Drive(mock, "2009-03-31T14:14:58", "wait 4000\nnotices\n");
    EXPECT_TRUE(remind.End());
    EXPECT_EQ(Count(out, "notice "), 1u) << out;
    EXPECT_EQ(Count(out, ": 会議 |"), 1u) << out;
}

TEST(Editor, NewAppointmentTakesTheDefaultOfTheSettings)
{
    App();
    StoreWith calendar("");
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    // The settings file goes beside the executable, here one in a folder of
    // the test's own, not into the build folder.
    const TempFolder folder("mebirako-exe");
    const std::wstring exe = std::wstring(folder.path().begin(), folder.path().end()) + L"/mebirako";
    SetExecutablePathForTesting(exe.c_str());
    ResetSettingsToDefaults();
    AppSettings.AlarmDefault = 4;  // 15分前
    EXPECT_EQ(WriteSettingsFile(), 1);
    // 新規追加 on the selected day (31 March, from the hour on), then OK.
    Drive(mock, "2009-03-31T08:00", "command 32803\ntext 会議\nkey F1\nwait 100\n");
    SetExecutablePathForTesting(nullptr);
    ResetSettingsToDefaults();
    std::string out;
    ASSERT_EQ(RunTool(calendar.store, {"alarms", "2009-03-31T00:00", "2009-04-01T00:00"}, &out), 0);
    EXPECT_NE(out.find("2009-03-31T07:45\t2009-03-31T08:00\t会議\t"), std::string::npos) << out;
}

TEST(Editor, AlarmsNoChoiceShowsAreKeptThroughAnEdit)
{
    App();
    // Two alarms, one of them repeating: その他.
    StoreWith calendar("BEGIN:VEVENT\r\nUID:two\r\nDTSTART:20090331T143000\r\nDTEND:20090331T153000\r\nSUMMARY:会議\r\n"
                       "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nREPEAT:1\r\nDURATION:PT5M\r\nEND:VALARM\r\n"
                       "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER;RELATED=END:PT0S\r\nEND:VALARM\r\nEND:VEVENT\r\n");
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    const std::string before = KeptText(calendar.store, "two");
    EXPECT_EQ(AlarmChoiceOfText(before, false), -1);
    EXPECT_EQ(DescribeAlarms(before, false), L"その他 (2件)");
    // The day's appointment selected, 編集, a word more in the subject, OK.
    Drive(mock, "2009-03-31T08:00", "key Enter\ncommand 32804\ntext 定例\nkey F1\nwait 100\n");
    const std::string after = KeptText(calendar.store, "two");
    EXPECT_NE(after.find("SUMMARY:"), std::string::npos);
    EXPECT_NE(after.find("定例"), std::string::npos) << after;
    EXPECT_NE(after.find("TRIGGER:-PT15M\r\nREPEAT:1\r\nDURATION:PT5M\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("TRIGGER;RELATED=END:PT0S\r\n"), std::string::npos) << after;
}

TEST(Editor, ChoicesReadAndWrittenAsOneAlarm)
{
    const std::string event = "BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20090331T143000\r\nSUMMARY:x\r\nEND:VEVENT\r\n";
    const struct {
        int choice;
        bool allDay;
        const char *trigger;  // "" for none
        const wchar_t *label;
    } cases[] = {
        {0, false, "", L"なし"},
        {1, false, "TRIGGER;RELATED=START:PT0S", L"開始時刻"},
        {6, false, "TRIGGER;RELATED=START:-PT1H", L"1時間前"},
        {8, false, "TRIGGER;RELATED=START:-P1D", L"1日前"},
        {10, false, "TRIGGER;RELATED=START:-P1W", L"1週間前"},
        {ALARM_CHOICE_DAY_BEFORE, true, "TRIGGER;RELATED=START:-PT15H", L"前日 9:00"},
    };
    for (const auto &c : cases) {
        const std::string text = ApplyAlarmChoice(ApplyAlarmChoice(event, 3), c.choice);
        EXPECT_EQ(text.find("BEGIN:VALARM") != std::string::npos, c.choice != 0) << c.choice;
        if (*c.trigger) {
            EXPECT_NE(text.find(std::string("\r\n") + c.trigger + "\r\n"), std::string::npos) << text;
        }
        EXPECT_EQ(AlarmChoiceOfText(text, c.allDay), c.choice) << text;
        EXPECT_EQ(DescribeAlarms(text, c.allDay), c.label) << c.choice;
    }
    // 前日 9:00 is an all-day appointment's; a timed one reads it as その他.
    EXPECT_EQ(AlarmChoiceOfText(ApplyAlarmChoice(event, ALARM_CHOICE_DAY_BEFORE), false), -1);
}

// An appointment edited in the program reminds as it now reads.
TEST(Editor, AnEditedAppointmentRemindsAsEdited)
{
    App();
    StoreWith calendar(Meetings);
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    // 31 March's first appointment (会議, its alarm at 14:15) edited a few
    // seconds before its alarm, the clock running on (a jump of it would
    // read every alarm again).
    const std::string out = Drive(mock, "2009-03-31T14:14:56",
                                  "key Enter\ncommand 32804\ntext 定例\nkey F1\nwait 4500\nnotices\n");
    EXPECT_EQ(Count(out, "notice "), 1u) << out;
    EXPECT_NE(out.find("定例 | 2009年3月31日(火) 14:30〜15:30"), std::string::npos) << out;
}

TEST(Editor, TheSummaryShowsTheOccurrencesAlarm)
{
    App();
    StoreWith calendar("BEGIN:VEVENT\r\nUID:weekly\r\nDTSTART:20090331T143000\r\nDTEND:20090331T153000\r\n"
                       "RRULE:FREQ=WEEKLY;COUNT=2\r\nSUMMARY:定例\r\n"
                       "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\nEND:VEVENT\r\n");
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    // An occurrence's 編集 opens its summary.
    const std::string out = Drive(mock, "2009-03-31T08:00", "key Enter\ncommand 32804\ndump\nanswer 1\n");
    EXPECT_NE(out.find("label \"通知\""), std::string::npos) << out;
    EXPECT_NE(out.find("label \"10分前\""), std::string::npos) << out;
}
