#include "platform/pim/alarm_text.h"

#include "platform/base/time_units.h"

#include <cctype>

namespace {

std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &l : lines)
        text += l + "\r\n";
    return text;
}

// A content line's name, upper case (up to its first ';' or ':').
std::string NameOf(const std::string &line)
{
    std::string name;
    for (char c : line) {
        if (c == ';' || c == ':')
            break;
        name += (char)toupper((unsigned char)c);
    }
    return name;
}

// A content line's value: after the first ':' outside a quoted parameter.
std::string ValueOf(const std::string &line)
{
    bool quoted = false;
    for (size_t i = 0; i < line.size(); i++) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return line.substr(i + 1);
    }
    return "";
}

// Calls visit(line index, depth inside VALARM) for every line.
template <typename Visit>
void EachLine(const std::vector<std::string> &lines, Visit visit)
{
    int inAlarm = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string name = NameOf(lines[i]);
        const std::string value = ValueOf(lines[i]);
        if (name == "BEGIN" && value == "VALARM")
            inAlarm++;
        visit(i, name, inAlarm);
        if (name == "END" && value == "VALARM" && inAlarm > 0)
            inAlarm--;
    }
}

}  // namespace

std::string EventProperty(const std::string &text, const std::string &name)
{
    const std::vector<std::string> lines = SplitLines(text);
    std::string value;
    bool found = false;
    EachLine(lines, [&](size_t i, const std::string &n, int inAlarm) {
        if (!found && !inAlarm && n == name)
            value = ValueOf(lines[i]), found = true;
    });
    return value;
}

std::vector<std::pair<std::string, std::string>> EventPropertiesNamed(const std::string &text,
                                                                      const std::string &prefix)
{
    const std::vector<std::string> lines = SplitLines(text);
    std::vector<std::pair<std::string, std::string>> found;
    EachLine(lines, [&](size_t i, const std::string &n, int inAlarm) {
        if (!inAlarm && n.rfind(prefix, 0) == 0)
            found.emplace_back(n, ValueOf(lines[i]));
    });
    return found;
}

std::string AlarmTextProperty(const std::string &valarm, const std::string &name)
{
    const std::vector<std::string> lines = SplitLines(valarm);
    std::string value;
    bool found = false;
    EachLine(lines, [&](size_t i, const std::string &n, int inAlarm) {
        if (!found && inAlarm == 1 && n == name)
            value = ValueOf(lines[i]), found = true;
    });
    return value;
}

std::string SetEventProperty(const std::string &text, const std::string &name, const std::string &value)
{
    std::vector<std::string> lines = SplitLines(text);
    std::vector<std::string> out;
    bool set = false;
    size_t eventEnd = std::string::npos;
    EachLine(lines, [&](size_t i, const std::string &n, int inAlarm) {
        if (!inAlarm && n == name) {
            if (!set && !value.empty())
                out.push_back(name + ":" + value);
            set = true;
            return;
        }
        if (!inAlarm && n == "END" && ValueOf(lines[i]) == "VEVENT")
            eventEnd = out.size();
        out.push_back(lines[i]);
    });
    if (!set && !value.empty()) {
        // Before the first VALARM, else before END:VEVENT.
        size_t at = eventEnd == std::string::npos ? out.size() : eventEnd;
        for (size_t i = 0; i < out.size(); i++)
            if (NameOf(out[i]) == "BEGIN" && ValueOf(out[i]) == "VALARM") {
                at = std::min(at, i);
                break;
            }
        out.insert(out.begin() + (long)at, name + ":" + value);
    }
    return JoinLines(out);
}

std::string SetAlarmsProperty(const std::string &text, const std::string &name, const std::string &value)
{
    std::vector<std::string> lines = SplitLines(text);
    std::vector<std::string> out;
    EachLine(lines, [&](size_t i, const std::string &n, int inAlarm) {
        if (inAlarm == 1 && n == name)
            return;  // written again before the alarm's end
        if (inAlarm == 1 && n == "END" && ValueOf(lines[i]) == "VALARM")
            out.push_back(name + ":" + value);
        out.push_back(lines[i]);
    });
    return JoinLines(out);
}

std::string SetReminderAlarms(const std::string &text, const std::vector<int> &minutes)
{
    std::vector<std::string> lines = SplitLines(text);
    std::vector<std::string> out;
    std::vector<std::string> kept;
    EachLine(lines, [&](size_t i, const std::string &n, int inAlarm) {
        if (inAlarm || (n == "END" && ValueOf(lines[i]) == "VALARM"))
            return;  // every alarm goes
        if (n == "END" && ValueOf(lines[i]) == "VEVENT") {
            for (int m : minutes) {
                out.push_back("BEGIN:VALARM");
                out.push_back("ACTION:DISPLAY");
                out.push_back("DESCRIPTION:Reminder");
                out.push_back("TRIGGER;RELATED=START:" + IcalDuration(-(int64_t)m * 60));
                out.push_back("END:VALARM");
            }
        }
        out.push_back(lines[i]);
    });
    return JoinLines(out);
}

std::string IcalDuration(int64_t seconds)
{
    std::string out = seconds < 0 ? "-P" : "P";
    uint64_t s = seconds < 0 ? 0 - (uint64_t)seconds : (uint64_t)seconds;
    if (s != 0 && s % SecondsPerWeek == 0)
        return out + std::to_string(s / SecondsPerWeek) + "W";
    if (s >= SecondsPerDay) {
        out += std::to_string(s / SecondsPerDay) + "D";
        s %= SecondsPerDay;
        if (s == 0)
            return out;
    }
    out += "T";
    if (s >= SecondsPerHour)
        out += std::to_string(s / SecondsPerHour) + "H";
    if (s % SecondsPerHour >= SecondsPerMinute)
        out += std::to_string(s % SecondsPerHour / SecondsPerMinute) + "M";
    if (s % SecondsPerMinute != 0 || out.back() == 'T')
        out += std::to_string(s % SecondsPerMinute) + "S";
    return out;
}
