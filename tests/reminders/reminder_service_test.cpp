// The reminder service on a planner of the test's own: an alarm that could
// not be read when it was due is shown once the alarms can be read again,
// not skipped.
#include "platform/base/kernel.h"
#include "reminders/reminder_service.h"

#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

int Plans = 0;
std::vector<DueAlarm> Shown;

// The store cannot be read at the first planning after the start; then it
// holds one alarm that fired ten seconds ago.
bool PlanFailingOnce(const std::string &, int64_t lo, int64_t hi, AlarmWindow *out, std::string *error)
{
    if (++Plans == 2) {
        *error = "locked";
        return false;
    }
    *out = AlarmWindow{lo, hi, {}, INT64_MAX};
    DueAlarm a;
    a.at = ReminderNow() - 10;
    a.id = 1;
    a.subject = "会議";
    if (a.at >= lo && a.at < hi)
        out->alarms.push_back(a);
    return true;
}

}  // namespace

TEST(ReminderService, AnAlarmThatCouldNotBeReadIsShownWhenItCanBe)
{
    // No session bus: alarms go to the fallback.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    SYSTEMTIME now = {2009, 3, 0, 31, 14, 15, 0, 0};
    ASSERT_TRUE(SetLocalTime(&now));
    DesktopPrepareLoop();
    ReminderHooks hooks;
    hooks.planElsewhere = PlanFailingOnce;
    hooks.fallback = [](const std::vector<DueAlarm> &alarms) {
        Shown.insert(Shown.end(), alarms.begin(), alarms.end());
        DesktopQuitLoop(0);
    };
    std::string error;
    ASSERT_TRUE(StartReminders(hooks, &error)) << error;
    QTimer::singleShot(5000, [] { DesktopQuitLoop(1); });
    if (Shown.empty()) {
        EXPECT_EQ(DesktopRunLoop(), 0);
    }
    StopReminders();
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].subject, "会議");
    EXPECT_GE(Plans, 3);
}
