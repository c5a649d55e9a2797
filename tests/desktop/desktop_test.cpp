// The desktop services: waking on the device clock, clock jumps, store
// changes, the alarm owner's lock, the autostart entry and notifications
// through a mock notification service.
#include "tests/common/temp_folder.h"
#include "platform/base/kernel.h"
#include "platform/desktop/desktop.h"
#include "platform/pim/store.h"
#include "tests/common/notify_mock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "desktop_tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until done() holds or ms pass; returns done().
bool RunUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 20);
    return done();
}

SYSTEMTIME Local(int y, int mo, int d, int h, int mi, int s = 0)
{
    SYSTEMTIME t = {};
    t.wYear = (WORD)y, t.wMonth = (WORD)mo, t.wDay = (WORD)d, t.wHour = (WORD)h, t.wMinute = (WORD)mi;
    t.wSecond = (WORD)s;
    return t;
}

int64_t Utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return PimLocalToUtc(PimTimeFromCivil(y, mo, d, h, mi, s));
}


}  // namespace

TEST(DeviceClock, SetLocalTimeRunsOnFromTheNewTime)
{
    SYSTEMTIME t = Local(2009, 3, 31, 14, 30);
    ASSERT_TRUE(SetLocalTime(&t));
    EXPECT_TRUE(DeviceClockFixed());
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_EQ(now.wYear, 2009);
    EXPECT_EQ(now.wHour, 14);
    EXPECT_EQ(now.wMinute, 30);
    for (SYSTEMTIME bad : {Local(2009, 2, 29, 0, 0), Local(2009, 3, 31, 24, 0), Local(1500, 1, 1, 0, 0)})
        EXPECT_FALSE(SetLocalTime(&bad));
    GetLocalTime(&now);
    EXPECT_EQ(now.wMonth, 3);
    ResetDeviceClock();
}

TEST(Wake, FiresWhenTheFixedClockReachesTheInstant)
{
    App();
    SYSTEMTIME t = Local(2009, 3, 31, 14, 29, 59);
    ASSERT_TRUE(SetLocalTime(&t));
    int fired = 0;
    QElapsedTimer waited;
    waited.start();
    DesktopWakeAt(Utc(2009, 3, 31, 14, 30), [&] { fired++; });
    EXPECT_TRUE(RunUntil([&] { return fired > 0; }, 5000));
    EXPECT_GE(waited.elapsed(), 900);
    // Once only.
    RunUntil([] { return false; }, 200);
    EXPECT_EQ(fired, 1);
    DesktopCancelWake();
    ResetDeviceClock();
}

TEST(Wake, SettingTheClockPastTheInstantFiresAndTellsOfTheJump)
{
    App();
    SYSTEMTIME t = Local(2009, 3, 31, 9, 0);
    ASSERT_TRUE(SetLocalTime(&t));
    int fired = 0, jumps = 0;
    DesktopOnClockJump([&] { jumps++; });
    DesktopWakeAt(Utc(2009, 3, 31, 14, 30), [&] { fired++; });
    RunUntil([] { return false; }, 100);
    EXPECT_EQ(fired, 0);
    SYSTEMTIME later = Local(2009, 3, 31, 15, 0);
    ASSERT_TRUE(SetLocalTime(&later));
    EXPECT_TRUE(RunUntil([&] { return fired == 1 && jumps == 1; }, 2000)) << fired << " " << jumps;
    DesktopOnClockJump(nullptr);
    DesktopCancelWake();
    ResetDeviceClock();
}

TEST(Wake, StoreWritesAreReportedOnceTheySettle)
{
    App();
    TempFolder folder{"mebirako-desktop"};
    const std::string store = folder.path() + "/pim.vol";
    int changes = 0;
    ASSERT_TRUE(DesktopWatchStore(store, [&] { changes++; }));
    std::ofstream(folder.path() + "/other.txt") << "not the store";
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(changes, 0);
    for (int i = 0; i < 5; i++)
        std::ofstream(store + "-wal", std::ios::app) << "page";
    EXPECT_TRUE(RunUntil([&] { return changes > 0; }, 2000));
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(changes, 1);
    DesktopWatchStore(store, nullptr);
}

// The zone's watch and the store's share one inotify instance: ending one
// leaves the other working.
TEST(Wake, StoreWritesAreReportedAfterTheClockWatchEnds)
{
    App();
    TempFolder folder{"mebirako-desktop"};
    const std::string store = folder.path() + "/pim.vol";
    int changes = 0;
    DesktopOnClockJump([] {});
    ASSERT_TRUE(DesktopWatchStore(store, [&] { changes++; }));
    DesktopOnClockJump(nullptr);
    std::ofstream(store + "-wal", std::ios::app) << "page";
    EXPECT_TRUE(RunUntil([&] { return changes == 1; }, 2000));
    DesktopWatchStore(store, nullptr);
    DesktopOnClockJump([] {});
    std::ofstream(store + "-wal", std::ios::app) << "page";
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(changes, 1);
    DesktopOnClockJump(nullptr);
}

TEST(AlarmOwner, OneProcessOwnsAndTheOtherTakesOverWhenItEnds)
{
    App();
    TempFolder folder{"mebirako-desktop"};
    setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    EXPECT_EQ(DesktopAlarmLockPath(), folder.path() + "/mebirako-alarms.lock");
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The other process: owns, says so, and ends when told.
        close(toChild[1]);
        const char owned = DesktopTryOwnAlarms() ? 'y' : 'n';
        (void)!write(fromChild[1], &owned, 1);
        char ignored;
        (void)!read(toChild[0], &ignored, 1);
        _exit(0);
    }
    char owned = 0;
    ASSERT_EQ(read(fromChild[0], &owned, 1), 1);
    EXPECT_EQ(owned, 'y');
    EXPECT_FALSE(DesktopTryOwnAlarms());
    bool ours = false;
    DesktopWaitToOwnAlarms([&] { ours = true; });
    RunUntil([] { return false; }, 100);
    EXPECT_FALSE(ours);
    close(toChild[1]);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(RunUntil([&] { return ours; }, 3000));
    EXPECT_TRUE(DesktopTryOwnAlarms());
    DesktopReleaseAlarms();
    close(toChild[0]), close(fromChild[0]), close(fromChild[1]);
}

TEST(Autostart, EntryQuotesTheCommand)
{
    TempFolder folder{"mebirako-desktop"};
    setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    std::string error;
    const std::string path = DesktopInstallAutostart("/opt/my apps/$x/100%/mebirako-remind", &error);
    ASSERT_EQ(path, folder.path() + "/autostart/mebirako-remind.desktop") << error;
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=\"/opt/my apps/\\$x/100%%/mebirako-remind\"\n"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

TEST(Notifications, ShownWithActionsAndTheChoiceComesBack)
{
    App();
    NotifyMock mock;
    ASSERT_TRUE(mock.Ready());
    ASSERT_TRUE(DesktopNotificationsAvailable());
    std::vector<DesktopNoticeAction> chosen;
    const uint32_t id = DesktopNotify("会議", "2009年3月31日(火) 14:30 <A&B>", [&](DesktopNoticeAction a) {
        chosen.push_back(a);
    });
    ASSERT_NE(id, 0u);
    const std::vector<MockNotice> shown = mock.Notices();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "会議");
    EXPECT_EQ(shown[0].body, "2009年3月31日(火) 14:30 &lt;A&amp;B&gt;");
    EXPECT_EQ(shown[0].actions,
              (std::vector<std::string>{"default", "開く", "snooze-5", "スヌーズ 5分", "snooze-10", "スヌーズ 10分",
                                        "snooze-15", "スヌーズ 15分", "open", "開く", "dismiss", "閉じる"}));
    mock.Choose(id, "snooze-10");
    EXPECT_TRUE(RunUntil([&] { return !chosen.empty(); }, 3000));
    mock.Choose(id, "dismiss");  // a notice answers once
    RunUntil([] { return false; }, 200);
    EXPECT_EQ(chosen, std::vector<DesktopNoticeAction>{NoticeSnooze10});
}

TEST(Notifications, NoServiceOnTheBus)
{
    App();
    NotifyMock bare(false);
    ASSERT_TRUE(bare.Ready());
    EXPECT_FALSE(DesktopNotificationsAvailable());
    EXPECT_EQ(DesktopNotify("会議", "", [](DesktopNoticeAction) {}), 0u);
}
