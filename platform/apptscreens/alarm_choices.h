// The choices of 通知, the way the editor and the settings list them.
#pragma once

#include <vector>

struct AlarmChoice {
    const wchar_t *label;
    int minutes;  // before the start; -1 for なし
};

// なし, 開始時刻, 5分前 ... 1週間前, and last 前日 9:00, which only an
// all-day appointment offers (it counts from the day's 00:00). Index 0 is
// なし. This function can't fail.
const std::vector<AlarmChoice> &AlarmChoices(void);

// The index of 前日 9:00, and how many choices an appointment offers.
#define ALARM_CHOICE_DAY_BEFORE 11
int AlarmChoiceCount(bool allDay);
