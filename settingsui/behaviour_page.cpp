// The "動作" page: first day of the week, the hours of the time bars, how
// the day pane marks an appointment's colour, whether the cells show their
// 六曜, which week numbers the views show, the 通知 a new appointment
// starts with and how often the program syncs with the accounts' servers.
// Its controls carry the edits
// until the sheet is confirmed.
#include "settings/settings.h"
#include "resources/dialogs.h"
#include "resources/resources.h"
#include "settingsui/pages.h"
#include "settingsui/working_copy.h"
#include "platform/apptscreens/alarm_choices.h"

#include <cwchar>

// The minutes between syncs with the accounts' servers (their names are
// strings from IDS_SYNC_INTERVAL_FIRST on).
static const BYTE SyncIntervals[4] = {0, 5, 15, 60};

// The choice of an interval (15 minutes for one the page does not offer).
static int SyncIntervalChoice(BYTE minutes)
{
    for (int i = 0; i < 4; i++)
        if (SyncIntervals[i] == minutes)
            return i;
    return 2;
}

// The latest hour a time bar can end at.
#define LAST_BAR_HOUR 24

// Writes an hour into an edit box as the page always has: in a buffer of 3
// characters, so at most two digits show.
static void WriteHour(HWND page, int id, BYTE hour)
{
    WCHAR text[8];
    swprintf(text, 8, L"%d", hour);
    text[2] = 0;
    SetDlgItemText(page, id, text);
}

// The number of an hour box: its first 5 characters read as leading
// digits, 0 when there are none.
static long ReadHour(HWND page, int id)
{
    WCHAR text[6] = {0};
    GetDlgItemText(page, id, text, 6);
    long value = 0;
    for (const WCHAR *c = text; *c >= L'0' && *c <= L'9'; c++)
        value = value * 10 + (*c - L'0');
    return value;
}

// Adds count choices to combo box id: the strings from first on.
static void AddChoices(HWND page, int id, UINT first, int count)
{
    for (int i = 0; i < count; i++)
        SendDlgItemMessage(page, id, CB_ADDSTRING, 0, (LPARAM)ProgramString(first + (UINT)i));
}

static void Initialise(HWND page)
{
    SHINITDLGINFO info = {SHIDIM_FLAGS, page, SHIDIF_WANTSCROLLBAR | SHIDIF_SIZEDLGFULLSCREEN};
    SHInitDialog(&info);
    AddChoices(page, IDC_FIRST_DAY, IDS_WEEKDAY_SUNDAY, 7);
    SendDlgItemMessage(page, IDC_FIRST_DAY, CB_SETCURSEL, WorkingSettings.FirstDayWeek, 0);
    WriteHour(page, IDC_BAR_START, WorkingSettings.BarStartTime);
    WriteHour(page, IDC_BAR_END, WorkingSettings.BarEndTime);
    AddChoices(page, IDC_YCOL_KBN, IDS_DATE_COLOUR_BY_TEXT, 2);
    SendDlgItemMessage(page, IDC_YCOL_KBN, CB_SETCURSEL, WorkingSettings.YColKbn, 0);
    // In the order of WeekNumbering.
    AddChoices(page, IDC_WEEK_NUMBERS, IDS_WEEK_NUMBERS_FIRST, 3);
    SendDlgItemMessage(page, IDC_WEEK_NUMBERS, CB_SETCURSEL, WorkingSettings.WeekNumbers, 0);
    CheckDlgButton(page, IDC_ROKUYO_IN_CELLS, WorkingSettings.RokuyoInCells ? BST_CHECKED : BST_UNCHECKED);
    for (int i = 0; i < AlarmChoiceCount(false); i++)
        SendDlgItemMessage(page, IDC_ALARM_DEFAULT, CB_ADDSTRING, 0, (LPARAM)AlarmChoices()[(size_t)i].label);
    // A number from a hand-edited file that names no choice reads as なし.
    const int alarm = WorkingSettings.AlarmDefault < AlarmChoiceCount(false) ? WorkingSettings.AlarmDefault : 0;
    SendDlgItemMessage(page, IDC_ALARM_DEFAULT, CB_SETCURSEL, alarm, 0);
    CheckDlgButton(page, IDC_ALARM_ALLDAY, WorkingSettings.AlarmAllDay ? BST_CHECKED : BST_UNCHECKED);
    AddChoices(page, IDC_SYNC_INTERVAL, IDS_SYNC_INTERVAL_FIRST, 4);
    SendDlgItemMessage(page, IDC_SYNC_INTERVAL, CB_SETCURSEL, SyncIntervalChoice(WorkingSettings.SyncInterval), 0);
}

static void NoteByte(BYTE *working, BYTE value, BYTE live)
{
    *working = value;
    if (value != live)
        WorkingSettings.changed = 1;
}

// Copies the controls into the working copy. Returns FALSE, with nothing
// copied, for hours the time bars cannot show: a start that is not before
// the end, or an end after 24 o'clock.
static BOOL Apply(HWND page)
{
    const long start = ReadHour(page, IDC_BAR_START), end = ReadHour(page, IDC_BAR_END);
    if (start >= end || end > LAST_BAR_HOUR) {
        MessageBox(page, ProgramString(IDS_BAD_BAR_HOURS), ProgramString(IDS_SETTINGS_CAPTION), MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    NoteByte(&WorkingSettings.FirstDayWeek, (BYTE)SendDlgItemMessage(page, IDC_FIRST_DAY, CB_GETCURSEL, 0, 0),
             AppSettings.FirstDayWeek);
    NoteByte(&WorkingSettings.BarStartTime, (BYTE)start, AppSettings.BarStartTime);
    NoteByte(&WorkingSettings.BarEndTime, (BYTE)end, AppSettings.BarEndTime);
    NoteByte(&WorkingSettings.YColKbn, (BYTE)SendDlgItemMessage(page, IDC_YCOL_KBN, CB_GETCURSEL, 0, 0),
             AppSettings.YColKbn);
    NoteByte(&WorkingSettings.WeekNumbers, (BYTE)SendDlgItemMessage(page, IDC_WEEK_NUMBERS, CB_GETCURSEL, 0, 0),
             AppSettings.WeekNumbers);
    NoteByte(&WorkingSettings.RokuyoInCells, IsDlgButtonChecked(page, IDC_ROKUYO_IN_CELLS) == BST_CHECKED ? 1 : 0,
             AppSettings.RokuyoInCells);
    NoteByte(&WorkingSettings.AlarmDefault, (BYTE)SendDlgItemMessage(page, IDC_ALARM_DEFAULT, CB_GETCURSEL, 0, 0),
             AppSettings.AlarmDefault);
    NoteByte(&WorkingSettings.AlarmAllDay, IsDlgButtonChecked(page, IDC_ALARM_ALLDAY) == BST_CHECKED ? 1 : 0,
             AppSettings.AlarmAllDay);
    const LRESULT interval = SendDlgItemMessage(page, IDC_SYNC_INTERVAL, CB_GETCURSEL, 0, 0);
    if (interval >= 0 && interval < 4)
        NoteByte(&WorkingSettings.SyncInterval, SyncIntervals[interval], AppSettings.SyncInterval);
    return TRUE;
}

BOOL BehaviourPage(HWND page, UINT msg, WPARAM, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        Initialise(page);
        return TRUE;
    case WM_NOTIFY: {
        const NMHDR *n = (const NMHDR *)lParam;
        LRESULT result = PSNRET_NOERROR;
        if (n && n->code == PSN_APPLY && !Apply(page))
            result = PSNRET_INVALID;
        SetWindowLong(page, DWL_MSGRESULT, result);
        return TRUE;
    }
    }
    return FALSE;
}
