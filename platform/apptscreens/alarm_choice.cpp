#include "platform/apptscreens/alarm_choice.h"

#include "platform/base/layer_text.h"
#include "platform/pim/alarm_text.h"

#include <cwchar>

namespace {

int (*NewChoice)(bool allDay) = nullptr;

}  // namespace

const std::vector<AlarmChoice> &AlarmChoices(void)
{
    static const std::vector<AlarmChoice> choices = {
        {LayerText(LT_ALARM_NONE), -1},          {LayerText(LT_ALARM_AT_START), 0},
        {LayerText(LT_ALARM_5_MINUTES), 5},      {LayerText(LT_ALARM_10_MINUTES), 10},
        {LayerText(LT_ALARM_15_MINUTES), 15},    {LayerText(LT_ALARM_30_MINUTES), 30},
        {LayerText(LT_ALARM_1_HOUR), 60},        {LayerText(LT_ALARM_2_HOURS), 120},
        {LayerText(LT_ALARM_1_DAY), 1440},       {LayerText(LT_ALARM_2_DAYS), 2880},
        {LayerText(LT_ALARM_1_WEEK), 10080},     {LayerText(LT_ALARM_DAY_BEFORE_9), 900},
    };
    return choices;
}

int AlarmChoiceOfText(const std::string &vevent, bool allDay)
{
    const std::vector<PimAlarm> alarms = PimAlarmsOfText(vevent);
    if (alarms.empty())
        return 0;
    const PimAlarm &a = alarms[0];
    if (alarms.size() != 1 || a.absolute || a.fromEnd || a.repeat != 0 || a.offset > 0 || a.offset % 60 != 0)
        return -1;
    const std::vector<AlarmChoice> &choices = AlarmChoices();
    for (size_t i = 1; i < (size_t)AlarmChoiceCount(allDay); i++)
        if (-a.offset == (int64_t)choices[i].minutes * 60)
            return (int)i;
    return -1;
}

std::wstring DescribeAlarms(const std::string &vevent, bool allDay)
{
    const int index = AlarmChoiceOfText(vevent, allDay);
    if (index >= 0)
        return AlarmChoices()[(size_t)index].label;
    WCHAR text[64];
    swprintf(text, 64, LayerText(LT_ALARM_OTHER_FORMAT), PimAlarmsOfText(vevent).size());
    return text;
}

std::string ApplyAlarmChoice(const std::string &vevent, int index)
{
    const std::vector<AlarmChoice> &choices = AlarmChoices();
    std::vector<int> minutes;
    if (index > 0 && (size_t)index < choices.size())
        minutes.push_back(choices[(size_t)index].minutes);
    return SetReminderAlarms(vevent, minutes);
}

int AlarmChoiceCount(bool allDay)
{
    return allDay ? ALARM_CHOICE_DAY_BEFORE + 1 : ALARM_CHOICE_DAY_BEFORE;
}

void SetNewAppointmentAlarmHook(int (*choice)(bool allDay))
{
    NewChoice = choice;
}

int NewAppointmentAlarm(bool allDay)
{
    const int choice = NewChoice ? NewChoice(allDay) : 0;
    return choice >= 0 && choice < AlarmChoiceCount(allDay) ? choice : 0;
}

PimStatus SaveAlarmChoice(PimStore *store, int64_t id, bool occurrence, PimTime recurrenceId, int index)
{
    PimTransaction t(store);
    if (t.status() != PIM_OK)
        return t.status();
    PimAppointment a;
    PimStatus st = PimStoreGet(store, id, &a);
    if (st != PIM_OK)
        return st;
    std::string *text = &a.ical;
    if (occurrence)
        for (PimOverride &o : a.overrides)
            if (o.recurrenceId == recurrenceId && !o.ical.empty())
                text = &o.ical;
    *text = ApplyAlarmChoice(*text, index);
    st = PimStoreUpdate(store, &a);
    return st == PIM_OK ? t.Commit() : st;
}
