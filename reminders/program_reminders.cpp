#include "reminders/program_reminders.h"
#include "appointments/session.h"
#include "monthview/main_window.h"
#include "monthview/navigation.h"
#include "monthview/open_file.h"
#include "platform/apptscreens/alarm_choice.h"
#include "platform/apptscreens/appt_screens.h"
#include "platform/base/kernel.h"
#include "reminders/alarm_window.h"
#include "reminders/notice_text.h"
#include "reminders/reminder_service.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "weekview/week_window.h"
#include "yearview/year_window.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

static HWND Owner = nullptr;

// WM_COPYDATA's dwData for an alarm a second start hands over: lpData holds
// its text (AlarmWindowText of the one alarm), cbData bytes.
#define COPYDATA_OPEN_ALARM 0x4D43

static const WCHAR AlarmOption[] = L"--alarm ";

// While a modal window is open over the month view, 開く looks again this
// often for it to have closed.
static const int OpenRetryMs = 500;

// 開く: the occurrence's day in the view the user is in (the week view
// when it is shown, else the month view; the year view gives way to the
// month view, as its 月表示 does), then its summary over that view, and
// the views read again once it closes, for its 編集 may have changed them.
// While a modal window (an editor, a summary, a message) is open over the
// views, it waits until that has closed: the jump rebuilds the
// appointments such a window may be showing.
static void OpenWhenFree(const DueAlarm &alarm)
{
    if (Owner == nullptr || !IsWindow(Owner))
        return;
    if (YearWindow != nullptr && GetActiveWindow() == YearWindow && IsWindowEnabled(YearWindow))
        SendMessage(YearWindow, WM_CLOSE, 0, 0);
    if (!ViewsTakeInput()) {
        DesktopLater([alarm] { OpenWhenFree(alarm); }, OpenRetryMs);
        return;
    }
    const bool inWeek = WeekViewWindow != nullptr && IsWindowVisible(WeekViewWindow);
    const HWND view = inWeek ? WeekViewWindow : Owner;
    SetForegroundWindow(view);
    SYSTEMTIME day;
    if (PimTimeToSystemTime(alarm.start, &day)) {
        JumpToDate(view, &day, inWeek ? 1 : 0);
        RefreshWeek();
    }
    ApptScreenTarget target;
    target.id = alarm.id;
    target.occurrence = alarm.recurring;
    target.recurrenceId = alarm.recurrenceId;
    PimStore *store = RemindersStorePath() ? PimStoreOpen(RemindersStorePath(), nullptr, nullptr) : nullptr;
    if (store)
        ShowAppointmentSummary(view, store, target);
    PimStoreClose(store);
    RefreshMonth();
    InvalidateRect(Owner, nullptr, TRUE);
    RefreshWeek();
}

static void OpenAppointment(const DueAlarm &alarm)
{
    // Out of the notification service's signal first: the summary runs a
    // loop of its own.
    DesktopLater([alarm] { OpenWhenFree(alarm); });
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
        WCHAR *wideTitle = WideFromUtf8(title.c_str());
        const WCHAR *caption = alarms.size() == 1 ? ProgramString(IDS_NOTICE_CAPTION) : wideTitle;
        if (wideText && caption && MessageBox(Owner, wideText, caption, MB_OK | MB_ICONINFORMATION) == IDOK)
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

// The one alarm of text; false for any other text.
static bool AlarmOfText(const std::string &text, DueAlarm *alarm)
{
    AlarmWindow window;
    if (!ReadAlarmWindowText(text, &window) || window.alarms.size() != 1)
        return false;
    *alarm = window.alarms.front();
    return true;
}

// The text of a command line "--alarm TEXT" as UTF-8; false for any other
// command line.
static bool AlarmTextOfCommandLine(LPCWSTR commandLine, std::string *text)
{
    const size_t n = wcslen(AlarmOption);
    if (commandLine == nullptr || wcsncmp(commandLine, AlarmOption, n) != 0)
        return false;
    char *utf8 = Utf8FromWide(commandLine + n);
    *text = utf8 ? utf8 : "";
    free(utf8);
    return true;
}

static BOOL OpenAlarmOfCopyData(HWND, const COPYDATASTRUCT *data)
{
    if (data == nullptr || data->dwData != COPYDATA_OPEN_ALARM || data->lpData == nullptr)
        return FALSE;
    DueAlarm alarm;
    if (!AlarmOfText(std::string((const char *)data->lpData, data->cbData), &alarm))
        return FALSE;
    OpenAppointment(alarm);
    return TRUE;
}

bool PassAlarmTo(HWND running, LPCWSTR commandLine)
{
    std::string text;
    if (!AlarmTextOfCommandLine(commandLine, &text))
        return false;
    COPYDATASTRUCT data = {COPYDATA_OPEN_ALARM, (DWORD)text.size(), (void *)text.data()};
    SendMessage(running, WM_COPYDATA, 0, (LPARAM)&data);
    return true;
}

bool OpenAlarmOfCommandLine(LPCWSTR commandLine)
{
    std::string text;
    if (!AlarmTextOfCommandLine(commandLine, &text))
        return false;
    DueAlarm alarm;
    if (AlarmOfText(text, &alarm))
        OpenAppointment(alarm);
    else
        fprintf(stderr, "mebirako: --alarm takes an alarm of mebirako-remind, not \"%s\"\n", text.c_str());
    return true;
}

bool StartProgramReminders(HWND mainWindow)
{
    Owner = mainWindow;
    SetCopyDataHandler(OpenAlarmOfCopyData);
    SetNewAppointmentAlarmHook(NewAlarmFromSettings);
    ReminderHooks hooks;
    hooks.open = OpenAppointment;
    hooks.fallback = ShowInBox;
    hooks.openStore = PoomStoreOf(PoomApp);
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
    SetCopyDataHandler(nullptr);
    Owner = nullptr;
}
