// Colour rules: the three files read and written beside a stand-in
// executable, and the colour lookups of the month query.

#include "categories/categories.h"
#include "categories/colour_rules.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/files.h"
#include "settings/settings.h"
#include "settings/settings_place.h"
#include "tests/common/temp_folder.h"

#include <memory>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Bytes of text in code page 932.
std::string Ansi(const std::wstring &text)
{
    if (text.empty())
        return "";
    char buffer[4096];
    const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), (int)text.size(), buffer, sizeof buffer, nullptr,
                                      nullptr);
    return std::string(buffer, (size_t)n);
}

class ColourRulesTest : public ::testing::Test {
protected:
    std::unique_ptr<TempFolder> folder;
    std::string dir;

    void SetUp() override
    {
        folder = std::make_unique<TempFolder>("mebirako-cat");
        dir = folder->path();
        std::wstring exe(dir.begin(), dir.end());
        exe += L"/mebirako";
        SetExecutablePathForTesting(exe.c_str());
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);  // never the user's own
        ResetSettingsToDefaults();
    }

    void TearDown() override
    {
        FreeCategories();
        FreeBusyRules();
        FreeSensitivityRules();
        FreeCalendarRules();
        SetExecutablePathForTesting(nullptr);
        SetWriteFailureForTesting(-1);
        folder.reset();
    }

    void WriteFile(const char *name, const std::string &bytes) const
    {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }

    std::string ReadFile(const char *name) const
    {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static CategoryEntry *AddCategory(const wchar_t *name, COLORREF colour, BYTE forDate = 0)
    {
        CategoryEntry *e = AppendCategoryEntry(&CategoryList);
        e->name = wcsdup(name);
        e->colour = colour;
        e->forDate = forDate;
        return e;
    }

    static std::vector<COLORREF> Colours(const ColourRule *list)
    {
        std::vector<COLORREF> out;
        for (; list != nullptr; list = list->next)
            out.push_back(list->colour);
        return out;
    }
};

// Walks a list forwards and checks every back link: the head's points to
// the tail once there are two or more elements.
template <typename Element> void ExpectListLinks(const Element *head, size_t count)
{
    std::vector<const Element *> order;
    for (const Element *e = head; e != nullptr; e = e->next)
        order.push_back(e);
    ASSERT_EQ(order.size(), count);
    if (count == 0)
        return;
    EXPECT_EQ(head->prev, count >= 2 ? order.back() : nullptr);
    for (size_t i = 1; i < count; i++)
        EXPECT_EQ(order[i]->prev, order[i - 1]);
}

const COLORREF Orange = RGB(255, 140, 0), Olive = RGB(107, 142, 35), Blue = RGB(30, 144, 255),
               Brick = RGB(178, 34, 34);

TEST_F(ColourRulesTest, BuiltInRulesWithoutFiles)
{
    ASSERT_EQ(LoadColourRules(), 0);
    ExpectListLinks(BusyRules, 4);
    ExpectListLinks(SensitivityRules, 4);
    const wchar_t *busy[] = {L"空き時間", L"仮の予定", L"予定あり", L"外出中"};
    const wchar_t *sensitivity[] = {L"標準", L"個人", L"プライベート", L"社外秘"};
    const ColourRule *b = BusyRules, *s = SensitivityRules;
    for (int v = 0; v < 4; v++, b = b->next, s = s->next) {
        EXPECT_EQ(b->value, v);
        EXPECT_EQ(s->value, v);
        EXPECT_STREQ(b->name, busy[v]);
        EXPECT_STREQ(s->name, sensitivity[v]);
    }
    const std::vector<COLORREF> builtIn = {Orange, Olive, Blue, Brick};
    EXPECT_EQ(Colours(BusyRules), builtIn);
    EXPECT_EQ(Colours(SensitivityRules), builtIn);
}

// What busycol.config content does to the four busy rules.
TEST_F(ColourRulesTest, BusyFileRecords)
{
    std::string longLine = "0,1,1,1," + std::string(502, 'x') + ";2,4,5,6;\r\n";
    struct Case {
        const char *what;
        std::string file;
        std::vector<COLORREF> colours;
    } cases[] = {
        {"busy turns blue", "2,0,0,255;\r\n", {Orange, Olive, RGB(0, 0, 255), Brick}},
        {"every rule", "0,1,2,3;\r\n1,4,5,6;\r\n2,7,8,9;\r\n3,10,11,12;\r\n",
         {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12)}},
        {"300 wraps, 1000 reads as 100", "1,300,1000,0;\r\n", {Orange, RGB(44, 100, 0), Blue, Brick}},
        {"last line without a line end", "0,1,1,1;\r\n3,9,9,9;", {RGB(1, 1, 1), Olive, Blue, RGB(9, 9, 9)}},
        {"LF line ends", "0,1,1,1;\n3,9,9,9;\n", {RGB(1, 1, 1), Olive, Blue, RGB(9, 9, 9)}},
        {"record across lines", "2,10,\r\n20,30;\r\n", {Orange, Olive, RGB(10, 20, 30), Brick}},
        {"blank lines", "\r\n\r\n\n1,1,2,3;\r\n\r\n", {Orange, RGB(1, 2, 3), Blue, Brick}},
        {"blanks, sign and empty fields", " 3,-1,,+7;", {Orange, Olive, Blue, RGB(255, 0, 7)}},
        {"no semicolon", "2,0,0,255\r\n", {Orange, Olive, Blue, Brick}},
        {"unknown value", "7,1,2,3;4,1,2,3;-1,1,2,3;", {Orange, Olive, Blue, Brick}},
        {"fields beyond the colour", "1,1,2,3,4,5,6;", {Orange, RGB(1, 2, 3), Blue, Brick}},
        {"digits stop at a letter", "2,12x,0,0;", {Orange, Olive, RGB(12, 0, 0), Brick}},
        {"two records, later wins", "1,1,1,1;1,2,2,2;", {Orange, RGB(2, 2, 2), Blue, Brick}},
        {"line longer than a read buffer", longLine, {RGB(1, 1, 1), Olive, RGB(4, 5, 6), Brick}},
        {"CR alone stays a character", "2,1\r,2,3;", {Orange, Olive, RGB(1, 2, 3), Brick}},
        {"empty file", "", {Orange, Olive, Blue, Brick}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("busycol.config", c.file);
        ASSERT_EQ(LoadColourRules(), 0);
        EXPECT_EQ(Colours(BusyRules), c.colours);
        EXPECT_EQ(Colours(SensitivityRules), (std::vector<COLORREF>{Orange, Olive, Blue, Brick}));
    }
}

TEST_F(ColourRulesTest, SensitivityFileIsItsOwn)
{
    WriteFile("sensicol.config", "3,0,255,0;\r\n");
    WriteFile("busycol.config", "0,9,9,9;\r\n");
    ASSERT_EQ(LoadColourRules(), 0);
    EXPECT_EQ(Colours(SensitivityRules), (std::vector<COLORREF>{Orange, Olive, Blue, RGB(0, 255, 0)}));
    EXPECT_EQ(Colours(BusyRules), (std::vector<COLORREF>{RGB(9, 9, 9), Olive, Blue, Brick}));
    EXPECT_EQ(SensitivityColour(3), RGB(0, 255, 0));
    EXPECT_EQ(BusyStatusColour(0), RGB(9, 9, 9));
    AppSettings.YoteiDefFg = RGB(1, 2, 3);
    EXPECT_EQ(BusyStatusColour(4), RGB(1, 2, 3));
    EXPECT_EQ(SensitivityColour(-1), RGB(1, 2, 3));
}

TEST_F(ColourRulesTest, CategoryFileRecords)
{
    AddCategory(L"会社関係 (取引先)", RGB(228, 135, 10));
    AddCategory(L"季節", RGB(53, 167, 236));
    AddCategory(L"個人", RGB(255, 47, 239));
    AddCategory(L"Work", RGB(1, 1, 1));
    WriteFile("catcol.config", Ansi(L"個人,255,0,0,1;\r\n"
                                    L"work,9,9,9,0;\r\n"          // names are case-sensitive
                                    L"Work,300,1000,7,0;\r\n"
                                    L"会社関係 (取引先),0,0,1,2;\r\n"
                                    L"なし,5,5,5,0;"));
    ApplyCategoryRules();
    const CategoryEntry *e = CategoryList;
    EXPECT_EQ(e->colour, RGB(0, 0, 1));
    EXPECT_EQ(e->forDate, 2);
    e = e->next;
    EXPECT_EQ(e->colour, RGB(53, 167, 236));
    EXPECT_EQ(e->forDate, 0);
    e = e->next;
    EXPECT_EQ(e->colour, RGB(255, 0, 0));
    EXPECT_EQ(e->forDate, 1);
    e = e->next;
    EXPECT_EQ(e->colour, RGB(44, 100, 7));
    ExpectListLinks(CategoryList, 4);
}

TEST_F(ColourRulesTest, CategoryLookups)
{
    AppSettings.YoteiDefFg = RGB(128, 0, 0);
    AddCategory(L"会社関係 (取引先)", RGB(228, 135, 10));
    AddCategory(L"季節", RGB(53, 167, 236), 1);
    AddCategory(L"個人", RGB(255, 47, 239));
    AddCategory(L"祝日", RGB(19, 255, 13), 1);
    struct Case {
        const wchar_t *text;
        COLORREF colour;
        BYTE hasDate;
        COLORREF date;
    } cases[] = {
        {L"季節, 個人", RGB(255, 47, 239), 1, RGB(53, 167, 236)},
        {L"個人, 季節", RGB(255, 47, 239), 1, RGB(53, 167, 236)},
        {L"祝日, 季節", RGB(128, 0, 0), 1, RGB(19, 255, 13)},
        {L"会社関係 (取引先)", RGB(228, 135, 10), 0, 0},
        {L"不明, 個人", RGB(255, 47, 239), 0, 0},
        {L"個人,季節", RGB(255, 47, 239), 0, 0},  // the character after a comma is dropped
        {L"個人, ", RGB(255, 47, 239), 0, 0},
        {L"個人,", RGB(255, 47, 239), 0, 0},
        {L", 個人", RGB(255, 47, 239), 0, 0},
        {L"", RGB(128, 0, 0), 0, 0},
        {nullptr, RGB(128, 0, 0), 0, 0},
        {L"個", RGB(128, 0, 0), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text != nullptr ? Ansi(c.text) : "null");
        EXPECT_EQ(CategoryColour(c.text), c.colour);
        EXPECT_EQ(CategoryHasDateColour(c.text), c.hasDate);
        EXPECT_EQ(CategoryDateColour(c.text), c.date);
    }
}

TEST_F(ColourRulesTest, SaveAndReadBack)
{
    AddCategory(L"会社関係 (取引先)", RGB(228, 135, 10));
    AddCategory(L"季節", RGB(53, 167, 236), 1);
    ASSERT_EQ(LoadColourRules(), 0);
    BusyRules->next->colour = RGB(1, 2, 3);
    SensitivityRules->colour = RGB(255, 255, 255);

    ASSERT_EQ(SaveCategoryRules(), 1);
    ASSERT_EQ(SaveBusyRules(), 1);
    ASSERT_EQ(SaveSensitivityRules(), 1);
    EXPECT_EQ(ReadFile("catcol.config"), Ansi(L"会社関係 (取引先),228,135,10,0;\r\n季節,53,167,236,1;\r\n"));
    EXPECT_EQ(ReadFile("busycol.config"), "0,255,140,0;\r\n1,1,2,3;\r\n2,30,144,255;\r\n3,178,34,34;\r\n");
    EXPECT_EQ(ReadFile("sensicol.config"), "0,255,255,255;\r\n1,107,142,35;\r\n2,30,144,255;\r\n3,178,34,34;\r\n");

    FreeCategories();
    AddCategory(L"会社関係 (取引先)", 0, 1);
    AddCategory(L"季節", 0, 0);
    ApplyCategoryRules();
    EXPECT_EQ(CategoryList->colour, RGB(228, 135, 10));
    EXPECT_EQ(CategoryList->forDate, 0);
    EXPECT_EQ(CategoryList->next->colour, RGB(53, 167, 236));
    EXPECT_EQ(CategoryList->next->forDate, 1);
    ASSERT_EQ(LoadColourRules(), 0);
    EXPECT_EQ(Colours(BusyRules), (std::vector<COLORREF>{Orange, RGB(1, 2, 3), Blue, Brick}));
    EXPECT_EQ(Colours(SensitivityRules), (std::vector<COLORREF>{RGB(255, 255, 255), Olive, Blue, Brick}));
}

// The calendars' colours: the server's, else the default; calcol.config
// changes them by name and keeps only those the user changed, a comma or
// semicolon of a server's name kept as "_", a character Shift_JIS lacks as
// "?".
TEST_F(ColourRulesTest, CalendarColoursFromTheServerAndTheFile)
{
    AppSettings.YoteiDefFg = RGB(128, 0, 0);
    std::vector<PimCalendar> calendars(3);
    calendars[0].id = 1, calendars[0].name = "ローカル";
    calendars[1].id = 7, calendars[1].name = "work/仕事", calendars[1].color = "#1E90FFFF";
    calendars[2].id = 9, calendars[2].name = "home/家族, 友人", calendars[2].color = "teal";
    WriteFile("calcol.config", Ansi(L"home/家族_ 友人,1,2,3;\r\nother/gone,4,5,6;\r\n"));
    ASSERT_EQ(LoadCalendarRules(calendars), 0);
    EXPECT_EQ(Colours(CalendarRules), (std::vector<COLORREF>{RGB(128, 0, 0), RGB(30, 144, 255), RGB(1, 2, 3)}));
    EXPECT_EQ(CalendarColour(7), RGB(30, 144, 255));
    EXPECT_EQ(CalendarColour(42), RGB(128, 0, 0));  // a calendar that came since

    CalendarRules->colour = RGB(10, 20, 30);
    ASSERT_EQ(SaveCalendarRules(), 1);
    EXPECT_EQ(ReadFile("calcol.config"), Ansi(L"ローカル,10,20,30;\r\nhome/家族_ 友人,1,2,3;\r\n"));
    calendars[1].color = "#00FF00";  // changed on the server: it shows
    ASSERT_EQ(LoadCalendarRules(calendars), 0);
    EXPECT_EQ(Colours(CalendarRules), (std::vector<COLORREF>{RGB(10, 20, 30), RGB(0, 255, 0), RGB(1, 2, 3)}));

    // Names with characters Shift_JIS lacks keep their colours too.
    calendars[1].name = "team/가족 Café";
    calendars[2].name = "home/🎉";
    ASSERT_EQ(LoadCalendarRules(calendars), 0);
    CalendarRules->next->colour = RGB(4, 5, 6);
    CalendarRules->next->next->colour = RGB(7, 8, 9);
    ASSERT_EQ(SaveCalendarRules(), 1);
    ASSERT_EQ(LoadCalendarRules(calendars), 0);
    EXPECT_EQ(Colours(CalendarRules), (std::vector<COLORREF>{RGB(10, 20, 30), RGB(4, 5, 6), RGB(7, 8, 9)}));
}

TEST_F(ColourRulesTest, RuleFilesLiveWhereTheSettingsDo)
{
    // The user's folder first; saved back there; the file beside the
    // executable left alone.
    WriteFile("busycol.config", "2,0,0,255;\r\n");
    const std::string user = dir + "/config/mebirako";
    std::filesystem::create_directories(user);
    std::ofstream(user + "/busycol.config", std::ios::binary) << "0,1,2,3;\r\n";
    ASSERT_EQ(LoadColourRules(), 0);
    EXPECT_EQ(Colours(BusyRules), (std::vector<COLORREF>{RGB(1, 2, 3), Olive, Blue, Brick}));
    ASSERT_EQ(SaveBusyRules(), 1);
    EXPECT_EQ(ReadFile("busycol.config"), "2,0,0,255;\r\n");
    std::ifstream saved(user + "/busycol.config", std::ios::binary);
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_EQ(text.str().substr(0, 10), "0,1,2,3;\r\n");

    // A folder where the file should be cannot be read: it is told about.
    ForgetBrokenSettingsFiles();
    std::filesystem::create_directory(user + "/sensicol.config");
    ASSERT_EQ(LoadColourRules(), 0);
    WCHAR report[1024];
    ASSERT_TRUE(TakeBrokenSettingsReport(report, 1024));
    EXPECT_NE(std::wstring(report).find(L"sensicol.config"), std::wstring::npos);
    ForgetBrokenSettingsFiles();
}

TEST_F(ColourRulesTest, FailedSaveLeavesOldFile)
{
    ASSERT_EQ(LoadColourRules(), 0);
    WriteFile("busycol.config", "2,0,0,255;\r\n");
    SetWriteFailureForTesting(20);
    EXPECT_EQ(SaveBusyRules(), 0);
    SetWriteFailureForTesting(-1);
    EXPECT_EQ(ReadFile("busycol.config"), "2,0,0,255;\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

    // A name the line buffer cannot hold fails the write as a whole.
    AddCategory(std::wstring(600, L'名').c_str(), 0);
    WriteFile("catcol.config", "x,1,1,1,0;\r\n");
    EXPECT_EQ(SaveCategoryRules(), 0);
    EXPECT_EQ(ReadFile("catcol.config"), "x,1,1,1,0;\r\n");

    // No directory to write into, and no user folder either.
    WriteFile("file", "x");
    setenv("XDG_CONFIG_HOME", (dir + "/file/config").c_str(), 1);
    std::wstring missing(dir.begin(), dir.end());
    missing += L"/gone/mebirako";
    SetExecutablePathForTesting(missing.c_str());
    EXPECT_EQ(SaveSensitivityRules(), 0);
}

} // namespace
