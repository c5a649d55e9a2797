// What a reminder says: the notice's title and body for one alarm, or for
// missed alarms shown together.
#pragma once

#include "platform/alarms/alarm_plan.h"

#include <string>
#include <vector>

// The occurrence's date and time, e.g. "2009年3月31日(火) 14:30〜15:30",
// "2009年4月2日(木) 終日", "2009年3月31日(火) 23:00〜4月1日(水) 1:00".
// This function can't fail.
std::string AlarmWhen(const DueAlarm &alarm);

// Title and body of a notice for alarms: one alarm: its subject ("(件名なし)"
// when empty), the date and time and, on a line of its own, the location;
// several (missed together): "見逃した通知 (N件)" and a line each (at most
// ALARM_NOTICE_LINES, then "ほか N件"). This function can't fail.
#define ALARM_NOTICE_LINES 8
void AlarmNoticeText(const std::vector<DueAlarm> &alarms, std::string *title, std::string *body);

// Title and body of the notice of a problem that keeps reminders from
// being shown: the string of id (IDS_NOTICE_NO_STORE, IDS_NOTICE_UNREADABLE)
// and, on a line of its own, detail (the reason as the store gives it).
// This function can't fail.
void ProblemNoticeText(unsigned id, const std::string &detail, std::string *title, std::string *body);
