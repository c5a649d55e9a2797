// The layer's string table, one text for each LayerTextId in the order of
// the ids (checked when compiled).
#include "platform/base/layer_text.h"
#include "platform/base/kernel.h"

#include <cstdlib>
#include <new>

namespace {

// One row of the table. LayerText picks a row by position and doesn't read id; the field is there
// so that TextsInOrder can compare it with the row's index while compiling.
struct LayerTextEntry {
    LayerTextId id;
    const WCHAR *text;
};

// The array takes its length from its rows, so a forgotten or extra row changes the count that
// TextsInOrder tests. Ids inside a run, such as the weekdays between LT_WEEKDAY_SUNDAY and
// LT_WEEKDAY_LAST, have no enumerator of their own and are written as a cast sum. A new id needs
// its row at the same place here as in the enum.
constexpr LayerTextEntry Texts[] = {
    {LT_OK, L"OK"},
    {LT_CANCEL, L"キャンセル"},
    {LT_YES, L"はい"},
    {LT_NO, L"いいえ"},
    {LT_CLOSE, L"閉じる"},
    {LT_OPEN, L"開く"},
    {LT_EDIT, L"編集"},
    {LT_ADD, L"追加"},
    {LT_JUMP, L"移動"},
    {LT_ERROR_CAPTION, L"エラー"},
    {LT_PRINT_CAPTION, L"印刷"},
    {LT_SEARCH_CAPTION, L"検索"},
    {LT_APPT_CAPTION, L"予定"},
    {LT_NEW_APPT_CAPTION, L"新しい予定"},
    {LT_EDIT_APPT_CAPTION, L"予定の編集"},
    {LT_DATE_FORMAT, L"%04d/%02u/%02u(%ls)"},
    {LT_TIME_FORMAT, L"%02u:%02u"},
    {LT_DATE_FIELD_FORMAT, L"yyyy/MM/dd"},
    {LT_TIME_FIELD_FORMAT, L"HH:mm"},
    {LT_WEEKDAY_SUNDAY, L"日"},
    {(LayerTextId)(LT_WEEKDAY_SUNDAY + 1), L"月"},
    {(LayerTextId)(LT_WEEKDAY_SUNDAY + 2), L"火"},
    {(LayerTextId)(LT_WEEKDAY_SUNDAY + 3), L"水"},
    {(LayerTextId)(LT_WEEKDAY_SUNDAY + 4), L"木"},
    {(LayerTextId)(LT_WEEKDAY_SUNDAY + 5), L"金"},
    {LT_WEEKDAY_LAST, L"土"},
    {LT_WEEKDAY_SUFFIX, L"曜日"},
    {LT_RANGE_SEPARATOR, L" ～ "},
    {LT_LIST_SEPARATOR, L"・"},
    {LT_CLAUSE_SEPARATOR, L"、"},
    {LT_ALL_DAY, L"終日"},
    {LT_NONE, L"なし"},
    {LT_LAST_WEEKDAY, L"最終"},
    {LT_NTH_FROM_LAST_FORMAT, L"最後から%d番目の"},
    {LT_NTH_FORMAT, L"第%d"},
    {LT_DAYS_FORMAT, L"%d日ごと"},
    {LT_WEEKS_FORMAT, L"%d週間ごと"},
    {LT_MONTHS_FORMAT, L"%dか月ごと"},
    {LT_DAILY, L"毎日"},
    {LT_WEEKLY, L"毎週"},
    {LT_MONTHLY, L"毎月"},
    {LT_YEARLY, L"毎年"},
    {LT_YEARLY_FORMAT, L"毎年 %u月%u日"},
    {LT_DAY_SUFFIX, L"日"},
    {LT_TIMES_SUFFIX, L"回"},
    {LT_UNTIL_SUFFIX, L"まで"},
    {LT_OTHER_UNCHANGED, L"その他 (変更しない)"},
    {LT_END_NEVER, L"終了日なし"},
    {LT_END_ON_DATE, L"終了日を指定"},
    {LT_END_AFTER_COUNT, L"回数を指定"},
    {LT_FIELD_SUBJECT, L"件名"},
    {LT_FIELD_CALENDAR, L"予定表"},
    {LT_FIELD_WHEN, L"日時"},
    {LT_FIELD_DAY_NOTE, L"六曜"},
    {LT_FIELD_LOCATION, L"場所"},
    {LT_FIELD_START, L"開始"},
    {LT_FIELD_END, L"終了"},
    {LT_FIELD_REPEAT, L"繰り返し"},
    {LT_FIELD_REPEAT_END, L"繰り返しの終了"},
    {LT_FIELD_CATEGORIES, L"分類"},
    {LT_FIELD_BUSY, L"公開方法"},
    {LT_FIELD_SENSITIVITY, L"秘密度"},
    {LT_FIELD_NOTES, L"メモ"},
    {LT_FIELD_ALARM, L"通知"},
    {LT_BUSY_FREE, L"空き時間"},
    {(LayerTextId)(LT_BUSY_FREE + 1), L"仮の予定"},
    {(LayerTextId)(LT_BUSY_FREE + 2), L"予定あり"},
    {LT_BUSY_LAST, L"外出中"},
    {LT_SENSITIVITY_NORMAL, L"標準"},
    {(LayerTextId)(LT_SENSITIVITY_NORMAL + 1), L"個人"},
    {(LayerTextId)(LT_SENSITIVITY_NORMAL + 2), L"プライベート"},
    {LT_SENSITIVITY_LAST, L"社外秘"},
    {LT_NO_SUBJECT, L"(件名なし)"},
    {LT_EMPTY_VALUE, L"—"},
    {LT_READ_ONLY_SUFFIX, L" (読み取り専用)"},
    {LT_NEW_CATEGORY, L"新しい分類"},
    {LT_ALARM_NONE, L"なし"},
    {LT_ALARM_AT_START, L"開始時刻"},
    {LT_ALARM_5_MINUTES, L"5分前"},
    {LT_ALARM_10_MINUTES, L"10分前"},
    {LT_ALARM_15_MINUTES, L"15分前"},
    {LT_ALARM_30_MINUTES, L"30分前"},
    {LT_ALARM_1_HOUR, L"1時間前"},
    {LT_ALARM_2_HOURS, L"2時間前"},
    {LT_ALARM_1_DAY, L"1日前"},
    {LT_ALARM_2_DAYS, L"2日前"},
    {LT_ALARM_1_WEEK, L"1週間前"},
    {LT_ALARM_DAY_BEFORE_9, L"前日 9:00"},
    {LT_ALARM_OTHER_FORMAT, L"その他 (%zu件)"},
    {LT_SNOOZE_5, L"スヌーズ 5分"},
    {LT_SNOOZE_10, L"スヌーズ 10分"},
    {LT_SNOOZE_15, L"スヌーズ 15分"},
    {LT_AUTOSTART_NAME, L"Mebirako リマインダー"},
    {LT_AUTOSTART_COMMENT, L"予定の通知を表示します"},
    {LT_END_BEFORE_START, L"終了日時が開始日時より前になっています。"},
    {LT_CHOOSE_WEEKDAYS, L"繰り返す曜日を選んでください。"},
    {LT_SERIES_CHANGE_CAPTION, L"繰り返しの予定の変更"},
    {LT_SERIES_CHANGE_QUESTION, L"この予定は繰り返しの予定です。どの予定を変更しますか？"},
    {LT_CHANGE_THIS, L"この予定のみ"},
    {LT_CHANGE_FOLLOWING, L"これ以降"},
    {LT_CHANGE_ALL, L"すべて"},
    {LT_DELETED_ELSEWHERE, L"この予定は他のプログラムで削除されました。"},
    {LT_CONFLICT_CAPTION, L"予定の変更の競合"},
    {LT_CONFLICT_QUESTION, L"この予定は編集中に他のプログラムで変更されました。どちらを残しますか？"},
    {LT_KEEP_MINE, L"自分の変更"},
    {LT_KEEP_THEIRS, L"相手の変更"},
    {LT_READ_ONLY_CALENDAR_FORMAT, L"この予定は読み取り専用の予定表「%ls」の予定のため、変更できません。"},
    {LT_SAVE_BUSY, L"予定表が使用中のため保存できませんでした。"},
    {LT_SAVE_READ_ONLY, L"予定表は読み取り専用のため保存できませんでした。"},
    {LT_SAVE_NOT_FROM_HERE, L"この繰り返しは、この回以降だけを変更することができません。"},
    {LT_SAVE_FAILED, L"予定を保存できませんでした。"},
    {LT_SEARCH_HINT, L"件名・場所・メモ・カテゴリーから探します。"},
    {LT_SEARCH_FAILED, L"検索できませんでした。"},
    {LT_SEARCH_FIELD, L"検索する文字"},
    {LT_SEARCH_NEWEST_FIRST, L"新しい順"},
    {LT_SEARCH_BY_DATE, L"日付順"},
    {LT_SEARCH_RECURRING, L"  (繰り返し)"},
    {LT_SEARCH_COUNT_FORMAT, L"%zu件"},
    {LT_SEARCH_SHOWN_FORMAT, L"%zu件中 %zu件を表示"},
    {LT_LOCATION_OPEN, L"（"},
    {LT_LOCATION_CLOSE, L"）"},
    {LT_SYNC_NETWORK, L"サーバーに接続できませんでした。"},
    {LT_SYNC_TLS, L"サーバーの証明書を確認できませんでした。"},
    {LT_SYNC_AUTH, L"ユーザー名またはパスワードが違います。"},
    {LT_SYNC_STORE, L"予定表に書き込めませんでした。"},
    {LT_SYNC_SERVER, L"サーバーがエラーを返しました。"},
    {LT_SYNC_TLS_HINT, L"サーバーの証明書を信頼するには、設定の「アカウント」でアカウントを選んで「変更」を押し、その CA 証明書のファイルを「CAファイル」に指定してください（mebirako-pim account set 名前 --ca ファイル）。"},
    {LT_SYNC_AUTH_HINT, L"パスワードが変わったときは、設定の「アカウント」でアカウントを選んで「変更」を押し、新しいパスワードを入力してください（mebirako-pim account set 名前 --password）。"},
};

// Every id has its text, at its own index.
constexpr bool TextsInOrder()
{
    // Must come before the loop, which reads Texts up to LT_COUNT: a table one row short would be
    // read past its end. It also catches surplus rows, which the loop wouldn't reach.
    if (sizeof Texts / sizeof Texts[0] != LT_COUNT)
        return false;
    // With the rows of LT_OK (0) and LT_CANCEL (1) swapped, Texts[0].id is 1, so the first pass
    // returns false.
    for (int i = 0; i < LT_COUNT; i++)
        if (Texts[i].id != i)
            return false;
    return true;
}
// LayerText relies on this when it uses an id directly as an index; a table out of step stops the
// build instead of showing the wrong words.
static_assert(TextsInOrder(), "the layer's texts follow LayerTextId");

}  // namespace

const WCHAR *LayerText(LayerTextId id)
{
    // Ids may be sums cast to LayerTextId, so the range is tested before indexing; LT_COUNT itself
    // yields the empty text. LT_WEEKDAY_SUNDAY is 19, so adding 3 reads row 22, Wednesday.
    return id >= 0 && id < LT_COUNT ? Texts[id].text : L"";
}

std::string LayerTextUtf8(LayerTextId id)
{
    char *utf8 = Utf8FromWide(LayerText(id));
    // Tested before the copy below, because building a std::string from a null pointer is
    // undefined.
    if (utf8 == nullptr)
        throw std::bad_alloc();
    std::string text = utf8;
    // The buffer from Utf8FromWide is the caller's to free; text holds its own copy by now.
    free(utf8);
    return text;
}

// Finds and replaces the marker rather than running a formatter, so a percent sign in value stays
// plain text. Other conversions aren't expanded either: LT_DATE_FORMAT would keep its %04d.
std::wstring LayerTextWith(LayerTextId id, const std::wstring &value)
{
    std::wstring text = LayerText(id);
    const size_t at = text.find(L"%ls");
    // A text without the marker comes back unchanged and value is left out; replacing at npos
    // would throw std::out_of_range. The 3 is the length of %ls.
    if (at != std::wstring::npos)
        text.replace(at, 3, value);
    return text;
}
