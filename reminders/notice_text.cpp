#include "reminders/notice_text.h"

#include "platform/base/kernel.h"
#include "platform/base/time_units.h"

#include <cstdio>

static const char *const WeekdayNames[7] = {"日", "月", "火", "水", "木", "金", "土"};

// "3月31日(火)", with the year in front when withYear.
static std::string Day(PimTime t, bool withYear)
{
    int y;
    unsigned mo, d;
    PimTimeToCivil(t, &y, &mo, &d);
    const long days = DaysFromCivil(y, mo, d);
    const int weekday = (int)(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    char text[64];
    if (withYear)
        snprintf(text, sizeof text, "%d年%u月%u日(%s)", y, mo, d, WeekdayNames[weekday]);
    else
        snprintf(text, sizeof text, "%u月%u日(%s)", mo, d, WeekdayNames[weekday]);
    return text;
}

static std::string Clock(PimTime t)
{
    unsigned h, mi;
    PimTimeToCivil(t, nullptr, nullptr, nullptr, &h, &mi);
    char text[16];
    snprintf(text, sizeof text, "%u:%02u", h, mi);
    return text;
}

std::string AlarmWhen(const DueAlarm &a)
{
    if (a.allDay) {
        const PimTime last = a.end > a.start ? a.end - SecondsPerDay : a.start;
        if (PimDayStart(last) == PimDayStart(a.start))
            return Day(a.start, true) + " 終日";
        return Day(a.start, true) + "〜" + Day(last, false) + " 終日";
    }
    std::string when = Day(a.start, true) + " " + Clock(a.start);
    if (a.end == a.start)
        return when;
    if (PimDayStart(a.end) == PimDayStart(a.start))
        return when + "〜" + Clock(a.end);
    return when + "〜" + Day(a.end, false) + " " + Clock(a.end);
}

static std::string Subject(const DueAlarm &a)
{
    return a.subject.empty() ? "(件名なし)" : a.subject;
}

void AlarmNoticeText(const std::vector<DueAlarm> &alarms, std::string *title, std::string *body)
{
    title->clear();
    body->clear();
    if (alarms.size() == 1) {
        const DueAlarm &a = alarms[0];
        *title = Subject(a);
        *body = AlarmWhen(a);
        if (!a.location.empty())
            *body += "\n" + a.location;
        return;
    }
    *title = "見逃した通知 (" + std::to_string(alarms.size()) + "件)";
    for (size_t i = 0; i < alarms.size() && i < ALARM_NOTICE_LINES; i++)
        *body += (i ? "\n" : "") + AlarmWhen(alarms[i]) + " " + Subject(alarms[i]);
    if (alarms.size() > ALARM_NOTICE_LINES)
        *body += "\nほか " + std::to_string(alarms.size() - ALARM_NOTICE_LINES) + "件";
}
