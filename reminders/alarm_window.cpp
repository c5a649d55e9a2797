#include "reminders/alarm_window.h"

#include <cerrno>
#include <cstdlib>

namespace {

enum { Recurring = 1, AllDay = 2, Snoozed = 4 };

std::string Escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// The text of an escaped field; false for an escape this file never writes.
bool Unescaped(const std::string &field, std::string *out)
{
    out->clear();
    for (size_t i = 0; i < field.size(); i++) {
        if (field[i] != '\\') {
            *out += field[i];
            continue;
        }
        if (++i == field.size())
            return false;
        const char c = field[i];
        if (c != '\\' && c != 't' && c != 'n' && c != 'r')
            return false;
        *out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : '\\';
    }
    return true;
}

// A whole decimal field; false for anything else.
bool Number(const std::string &field, int64_t *out)
{
    if (field.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    const long long value = strtoll(field.c_str(), &end, 10);
    if (errno != 0 || *end != 0)
        return false;
    *out = value;
    return true;
}

std::vector<std::string> Split(const std::string &line, char separator)
{
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t at; (at = line.find(separator, from)) != std::string::npos; from = at + 1)
        fields.push_back(line.substr(from, at - from));
    fields.push_back(line.substr(from));
    return fields;
}

bool ReadAlarm(const std::string &line, DueAlarm *out)
{
    const std::vector<std::string> f = Split(line, '\t');
    int64_t start = 0, end = 0, recurrenceId = 0, flags = 0;
    DueAlarm a;
    if (f.size() != 9 || !Number(f[0], &a.at) || !Number(f[1], &a.id) || !Number(f[2], &start) ||
        !Number(f[3], &end) || !Number(f[4], &recurrenceId) || !Number(f[5], &flags) || flags < 0 || flags > 7 ||
        !Unescaped(f[6], &a.uid) || !Unescaped(f[7], &a.subject) || !Unescaped(f[8], &a.location))
        return false;
    a.start = start, a.end = end, a.recurrenceId = recurrenceId;
    a.recurring = flags & Recurring, a.allDay = flags & AllDay, a.snoozed = flags & Snoozed;
    *out = std::move(a);
    return true;
}

}  // namespace

AlarmWindow AlarmWindowOfPlan(const AlarmPlan &plan, int64_t lo, int64_t hi)
{
    AlarmWindow w;
    w.lo = lo, w.hi = hi;
    plan.Between(lo, hi, &w.alarms);
    std::vector<DueAlarm> next;
    if (plan.Next(hi, &next))
        w.nextAt = next.front().at;
    return w;
}

std::string AlarmWindowText(const AlarmWindow &w)
{
    std::string text = "window " + std::to_string(w.lo) + " " + std::to_string(w.hi) + " " +
                       std::to_string(w.nextAt) + "\n";
    for (const DueAlarm &a : w.alarms) {
        const int flags = (a.recurring ? Recurring : 0) | (a.allDay ? AllDay : 0) | (a.snoozed ? Snoozed : 0);
        text += std::to_string(a.at) + "\t" + std::to_string(a.id) + "\t" + std::to_string(a.start) + "\t" +
                std::to_string(a.end) + "\t" + std::to_string(a.recurrenceId) + "\t" + std::to_string(flags) + "\t" +
                Escaped(a.uid) + "\t" + Escaped(a.subject) + "\t" + Escaped(a.location) + "\n";
    }
    return text + "end\n";
}

bool ReadAlarmWindowText(const std::string &text, AlarmWindow *out)
{
    std::vector<std::string> lines = Split(text, '\n');
    // The text ends with "end" and its line break.
    if (lines.size() < 3 || lines.back() != "" || lines[lines.size() - 2] != "end")
        return false;
    const std::vector<std::string> head = Split(lines[0], ' ');
    AlarmWindow w;
    if (head.size() != 4 || head[0] != "window" || !Number(head[1], &w.lo) || !Number(head[2], &w.hi) ||
        !Number(head[3], &w.nextAt))
        return false;
    for (size_t i = 1; i + 2 < lines.size(); i++) {
        DueAlarm a;
        if (!ReadAlarm(lines[i], &a))
            return false;
        w.alarms.push_back(std::move(a));
    }
    *out = std::move(w);
    return true;
}
