// When alarms fire: reading VALARM values, and the plan over single
// appointments, all-day ones and series with removed and changed
// occurrences.
#include "platform/pim/alarm_text.h"
#include "platform/alarms/alarm_plan.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Every local time here is UTC, so instants read as the local times.
const int Utc = setenv("TZ", "UTC", 1);

PimTime T(int y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0)
{
    return PimTimeFromCivil(y, mo, d, h, mi);
}

AlarmRule Before(int64_t minutes)
{
    AlarmRule r;
    r.offset = -minutes * 60;
    return r;
}

// The event as a series of rule, less the exdates.
void Recurring(AlarmEvent *e, const char *rule, std::vector<PimTime> exdates = {})
{
    auto series = std::make_shared<PimAppointment>();
    series->start = e->start, series->end = e->end, series->rrule = rule, series->exdates = std::move(exdates);
    e->series = series;
}

AlarmEvent Event(int64_t id, const char *subject, PimTime start, PimTime end, std::vector<AlarmRule> alarms)
{
    AlarmEvent e;
    e.id = id;
    e.uid = "uid-" + std::to_string(id);
    e.subject = subject;
    e.start = start;
    e.end = end;
    e.alarms = std::move(alarms);
    return e;
}

// "at start subject" a line, local times as YYYY-MM-DD HH:MM.
std::string Lines(const std::vector<DueAlarm> &due)
{
    auto time = [](PimTime t) {
        int y;
        unsigned mo, d, h, mi;
        PimTimeToCivil(t, &y, &mo, &d, &h, &mi);
        char text[32];
        snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u", y, mo, d, h, mi);
        return std::string(text);
    };
    std::string out;
    for (const DueAlarm &a : due)
        out += time(PimUtcToLocal(a.at)) + " " + time(a.start) + " " + a.subject + (a.snoozed ? " (snoozed)" : "") +
               "\n";
    return out;
}

}  // namespace

TEST(AlarmValues, Durations)
{
    const struct {
        const char *text;
        bool ok;
        int64_t seconds;
        const char *written;  // how it is written back
    } cases[] = {
        {"-PT15M", true, -900, "-PT15M"},   {"PT0S", true, 0, "PT0S"},          {"-P1D", true, -86400, "-P1D"},
        {"-P1W", true, -604800, "-P1W"},    {"+PT1H30M", true, 5400, "PT1H30M"}, {"-P1DT2H", true, -93600, "-P1DT2H"},
        {"P2DT0H0M5S", true, 172805, "P2DT5S"}, {"PT", false, 0, ""},         {"P", false, 0, ""},
        {"-15M", false, 0, ""},             {"PT15", false, 0, ""},             {"P1W2D", false, 0, ""},
        {"PT1M1H", false, 0, ""},           {"P1H", false, 0, ""},              {"", false, 0, ""},
        {"-P99999999999999D", false, 0, ""},
    };
    for (const auto &c : cases) {
        int64_t seconds = 12345;
        EXPECT_EQ(ParseIcalDuration(c.text, &seconds), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
            EXPECT_EQ(IcalDuration(seconds), c.written) << c.text;
        }
    }
}

TEST(AlarmValues, UtcTimes)
{
    int64_t t = 0;
    ASSERT_TRUE(ParseIcalUtc("20090331T053000Z", &t));
    EXPECT_EQ(t, T(2009, 3, 31, 5, 30));
    EXPECT_EQ(FormatIcalUtc(t), "20090331T053000Z");
    for (const char *bad : {"20090331T053000", "20090331", "2009-03-31T05:30Z", "20091331T053000Z", "2009033lT053000Z"})
        EXPECT_FALSE(ParseIcalUtc(bad, &t)) << bad;
}

TEST(AlarmValues, ReadingAnAlarm)
{
    const struct {
        const char *trigger, *related, *valueType, *repeat, *duration;
        bool ok;
        AlarmRelation relation;
        int repeats;
    } cases[] = {
        {"-PT15M", "", "", "", "", true, AlarmBeforeStart, 0},
        {"-PT15M", "START", "DURATION", "", "", true, AlarmBeforeStart, 0},
        {"PT5M", "end", "", "", "", true, AlarmBeforeEnd, 0},
        {"20090331T050000Z", "", "DATE-TIME", "", "", true, AlarmAbsolute, 0},
        {"-PT15M", "", "", "2", "PT5M", true, AlarmBeforeStart, 2},
        // REPEAT and DURATION come together or not at all.
        {"-PT15M", "", "", "2", "", true, AlarmBeforeStart, 0},
        {"-PT15M", "", "", "", "PT5M", true, AlarmBeforeStart, 0},
        {"-PT15M", "", "", "x", "PT5M", true, AlarmBeforeStart, 0},
        {"-PT15M", "", "", "999999", "PT1M", true, AlarmBeforeStart, ALARM_REPEAT_MAX},
        {"20090331T050000", "", "DATE-TIME", "", "", false, AlarmAbsolute, 0},
        {"soon", "", "", "", "", false, AlarmBeforeStart, 0},
    };
    for (const auto &c : cases) {
        AlarmRule r;
        EXPECT_EQ(ReadAlarmRule(c.trigger, c.related, c.valueType, c.repeat, c.duration, "", &r), c.ok) << c.trigger;
        if (!c.ok)
            continue;
        EXPECT_EQ(r.relation, c.relation) << c.trigger;
        EXPECT_EQ(r.repeat, c.repeats) << c.trigger << " " << c.repeat;
    }
    AlarmRule r;
    ASSERT_TRUE(ReadAlarmRule("-PT15M", "", "", "", "", "20090331T050000Z", &r));
    EXPECT_EQ(r.acknowledged, T(2009, 3, 31, 5));
}

TEST(AlarmPlanTest, AlarmsBetweenTwoTimes)
{
    std::vector<AlarmEvent> events;
    events.push_back(Event(1, "single", T(2009, 3, 31, 14, 30), T(2009, 3, 31, 15, 30), {Before(15)}));
    // All day: relative to 00:00 of the day; the day before at 9:00.
    events.push_back(Event(2, "allday", T(2009, 4, 2), T(2009, 4, 3), {Before(15 * 60)}));
    events.back().allDay = true;
    AlarmRule end;
    end.relation = AlarmBeforeEnd;
    end.offset = -10 * 60;
    events.push_back(Event(3, "to end", T(2009, 3, 31, 9), T(2009, 3, 31, 12), {end}));
    AlarmRule absolute;
    absolute.relation = AlarmAbsolute;
    absolute.at = T(2009, 3, 30, 20);
    events.push_back(Event(4, "absolute", T(2009, 4, 5, 10), T(2009, 4, 5, 11), {absolute}));
    AlarmRule repeated = Before(30);
    repeated.repeat = 2;
    repeated.interval = 10 * 60;
    events.push_back(Event(5, "repeat", T(2009, 3, 31, 18), T(2009, 3, 31, 19), {repeated}));
    // A daily series: one day removed, one moved with an alarm of its own,
    // one moved with none.
    AlarmEvent series = Event(6, "daily", T(2009, 3, 30, 8), T(2009, 3, 30, 9), {Before(5)});
    Recurring(&series, "FREQ=DAILY;COUNT=6", {T(2009, 3, 31, 8)});
    AlarmChanged moved;
    moved.recurrenceId = T(2009, 4, 1, 8);
    moved.start = T(2009, 4, 1, 10);
    moved.end = T(2009, 4, 1, 11);
    moved.subject = "daily moved";
    moved.alarms = {Before(60)};
    AlarmChanged silent;
    silent.recurrenceId = T(2009, 4, 2, 8);
    silent.start = T(2009, 4, 2, 8);
    silent.end = T(2009, 4, 2, 9);
    silent.subject = "daily silent";
    series.changed = {moved, silent};
    events.push_back(series);
    AlarmPlan plan;
    plan.Build(events);

    std::vector<DueAlarm> due;
    plan.Between(T(2009, 3, 30), T(2009, 4, 4), &due);
    EXPECT_EQ(Lines(due), "2009-03-30 07:55 2009-03-30 08:00 daily\n"
                          "2009-03-30 20:00 2009-04-05 10:00 absolute\n"
                          "2009-03-31 11:50 2009-03-31 09:00 to end\n"
                          "2009-03-31 14:15 2009-03-31 14:30 single\n"
                          "2009-03-31 17:30 2009-03-31 18:00 repeat\n"
                          "2009-03-31 17:40 2009-03-31 18:00 repeat\n"
                          "2009-03-31 17:50 2009-03-31 18:00 repeat\n"
                          "2009-04-01 09:00 2009-04-01 10:00 daily moved\n"
                          "2009-04-01 09:00 2009-04-02 00:00 allday\n"
                          "2009-04-03 07:55 2009-04-03 08:00 daily\n");
    // The bounds: from inclusive, to exclusive.
    plan.Between(T(2009, 3, 31, 14, 15), T(2009, 3, 31, 17, 30), &due);
    EXPECT_EQ(Lines(due), "2009-03-31 14:15 2009-03-31 14:30 single\n");
}

TEST(AlarmPlanTest, AcknowledgedAndSnoozed)
{
    AlarmRule acked = Before(15);
    acked.acknowledged = T(2009, 3, 31, 14, 20);
    std::vector<AlarmEvent> events;
    events.push_back(Event(1, "acked", T(2009, 3, 31, 14, 30), T(2009, 3, 31, 15), {acked}));
    // A weekly series acknowledged up to its second week (X-MOZ-LASTACK),
    // its second occurrence snoozed to 10:05.
    AlarmEvent weekly = Event(2, "weekly", T(2009, 3, 23, 10), T(2009, 3, 23, 11), {Before(10)});
    Recurring(&weekly, "FREQ=WEEKLY");
    weekly.lastAck = T(2009, 3, 30, 9, 55);
    weekly.snoozes = {{T(2009, 3, 30, 10), T(2009, 3, 30, 10, 5)}};
    events.push_back(weekly);
    AlarmPlan plan;
    plan.Build(events);
    std::vector<DueAlarm> due;
    plan.Between(T(2009, 3, 20), T(2009, 4, 8), &due);
    EXPECT_EQ(Lines(due), "2009-03-30 10:05 2009-03-30 10:00 weekly (snoozed)\n"
                          "2009-04-06 09:50 2009-04-06 10:00 weekly\n");
}

TEST(AlarmPlanTest, NextAlarm)
{
    std::vector<AlarmEvent> events;
    events.push_back(Event(1, "first", T(2009, 3, 31, 14, 30), T(2009, 3, 31, 15), {Before(15)}));
    events.push_back(Event(2, "same time", T(2009, 3, 31, 14, 45), T(2009, 3, 31, 15), {Before(30)}));
    AlarmEvent yearly = Event(3, "yearly", T(2000, 7, 1, 12), T(2000, 7, 1, 13), {Before(24 * 60)});
    Recurring(&yearly, "FREQ=YEARLY");
    events.push_back(yearly);
    AlarmPlan plan;
    plan.Build(events);
    std::vector<DueAlarm> next;
    ASSERT_TRUE(plan.Next(T(2009, 3, 31, 12), &next));
    EXPECT_EQ(Lines(next), "2009-03-31 14:15 2009-03-31 14:30 first\n"
                           "2009-03-31 14:15 2009-03-31 14:45 same time\n");
    // Past the singles, months ahead: the series.
    ASSERT_TRUE(plan.Next(T(2009, 3, 31, 14, 16), &next));
    EXPECT_EQ(Lines(next), "2009-06-30 12:00 2009-07-01 12:00 yearly\n");
    AlarmPlan empty;
    empty.Build({Event(4, "past", T(2001, 1, 1), T(2001, 1, 2), {Before(5)})});
    EXPECT_FALSE(empty.Next(T(2009, 1, 1), &next));
}
