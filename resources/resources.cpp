#include "resources/resources.h"
#include "resources/dialogs.h"

#include <cstring>

static const ResString Strings[] = {
    {IDS_APP_TITLE, L"Mebirako"},
    {IDS_MAIN_CLASS, L"MEBIRAKO"},
    {IDS_NO_MEMORY, L"メモリ不足のため処理を中断しました。"},
    {IDS_MOUNT_FAILED, L"PIM.VOLをマウントできませんでした。"},
    {IDS_CATEGORIES_FAILED, L"カテゴリー情報の取得に失敗しました。"},
    {IDS_EDB_SESSION_FAILED, L"EDBのセッションが開始できませんでした。"},
    {IDS_EDB_OPEN_FAILED, L"EDBをオープンできませんでした。"},
    {IDS_NO_HEAP, L"ヒープメモリを確保できませんでした。"},
    {IDS_POOM_INIT_FAILED, L"POOMの初期化に失敗しました。"},
    {IDS_POOM_LOGON_FAILED, L"POOMのログオンに失敗しました。"},
    {IDS_POOM_FOLDER_FAILED, L"POOMのフォルダーのオープンに失敗しました。"},
    {IDS_POOM_ITEMS_FAILED, L"予定表アイテムの取得に失敗しました。"},
    {IDS_RECURRENCE_FAILED, L"繰返し予定の展開の設定に失敗しました。"},
    {IDS_MONTH_QUERY_FAILED, L"月の予定の取得に失敗しました。"},
    {IDS_APPT_FETCH_FAILED, L"予定の取得に失敗しました。"},
    {IDS_MONTH_COUNT_FAILED, L"月の予定件数の取得に失敗しました。"},
    {IDS_APPT_REGISTER_FAILED, L"予定の登録に失敗しました。"},
    {IDS_WEEK_CLASS, L"週一覧"},
    {19, L"MebirakoSub"},
    {IDS_EDIT_SCREEN_FAILED, L"編集画面の表示に失敗しました。"},
    {IDS_APPT_DELETE_FAILED, L"予定の削除に失敗しました。"},
    {IDS_STORE_NOT_A_STORE, L"予定表のファイルではありません。"},
    {IDS_STORE_TOO_NEW, L"新しいバージョンで作られた予定表です。"},
    {IDS_STORE_DAMAGED, L"予定表のファイルが壊れています。"},
    {IDS_STORE_UNREADABLE, L"予定表のファイルを読む権限がありません。"},
    {IDS_STORE_READ_ONLY, L"予定表は読み取り専用です。変更は保存できません。"},
    {IDS_STORE_BUSY, L"予定表が使用中です。しばらくしてからもう一度お試しください。"},
    {103, L"OK"},
    {104, L"ヘルプ"},
    {IDS_ERROR_CAPTION, L"エラー"},
    {IDS_SELECT_TO_EDIT, L"編集する予定を選択してください。"},
    {IDS_SELECT_TO_COPY, L"コピーする予定を選択してください。"},
    {IDS_SELECT_TO_CUT, L"カットする予定を選択してください。"},
    {IDS_SELECT_TO_DELETE, L"削除する予定を選択してください。"},
    {IDS_NOTHING_TO_PASTE, L"ペーストする予定はありません。"},
    {IDS_WEEKDAY_SUNDAY, L"日"},
    {IDS_WEEKDAY_SUNDAY + 1, L"月"},
    {IDS_WEEKDAY_SUNDAY + 2, L"火"},
    {IDS_WEEKDAY_SUNDAY + 3, L"水"},
    {IDS_WEEKDAY_SUNDAY + 4, L"木"},
    {IDS_WEEKDAY_SUNDAY + 5, L"金"},
    {IDS_WEEKDAY_SUNDAY + 6, L"土"},
    {IDS_MONTH_TITLE, L"%4d年%2d月"},
    {IDS_WEEK_TITLE, L"%4d年%2d月%ls%ls"},
    {IDS_DAY_LABEL, L"%2d日"},
    {IDS_LOCATION_OPEN, L"（"},
    {IDS_LOCATION_CLOSE, L"）"},
    {IDS_MONTH_SOFT_KEY, L"月表示"},
    {IDS_YEAR_WINDOW, L"年表示"},
    {IDS_YEAR_TITLE, L"%d年"},
    {IDS_YEAR_MONTH_TITLE, L"%d月"},
    {IDS_IMPORT_CAPTION, L"予定の取り込み"},
    {IDS_IMPORT_UNREADABLE, L"このファイルは iCalendar として読めません。"},
    {IDS_IMPORT_NOTHING, L"このファイルには取り込める予定がありません。"},
    {IDS_IMPORT_FAILED, L"予定を取り込めませんでした。予定表は元のままです。"},
    {IDS_IMPORT_COUNT, L"予定 %d 件"},
    {IDS_IMPORT_SERIES, L"（うち繰り返し %d 件）"},
    {IDS_IMPORT_CANCELLED, L"取り消す予定 %d 件\n"},
    {IDS_IMPORT_WARNINGS, L"\n注意 %d 件（%ls）\n"},
    {IDS_IMPORT_QUESTION, L"\nMebirako に取り込みますか？"},
    {IDS_IMPORT_FIRST_DAY, L"%d年%d月%d日"},
    {IDS_IMPORT_LAST_DAY, L"〜%d年%d月%d日"},
    {IDS_SETTINGS_CAPTION, L"設定"},
    {IDS_SETTINGS_NOT_SAVED, L"設定ファイルに書き込めませんでした。変更は次に起動するまで保たれません。"},
    {IDS_PAGE_BEHAVIOUR, L"動作"},
    {IDS_PAGE_BACKGROUND, L"背景色"},
    {IDS_PAGE_TEXT_COLOUR, L"文字色"},
    {IDS_PAGE_APPT_COLOUR, L"予定の色"},
    {IDS_PAGE_ACCOUNTS, L"アカウント"},
    {IDS_PAGE_ABOUT, L"About"},
    {IDS_BAD_BAR_HOURS,
     L"タイムバーの時刻を見直してください。開始時刻は終了時刻より前に、終了時刻は24時までにしてください。"},
    {IDS_DATE_COLOUR_BY_TEXT, L"文字色"},
    {IDS_DATE_COLOUR_BY_MARK, L"マーク"},
    {IDS_WEEK_NUMBERS_FIRST, L"なし"},
    {IDS_WEEK_NUMBERS_FIRST + 1, L"ISO 8601"},
    {IDS_WEEK_NUMBERS_FIRST + 2, L"日曜始まり"},
    {IDS_SYNC_INTERVAL_FIRST, L"しない"},
    {IDS_SYNC_INTERVAL_FIRST + 1, L"5分ごと"},
    {IDS_SYNC_INTERVAL_FIRST + 2, L"15分ごと"},
    {IDS_SYNC_INTERVAL_FIRST + 3, L"60分ごと"},
    {IDS_COLOUR_BY_FIRST, L"カテゴリ"},
    {IDS_COLOUR_BY_FIRST + 1, L"公開方法"},
    {IDS_COLOUR_BY_FIRST + 2, L"秘密度"},
    {IDS_COLOUR_BY_FIRST + 3, L"予定表"},
    {IDS_DEFAULT_APPT_COLOUR, L"未設定時の色"},
    {IDS_BACKGROUND_FIRST, L"全体背景"},
    {IDS_BACKGROUND_FIRST + 1, L"曜日見出し背景 TOP側"},
    {IDS_BACKGROUND_FIRST + 2, L"曜日見出し背景 Bottom側"},
    {IDS_BACKGROUND_FIRST + 3, L"日の背景 TOP側"},
    {IDS_BACKGROUND_FIRST + 4, L"日の背景 Bottom側"},
    {IDS_BACKGROUND_FIRST + 5, L"今日の背景 TOP側"},
    {IDS_BACKGROUND_FIRST + 6, L"今日の背景 Bottom側"},
    // Entries 1-7 begin with six ideographic spaces, so that the day names
    // stand under "月曜日" of entry 0; entry 12 likewise under "大安".
    {IDS_TEXT_COLOUR_FIRST, L"日付文字色　月曜日"},
    {IDS_TEXT_COLOUR_FIRST + 1, L"　　　　　　火曜日"},
    {IDS_TEXT_COLOUR_FIRST + 2, L"　　　　　　水曜日"},
    {IDS_TEXT_COLOUR_FIRST + 3, L"　　　　　　木曜日"},
    {IDS_TEXT_COLOUR_FIRST + 4, L"　　　　　　金曜日"},
    {IDS_TEXT_COLOUR_FIRST + 5, L"　　　　　　土曜日"},
    {IDS_TEXT_COLOUR_FIRST + 6, L"　　　　　　日曜日"},
    {IDS_TEXT_COLOUR_FIRST + 7, L"　　　　　　祝日"},
    {IDS_TEXT_COLOUR_FIRST + 8, L"日情報文字色"},
    {IDS_TEXT_COLOUR_FIRST + 9, L"カーソル色"},
    {IDS_TEXT_COLOUR_FIRST + 10, L"年月見出し文字色"},
    {IDS_TEXT_COLOUR_FIRST + 11, L"六曜文字色　大安"},
    {IDS_TEXT_COLOUR_FIRST + 12, L"　　　　　　仏滅"},
    {IDS_ACCOUNT_SYNC_FAILED, L"同期失敗"},
    {IDS_ACCOUNT_NOT_SYNCED, L"未同期"},
    {IDS_ACCOUNT_STORE_UNREADABLE, L"予定表を読めませんでした。"},
    {IDS_ACCOUNT_ADD_FAILED, L"アカウントを追加できませんでした。"},
    {IDS_ACCOUNT_BAD_URL,
     L"URL は https:// か http:// (予定表ファイルの購読は webcal://) で始め、ユーザー名は含めないでください。"},
    {IDS_ACCOUNT_NO_PASSWORD, L"パスワードを入力してください。"},
    {IDS_ACCOUNT_CHECKING, L"サーバーを確認しています…"},
    {IDS_ACCOUNT_CHOOSE_TO_REMOVE, L"削除するアカウントを一覧から選んでください。"},
    // The account's name goes between the brackets.
    {IDS_ACCOUNT_REMOVE_QUESTION, L"アカウント「%ls」と、その予定をこの端末から削除しますか？サーバーの予定は残ります。"},
    {IDS_ACCOUNT_REMOVE_FAILED, L"アカウントを削除できませんでした。予定表は元のままです。"},
    {IDS_ACCOUNT_PASSWORD_KEPT, L"アカウントは削除しましたが、パスワードを消せませんでした。"},
    {IDS_DEFAULT_CALENDAR_FAILED, L"既定の予定表を変更できませんでした。"},
};

// Menus are listed depth first; MF_END marks the last item of each level.
static const ResMenuItem MainMenu[] = {
    {MF_STRING, IDM_WEEK_VIEW, L"週表示"},
    {MF_POPUP | MF_END, 0, L"メニュー"},
    {MF_STRING, IDM_COPY, L"コピー"},
    {MF_STRING, IDM_CUT, L"カット"},
    {MF_STRING, IDM_PASTE, L"ペースト"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, IDM_NEW, L"新規追加"},
    {MF_STRING, IDM_EDIT, L"編集"},
    {MF_STRING, IDM_DELETE, L"削除"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, L"ジャンプ"},
    {MF_STRING, IDM_GO_TODAY, L"今日へ"},
    {MF_STRING, IDM_GO_PREV_YEAR, L"前年"},
    {MF_STRING, IDM_GO_NEXT_YEAR, L"翌年"},
    {MF_STRING | MF_END, IDM_GO_DATE, L"指定日へ"},
    {MF_STRING, IDM_YEAR_VIEW, L"年表示"},
    {MF_STRING, IDM_SEARCH, L"検索"},
    {MF_STRING, IDM_PRINT, L"印刷"},
    {MF_STRING, IDM_SYNC, L"同期"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, IDM_SETTINGS, L"設定"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, IDM_EXIT, L"終了"},
};

static const ResMenuItem YearMenu[] = {
    {MF_STRING, IDM_YEAR_OPEN, L"月表示"},
    {MF_POPUP | MF_END, 0, L"メニュー"},
    {MF_STRING, IDM_YEAR_PREV, L"前年"},
    {MF_STRING, IDM_YEAR_NEXT, L"翌年"},
    {MF_STRING | MF_END, IDM_PRINT, L"印刷"},
};

static const ResMenuItem SheetMenu[] = {
    {MF_STRING, 1, L"OK"},
    {MF_STRING | MF_END, 2, L"キャンセル"},
};

static const ResMenuItem CellPopup[] = {
    {MF_POPUP | MF_END, 0, L"画像POP"},
    {MF_STRING, IDM_POP_PASTE, L"ペースト"},
    {MF_STRING | MF_END, IDM_POP_NEW, L"新規追加"},
};

static const ResMenuItem ApptPopup[] = {
    {MF_POPUP | MF_END, 0, L"予定POP"},
    {MF_STRING, IDM_POP_COPY, L"コピー"},
    {MF_STRING, IDM_POP_CUT, L"カット"},
    {MF_STRING, IDM_POP_EDIT, L"編集"},
    {MF_STRING | MF_END, IDM_POP_DELETE, L"削除"},
};

#define COUNT(a) ((int)(sizeof(a) / sizeof((a)[0])))

static const ResMenu Menus[] = {
    {IDM_MAIN_MENU, MainMenu, COUNT(MainMenu)},
    {IDM_SHEET_MENU, SheetMenu, COUNT(SheetMenu)},
    {IDM_CELL_POPUP, CellPopup, COUNT(CellPopup)},
    {IDM_APPT_POPUP, ApptPopup, COUNT(ApptPopup)},
    {IDM_YEAR_MENU, YearMenu, COUNT(YearMenu)},
};

// Ctrl+A and Ctrl+Q: no window handles their commands. Ctrl+F: 検索. The
// rest are a desktop's keys for the menu's commands.
static const ResAccel MainAccels[] = {
    {FVIRTKEY | FCONTROL | FNOINVERT, 'A', IDM_ACCEL_A},
    {FVIRTKEY | FCONTROL | FNOINVERT, 'Q', IDM_ACCEL_Q},
    {FVIRTKEY | FCONTROL | FNOINVERT, 'F', IDM_SEARCH},
    {FVIRTKEY | FCONTROL | FNOINVERT, 'N', IDM_NEW},
    {FVIRTKEY | FCONTROL | FNOINVERT, 'G', IDM_GO_DATE},
    {FVIRTKEY | FCONTROL | FNOINVERT, 'C', IDM_COPY},
    {FVIRTKEY | FCONTROL | FNOINVERT, 'X', IDM_CUT},
    {FVIRTKEY | FCONTROL | FNOINVERT, 'V', IDM_PASTE},
    {FVIRTKEY | FNOINVERT, 0x2E, IDM_DELETE},        // Delete
    {FVIRTKEY | FNOINVERT, 0x24, IDM_GO_TODAY},      // Home
    {FVIRTKEY | FNOINVERT, 0x21, IDM_PAGE_BACK},     // PageUp
    {FVIRTKEY | FNOINVERT, 0x22, IDM_PAGE_FORWARD},  // PageDown
    {FVIRTKEY | FNOINVERT, 0x74, IDM_REFRESH},       // F5
};
static const ResAccelTable Accels[] = {{IDA_MAIN, MainAccels, COUNT(MainAccels)}};

static const WORD HiResAware = 1;
static const ResData Data[] = {{L"CEUX", L"HI_RES_AWARE", &HiResAware, (int)sizeof HiResAware}};

// The month-step pictures: two 36 x 16 images side by side, image 0 drawn
// while the button is pressed, image 1 otherwise. Palette: face, arrow,
// pressed face, pressed arrow.
enum { StripWidth = 72, StripHeight = 16, ImageWidth = 36 };
static const COLORREF ArrowPalette[] = {RGB(236, 236, 236), RGB(64, 64, 64), RGB(200, 200, 200), RGB(24, 24, 24)};
static BYTE PrevPixels[StripWidth * StripHeight];
static BYTE NextPixels[StripWidth * StripHeight];

// Draws a solid triangle pointing left (or right) in each image.
static void DrawArrowStrip(BYTE *pixels, bool pointsLeft)
{
    for (int image = 0; image < 2; image++) {
        const BYTE face = image == 0 ? 2 : 0, ink = image == 0 ? 3 : 1;
        for (int y = 0; y < StripHeight; y++)
            for (int x = 0; x < ImageWidth; x++) {
                // The triangle spans rows 3..12 and 6 columns around the centre.
                const int half = 5 - (y < 8 ? 7 - y : y - 8);
                const int depth = pointsLeft ? x - 15 : 20 - x;
                const bool inside = y >= 3 && y <= 12 && depth >= 0 && depth <= 5 && 5 - depth <= half + 0;
                pixels[y * StripWidth + image * ImageWidth + x] = inside ? ink : face;
            }
    }
}

static const ResBitmap Bitmaps[] = {
    {IDB_PREV_MONTH, StripWidth, StripHeight, 8, 0, 0, ArrowPalette, 4, PrevPixels},
    {IDB_NEXT_MONTH, StripWidth, StripHeight, 8, 0, 0, ArrowPalette, 4, NextPixels},
};

// The program's icon: a page of a calendar with a red header and a grid.
enum { IconSize = 32 };
static uint32_t IconPixels[IconSize * IconSize];

static void DrawIcon32()
{
    for (int y = 0; y < IconSize; y++)
        for (int x = 0; x < IconSize; x++) {
            uint32_t c = 0;  // transparent
            if (x >= 2 && x < 30 && y >= 3 && y < 30) {
                const bool edge = x == 2 || x == 29 || y == 3 || y == 29;
                const bool grid = y >= 11 && ((x - 2) % 7 == 0 || (y - 11) % 6 == 0);
                c = edge ? 0xFF505050u : y < 11 ? 0xFFE0533Cu : grid ? 0xFFB0B0B0u : 0xFFFFFFFFu;
            }
            IconPixels[y * IconSize + x] = c;
        }
}

static const ResIcon Icons[] = {{IDI_MEBIRAKO, IconSize, IconSize, IconPixels}};

static const ResourceTable Table = {
    Strings, COUNT(Strings), Menus, COUNT(Menus), Accels, COUNT(Accels), Bitmaps, COUNT(Bitmaps),
    Icons, COUNT(Icons), ProgramDialogs, ProgramDialogCount, Data, COUNT(Data),
};

const WCHAR *ProgramString(UINT id)
{
    for (const ResString &s : Strings)
        if (s.id == id)
            return s.text;
    return L"";
}

const ResourceTable *ProgramResources(void)
{
    static bool drawn = false;
    if (!drawn) {
        DrawArrowStrip(PrevPixels, true);
        DrawArrowStrip(NextPixels, false);
        DrawIcon32();
        drawn = true;
    }
    return &Table;
}
