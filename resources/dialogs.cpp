// The dialog templates of the settings sheet, its pages and the colour
// picker, in dialog units of each dialog's font.
#include "resources/dialogs.h"

#include "platform/ui/ui.h"
#include "resources/version.h"

#define COUNT(a) ((int)(sizeof(a) / sizeof((a)[0])))

// Common item styles.
#define TEXT_STYLE (WS_CHILD | WS_VISIBLE | SS_LEFT)
#define PUSH_STYLE (WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON)
#define NUMBER_STYLE (WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL)
#define LIST_STYLE (WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST)
#define CHECK_STYLE (WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX)
#define FIELD_STYLE (WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL)
#define BAR_STYLE (WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_BOTH | TBS_NOTICKS)

// Pages are children of their sheet; the picker is a pop-up that sizes
// itself to the screen.
#define PAGE_STYLE (WS_CHILD | DS_SETFONT | DS_CONTROL)
#define POPUP_STYLE (WS_POPUP | DS_MODALFRAME | DS_SETFONT)

static const ResDialogItem PickerItems[] = {
    {TRACKBAR_CLASS, nullptr, IDC_HUE_BAR, BAR_STYLE, 0, 25, 58, 111, 13},
    {TRACKBAR_CLASS, nullptr, IDC_SAT_BAR, BAR_STYLE, 0, 25, 86, 111, 13},
    {TRACKBAR_CLASS, nullptr, IDC_LUM_BAR, BAR_STYLE, 0, 25, 113, 111, 13},
    {L"STATIC", L"色合い", (UINT)IDC_STATIC, TEXT_STYLE, 0, 2, 47, 23, 9},
    {L"STATIC", L"鮮やかさ", (UINT)IDC_STATIC, TEXT_STYLE, 0, 2, 75, 40, 11},
    {L"STATIC", L"明るさ", (UINT)IDC_STATIC, TEXT_STYLE, 0, 2, 102, 24, 10},
    {L"EDIT", nullptr, IDC_HUE_EDIT, NUMBER_STYLE, 0, 4, 58, 20, 12},
    {L"EDIT", nullptr, IDC_SAT_EDIT, NUMBER_STYLE, 0, 4, 86, 20, 12},
    {L"EDIT", nullptr, IDC_LUM_EDIT, NUMBER_STYLE, 0, 4, 113, 20, 12},
    {L"BUTTON", L"決定", IDC_PICK_OK, PUSH_STYLE, 0, 24, 145, 33, 17},
    {L"BUTTON", L"キャンセル", IDC_PICK_CANCEL, PUSH_STYLE, 0, 88, 145, 33, 17},
    {L"STATIC", L"R", (UINT)IDC_STATIC, TEXT_STYLE, 0, 103, 7, 10, 9},
    {L"STATIC", L"G", (UINT)IDC_STATIC, TEXT_STYLE, 0, 103, 19, 10, 10},
    {L"STATIC", L"B", (UINT)IDC_STATIC, TEXT_STYLE, 0, 103, 31, 11, 10},
    {L"EDIT", nullptr, IDC_RED_EDIT, NUMBER_STYLE, 0, 115, 4, 19, 12},
    {L"EDIT", nullptr, IDC_GREEN_EDIT, NUMBER_STYLE, 0, 115, 17, 19, 12},
    {L"EDIT", nullptr, IDC_BLUE_EDIT, NUMBER_STYLE, 0, 115, 30, 19, 12},
};

// The About page. The notice lines name this project's licence and where
// its source lives. Headings and the version line are wider than the
// handheld's layout gave them, so that they show whole in the gothic face
// the desktop draws them in.
static const ResDialogItem AboutItems[] = {
    {L"STATIC", nullptr, IDC_ABOUT_ICON, WS_CHILD | WS_VISIBLE | SS_BITMAP, 0, 12, 12, 20, 20},
    {L"STATIC", L"Mebirako Version " MEBIRAKO_VERSION_WIDE, IDC_ABOUT_VERSION, TEXT_STYLE, 0, 12, 36, 120, 8},
    {L"STATIC", L"© 2026 the Mebirako developers. MIT License.", IDC_ABOUT_NOTICE, TEXT_STYLE, 0, 12, 48, 118, 20},
    {L"STATIC", L"Source: the Mebirako repository; its README says how to build it and LICENSE gives the terms.",
     (UINT)IDC_STATIC, TEXT_STYLE, 0, 12, 70, 118, 40},
};

static const ResDialogItem BehaviourItems[] = {
    {L"STATIC", L"週の開始曜日", (UINT)IDC_STATIC, TEXT_STYLE, 0, 1, 3, 54, 9},
    {L"STATIC", L"タイムバー開始時刻", (UINT)IDC_STATIC, TEXT_STYLE, 0, 1, 20, 69, 10},
    {L"STATIC", L"タイムバー終了時刻", (UINT)IDC_STATIC, TEXT_STYLE, 0, 1, 37, 67, 10},
    {L"COMBOBOX", nullptr, IDC_FIRST_DAY, LIST_STYLE, 0, 81, 2, 44, 99},
    {L"EDIT", nullptr, IDC_BAR_START, NUMBER_STYLE, 0, 81, 20, 16, 11},
    {L"EDIT", nullptr, IDC_BAR_END, NUMBER_STYLE, 0, 81, 36, 16, 11},
    {L"STATIC", L"月表示の予定の色", (UINT)IDC_STATIC, TEXT_STYLE, 0, 2, 54, 63, 11},
    {L"COMBOBOX", nullptr, IDC_YCOL_KBN, LIST_STYLE, 0, 81, 51, 48, 41},
    {L"BUTTON", L"六曜をセルに表示", IDC_ROKUYO_IN_CELLS, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 1,
     68, 100, 11},
    {L"STATIC", L"週番号", (UINT)IDC_STATIC, TEXT_STYLE, 0, 2, 87, 63, 11},
    {L"COMBOBOX", nullptr, IDC_WEEK_NUMBERS, LIST_STYLE, 0, 81, 84, 48, 41},
    {L"STATIC", L"新しい予定の通知", (UINT)IDC_STATIC, TEXT_STYLE, 0, 2, 104, 75, 11},
    {L"COMBOBOX", nullptr, IDC_ALARM_DEFAULT, LIST_STYLE, 0, 81, 101, 48, 99},
    {L"BUTTON", L"終日の予定は前日 9:00", IDC_ALARM_ALLDAY, CHECK_STYLE, 0, 2, 118, 127, 11},
    {L"STATIC", L"同期", (UINT)IDC_STATIC, TEXT_STYLE, 0, 2, 135, 63, 11},
    {L"COMBOBOX", nullptr, IDC_SYNC_INTERVAL, LIST_STYLE, 0, 81, 132, 48, 60},
};

static const ResDialogItem BackgroundItems[] = {
    {L"STATIC", L"全体背景", (UINT)IDC_STATIC, TEXT_STYLE, 0, 2, 7, 36, 10},
    {L"STATIC", L"曜日見出し背景グラデーション", (UINT)IDC_STATIC, TEXT_STYLE, 0, 2, 21, 130, 9},
    {L"STATIC", L"TOP側", (UINT)IDC_STATIC, TEXT_STYLE, 0, 26, 33, 34, 10},
    {L"STATIC", L"Bottom側", (UINT)IDC_STATIC, TEXT_STYLE, 0, 26, 45, 32, 10},
    {L"STATIC", L"日の背景グラデーション", (UINT)IDC_STATIC, TEXT_STYLE, 0, 2, 59, 100, 8},
    {L"STATIC", L"TOP側", (UINT)IDC_STATIC, TEXT_STYLE, 0, 26, 69, 35, 10},
    {L"STATIC", L"Bottom側", (UINT)IDC_STATIC, TEXT_STYLE, 0, 25, 80, 49, 11},
    {L"STATIC", L"今日の背景グラデーション", (UINT)IDC_STATIC, TEXT_STYLE, 0, 1, 91, 100, 11},
    {L"STATIC", L"TOP側", (UINT)IDC_STATIC, TEXT_STYLE, 0, 24, 103, 35, 10},
    {L"STATIC", L"Bottom側", (UINT)IDC_STATIC, TEXT_STYLE, 0, 22, 114, 49, 11},
    {L"BUTTON", L"変更", IDC_BG_CHANGE_FIRST + 0, PUSH_STYLE, 0, 105, 5, 25, 11},
    {L"BUTTON", L"変更", IDC_BG_CHANGE_FIRST + 1, PUSH_STYLE, 0, 105, 31, 25, 11},
    {L"BUTTON", L"変更", IDC_BG_CHANGE_FIRST + 2, PUSH_STYLE, 0, 105, 44, 25, 11},
    {L"BUTTON", L"変更", IDC_BG_CHANGE_FIRST + 3, PUSH_STYLE, 0, 105, 67, 25, 11},
    {L"BUTTON", L"変更", IDC_BG_CHANGE_FIRST + 4, PUSH_STYLE, 0, 105, 80, 25, 11},
    {L"BUTTON", L"変更", IDC_BG_CHANGE_FIRST + 5, PUSH_STYLE, 0, 105, 102, 25, 11},
    {L"BUTTON", L"変更", IDC_BG_CHANGE_FIRST + 6, PUSH_STYLE, 0, 105, 114, 25, 11},
};

static const ResDialogItem TextColourItems[] = {
    {L"BUTTON", L"変更", IDC_TEXT_CHANGE, PUSH_STYLE, 0, 52, 110, 26, 12},
};

static const ResDialogItem ApptColourItems[] = {
    {L"BUTTON", L"変更", IDC_APPT_CHANGE, PUSH_STYLE, 0, 50, 117, 32, 14},
    {L"STATIC", L"未設定時の色", IDC_DEFAULT_LABEL, TEXT_STYLE, 0, 4, 3, 47, 11},
    {L"BUTTON", L"変更", IDC_DEFAULT_CHANGE, PUSH_STYLE, 0, 96, 1, 28, 13},
    {L"STATIC", L"予定の色を", IDC_COLOUR_BY_LEFT, TEXT_STYLE, 0, 4, 20, 35, 12},
    {L"COMBOBOX", nullptr, IDC_COLOUR_BY, LIST_STYLE, 0, 40, 17, 48, 69},
    {L"STATIC", L"で設定", IDC_COLOUR_BY_RIGHT, TEXT_STYLE, 0, 92, 20, 27, 13},
    {L"STATIC", L"日付用", IDC_FOR_DATE_HEAD, TEXT_STYLE, 0, 4, 33, 31, 9},
};

// The accounts: their list, the calendar of new appointments, and a new
// account's URL, user, password and the file of a CA certificate to trust.
static const ResDialogItem AccountItems[] = {
    {L"LISTBOX", nullptr, IDC_ACCOUNT_LIST, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LBS_NOTIFY, 0, 2, 2, 129,
     26},
    {L"BUTTON", L"変更", IDC_ACCOUNT_CHANGE, PUSH_STYLE, 0, 65, 30, 32, 12},
    {L"BUTTON", L"削除", IDC_ACCOUNT_REMOVE, PUSH_STYLE, 0, 99, 30, 32, 12},
    {L"STATIC", L"新しい予定の予定表", (UINT)IDC_STATIC, TEXT_STYLE, 0, 2, 45, 90, 10},
    {L"COMBOBOX", nullptr, IDC_DEFAULT_CALENDAR, LIST_STYLE, 0, 2, 56, 129, 60},
    {L"STATIC", L"アカウントの追加", IDC_ACCOUNT_FORM_TITLE, TEXT_STYLE, 0, 2, 74, 90, 10},
    {L"STATIC", L"URL", (UINT)IDC_STATIC, TEXT_STYLE, 0, 2, 87, 37, 10},
    {L"EDIT", nullptr, IDC_ACCOUNT_URL, FIELD_STYLE, 0, 40, 85, 91, 12},
    {L"STATIC", L"ユーザー", (UINT)IDC_STATIC, TEXT_STYLE, 0, 2, 100, 37, 10},
    {L"EDIT", nullptr, IDC_ACCOUNT_USER, FIELD_STYLE, 0, 40, 98, 91, 12},
    {L"STATIC", L"パスワード", (UINT)IDC_STATIC, TEXT_STYLE, 0, 2, 113, 37, 10},
    {L"EDIT", nullptr, IDC_ACCOUNT_PASSWORD, FIELD_STYLE | ES_PASSWORD, 0, 40, 111, 91, 12},
    {L"STATIC", L"CAファイル", (UINT)IDC_STATIC, TEXT_STYLE, 0, 2, 126, 37, 10},
    {L"EDIT", nullptr, IDC_ACCOUNT_CA_FILE, FIELD_STYLE, 0, 40, 124, 56, 12},
    {L"BUTTON", L"追加", IDC_ACCOUNT_ADD, PUSH_STYLE, 0, 99, 124, 32, 12},
    {L"STATIC", nullptr, IDC_ACCOUNT_STATUS, TEXT_STYLE, 0, 2, 138, 129, 10},
};

// The month view's two questions: the date to jump to, and how much of a
// recurring appointment to delete.
static const ResDialogItem JumpItems[] = {
    {L"SysDateTimePick32", nullptr, IDC_JUMP_DATE, WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_UPDOWN | DTS_RIGHTALIGN,
     WS_EX_STATICEDGE, 23, 4, 63, 29},
    {L"BUTTON", L"ジャンプ", IDOK, PUSH_STYLE, 0, 5, 48, 41, 14},
    {L"BUTTON", L"キャンセル", IDCANCEL, PUSH_STYLE, 0, 69, 48, 41, 14},
};

static const ResDialogItem RecurringDeleteItems[] = {
    {L"STATIC", L"この定期的な予定をすべて削除しますか？それとも、今回の予定のみを削除しますか？", (UINT)IDC_STATIC,
     TEXT_STYLE, 0, 6, 10, 119, 28},
    {L"BUTTON", L"すべて", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 1, 45, 41, 20},
    {L"BUTTON", L"今回のみ", IDNO, PUSH_STYLE, 0, 45, 45, 41, 20},
    {L"BUTTON", L"これ以降", IDC_DELETE_FOLLOWING, PUSH_STYLE, 0, 89, 45, 41, 20},
    {L"BUTTON", L"キャンセル", IDCANCEL, PUSH_STYLE, 0, 45, 68, 41, 18},
};

// Modal pop-ups with caption and system menu, centred.
#define QUESTION_STYLE (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT)

const ResDialog ProgramDialogs[] = {
    {IDD_JUMP, QUESTION_STYLE, L"指定日へジャンプ", L"MS UI Gothic", 10, 0, 0, 119, 65, JumpItems, COUNT(JumpItems)},
    {IDD_RECURRING_DELETE, QUESTION_STYLE, L"繰返し予定の削除確認", L"MS UI Gothic", 9, 0, 0, 131, 90,
     RecurringDeleteItems, COUNT(RecurringDeleteItems)},
    {IDD_COLOUR_PICKER, POPUP_STYLE, L"ダイアログ", L"MS UI Gothic", 9, 0, 0, 145, 178, PickerItems, COUNT(PickerItems)},
    {IDD_ACCOUNTS, PAGE_STYLE, L"ダイアログ", L"MS UI Gothic", 9, 0, 0, 134, 178, AccountItems, COUNT(AccountItems)},
    {IDD_ABOUT, PAGE_STYLE, L"バージョン情報", L"MS UI Gothic", 9, 0, 0, 156, 129, AboutItems, COUNT(AboutItems)},
    {IDD_BEHAVIOUR, PAGE_STYLE, L"Dialog", L"MS Shell Dlg", 8, 0, 0, 132, 150, BehaviourItems, COUNT(BehaviourItems)},
    {IDD_BACKGROUND, PAGE_STYLE, L"ダイアログ", L"MS UI Gothic", 9, 0, 0, 135, 178, BackgroundItems,
     COUNT(BackgroundItems)},
    {IDD_TEXT_COLOUR, PAGE_STYLE, L"ダイアログ", L"MS UI Gothic", 9, 0, 0, 133, 178, TextColourItems,
     COUNT(TextColourItems)},
    {IDD_APPT_COLOUR, PAGE_STYLE, L"ダイアログ", L"MS UI Gothic", 9, 0, 0, 134, 178, ApptColourItems,
     COUNT(ApptColourItems)},
};

const int ProgramDialogCount = COUNT(ProgramDialogs);
