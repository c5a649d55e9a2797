#include "reminders/program_reminders.h"

#include "monthview/navigation.h"
#include "platform/apptscreens/alarm_choice.h"
#include "platform/apptscreens/appt_screens.h"
#include "platform/base/kernel.h"
#include "reminders/notice_text.h"
#include "reminders/reminder_service.h"
#include "settings/settings.h"

#include <cstdio>
#include <cstdlib>

static HWND Owner = nullptr;

// 開く: the occurrence's day in the month view, then its summary.
static void OpenAppointment(const DueAlarm &alarm)
{
    // Out of the notification service's signal first: the summary runs a
    // loop of its own.
    DesktopLater([alarm] {
        if (Owner == nullptr || !IsWindow(Owner))
            return;
        SetForegroundWindow(Owner);
        SYSTEMTIME day;
        if (PimTimeToSystemTime(alarm.start, &day))
            JumpToDate(Owner, &day, 0);
        ApptScreenTarget target;
        target.id = alarm.id;
        target.occurrence = alarm.recurring;
        target.recurrenceId = alarm.recurrenceId;
        PimStore *store = RemindersStorePath() ? PimStoreOpen(RemindersStorePath(), nullptr, nullptr) : nullptr;
        if (store)
            ShowAppointmentSummary(Owner, store, target);
        PimStoreClose(store);
    });
}

// Without a notification service: a message box; its OK is 閉じる.
static void ShowInBox(const std::vector<DueAlarm> &alarms)
{
    DesktopLater([alarms] {
        if (Owner == nullptr || !IsWindow(Owner))
            return;
        std::string title, body;
        AlarmNoticeText(alarms, &title, &body);
        const std::string text = alarms.size() == 1 ? title + "\n" + body : body;
        WCHAR *wideText = WideFromUtf8(text.c_str());
        WCHAR *wideTitle = WideFromUtf8(alarms.size() == 1 ? "通知" : title.c_str());
        if (wideText && wideTitle && MessageBox(Owner, wideText, wideTitle, MB_OK | MB_ICONINFORMATION) == IDOK)
            ReminderAnswer(alarms, NoticeDismiss);
        free(wideText);
        free(wideTitle);
    });
}

// A new appointment's 通知, from the 動作 page: the default, and for an
// all-day one the day before at 9:00 when that is checked.
static int NewAlarmFromSettings(bool allDay)
{
    if (AppSettings.AlarmDefault == 0)
        return 0;
    return allDay && AppSettings.AlarmAllDay ? ALARM_CHOICE_DAY_BEFORE : AppSettings.AlarmDefault;
}

bool StartProgramReminders(HWND mainWindow)
{
    Owner = mainWindow;
    SetNewAppointmentAlarmHook(NewAlarmFromSettings);
    ReminderHooks hooks;
    hooks.open = OpenAppointment;
    hooks.fallback = ShowInBox;
    std::string error;
    if (!StartReminders(hooks, &error)) {
        fprintf(stderr, "mebirako: no reminders: %s\n", error.c_str());
        return false;
    }
    return true;
}

void StopProgramReminders(void)
{
    StopReminders();
    Owner = nullptr;
}
