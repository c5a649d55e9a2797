// The window of alarms that a planning run of mebirako-remind hands to the
// process that waits: what it holds of a plan, and its text read back.
#include "reminders/alarm_window.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

const int Utc = setenv("TZ", "UTC", 1);

AlarmEvent Event(int64_t id, const char *subject, PimTime start, int64_t minutesBefore)
{
    AlarmEvent e;
    e.id = id;
    e.uid = "uid-" + std::to_string(id);
    e.subject = subject;
    e.start = start, e.end = start + 3600;
    AlarmRule r;
    r.offset = -minutesBefore * 60;
    e.alarms = {r};
    return e;
}

}  // namespace

TEST(AlarmWindowTest, HoldsTheSpanAndTheNextAlarmAfterIt)
{
    ASSERT_EQ(Utc, 0);
    const PimTime nine = PimTimeFromCivil(2009, 3, 31, 9);
    AlarmPlan plan;
    plan.Build({Event(1, "a", nine, 15), Event(2, "b", nine + 3600, 0), Event(3, "c", nine + 5 * 86400, 10)});
    // 8:45 and 10:00 in the window, 8:45 on its lower edge; the next after
    // it five days later (less ten minutes).
    AlarmWindow w = AlarmWindowOfPlan(plan, nine - 900, nine + 86400);
    ASSERT_EQ(w.alarms.size(), 2u);
    EXPECT_EQ(w.alarms[0].subject, "a");
    EXPECT_EQ(w.alarms[1].subject, "b");
    EXPECT_EQ(w.nextAt, nine + 5 * 86400 - 600);
    // The upper edge is not in it; nothing after the last.
    w = AlarmWindowOfPlan(plan, nine - 899, nine + 3600);
    EXPECT_TRUE(w.alarms.empty());
    EXPECT_EQ(w.nextAt, nine + 3600);
    w = AlarmWindowOfPlan(plan, nine + 86400, nine + 6 * 86400);
    EXPECT_EQ(w.alarms.size(), 1u);
    EXPECT_EQ(w.nextAt, INT64_MAX);
}

TEST(AlarmWindowTest, TextReadsBackAndRefusesWhatItDidNotWrite)
{
    AlarmWindow w;
    w.lo = 1238489100, w.hi = 1238575500, w.nextAt = INT64_MAX;
    DueAlarm a;
    a.at = 1238489100, a.id = 7, a.start = 1238490000, a.end = 1238493600, a.recurrenceId = 1238400000;
    a.recurring = true, a.snoozed = true;
    a.uid = "040000008200E00074C5B7101A82E008@outlook";
    a.subject = "会議\tA\\B";
    a.location = "会議室\r\n3階";
    DueAlarm b;
    b.at = 1238490000, b.id = -1, b.allDay = true;  // empty texts
    w.alarms = {a, b};
    const std::string text = AlarmWindowText(w);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
    AlarmWindow back;
    ASSERT_TRUE(ReadAlarmWindowText(text, &back)) << text;
    EXPECT_EQ(back.lo, w.lo);
    EXPECT_EQ(back.hi, w.hi);
    EXPECT_EQ(back.nextAt, INT64_MAX);
    ASSERT_EQ(back.alarms.size(), 2u);
    const DueAlarm &r = back.alarms[0];
    EXPECT_EQ(r.at, a.at);
    EXPECT_EQ(r.id, 7);
    EXPECT_EQ(r.start, a.start);
    EXPECT_EQ(r.end, a.end);
    EXPECT_EQ(r.recurrenceId, a.recurrenceId);
    EXPECT_TRUE(r.recurring && r.snoozed && !r.allDay);
    EXPECT_EQ(r.uid, a.uid);
    EXPECT_EQ(r.subject, a.subject);
    EXPECT_EQ(r.location, a.location);
    EXPECT_TRUE(back.alarms[1].allDay && !back.alarms[1].recurring);
    EXPECT_EQ(back.alarms[1].id, -1);
    EXPECT_EQ(back.alarms[1].subject, "");

    // Cut short, or not this text at all: refused, *out untouched.
    const std::string bad[] = {
        "",
        text.substr(0, text.size() - 4),              // without "end"
        text.substr(0, text.find('\n') + 1) + "end",  // no last line break
        "window 1 2\nend\n",
        "window 1 2 x\nend\n",
        "window 1 2 3\n1\t2\t3\t4\t5\t8\tu\ts\tl\nend\n",      // unknown flags
        "window 1 2 3\n1\t2\t3\t4\t5\t0\tu\ts\\x\tl\nend\n",  // unknown escape
        "window 1 2 3\n1\t2\t3\t4\t5\t0\tu\ts\nend\n",        // a field short
    };
    for (const std::string &t : bad) {
        AlarmWindow untouched;
        untouched.lo = 42;
        EXPECT_FALSE(ReadAlarmWindowText(t, &untouched)) << t;
        EXPECT_EQ(untouched.lo, 42);
    }
}
