#include "platform/alarms/alarm_rules.h"

#include "platform/base/kernel.h"
#include "platform/base/time_units.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Reads the digits at text[*at] into *value; false when there are none or
// they overflow the durations we take (about 300 years of seconds).
static bool ReadNumber(const std::string &text, size_t *at, int64_t *value)
{
    const size_t first = *at;
    int64_t v = 0;
    while (*at < text.size() && isdigit((unsigned char)text[*at])) {
        v = v * 10 + (text[*at] - '0');
        if (v > 10000000000LL)
            return false;
        ++*at;
    }
    *value = v;
    return *at > first;
}

bool ParseIcalDuration(const std::string &text, int64_t *seconds)
{
    size_t at = 0;
    int sign = 1;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        sign = text[at++] == '-' ? -1 : 1;
    if (at >= text.size() || text[at++] != 'P')
        return false;
    int64_t total = 0;
    bool inTime = false, any = false;
    // Units in the order RFC 5545 writes them: W alone, or D then T H M S.
    const char *expected = "WD";
    while (at < text.size()) {
        if (text[at] == 'T' && !inTime) {
            inTime = true, expected = "HMS";
            ++at;
            continue;
        }
        int64_t n;
        if (!ReadNumber(text, &at, &n) || at >= text.size())
            return false;
        const char unit = text[at++];
        const char *place = strchr(expected, unit);
        if (place == nullptr)
            return false;
        static const struct {
            char unit;
            int64_t seconds;
        } units[] = {{'W', SecondsPerWeek}, {'D', SecondsPerDay}, {'H', SecondsPerHour},
                     {'M', SecondsPerMinute}, {'S', 1}};
        for (const auto &u : units)
            if (u.unit == unit)
                total += n * u.seconds;
        expected = unit == 'W' ? "" : place + 1;
        any = true;
    }
    if (!any)
        return false;
    *seconds = sign * total;
    return true;
}

bool ParseIcalUtc(const std::string &text, int64_t *instant)
{
    if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z')
        return false;
    for (size_t i = 0; i < 15; i++)
        if (i != 8 && !isdigit((unsigned char)text[i]))
            return false;
    const int y = atoi(text.substr(0, 4).c_str());
    const unsigned mo = (unsigned)atoi(text.substr(4, 2).c_str()), d = (unsigned)atoi(text.substr(6, 2).c_str());
    const int h = atoi(text.substr(9, 2).c_str()), mi = atoi(text.substr(11, 2).c_str()),
              s = atoi(text.substr(13, 2).c_str());
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
        return false;
    *instant = (int64_t)DaysFromCivil(y, mo, d) * SecondsPerDay + h * 3600 + mi * 60 + s;
    return true;
}

std::string FormatIcalUtc(int64_t instant)
{
    int64_t days = instant / SecondsPerDay, rest = instant % SecondsPerDay;
    if (rest < 0)
        rest += SecondsPerDay, days--;
    int y;
    unsigned mo, d;
    CivilFromDays((long)days, &y, &mo, &d);
    char text[32];
    snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02dZ", y, mo, d, (int)(rest / 3600), (int)(rest % 3600 / 60),
             (int)(rest % 60));
    return text;
}

static std::string Upper(std::string s)
{
    for (char &c : s)
        c = (char)toupper((unsigned char)c);
    return s;
}

bool ReadAlarmRule(const std::string &trigger, const std::string &related, const std::string &valueType,
                   const std::string &repeat, const std::string &duration, const std::string &acknowledged,
                   AlarmRule *rule)
{
    AlarmRule r;
    if (Upper(valueType) == "DATE-TIME") {
        if (!ParseIcalUtc(trigger, &r.at))
            return false;
        r.relation = AlarmAbsolute;
    } else {
        if (!ParseIcalDuration(trigger, &r.offset))
            return false;
        r.relation = Upper(related) == "END" ? AlarmBeforeEnd : AlarmBeforeStart;
    }
    int64_t interval = 0;
    char *stop = nullptr;
    const long times = strtol(repeat.c_str(), &stop, 10);
    if (!repeat.empty() && *stop == 0 && times > 0 && ParseIcalDuration(duration, &interval) && interval > 0) {
        r.repeat = (int)std::min<long>(times, ALARM_REPEAT_MAX);
        r.interval = interval;
    }
    if (!acknowledged.empty())
        ParseIcalUtc(acknowledged, &r.acknowledged);
    *rule = r;
    return true;
}

void AlarmInstants(const AlarmRule &rule, int64_t start, int64_t end, std::vector<int64_t> *out)
{
    out->clear();
    int64_t first = rule.at;
    if (rule.relation == AlarmBeforeStart)
        first = start + rule.offset;
    else if (rule.relation == AlarmBeforeEnd)
        first = end + rule.offset;
    for (int i = 0; i <= rule.repeat; i++)
        out->push_back(first + i * rule.interval);
}

void AlarmReach(const AlarmRule &rule, int64_t length, int64_t *before, int64_t *after)
{
    *before = *after = 0;
    if (rule.relation == AlarmAbsolute)
        return;
    const int64_t first = rule.offset + (rule.relation == AlarmBeforeEnd ? length : 0);
    const int64_t last = first + rule.repeat * rule.interval;
    *before = first < 0 ? -first : 0;
    *after = last > 0 ? last : 0;
}
