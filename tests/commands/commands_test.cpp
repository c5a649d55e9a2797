// The appointment commands as a user gives them, through the headless
// driver, over a store of the test's own: copy, cut and paste between days,
// new appointments, deletes of single and recurring ones, the messages of a
// missing selection, the paste item's state, the jump dialog and the editor.
#include "platform/device/device.h"
#include "platform/pim/store.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "shell/drive_commands.h"
#include "tests/common/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each test empties the binary's store.
const std::string &StorePath()
{
    return TestStorePath();
}

void EmptyStore()
{
    for (const char *suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(StorePath() + suffix);
}

PimStore *OpenStore()
{
    PimStore *store = PimStoreOpen(StorePath().c_str(), nullptr, nullptr);
    EXPECT_NE(store, nullptr);
    return store;
}

void Add(const std::string &subject, PimTime start, PimTime end, const std::string &rule = "")
{
    PimStore *store = OpenStore();
    PimAppointment a;
    a.subject = subject;
    a.start = start;
    a.end = end;
    a.rrule = rule;
    EXPECT_EQ(PimStoreInsert(store, &a), PIM_OK);
    PimStoreClose(store);
}

PimTime At(int y, unsigned m, unsigned d, unsigned h = 0, unsigned mi = 0)
{
    return PimTimeFromCivil(y, m, d, h, mi);
}

// "subject@MM-DD HH:MM" of every occurrence of the month, in start order.
std::vector<std::string> Month(int y, unsigned m)
{
    PimStore *store = OpenStore();
    std::vector<PimOccurrence> found;
    PimStoreQueryOverlap(store, At(y, m, 1), At(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1), &found);
    PimStoreClose(store);
    std::vector<std::string> out;
    for (const PimOccurrence &o : found) {
        unsigned mo, d, h, mi;
        PimTimeToCivil(o.start, nullptr, &mo, &d, &h, &mi);
        char text[64];
        snprintf(text, sizeof text, "%s@%02u-%02u %02u:%02u", o.subject.c_str(), mo, d, h, mi);
        out.push_back(text);
    }
    return out;
}

typedef std::vector<std::string> Lines;

// Where to tap for a day of a month that begins on a Sunday (March 2009,
// first day of the week Sunday) on the default 480 x 640, 192 DPI screen:
// the month image starts at (50, 92), the header is 28 high, cells 60 x 42.
std::string TapDay(int day)
{
    const int index = day - 1;
    return "tap " + std::to_string(50 + index % 7 * 60 + 30) + " " + std::to_string(92 + 28 + index / 7 * 42 + 21) +
           "\n";
}

struct DriveRun {
    int code;
    std::string output, errors;
};

DriveRun Drive(const std::string &script, const char *now = "2009-03-10T09:00")
{
    setenv("MEBIRAKO_NOW", now, 1);
    RegisterDriveCommands();
    DriveRun r;
    r.code = DriveProgram(WinMain, ProgramResources(), script, &r.output, &r.errors);
    EXPECT_EQ(r.errors, "");
    return r;
}

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

const char *const Copy = "command 32808\n", *const Cut = "command 32801\n", *const Paste = "command 32802\n",
                  *const New = "command 32803\n", *const Edit = "command 32804\n", *const Delete = "command 32805\n";

class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        StorePath();
        EmptyStore();
    }
};

}  // namespace

TEST_F(Commands, CopyPastesTwiceAndKeepsTheOriginal)
{
    Add("A", At(2009, 3, 10, 14, 30), At(2009, 3, 10, 15, 30));
    Drive(TapDay(10) + "key Enter\n" + Copy + TapDay(12) + Paste + Paste);
    EXPECT_EQ(Month(2009, 3), (Lines{"A@03-10 14:30", "A@03-12 14:30", "A@03-12 14:30"}));
}

TEST_F(Commands, CutMovesOnceThenTheClipboardIsEmpty)
{
    Add("A", At(2009, 3, 10, 14, 30), At(2009, 3, 10, 15, 30));
    const DriveRun r = Drive(TapDay(10) + "key Enter\n" + Cut + TapDay(20) + Paste + "dump\n" + Paste + "dump\n");
    EXPECT_EQ(Month(2009, 3), (Lines{"A@03-20 14:30"}));
    EXPECT_TRUE(Contains(r.output, "text=\"ペーストする予定はありません。\"")) << r.output;
    EXPECT_TRUE(Contains(r.output, "ペースト (32802) [grayed]")) << r.output;
}

TEST_F(Commands, CutThenCopyOfAnotherDeletesTheCutOne)
{
    Add("A", At(2009, 3, 10, 14, 30), At(2009, 3, 10, 15, 30));
    Add("B", At(2009, 3, 11, 9, 0), At(2009, 3, 11, 10, 0));
    Drive(TapDay(10) + "key Enter\n" + Cut + TapDay(11) + "key Enter\n" + Copy + TapDay(13) + Paste);
    EXPECT_EQ(Month(2009, 3), (Lines{"B@03-11 09:00", "B@03-13 09:00"}));
}

TEST_F(Commands, CutOneOccurrenceOfAWeeklySeriesMovesOnlyIt)
{
    Add("W", At(2009, 3, 3, 10, 0), At(2009, 3, 3, 11, 0), "FREQ=WEEKLY;COUNT=4");
    Drive(TapDay(10) + "key Enter\n" + Cut + TapDay(12) + Paste);
    EXPECT_EQ(Month(2009, 3), (Lines{"W@03-03 10:00", "W@03-12 10:00", "W@03-17 10:00", "W@03-24 10:00"}));
}

TEST_F(Commands, DeleteOfARecurringAppointmentAsksHowMuch)
{
    const struct {
        const char *answer;
        Lines left;
    } cases[] = {
        {"2", {"W@03-03 10:00", "W@03-10 10:00", "W@03-17 10:00"}},  // キャンセル
        {"7", {"W@03-03 10:00", "W@03-17 10:00"}},                   // 今回のみ
        {"4", {"W@03-03 10:00"}},                                    // これ以降
        {"1", {}},                                                   // すべて
    };
    for (const auto &c : cases) {
        EmptyStore();
        Add("W", At(2009, 3, 3, 10, 0), At(2009, 3, 3, 11, 0), "FREQ=WEEKLY;COUNT=3");
        const DriveRun r = Drive(TapDay(10) + "key Enter\n" + Delete + "dump\nanswer " + c.answer + "\n");
        EXPECT_TRUE(Contains(r.output, "modal dialog caption=\"繰返し予定の削除確認\"")) << r.output;
        EXPECT_EQ(Month(2009, 3), c.left) << "answer " << c.answer;
    }
}

TEST_F(Commands, TheSummaryNamesEveryMonthlyRepeat)
{
    // 10 March 2009 is the second Tuesday; opening each once crashed.
    const struct {
        const char *rule, *shown;
    } cases[] = {
        {"FREQ=MONTHLY", "毎月 10日"},
        {"FREQ=MONTHLY;BYMONTHDAY=10;COUNT=3", "毎月 10日、3回"},
        {"FREQ=MONTHLY;INTERVAL=2", "2か月ごと 10日"},
        {"FREQ=MONTHLY;BYDAY=2TU", "毎月 第2火曜日"},
        {"FREQ=MONTHLY;BYDAY=-3TU", "毎月 最後から3番目の火曜日"},
    };
    for (const auto &c : cases) {
        EmptyStore();
        Add("M", At(2009, 3, 10, 10, 0), At(2009, 3, 10, 11, 0), c.rule);
        const DriveRun r = Drive(TapDay(10) + "key Enter\nkey Right\ndump\nanswer 1\n");
        EXPECT_EQ(r.code, 0) << c.rule;
        EXPECT_TRUE(Contains(r.output, std::string("label \"") + c.shown + "\"")) << c.rule << "\n" << r.output;
    }
}

TEST_F(Commands, DeleteOfASingleAppointmentAsksNothing)
{
    Add("A", At(2009, 3, 10, 14, 30), At(2009, 3, 10, 15, 30));
    const DriveRun r = Drive(TapDay(10) + "key Enter\n" + Delete + "dump\n");
    EXPECT_FALSE(Contains(r.output, "modal")) << r.output;
    EXPECT_EQ(Month(2009, 3), Lines{});
}

TEST_F(Commands, NewStartsAtTheNextFullHourOfTheSelectedDay)
{
    const struct {
        const char *now;
        int day;
        const char *expected;
        int month;
    } cases[] = {
        {"2009-03-10T09:00", 12, "@03-12 09:00", 3},
        {"2009-03-10T09:10", 12, "@03-12 10:00", 3},
    };
    for (const auto &c : cases) {
        EmptyStore();
        Drive(TapDay(c.day) + New + "text 会議\nanswer 1\n", c.now);
        EXPECT_EQ(Month(2009, c.month), Lines{std::string("会議") + c.expected}) << c.now;
    }
}

TEST_F(Commands, NewAt2340OnNewYearsEveGoesToMidnight)
{
    // 31 December 2009 is a Thursday: row 4, column 4 of December.
    Drive("command 32831\nkey Right\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\n"
          "key Right\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\n"
          "key Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\nanswer 1\n" +
              std::string(New) + "text 年越し\nanswer 1\n",
          "2009-03-10T23:40");
    EXPECT_EQ(Month(2010, 1), Lines{"年越し@01-01 00:00"});
}

TEST_F(Commands, EachCommandWithoutASelectedAppointmentSaysSo)
{
    const struct {
        const char *command;
        const char *message;
    } cases[] = {
        {Edit, "編集する予定を選択してください。"},
        {Copy, "コピーする予定を選択してください。"},
        {Cut, "カットする予定を選択してください。"},
        {Delete, "削除する予定を選択してください。"},
        {Paste, "ペーストする予定はありません。"},
    };
    for (const auto &c : cases) {
        // With the grid active, and with the list's empty last row.
        for (const char *focus : {"", "key Enter\n"}) {
            const DriveRun r = Drive(TapDay(10) + focus + c.command + "dump\n");
            EXPECT_TRUE(Contains(r.output, std::string("text=\"") + c.message + "\"")) << c.command << focus;
        }
    }
}

TEST_F(Commands, PasteIsEnabledByACopyAndCellPopUpOffersItAnyway)
{
    Add("A", At(2009, 3, 10, 14, 30), At(2009, 3, 10, 15, 30));
    const DriveRun r = Drive(TapDay(10) + "key Enter\n" + Copy + "dump\n");
    EXPECT_TRUE(Contains(r.output, "ペースト (32802)\n")) << r.output;
    EXPECT_FALSE(Contains(r.output, "ペースト (32802) [grayed]")) << r.output;
    // The day cell's pop-up has paste even with nothing copied.
    const DriveRun empty = Drive("hold " + TapDay(12).substr(4) + "dump\nanswer 32812\ndump\n");
    EXPECT_TRUE(Contains(empty.output, "modal popup | ペースト (32812) | 新規追加 (32822)")) << empty.output;
    EXPECT_TRUE(Contains(empty.output, "text=\"ペーストする予定はありません。\"")) << empty.output;
}

TEST_F(Commands, JumpDialogOpensOnTheSelectionAndJumpsOrCancels)
{
    const DriveRun jump = Drive("command 32831\ndump\nkey Up\nanswer 1\nmonth\n");
    EXPECT_TRUE(Contains(jump.output, "title=\"2009/03/10\"")) << jump.output;
    EXPECT_TRUE(Contains(jump.output, "month=2010-03 day=10\n")) << jump.output;
    const DriveRun cancel = Drive("command 32831\nkey Up\nanswer 2\nmonth\n");
    EXPECT_TRUE(Contains(cancel.output, "month=2009-03 day=10\n")) << cancel.output;
}

TEST_F(Commands, AFailingEditSaysSo)
{
    Add("A", At(2009, 3, 10, 14, 30), At(2009, 3, 10, 15, 30));
    // The appointment goes away behind the program's back just before 編集
    // reaches the view: the edit is posted before the queue idles, so the
    // view's once-a-second look at the store cannot take the row away first.
    DriveRegisterCommand("remove-all-then-edit", [](const std::string &) {
        PimStore *store = OpenStore();
        std::vector<PimAppointment> all;
        PimStoreListAll(store, &all);
        for (const PimAppointment &a : all)
            PimStoreDelete(store, a.id);
        PimStoreClose(store);
        PostMessage(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDM_EDIT, 0), 0);
        return std::string();
    });
    const DriveRun r = Drive(TapDay(10) + "key Enter\nremove-all-then-edit\ndump\n");
    EXPECT_TRUE(Contains(r.output, "text=\"編集画面の表示に失敗しました。\"")) << r.output;
}

TEST_F(Commands, EditorSavesJapaneseTextAndTheDayListShowsIt)
{
    Add("A", At(2009, 3, 10, 14, 30), At(2009, 3, 10, 15, 30));
    const DriveRun r = Drive(TapDay(10) + "key Enter\n" + Edit + "dump\n" +
                             "key End\ntext 打ち合わせ\npreedit かいぎ\nkey Enter\ndump\nanswer 1\ndump\n");
    // Enter while composing only confirmed the composition; OK saved.
    EXPECT_TRUE(Contains(r.output, "edit \"A打ち合わせかいぎ\"")) << r.output;
    EXPECT_EQ(Month(2009, 3), Lines{"A打ち合わせかいぎ@03-10 14:30"});
    EXPECT_TRUE(Contains(r.output, "14:30 - 15:30 A打ち合わせかいぎ")) << r.output;
}

TEST_F(Commands, EnterInTheSubjectOrThePlaceSavesOnceNothingIsComposed)
{
    // The first Enter confirms what the input method composes; the second saves.
    DriveRun r = Drive(TapDay(10) + New + "preedit かいぎ\nkey Enter\ndump\nkey Enter\ndump\n");
    const size_t second = r.output.rfind("window class=\"MEBIRAKO\"");
    EXPECT_TRUE(Contains(r.output.substr(0, second), "edit \"かいぎ\" focus")) << r.output;
    EXPECT_FALSE(Contains(r.output.substr(second), "pim_screen")) << r.output;
    EXPECT_EQ(Month(2009, 3), Lines{"かいぎ@03-10 09:00"});
    // In the place, Enter saves as well.
    EmptyStore();
    r = Drive(TapDay(11) + New + "text P\nkey Tab\ntext 会議室\nkey Enter\ndump\n");
    EXPECT_FALSE(Contains(r.output, "pim_screen")) << r.output;
    EXPECT_EQ(Month(2009, 3), Lines{"P@03-11 09:00"});
}

// The summary names the 六曜 of the appointment's day: 友引 on 26 February
// 2017, the first day of the second month by the new moon at 23:58.
TEST_F(Commands, SummaryShowsTheDaysRokuyo)
{
    // An occurrence's 編集 opens the summary first.
    Add("R", At(2017, 2, 26, 10, 0), At(2017, 2, 26, 11, 0), "FREQ=WEEKLY;COUNT=2");
    const DriveRun r = Drive("key Enter\n" + std::string(Edit) + "dump\nanswer 1\n", "2017-02-26T09:00");
    EXPECT_TRUE(Contains(r.output, "modal screen title=\"予定\"")) << r.output;
    EXPECT_TRUE(Contains(r.output, "label \"六曜\"")) << r.output;
    EXPECT_TRUE(Contains(r.output, "label \"友引\"")) << r.output;
}

TEST_F(Commands, EditingAnOccurrenceChangesWhatTheUserChose)
{
    // The summary opens first; 編集 (3) opens the editor; OK (1) asks how far
    // the change reaches.
    const struct {
        const char *scope;
        Lines expected;
    } cases[] = {
        {"6", {"W@03-03 10:00", "W@03-10 10:00", "WX@03-17 10:00", "W@03-24 10:00"}},   // この予定のみ
        {"7", {"W@03-03 10:00", "W@03-10 10:00", "WX@03-17 10:00", "WX@03-24 10:00"}},  // これ以降
        {"1", {"WX@03-03 10:00", "WX@03-10 10:00", "WX@03-17 10:00", "WX@03-24 10:00"}}, // すべて
    };
    for (const auto &c : cases) {
        EmptyStore();
        Add("W", At(2009, 3, 3, 10, 0), At(2009, 3, 3, 11, 0), "FREQ=WEEKLY;COUNT=4");
        const DriveRun r = Drive(TapDay(17) + "key Enter\n" + Edit + "dump\nanswer 3\nkey End\ntext X\nanswer 1\n" +
                                 "dump\nanswer " + c.scope + "\nanswer 1\n");
        EXPECT_TRUE(Contains(r.output, "modal screen title=\"予定\"")) << r.output;
        EXPECT_TRUE(Contains(r.output, "label \"毎週 火曜日、4回\"")) << r.output;
        EXPECT_TRUE(Contains(r.output, "buttons=この予定のみ(6),これ以降(7),すべて(1),キャンセル(2)")) << r.output;
        EXPECT_EQ(Month(2009, 3), c.expected) << "scope " << c.scope;
    }
}

TEST_F(Commands, MovingTheFollowingOccurrencesKeepsTheEarlierOnes)
{
    // Tue 3 March weekly, 6 times; from the 17th on an hour later.
    Add("W", At(2009, 3, 3, 10, 0), At(2009, 3, 3, 11, 0), "FREQ=WEEKLY;COUNT=6");
    Drive(TapDay(17) + "key Enter\n" + Edit + "answer 3\n" +
          // A tap on the hour of the start time, and Up: an hour later.
          "tap 370 157\nkey Up\nanswer 1\nanswer 7\nanswer 1\n");
    const Lines march = Month(2009, 3), april = Month(2009, 4);
    EXPECT_EQ(march, (Lines{"W@03-03 10:00", "W@03-10 10:00", "W@03-17 11:00", "W@03-24 11:00", "W@03-31 11:00"}));
    EXPECT_EQ(april, (Lines{"W@04-07 11:00"}));
}

TEST_F(Commands, ALongSessionRunsCleanly)
{
    // A few hundred commands of every kind; under the sanitizers a leak or
    // a bad access anywhere on the way fails the run.
    Add("A", At(2009, 3, 10, 14, 30), At(2009, 3, 10, 15, 30));
    Add("W", At(2009, 3, 3, 10, 0), At(2009, 3, 3, 11, 0), "FREQ=WEEKLY;COUNT=20");
    std::string script;
    for (int round = 0; round < 12; round++) {
        script += TapDay(10) + "key Enter\n" + Copy + TapDay(11 + round % 5) + Paste;
        script += TapDay(3) + "key Enter\n" + Cut + TapDay(4) + Paste;
        script += "key Right\nkey Down\nkey Left\nkey Up\n";
        script += "command 1010\ncommand 1009\ncommand 32829\ncommand 32830\ncommand 32828\n";
        script += TapDay(12) + New + "text 予定\nanswer 2\n";
        script += TapDay(10) + "key Enter\n" + Edit + "answer 1\n";
        script += "command 32785\nkey Right\nkey Left\ncommand 32785\n";
        script += "command 32831\nanswer 2\n";
        script += "hold " + TapDay(10).substr(4) + "answer 32812\nkey Enter\n";
    }
    const DriveRun r = Drive(script);
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(Month(2009, 3).empty());
}

TEST_F(Commands, KeysInTheEditorStayThereAndEscapeCancels)
{
    // Down in a text field is not the month's: the selection behind the
    // editor stays, and Escape discards the new appointment.
    const DriveRun r = Drive(TapDay(12) + New + "text 消える予定\nkey Down\nkey Down\nkey Escape\nmonth\ndump\n");
    EXPECT_TRUE(Contains(r.output, "month=2009-03 day=12\n")) << r.output;
    EXPECT_FALSE(Contains(r.output, "pim_screen")) << r.output;
    EXPECT_EQ(Month(2009, 3), Lines{});
}

TEST_F(Commands, TheWindowBehindADialogTakesNoTaps)
{
    // The next-month button stays visible beside the jump dialog; a tap on
    // it must not step the month while the dialog is open.
    const DriveRun r = Drive("command 32831\ntap 440 70\nanswer 2\nmonth\n");
    EXPECT_TRUE(Contains(r.output, "month=2009-03 day=10\n")) << r.output;
}

TEST_F(Commands, SoftKeysWaitWhileAMessageIsShown)
{
    // The message box leaves the soft-key bar in sight; a tap on メニュー
    // must not open the menu over it.
    const DriveRun r = Drive(std::string(Paste) + "tap 360 614\ndump\nanswer 1\n");
    EXPECT_TRUE(Contains(r.output, "modal messagebox caption=\"エラー\"")) << r.output;
    EXPECT_FALSE(Contains(r.output, "modal popup")) << r.output;
}

// The editor's controls on the default screen: the 金 box of a weekly
// repeat, the year of the start's and of the end's date and two Tabs to
// their day.
const char *const TickFriday = "tap 345 318\n";
const char *const StartDay = "tap 200 158\nkey Tab\nkey Tab\n";
const char *const EndDay = "tap 200 198\nkey Tab\nkey Tab\n";

TEST_F(Commands, TheEndAndTheWeekdayFollowTheStart)
{
    // A new appointment on Tuesday 10 March is 09:00-10:00. Tab walks the
    // fields and the sections of the date and time fields: four Tabs reach
    // the start's day, one more its hour, eight more the repeat choice.
    const std::string toDay = "key Tab\nkey Tab\nkey Tab\nkey Tab\n", toRepeat = toDay + toDay;
    const struct {
        const char *name;
        std::string keys;
        PimTime start, end;
        const char *rule;
    } cases[] = {
        {"a later day, weekly", toDay + "key 1\nkey 8\nkey Tab\n" + toRepeat + "key Down\nkey Down\n",
         At(2009, 3, 18, 9), At(2009, 3, 18, 10), "FREQ=WEEKLY;BYDAY=WE"},
        {"weekly", toDay + "key Tab\n" + toRepeat + "key Down\nkey Down\n", At(2009, 3, 10, 9),
         At(2009, 3, 10, 10), "FREQ=WEEKLY;BYDAY=TU"},
        {"a later day, monthly", toDay + "key 1\nkey 8\nkey Tab\n" + toRepeat + "key Down\nkey Down\nkey Down\n",
         At(2009, 3, 18, 9), At(2009, 3, 18, 10), "FREQ=MONTHLY;BYMONTHDAY=18"},
        {"a later month and day, yearly",
         "key Tab\nkey Tab\nkey Tab\nkey 0\nkey 5\nkey 1\nkey 8\nkey Tab\n" + toRepeat +
             "key Down\nkey Down\nkey Down\nkey Down\n",
         At(2009, 5, 18, 9), At(2009, 5, 18, 10), "FREQ=YEARLY;BYMONTH=5;BYMONTHDAY=18"},
        {"a later hour", toDay + "key Tab\nkey Up\nkey Up\nkey Up\nkey Up\nkey Up\n", At(2009, 3, 10, 14),
         At(2009, 3, 10, 15), ""},
        {"an earlier day", toDay + "key 0\nkey 2\nkey Tab\n", At(2009, 3, 2, 9), At(2009, 3, 2, 10), ""},
        // Once the user ticks a day (金), a later start leaves the days as
        // ticked: a tap on the start's year, two Tabs to its day.
        {"weekly, Friday ticked, then a later day",
         toDay + "key Tab\n" + toRepeat + "key Down\nkey Down\n" + TickFriday + StartDay + "key 1\nkey 8\nkey Tab\n",
         At(2009, 3, 18, 9), At(2009, 3, 18, 10), "FREQ=WEEKLY;BYDAY=TU,FR"},
    };
    for (const auto &c : cases) {
        EmptyStore();
        Drive(TapDay(10) + New + "text W\n" + c.keys + "key F1\n");
        PimStore *store = OpenStore();
        std::vector<PimAppointment> all;
        PimStoreListAll(store, &all);
        PimStoreClose(store);
        ASSERT_EQ(all.size(), 1u) << c.name;
        EXPECT_EQ(all[0].start, c.start) << c.name;
        EXPECT_EQ(all[0].end, c.end) << c.name;
        EXPECT_EQ(all[0].rrule, c.rule) << c.name;
    }
}

TEST_F(Commands, AnEndTypedBeforeTheStartIsRefusedAndNothingSaved)
{
    // The end's day typed as the 2nd, before the start on the 10th: OK says
    // why and the editor stays; キャンセル then leaves the store empty.
    const DriveRun r =
        Drive(TapDay(10) + New + "text W\n" + EndDay + "key 0\nkey 2\nkey F1\ndump\nanswer 1\ndump\nanswer 2\n");
    EXPECT_TRUE(Contains(r.output, "text=\"終了日時が開始日時より前になっています。\"")) << r.output;
    EXPECT_TRUE(Contains(r.output.substr(r.output.rfind("window class=\"pim_screen\"")), "spin \"2009/03/02\""))
        << r.output;
    EXPECT_EQ(Month(2009, 3), Lines{});
}

TEST_F(Commands, OtherUnchangedIsOfferedOnlyForARuleTheChoicesCannotShow)
{
    // From the subject, thirteen Tabs reach the repeat choice; six Downs go
    // past its last choice.
    std::string toRepeat, pastTheEnd;
    for (int i = 0; i < 13; i++)
        toRepeat += "key Tab\n";
    for (int i = 0; i < 6; i++)
        pastTheEnd += "key Down\n";
    const DriveRun fresh = Drive(TapDay(10) + New + toRepeat + pastTheEnd + "dump\nanswer 2\n");
    EXPECT_TRUE(Contains(fresh.output, "combo \"毎年\"")) << fresh.output;
    EXPECT_FALSE(Contains(fresh.output, "その他 (変更しない)")) << fresh.output;

    Add("W", At(2009, 3, 10, 10, 0), At(2009, 3, 10, 11, 0), "FREQ=WEEKLY;BYDAY=TU");
    // A series' summary opens first; 編集 (3) opens the editor.
    const DriveRun weekly = Drive(TapDay(10) + "key Enter\n" + Edit + "answer 3\ndump\n" + toRepeat + pastTheEnd +
                                  "dump\nanswer 2\nanswer 1\n");
    EXPECT_TRUE(Contains(weekly.output, "combo \"毎週\"")) << weekly.output;
    EXPECT_TRUE(Contains(weekly.output, "combo \"毎年\"")) << weekly.output;
    EXPECT_FALSE(Contains(weekly.output, "その他 (変更しない)")) << weekly.output;

    // The second Tuesday of each month: kept as it is through an edit.
    EmptyStore();
    Add("M", At(2009, 3, 10, 10, 0), At(2009, 3, 10, 11, 0), "FREQ=MONTHLY;BYDAY=2TU");
    const DriveRun monthly =
        Drive(TapDay(10) + "key Enter\n" + Edit + "answer 3\ndump\ntext X\nanswer 1\nanswer 1\nanswer 1\n");
    EXPECT_TRUE(Contains(monthly.output, "combo \"その他 (変更しない)\"")) << monthly.output;
    PimStore *store = OpenStore();
    std::vector<PimAppointment> all;
    PimStoreListAll(store, &all);
    PimStoreClose(store);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].rrule, "FREQ=MONTHLY;BYDAY=2TU");
    EXPECT_EQ(all[0].subject, "MX");
}

TEST_F(Commands, TheSummaryAfterAnEditOfTheFollowingShowsWhatIsStored)
{
    Add("W", At(2009, 3, 3, 10, 0), At(2009, 3, 3, 11, 0), "FREQ=WEEKLY;COUNT=4");
    const DriveRun r = Drive(TapDay(17) + "key Enter\n" + Edit + "answer 3\nkey End\ntext X\nanswer 1\nanswer 7\n" +
                             "dump\nanswer 1\n");
    const std::string summary = r.output.substr(r.output.rfind("class=\"pim_screen\" title=\"予定\""));
    EXPECT_TRUE(Contains(summary, "\"WX\"")) << summary;
    EXPECT_TRUE(Contains(summary, "毎週 火曜日、2回")) << summary;
    EXPECT_FALSE(Contains(summary, "4回")) << summary;
}

TEST_F(Commands, AnotherProgramsChangeDuringTheEditIsNotOverwrittenUnasked)
{
    // While the editor is open, another connection renames the appointment;
    // OK then asks: 自分の変更 (6), 相手の変更 (7) or キャンセル (2, back to
    // the editor, whose own キャンセル is 2 again).
    DriveRegisterCommand("rename-elsewhere", [](const std::string &subject) {
        PimStore *store = OpenStore();
        std::vector<PimAppointment> all;
        PimStoreListAll(store, &all);
        all[0].subject = subject;
        PimStoreUpdate(store, &all[0]);
        PimStoreClose(store);
        return std::string();
    });
    const struct {
        const char *answers;
        const char *stored;
    } cases[] = {
        {"answer 6\n", "AX@03-10 14:30"},
        {"answer 7\n", "B@03-10 14:30"},
        {"answer 2\nanswer 2\n", "B@03-10 14:30"},
    };
    for (const auto &c : cases) {
        EmptyStore();
        Add("A", At(2009, 3, 10, 14, 30), At(2009, 3, 10, 15, 30));
        const DriveRun r = Drive(TapDay(10) + "key Enter\n" + Edit + "key End\ntext X\n" +
                                 "rename-elsewhere B\nanswer 1\ndump\n" + c.answers + "answer 1\n");
        EXPECT_TRUE(Contains(r.output, "buttons=自分の変更(6),相手の変更(7),キャンセル(2)")) << r.output;
        EXPECT_EQ(Month(2009, 3), Lines{c.stored}) << c.answers;
    }
    // Without another change nothing is asked.
    EmptyStore();
    Add("A", At(2009, 3, 10, 14, 30), At(2009, 3, 10, 15, 30));
    const DriveRun r = Drive(TapDay(10) + "key Enter\n" + Edit + "key End\ntext X\nanswer 1\ndump\n");
    EXPECT_FALSE(Contains(r.output, "自分の変更")) << r.output;
    EXPECT_EQ(Month(2009, 3), Lines{"AX@03-10 14:30"});
}

// The day list's row 0 and 1 on the portrait screen at 192 DPI: the list's
// top is at 432, its rows 28 high.
const char *const Row0 = "100 447", *const Row1 = "100 475";

TEST_F(Commands, AClickSelectsARowAndADoubleClickOpensIt)
{
    Add("A", At(2009, 3, 10, 14, 30), At(2009, 3, 10, 15, 30));
    Add("B", At(2009, 3, 10, 16, 0), At(2009, 3, 10, 17, 0));
    const DriveRun r = Drive(TapDay(10) + "tap " + Row1 + "\ndump\ndblclick " + Row0 + "\ndump\nanswer 1\n");
    // The click took the row and the commands as Enter and Down do.
    EXPECT_TRUE(Contains(r.output, "rows=3 selected=1")) << r.output;
    EXPECT_TRUE(Contains(r.output, "    コピー (32808)\n    カット (32801)\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "    編集 (32804)\n    削除 (32805)\n")) << r.output;
    // The double click opened the first one's summary.
    EXPECT_TRUE(Contains(r.output, "modal screen title=\"予定\"")) << r.output;
    EXPECT_TRUE(Contains(r.output, "\"A\"")) << r.output;
}

TEST_F(Commands, TheWeekListTakesClicksAsTheDayListDoes)
{
    Add("A", At(2009, 3, 10, 14, 30), At(2009, 3, 10, 15, 30));
    Add("B", At(2009, 3, 11, 16, 0), At(2009, 3, 11, 17, 0));
    // The week view's list starts at y 232 on this screen, rows 28 high.
    const DriveRun r =
        Drive(TapDay(10) + "command 32785\ntap 100 275\ndump\ndblclick 100 247\ndump\nanswer 1\n");
    EXPECT_TRUE(Contains(r.output, "id=1006 title=\"\" rect=0,232,480,588 visible focus rows=3 selected=1")) << r.output;
    EXPECT_TRUE(Contains(r.output, "    コピー (32808)\n    カット (32801)\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "    編集 (32804)\n    削除 (32805)\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "modal screen title=\"予定\"")) << r.output;
    EXPECT_TRUE(Contains(r.output, "\"A\"")) << r.output;
}

TEST_F(Commands, DesktopKeysRunTheMenusCommands)
{
    const struct {
        const char *name;
        std::string script;
        Lines expected;
    } cases[] = {
        {"Ctrl+C, Ctrl+V", TapDay(10) + "tap " + Row0 + "\nkey Ctrl+C\n" + TapDay(12) + "key Ctrl+V\n",
         {"A@03-10 14:30", "A@03-12 14:30"}},
        {"Ctrl+X, Ctrl+V", TapDay(10) + "tap " + Row0 + "\nkey Ctrl+X\n" + TapDay(12) + "key Ctrl+V\n",
         {"A@03-12 14:30"}},
        {"Delete", TapDay(10) + "tap " + Row0 + "\nkey Delete\n", {}},
        {"Ctrl+N", TapDay(11) + "key Ctrl+N\ntext N\nkey F1\n", {"A@03-10 14:30", "N@03-11 09:00"}},
        {"Delete in the week view", "command 32785\n" + TapDay(10) + "key Enter\nkey Delete\n", {}},
    };
    for (const auto &c : cases) {
        EmptyStore();
        Add("A", At(2009, 3, 10, 14, 30), At(2009, 3, 10, 15, 30));
        Drive(c.script);
        EXPECT_EQ(Month(2009, 3), c.expected) << c.name;
    }
}

TEST_F(Commands, TheViewsShowWhatAnotherProgramStored)
{
    // Another connection adds an appointment while the program runs: a tap
    // on a day shows it, and so does the second's check without any input.
    DriveRegisterCommand("add-elsewhere", [](const std::string &subject) {
        Add(subject, At(2009, 3, 10, 8, 0), At(2009, 3, 10, 8, 30));
        return std::string();
    });
    const DriveRun tapped = Drive(TapDay(10) + "add-elsewhere X\n" + TapDay(10) + "dump\n");
    EXPECT_TRUE(Contains(tapped.output, "08:00 - 08:30 X")) << tapped.output;
    EmptyStore();
    const DriveRun waited = Drive(TapDay(10) + "add-elsewhere Y\nwait 1200\ndump\n");
    EXPECT_TRUE(Contains(waited.output, "08:00 - 08:30 Y")) << waited.output;
    EmptyStore();
    const DriveRun week = Drive("command 32785\n" + TapDay(10) + "add-elsewhere Z\nwait 1200\ndump\n");
    EXPECT_TRUE(Contains(week.output, "Z")) << week.output;
}
