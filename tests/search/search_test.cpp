// Finding appointments: the folding of texts, the store's search over
// singles and series in Japanese, full-width and half-width forms, the
// index following every change in its transaction, an older store
// migrated, and the command-line tool's output.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/pim/search.h"
#include "platform/pim/search_fold.h"
#include "tests/ical/ical_test_util.h"

namespace {

TEST(SearchFold, FormsAUserCannotTellApartFoldAlike)
{
    const struct {
        const char *text, *folded;
    } cases[] = {
        {"ﾃｽﾄ", "てすと"},               // half-width katakana
        {"テスト", "てすと"},             // katakana to hiragana
        {"ｶﾞｲﾀﾞﾝｽ", "がいだんす"},       // voiced marks join their kana
        {"ﾊﾟｰﾃｨｰ", "ぱーてぃー"},         // semi-voiced mark
        {"ｳﾞｧｲｵﾘﾝ", "ゔぁいおりん"},      // ヴ
        {"ＭＥＥＴＩＮＧ　１", "meeting 1"},  // full-width ASCII and space
        {"Café ÉTÉ", "café été"},         // Latin-1 capitals
        {"会議", "会議"},                 // kanji stay
        {"かいぎ", "かいぎ"},
        {"a\xFFz", "a\xFFz"},             // a stray byte is kept
    };
    for (const auto &c : cases)
        EXPECT_EQ(PimFoldText(c.text), c.folded) << c.text;
}

TEST(SearchFold, FindsTheMatchInTheOriginalText)
{
    const struct {
        const char *text, *query, *match;
    } cases[] = {
        {"第2回ﾃｽﾄ会", "テスト", "ﾃｽﾄ"},
        {"ｶﾞｲﾀﾞﾝｽ資料", "ガイ", "ｶﾞｲ"},
        {"Weekly MEETING", "meeting", "MEETING"},
        {"東京本社 3階", "本社", "本社"},
    };
    for (const auto &c : cases) {
        size_t begin = 0, end = 0;
        ASSERT_TRUE(PimFindFolded(c.text, c.query, &begin, &end)) << c.text;
        EXPECT_EQ(std::string(c.text).substr(begin, end - begin), c.match) << c.text;
    }
    size_t begin, end;
    EXPECT_FALSE(PimFindFolded("会議", "かいぎ", &begin, &end));
    EXPECT_FALSE(PimFindFolded("会議", "", &begin, &end));
}

// A store of a few appointments of each kind, searched on 2026-12-22.
class StoreSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = OpenTestStore(dir.File("pim.vol"));
        Single("定例会議", "東京本社 3階会議室", "", "仕事", PimTimeFromCivil(2026, 3, 2, 10));
        Single("ﾐｰﾃｨﾝｸﾞ", "", "", "", PimTimeFromCivil(2026, 5, 1, 15));
        Single("ＭＥＥＴＩＮＧ", "", "", "", PimTimeFromCivil(2027, 2, 1, 9));
        Single("買い物", "", "誕生日プレゼントを選ぶ", "個人", PimTimeFromCivil(2025, 11, 3, 13));
        weekly = Series("週次ミーティング", "FREQ=WEEKLY;BYDAY=MO", PimTimeFromCivil(2026, 1, 5, 9));
        ended = Series("旧テスト", "FREQ=WEEKLY;COUNT=3", PimTimeFromCivil(2025, 4, 7, 18));
    }
    void TearDown() override { PimStoreClose(store); }

    int64_t Single(const char *subject, const char *location, const char *notes, const char *categories,
                   PimTime start)
    {
        PimAppointment a;
        a.subject = subject, a.location = location, a.notes = notes, a.categories = categories;
        a.start = start;
        a.end = start + 3600;
        EXPECT_EQ(PimStoreInsert(store, &a), PIM_OK);
        return a.id;
    }
    int64_t Series(const char *subject, const char *rule, PimTime start)
    {
        PimAppointment a;
        a.subject = subject;
        a.rrule = rule;
        a.start = start;
        a.end = start + 3600;
        EXPECT_EQ(PimStoreInsert(store, &a), PIM_OK);
        return a.id;
    }
    // The subjects found for query, latest first; a search for the first
    // screenful finds the same (it reads the appointments found apart).
    std::vector<std::string> Subjects(const std::string &query, PimSearchOrder order = PIM_SEARCH_NEWEST_FIRST)
    {
        std::vector<PimOccurrence> found, firstFound;
        EXPECT_EQ(PimStoreSearch(store, query, order, 0, Now, &found), PIM_OK) << PimStoreError(store);
        EXPECT_EQ(PimStoreSearch(store, query, order, 50, Now, &firstFound), PIM_OK) << PimStoreError(store);
        std::vector<std::string> subjects, firstSubjects;
        for (const PimOccurrence &o : found)
            subjects.push_back(o.subject);
        for (const PimOccurrence &o : firstFound)
            firstSubjects.push_back(o.subject);
        EXPECT_EQ(firstSubjects, subjects) << query;
        return subjects;
    }
    PimOccurrence Only(const std::string &query)
    {
        std::vector<PimOccurrence> found;
        EXPECT_EQ(PimStoreSearch(store, query, PIM_SEARCH_NEWEST_FIRST, 0, Now, &found), PIM_OK);
        EXPECT_EQ(found.size(), 1u) << query;
        return found.empty() ? PimOccurrence() : found[0];
    }

    const PimTime Now = PimTimeFromCivil(2026, 12, 22, 12);
    TempDir dir;
    PimStore *store = nullptr;
    int64_t weekly = 0, ended = 0;
};

TEST_F(StoreSearch, FindsEveryTextInEveryForm)
{
    using V = std::vector<std::string>;
    const struct {
        const char *query;
        V subjects;
    } cases[] = {
        {"会議", V{"定例会議"}},                          // two characters: the plain table
        {"誕", V{"買い物"}},                              // one character, in the notes
        {"東京本社", V{"定例会議"}},                      // location, through the index
        {"仕事", V{"定例会議"}},                          // categories
        {"ミーティング", V{"週次ミーティング", "ﾐｰﾃｨﾝｸﾞ"}},
        {"ﾃｽﾄ", V{"旧テスト"}},
        {"meeting", V{"ＭＥＥＴＩＮＧ"}},
        {"ee", V{"ＭＥＥＴＩＮＧ"}},
        {"かいぎ", V{}},
        {"会議室3階", V{}},
        {"  ", V{}},
        {"\"", V{}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Subjects(c.query), c.subjects) << c.query;
    EXPECT_EQ(Subjects("ミーティング", PIM_SEARCH_BY_DATE), (V{"ﾐｰﾃｨﾝｸﾞ", "週次ミーティング"}));
}

TEST_F(StoreSearch, SeriesShowOnceWithTheNextOrLastOccurrence)
{
    const PimOccurrence next = Only("週次");
    EXPECT_EQ(next.id, weekly);
    EXPECT_TRUE(next.recurring);
    EXPECT_EQ(next.start, PimTimeFromCivil(2026, 12, 28, 9));  // the Monday after 2026-12-22
    const PimOccurrence last = Only("旧テスト");
    EXPECT_EQ(last.id, ended);
    EXPECT_EQ(last.start, PimTimeFromCivil(2025, 4, 21, 18));

    // A changed occurrence is found by its own text and shown as changed.
    PimOverride o;
    o.recurrenceId = PimTimeFromCivil(2026, 12, 28, 9);
    o.subject = "特別講演";
    o.start = PimTimeFromCivil(2026, 12, 29, 14);
    o.end = o.start + 7200;
    ASSERT_EQ(PimStoreSaveOverride(store, weekly, o), PIM_OK);
    const PimOccurrence changed = Only("講演");
    EXPECT_EQ(changed.id, weekly);
    EXPECT_TRUE(changed.changed);
    EXPECT_EQ(changed.start, o.start);
    EXPECT_EQ(Only("週次").id, weekly);
}

// Through the index and through the texts held for short queries alike.
TEST_F(StoreSearch, TheIndexFollowsEveryChangeInItsTransaction)
{
    PimAppointment a;
    ASSERT_EQ(PimStoreGet(store, Only("買い").id, &a), PIM_OK);
    a.subject = "健康診断";
    ASSERT_EQ(PimStoreUpdate(store, &a), PIM_OK);
    EXPECT_EQ(Subjects("買い物"), std::vector<std::string>{});
    EXPECT_EQ(Subjects("買い"), std::vector<std::string>{});
    EXPECT_EQ(Subjects("健康診断"), std::vector<std::string>{"健康診断"});
    ASSERT_EQ(PimStoreDelete(store, a.id), PIM_OK);
    EXPECT_EQ(Subjects("健康"), std::vector<std::string>{});

    // Another program's change is found at once.
    PimStore *other = OpenTestStore(dir.File("pim.vol"));
    PimAppointment party;
    party.subject = "忘年会";
    party.start = PimTimeFromCivil(2026, 12, 25, 19);
    party.end = party.start + 7200;
    ASSERT_EQ(PimStoreInsert(other, &party), PIM_OK);
    PimStoreClose(other);
    EXPECT_EQ(Subjects("忘年"), std::vector<std::string>{"忘年会"});

    // An import rolled back leaves nothing to find; a committed one is found.
    const std::string ics = Calendar("BEGIN:VEVENT\nUID:x1\nDTSTART:20270110T100000\nDURATION:PT1H\n"
                                     "SUMMARY:新年会\nEND:VEVENT");
    {
        PimTransaction t(store);
        IcalReport report;
        ASSERT_TRUE(IcalImport(store, ics.data(), ics.size(), &report)) << report.error;
        EXPECT_EQ(Subjects("新年会"), std::vector<std::string>{"新年会"});
        EXPECT_EQ(Subjects("新年"), std::vector<std::string>{"新年会"});
    }
    EXPECT_EQ(Subjects("新年会"), std::vector<std::string>{});
    EXPECT_EQ(Subjects("新年"), std::vector<std::string>{});
    IcalReport report;
    ASSERT_TRUE(IcalImport(store, ics.data(), ics.size(), &report)) << report.error;
    EXPECT_EQ(Subjects("新年"), std::vector<std::string>{"新年会"});
}

// A large import writes its search rows at its commit, not with each
// event: what it changed, cancelled and added (after the events that start
// the holding back) is found as if written one by one, the index stays
// whole, and changes after it are indexed as they come.
TEST_F(StoreSearch, AnImportsRowsFollowItsChangesAtItsCommit)
{
    std::string filler;
    for (int i = 0; i < 70; i++)
        filler += "BEGIN:VEVENT\nUID:fill-" + std::to_string(i) +
                  "\nDTSTART:20270301T100000\nDURATION:PT1H\nSUMMARY:予定\nEND:VEVENT\n";
    const std::string first = Calendar("BEGIN:VEVENT\nUID:keep\nDTSTART:20270110T100000\nDURATION:PT1H\n"
                                       "SUMMARY:新年会\nEND:VEVENT\n"
                                       "BEGIN:VEVENT\nUID:gone\nDTSTART:20270111T100000\nDURATION:PT1H\n"
                                       "SUMMARY:仕事始め\nEND:VEVENT");
    const std::string second = Calendar(filler + "BEGIN:VEVENT\nUID:keep\nDTSTART:20270110T100000\nDURATION:PT1H\n"
                                        "SUMMARY:賀詞交歓会\nEND:VEVENT\n"
                                        "BEGIN:VEVENT\nUID:gone\nDTSTART:20270111T100000\nDURATION:PT1H\n"
                                        "STATUS:CANCELLED\nSUMMARY:仕事始め\nEND:VEVENT\n"
                                        "BEGIN:VEVENT\nUID:yoga\nDTSTART:20270104T190000\nDURATION:PT1H\n"
                                        "RRULE:FREQ=WEEKLY\nSUMMARY:ヨガ教室\nEND:VEVENT\n"
                                        "BEGIN:VEVENT\nUID:yoga\nRECURRENCE-ID:20270111T190000\n"
                                        "DTSTART:20270111T200000\nDURATION:PT1H\nSUMMARY:体験レッスン\nEND:VEVENT");
    for (const std::string *text : {&first, &second}) {
        IcalReport report;
        ASSERT_TRUE(IcalImport(store, text->data(), text->size(), &report)) << report.error;
    }
    using V = std::vector<std::string>;
    EXPECT_EQ(Subjects("新年会"), V{});
    EXPECT_EQ(Subjects("賀詞交歓"), V{"賀詞交歓会"});
    EXPECT_EQ(Subjects("仕事始め"), V{});
    EXPECT_EQ(Subjects("ヨガ教室"), V{"ヨガ教室"});
    EXPECT_EQ(Only("体験レッスン").id, Only("ヨガ教室").id);  // the changed occurrence's text

    // Held back and rolled back: nothing noted is left over, and the next
    // change is found at once.
    {
        PimTransaction t(store);
        ASSERT_EQ(PimStoreHoldBackSearch(store), PIM_OK);
        Single("忘年会", "", "", "", PimTimeFromCivil(2027, 12, 20, 19));
    }
    EXPECT_EQ(Subjects("忘年会"), V{});
    Single("歓迎会", "", "", "", PimTimeFromCivil(2027, 4, 2, 19));
    EXPECT_EQ(Subjects("歓迎会"), V{"歓迎会"});
    EXPECT_EQ(PimStoreHoldBackSearch(store), PIM_INVALID);  // only inside a transaction

    PimStoreClose(store);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("pim.vol").c_str(), &db), SQLITE_OK);
    char *error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO search_index (search_index, rank) VALUES ('integrity-check', 1)",
                           nullptr, nullptr, &error),
              SQLITE_OK)
        << error;
    sqlite3_free(error);
    sqlite3_close(db);
    store = OpenTestStore(dir.File("pim.vol"));
}

TEST_F(StoreSearch, AnOlderStoreGetsItsIndexOnOpening)
{
    PimStoreClose(store);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("pim.vol").c_str(), &db), SQLITE_OK);
    // Back to the schema before the index.
    char *error = nullptr;
    ASSERT_EQ(sqlite3_exec(db,
                           "DROP TABLE search_index; DROP TABLE search_text;"
                           "PRAGMA user_version = 2",
                           nullptr, nullptr, &error),
              SQLITE_OK)
        << error;
    sqlite3_close(db);
    store = OpenTestStore(dir.File("pim.vol"));
    EXPECT_EQ(Subjects("東京本社"), std::vector<std::string>{"定例会議"});
    EXPECT_EQ(Subjects("誕"), std::vector<std::string>{"買い物"});
}

TEST_F(StoreSearch, ALimitKeepsTheFirstInOrder)
{
    const struct {
        PimSearchOrder order;
        const char *first;
    } cases[] = {{PIM_SEARCH_NEWEST_FIRST, "週次ミーティング"}, {PIM_SEARCH_BY_DATE, "ﾐｰﾃｨﾝｸﾞ"}};
    for (const auto &c : cases) {
        std::vector<PimOccurrence> found;
        size_t total = 0;
        ASSERT_EQ(PimStoreSearch(store, "ミ", c.order, 1, Now, &found, &total), PIM_OK);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(total, 2u);
        EXPECT_EQ(found[0].subject, c.first);
    }
}

TEST(SearchTool, PrintsTheFoundAppointments)
{
    TempDir dir;
    const std::string store = dir.File("pim.vol");
    const std::string ics = dir.File("in.ics");
    WriteFile(ics, Calendar("BEGIN:VEVENT\nUID:w\nDTSTART:20260105T090000\nDURATION:PT1H\nSUMMARY:定例会議\n"
                            "LOCATION:会議室\nCATEGORIES:仕事\nRRULE:FREQ=WEEKLY\nEND:VEVENT\n"
                            "BEGIN:VEVENT\nUID:h\nDTSTART;VALUE=DATE:20261103\nSUMMARY:ｶｲｷﾞ\nEND:VEVENT"));
    std::string out, err;
    ASSERT_EQ(RunTool(store, {"import", ics}, &out, &err), 0) << err;
    setenv("MEBIRAKO_NOW", "2026-12-22T12:00", 1);
    ASSERT_EQ(RunTool(store, {"search", "--tsv", "会議"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "2026-12-28T09:00\t2026-12-28T10:00\t0\t定例会議\t会議室\t仕事\t1\n");
    ASSERT_EQ(RunTool(store, {"search", "カイギ"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "2026-11-03 (火) 終日  ｶｲｷﾞ  #2\n");
    unsetenv("MEBIRAKO_NOW");
    EXPECT_EQ(RunTool(store, {"search"}, &out, &err), 2);
}

}  // namespace
