// The settings file: path, reading over the defaults, writing it whole.
#include "settings/settings_file.h"

#include "platform/codepage/files.h"
#include "settings/settings.h"
#include "settings_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

// The record with its face name held by value, for comparisons.
struct Snapshot {
    Settings fields;
    std::wstring face;
};

Snapshot Take()
{
    Snapshot s{AppSettings, AppSettings.BaseFontName};
    s.fields.BaseFontName = nullptr;
    return s;
}

void ExpectSame(const Snapshot &a, const Snapshot &b)
{
    EXPECT_EQ(0, memcmp(&a.fields, &b.fields, sizeof a.fields));
    EXPECT_EQ(a.face, b.face);
}

Snapshot Defaults()
{
    ResetSettingsToDefaults();
    return Take();
}

// Expects the record as read to be the defaults. The record is taken before
// Defaults() resets it: in one call's arguments the order is the compiler's.
void ExpectDefaults()
{
    const Snapshot read = Take();
    ExpectSame(read, Defaults());
}

// A settings file whose root holds body.
std::string FileWith(const std::string &body)
{
    return "<?xml version=\"1.0\" encoding=\"shift_jis\"?>\r\n<mebirako>" + body + "</mebirako>\r\n";
}

const char DefaultFile[] =
    "<?xml version=\"1.0\" encoding=\"shift_jis\"?>\r\n"
    "<mebirako>\r\n"
    "  <color \r\n"
    "    BaseBg =\"255,250,205\"\r\n"
    "    DayBgTop =\"255,255,255\"\r\n"
    "    DayBgBtm =\"163,197,58\"\r\n"
    "    WeekBgTop =\"255,255,255\"\r\n"
    "    WeekBgBtm =\"163,197,58\"\r\n"
    "    TodayBgTop =\"255,255,255\"\r\n"
    "    TodayBgBtm =\"255,99,71\"\r\n"
    "    WeekDayFg =\"112,128,144\"\r\n"
    "    MondayFg =\"112,128,144\"\r\n"
    "    TuedayFg =\"112,128,144\"\r\n"
    "    WeddayFg =\"112,128,144\"\r\n"
    "    ThudayFg =\"112,128,144\"\r\n"
    "    FridayFg =\"112,128,144\"\r\n"
    "    SundayFg =\"255,0,0\"\r\n"
    "    SatdayFg =\"0,0,255\"\r\n"
    "    HolidayFg =\"255,0,0\"\r\n"
    "    DayInfFg =\"255,255,255\"\r\n"
    "    TimeBarBg =\"255,255,255\"\r\n"
    "    Cursor =\"255,99,71\"\r\n"
    "    YMHeadFg =\"0,0,0\"\r\n"
    "    YoteiDefFg =\"128,0,0\" />\r\n"
    "  <mode \r\n"
    "    FirstDayWeek =\"0\"\r\n"
    "    BarStartTime =\"8\"\r\n"
    "    BarEndTime =\"20\"\r\n"
    "    MDayCellWidth =\"30\"\r\n"
    "    MDayCellHeight =\"21\"\r\n"
    "    MHeadCellHeight =\"14\"\r\n"
    "    TimeBarHeight =\"30\"\r\n"
    "    FSHead =\"8\"\r\n"
    "    FSMonDay =\"10\"\r\n"
    "    FSDayInfL =\"11\"\r\n"
    "    FSDayInfS =\"8\"\r\n"
    "    FSYotei =\"9\"\r\n"
    "    YColKbn =\"0\"\r\n"
    "    BaseColKbn =\"0\"\r\n"
    "    BaseFontName =\"Tahoma\" />\r\n"
    "  <options \r\n"
    "    RokuyoInCells =\"0\"\r\n"
    "    TaianFg =\"220,20,60\"\r\n"
    "    ButsumetsuFg =\"25,25,112\"\r\n"
    "    AlarmDefault =\"0\"\r\n"
    "    AlarmAllDay =\"1\"\r\n"
    "    WeekNumbers =\"0\"\r\n"
    "    SyncInterval =\"15\" />\r\n"
    "</mebirako>\r\n";

// The first files had 41 lines; the options element follows their 40th
// (the face name) and adds its own.
const size_t FirstFileLines = 41, FileLines = FirstFileLines + 8;

// Splits the file into its lines, each without its CR LF; fails the test
// for a line end without both.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_TRUE(end > start && text[end - 1] == '\r') << "line " << lines.size() + 1;
        lines.push_back(text.substr(start, end - start - 1));
    }
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
}

class SettingsFileTest : public ExeDirTest {};

TEST(PathBesideExecutableTest, CutsAtTheLastComponent)
{
    struct Case {
        const wchar_t *exe;
        size_t capacity;
        const wchar_t *expected; // nullptr: fails
    } cases[] = {
        {L"/opt/mebirako/bin/mebirako", 260, L"/opt/mebirako/bin/Mebirako.config"},
        {L"/mebirako", 260, L"/Mebirako.config"},
        {L"/a//mebirako", 260, L"/a//Mebirako.config"},
        {L"/a/b/", 260, L"/a/Mebirako.config"}, // a trailing separator marks nothing
        {L"mebirako", 260, nullptr},            // no directory part
        {L"/", 260, nullptr},
        {L"/d/x", 19, L"/d/Mebirako.config"}, // exactly fits with its terminator
        {L"/d/x", 18, nullptr},
    };
    for (const Case &c : cases) {
        SetExecutablePathForTesting(c.exe);
        wchar_t buffer[260];
        buffer[0] = L'#';
        const BOOL ok = PathBesideExecutable(buffer, c.capacity, L"Mebirako.config");
        EXPECT_EQ(ok != FALSE, c.expected != nullptr) << (const wchar_t *)c.exe;
        EXPECT_STREQ(buffer, c.expected != nullptr ? c.expected : L"") << (const wchar_t *)c.exe;
    }
    SetExecutablePathForTesting(nullptr);
}

TEST(PathBesideExecutableTest, RealExecutableDirectory)
{
    wchar_t buffer[4096];
    ASSERT_TRUE(PathBesideExecutable(buffer, 4096, L"Mebirako.config"));
    const std::filesystem::path path(buffer);
    EXPECT_EQ(path.parent_path(), std::filesystem::canonical("/proc/self/exe").parent_path());
}

TEST_F(SettingsFileTest, NoFileKeepsDefaultsAndCreatesNothing)
{
    AppSettings.FSHead = 99;
    ReadSettingsFile();
    ExpectDefaults();
    EXPECT_TRUE(DirectoryEntries().empty());
}

TEST_F(SettingsFileTest, DefaultsWriteTheExactFile)
{
    ASSERT_EQ(1, WriteSettingsFile());
    const std::string text = ReadConfig();
    EXPECT_EQ(text, DefaultFile);
    EXPECT_EQ(FileLines, Lines(text).size());
    EXPECT_EQ(std::vector<std::string>{"Mebirako.config"}, DirectoryEntries());
}

TEST_F(SettingsFileTest, FirstFilesLinesStayAndTheirFilesReadTheNewKeysDefaults)
{
    ASSERT_EQ(1, WriteSettingsFile());
    const std::vector<std::string> written = Lines(ReadConfig()), expected = Lines(DefaultFile);
    ASSERT_EQ(written.size(), FileLines);
    for (size_t i = 0; i + 1 < FirstFileLines; i++)
        EXPECT_EQ(written[i], expected[i]) << "line " << i + 1;
    EXPECT_EQ(written.back(), "</mebirako>");

    // A file of the first kind: the 40 lines and the root's end.
    std::string first;
    for (size_t i = 0; i + 1 < FirstFileLines; i++)
        first += expected[i] + "\r\n";
    first += "</mebirako>\r\n";
    AppSettings.RokuyoInCells = 1;
    AppSettings.TaianFg = RGB(1, 2, 3);
    WriteConfig(first);
    ReadSettingsFile();
    ExpectDefaults();

    // The new keys read like the old ones; an unknown key is passed over.
    static const struct {
        const char *attribute;
        BYTE rokuyo;
        COLORREF taian, butsumetsu;
    } cases[] = {
        {"RokuyoInCells=\"1\"", 1, RGB(220, 20, 60), RGB(25, 25, 112)},
        {"TaianFg=\"1,2,3\" ButsumetsuFg=\"4,5,6\"", 0, RGB(1, 2, 3), RGB(4, 5, 6)},
        {"RokuyoInCells=\"255\" Other=\"9\"", 0, RGB(220, 20, 60), RGB(25, 25, 112)},
        {"RokuyoInCells=\"-1\"", 0, RGB(220, 20, 60), RGB(25, 25, 112)},
    };
    for (const auto &c : cases) {
        WriteConfig(FileWith(std::string("<options ") + c.attribute + "/>"));
        ReadSettingsFile();
        EXPECT_EQ(AppSettings.RokuyoInCells, c.rokuyo) << c.attribute;
        EXPECT_EQ(AppSettings.TaianFg, c.taian) << c.attribute;
        EXPECT_EQ(AppSettings.ButsumetsuFg, c.butsumetsu) << c.attribute;
    }
}

TEST_F(SettingsFileTest, EveryWrittenRecordReadsBack)
{
    // Defaults, then every field changed, including a face name with the
    // characters that need references and with Japanese.
    ASSERT_EQ(1, WriteSettingsFile());
    ReadSettingsFile();
    ExpectDefaults();

    COLORREF *colours = &AppSettings.BaseBg;
    for (int i = 0; i < 21; i++)
        colours[i] = RGB(i, 255 - i, 7 * i);
    BYTE *bytes = &AppSettings.FirstDayWeek;
    for (int i = 0; i < 15; i++)
        bytes[i] = (BYTE)(200 + i);
    AppSettings.FSTimeBar = 8; // not in the file: it keeps its default
    AppSettings.BarEndTime = 254;
    SetBaseFontName(wcsdup(L"ＭＳ ゴシック & <\"x\"> 'y' ～\\"));
    AppSettings.TaianFg = RGB(1, 2, 3);
    AppSettings.ButsumetsuFg = RGB(4, 5, 6);
    AppSettings.RokuyoInCells = 1;
    AppSettings.AlarmDefault = 4;
    AppSettings.AlarmAllDay = 0;
    AppSettings.WeekNumbers = 2;
    const Snapshot written = Take();
    ASSERT_EQ(1, WriteSettingsFile());
    ReadSettingsFile();
    ExpectSame(Take(), written);
    EXPECT_EQ(FileLines, Lines(ReadConfig()).size());
}

TEST_F(SettingsFileTest, ColourValues)
{
    struct Case {
        const char *value;
        COLORREF expected;
    } cases[] = {
        {"", RGB(0, 0, 0)},
        {"10 , 20 , 30", RGB(10, 20, 30)},
        {"300,1,2", RGB(0, 1, 2)},
        {"-1,0,0", RGB(255, 0, 0)},
        {"10,20", RGB(10, 20, 0)},
        {"1,,3", RGB(1, 0, 3)},
        {"+7,x,8y", RGB(7, 0, 8)},
        {"&#9;5,6,7", RGB(5, 6, 7)},     // leading white space other than spaces, as wcstol
        {"1,2,3,4,5", RGB(1, 2, 3)},     // after a third comma nothing counts
        {"12345,6,7", RGB(0, 6, 7)},     // first four characters: 1234, too big
        {"00255,1,1", RGB(25, 1, 1)},    // first four characters: 0025
        {"-9999,1,1", RGB(25, 1, 1)},    // first four characters: -999, which wraps
        {",,,,,,,,,,,,", RGB(0, 0, 0)},
    };
    for (const Case &c : cases) {
        ResetSettingsToDefaults();
        WriteConfig(FileWith(std::string("<color BaseBg=\"") + c.value + "\"/>"));
        ReadSettingsFile();
        EXPECT_EQ(AppSettings.BaseBg, c.expected) << c.value;
    }
}

TEST_F(SettingsFileTest, ByteValues)
{
    struct Case {
        const char *attribute;
        BYTE *field;
        BYTE expected;
    } cases[] = {
        {"BarEndTime=\"255\"", &AppSettings.BarEndTime, 20},
        {"BarEndTime=\"254\"", &AppSettings.BarEndTime, 254},
        {"BarEndTime=\"99999999999999999999999\"", &AppSettings.BarEndTime, 20},
        {"FSHead=\"abc\"", &AppSettings.FSHead, 0},
        {"FSHead=\"-2\"", &AppSettings.FSHead, 254},
        {"FSHead=\"-1\"", &AppSettings.FSHead, 8},        // would be 255, which reads back as 8
        {"BarEndTime=\"-257\"", &AppSettings.BarEndTime, 20}, // the same low 8 bits
        {"FSHead=\"  7 \"", &AppSettings.FSHead, 7},
        {"FSHead=\"1 2\"", &AppSettings.FSHead, 1},
        {"FSHead=\"\"", &AppSettings.FSHead, 0},
        {"FirstDayWeek=\"9\"", &AppSettings.FirstDayWeek, 9},
        {"MDayCellWidth=\"0\"", &AppSettings.MDayCellWidth, 0},
        {"BaseColKbn=\"3\"", &AppSettings.BaseColKbn, 3},
        {"FSTimeBar=\"12\"", &AppSettings.FSTimeBar, 8},
        {"fshead=\"12\"", &AppSettings.FSHead, 8}, // names are matched case and all
    };
    for (const Case &c : cases) {
        ResetSettingsToDefaults();
        WriteConfig(FileWith(std::string("<mode ") + c.attribute + "/>"));
        ReadSettingsFile();
        EXPECT_EQ(*c.field, c.expected) << c.attribute;
    }
}

TEST_F(SettingsFileTest, OnlyTheFieldsTheFileCarriesChange)
{
    WriteConfig(FileWith("<mode FSHead=\"12\"/>"));
    Snapshot expected = Defaults();
    expected.fields.FSHead = 12;
    ReadSettingsFile();
    ExpectSame(Take(), expected);
}

TEST_F(SettingsFileTest, StructureOfTheDocument)
{
    struct Case {
        const char *file;
        COLORREF monday, sunday, base;
        const wchar_t *face;
    } cases[] = {
        // WeekDayFg carries Monday to Friday, the weekend keeps its own.
        {"<color WeekDayFg=\"0,0,0\"/>", RGB(0, 0, 0), RGB(255, 0, 0), RGB(255, 250, 205), L"Tahoma"},
        // Each color element restarts Monday to Friday from WeekDayFg.
        {"<color MondayFg=\"1,2,3\"/><color WeekDayFg=\"9,9,9\"/>", RGB(9, 9, 9), RGB(255, 0, 0),
         RGB(255, 250, 205), L"Tahoma"},
        // Element names any case; attribute names exact; other nodes passed over.
        {"<!-- c --><x BaseBg=\"1,1,1\"/>text<COLOR BaseBg=\"4,5,6\" basebg=\"7,7,7\"/>",
         RGB(112, 128, 144), RGB(255, 0, 0), RGB(4, 5, 6), L"Tahoma"},
        // A mode without BaseFontName keeps the earlier one.
        {"<mode BaseFontName=\"A&amp;B\"/><mode FSHead=\"3\"/>", RGB(112, 128, 144), RGB(255, 0, 0),
         RGB(255, 250, 205), L"A&B"},
    };
    for (const Case &c : cases) {
        ResetSettingsToDefaults();
        WriteConfig(FileWith(c.file));
        ReadSettingsFile();
        EXPECT_EQ(AppSettings.MondayFg, c.monday) << c.file;
        EXPECT_EQ(AppSettings.FridayFg, c.monday) << c.file;
        EXPECT_EQ(AppSettings.SundayFg, c.sunday) << c.file;
        EXPECT_EQ(AppSettings.BaseBg, c.base) << c.file;
        EXPECT_STREQ(AppSettings.BaseFontName, c.face) << c.file;
    }
}

TEST_F(SettingsFileTest, UnreadableDocumentsLeaveTheDefaults)
{
    const std::string files[] = {
        "<?xml version=\"1.0\" encoding=\"shift_jis\"?><other><mode FSHead=\"12\"/></other>",
        "<?xml version=\"1.0\" encoding=\"shift_jis\"?><mebirako><mode FSHead=\"12\"/>",
        "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><mebirako><mode FSHead=\"12\"/></mebirako>",
        "<mebirako/>",
        "",
    };
    const Snapshot defaults = Defaults();
    for (const std::string &file : files) {
        WriteConfig(file);
        ReadSettingsFile();
        ExpectSame(Take(), defaults);
    }
    // The parser ends a document at a NUL byte: what came before it counts.
    WriteConfig(std::string("<mebirako><mode FSHead=\"12\"/></mebirako>\0", 42));
    ReadSettingsFile();
    EXPECT_EQ(AppSettings.FSHead, 12);
}

TEST_F(SettingsFileTest, FaceNameDecodedAsCodePage932)
{
    // "ＭＳ ゴシック～\" in code page 932: 0x8160 is the full-width tilde and
    // 0x5C the backslash there, where JIS Shift_JIS has a wave dash and a yen.
    WriteConfig(FileWith("<mode BaseFontName=\"\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e"
                         "\x81\x60\x5c&lt;\x87\x40\"/>"));
    ReadSettingsFile();
    EXPECT_STREQ(AppSettings.BaseFontName, L"ＭＳ ゴシック～\\<①");
}

TEST_F(SettingsFileTest, EntitiesInsideTheFileOnly)
{
    // Internal entities are resolved; an external one is never fetched.
    std::ofstream(dir + "/secret.txt") << "SECRET";
    WriteConfig("<?xml version=\"1.0\"?>\n<!DOCTYPE mebirako [\n"
                "<!ENTITY a \"x&amp;y\"><!ENTITY b \"&a;-&a;\">\n"
                "<!ENTITY ext SYSTEM \"file://" + dir + "/secret.txt\">\n]>\n"
                "<mebirako>&ext;<mode FSHead=\"5\" BaseFontName=\"&b;\"/></mebirako>");
    ReadSettingsFile();
    EXPECT_EQ(AppSettings.FSHead, 5);
    EXPECT_STREQ(AppSettings.BaseFontName, L"x&y-x&y");
}

TEST_F(SettingsFileTest, ColourIsWrittenRedFirst)
{
    AppSettings.BaseBg = 0x00030201;
    ASSERT_EQ(1, WriteSettingsFile());
    EXPECT_EQ(Lines(ReadConfig())[3], "    BaseBg =\"1,2,3\"");
}

TEST_F(SettingsFileTest, LongerOldFileAndForeignAttributesAreReplaced)
{
    WriteConfig(FileWith("<mode FSTimeBar=\"12\" FSYotei=\"77\"/>") + std::string(100000, ' '));
    ReadSettingsFile();
    ASSERT_EQ(1, WriteSettingsFile());
    const std::string text = ReadConfig();
    EXPECT_EQ(std::string::npos, text.find("FSTimeBar"));
    EXPECT_NE(std::string::npos, text.find("    FSYotei =\"77\"\r\n"));
    EXPECT_EQ(FileLines, Lines(text).size());
    EXPECT_EQ(std::vector<std::string>{"Mebirako.config"}, DirectoryEntries());
}

// UTF-16 units of a wide string.
size_t Units(const std::wstring &s)
{
    size_t n = 0;
    for (wchar_t c : s)
        n += (unsigned)c > 0xFFFF ? 2 : 1;
    return n;
}

TEST_F(SettingsFileTest, OverlongFaceNameIsCutAtACharacterBoundary)
{
    // The value of line 40 has room for 230 UTF-16 units.
    struct Case {
        std::wstring name;
        std::wstring expected;
    } cases[] = {
        {std::wstring(300, L'A'), std::wstring(230, L'A')},
        {std::wstring(229, L'A') + L"𠮟x", std::wstring(229, L'A')}, // two units: no room
        {std::wstring(228, L'A') + L"𠮟x", std::wstring(228, L'A') + L"?"}, // not in 932
        {std::wstring(226, L'A') + L"&x", std::wstring(226, L'A')}, // &amp; would need 5
        {std::wstring(225, L'A') + L"&x", std::wstring(225, L'A') + L"&"},
        {std::wstring(229, L'A') + L"ゴシ", std::wstring(229, L'A') + L"ゴ"},
    };
    for (const Case &c : cases) {
        SetBaseFontName(wcsdup(c.name.c_str()));
        ASSERT_EQ(1, WriteSettingsFile());
        const std::vector<std::string> lines = Lines(ReadConfig());
        ASSERT_EQ(FileLines, lines.size());
        ReadSettingsFile();
        EXPECT_EQ(std::wstring(AppSettings.BaseFontName), c.expected);
        EXPECT_LE(Units(L"    BaseFontName =\"" + c.expected + L"\" />\r\n"), 255u);
    }
}

TEST_F(SettingsFileTest, FaceNameCharactersTheCodePageLacksBecomeQuestionMarks)
{
    SetBaseFontName(wcsdup(L"Caf\u00e9\U0001F600"));
    ASSERT_EQ(1, WriteSettingsFile());
    ReadSettingsFile();
    EXPECT_STREQ(AppSettings.BaseFontName, L"Caf??");
}

TEST_F(SettingsFileTest, WhiteSpaceInTheFaceNameSurvives)
{
    SetBaseFontName(wcsdup(L"a\tb\nc\rd"));
    ASSERT_EQ(1, WriteSettingsFile());
    EXPECT_EQ(FileLines, Lines(ReadConfig()).size());
    ReadSettingsFile();
    EXPECT_STREQ(AppSettings.BaseFontName, L"a\tb\nc\rd");
}

TEST_F(SettingsFileTest, FailedWriteLeavesTheOldFileWhole)
{
    const std::string old = FileWith("<mode FSHead=\"12\"/>");
    // Nothing, one byte, half the new file, all but its last byte.
    const long long size = (long long)strlen(DefaultFile);
    for (long long budget : {0LL, 1LL, size / 2, size - 1}) {
        WriteConfig(old);
        SetWriteFailureForTesting(budget);
        EXPECT_EQ(0, WriteSettingsFile()) << budget;
        SetWriteFailureForTesting(-1);
        EXPECT_EQ(ReadConfig(), old) << budget;
        EXPECT_EQ(std::vector<std::string>{"Mebirako.config"}, DirectoryEntries()) << budget;
    }
}

TEST_F(SettingsFileTest, UnwritableDirectoryGivesZero)
{
    // Neither the executable's folder nor a user folder to write into (its
    // place lies under a file).
    std::ofstream(dir + "/file") << "x";
    UseUserFolder(dir + "/file/config");
    UseExecutableIn(dir + "/missing");
    EXPECT_EQ(0, WriteSettingsFile());
    SetExecutablePathForTesting(L"mebirako");
    EXPECT_EQ(0, WriteSettingsFile());
    EXPECT_EQ(std::vector<std::string>{"file"}, DirectoryEntries());
}

TEST_F(SettingsFileTest, FullMediumLeavesTheOldFileWhole)
{
    // A 4 KiB tmpfs whose one page the old file fills.
    const std::string mnt = dir + "/small";
    mkdir(mnt.c_str(), 0700);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=4k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
    UseExecutableIn(mnt);
    const std::string old = FileWith("<mode FSHead=\"12\"/>") + std::string(3000, ' ');
    const std::string path = mnt + "/Mebirako.config";
    std::ofstream(path, std::ios::binary) << old;
    const int result = WriteSettingsFile();
    std::stringstream now;
    now << std::ifstream(path, std::ios::binary).rdbuf();
    const size_t entries = std::distance(std::filesystem::directory_iterator(mnt),
                                         std::filesystem::directory_iterator());
    umount(mnt.c_str());
    EXPECT_EQ(0, result);
    EXPECT_EQ(now.str(), old);
    EXPECT_EQ(1u, entries);
}

} // namespace
