#include "reminders/notice_text.h"

#include "platform/base/kernel.h"
#include "platform/base/time_units.h"
#include "resources/resources.h"

#include <cstdio>
#include <cstdlib>

// String id of the string table in UTF-8, as the notices are written.
static std::string Text(UINT id)
{
    char *utf8 = Utf8FromWide(ProgramString(id));
    std::string text = utf8 ? utf8 : "";
    free(utf8);
    return text;
}

// "3月31日(火)", with the year in front when withYear.
static std::string Day(PimTime t, bool withYear)
{
    int y;
    unsigned mo, d;
    PimTimeToCivil(t, &y, &mo, &d);
    const long days = DaysFromCivil(y, mo, d);
    const int weekday = (int)(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    char text[64];
    const std::string name = Text(IDS_WEEKDAY_SUNDAY + (UINT)weekday);
    if (withYear)
        snprintf(text, sizeof text, Text(IDS_NOTICE_DAY_WITH_YEAR).c_str(), y, mo, d, name.c_str());
    else
        snprintf(text, sizeof text, Text(IDS_NOTICE_DAY).c_str(), mo, d, name.c_str());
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
    const std::string until = Text(IDS_NOTICE_UNTIL);
    if (a.allDay) {
        const PimTime last = a.end > a.start ? a.end - SecondsPerDay : a.start;
        if (PimDayStart(last) == PimDayStart(a.start))
            return Day(a.start, true) + Text(IDS_NOTICE_ALL_DAY);
        return Day(a.start, true) + until + Day(last, false) + Text(IDS_NOTICE_ALL_DAY);
    }
    std::string when = Day(a.start, true) + " " + Clock(a.start);
    if (a.end == a.start)
        return when;
    if (PimDayStart(a.end) == PimDayStart(a.start))
        return when + until + Clock(a.end);
    return when + until + Day(a.end, false) + " " + Clock(a.end);
}

static std::string Subject(const DueAlarm &a)
{
    return a.subject.empty() ? Text(IDS_NOTICE_NO_SUBJECT) : a.subject;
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
    char text[128];
    snprintf(text, sizeof text, Text(IDS_NOTICE_MISSED).c_str(), alarms.size());
    *title = text;
    for (size_t i = 0; i < alarms.size() && i < ALARM_NOTICE_LINES; i++)
        *body += (i ? "\n" : "") + AlarmWhen(alarms[i]) + " " + Subject(alarms[i]);
    if (alarms.size() > ALARM_NOTICE_LINES) {
        snprintf(text, sizeof text, Text(IDS_NOTICE_MORE).c_str(), alarms.size() - ALARM_NOTICE_LINES);
        *body += text;
    }
}

void ProblemNoticeText(unsigned id, const std::string &detail, std::string *title, std::string *body)
{
    *title = Text(IDS_NOTICE_PROBLEM);
    *body = Text(id) + (detail.empty() ? "" : "\n" + detail);
}
