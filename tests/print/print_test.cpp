// The printed pages as a user gets them from mebirako-pim print: the PDF's
// page size for each paper, its text (title, holidays, subjects, the count
// of appointments that do not fit), and the colours of the day numbers in
// its pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/common/read_text.h"
#include "tests/ical/ical_test_util.h"

namespace {

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

class PrintPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = dir.File("pim.vol");
        PimStore *s = OpenTestStore(store);
        Add(s, "歯科検診", PimTimeFromCivil(2026, 11, 3, 9), "2F");
        Add(s, "年末調整の締切", PimTimeFromCivil(2026, 11, 23, 17));
        for (int i = 0; i < 12; i++)  // more than a cell holds
            Add(s, ("打ち合わせ" + std::to_string(i + 1)).c_str(), PimTimeFromCivil(2026, 11, 10, 8 + i));
        PimStoreClose(s);
    }
    static void Add(PimStore *s, const char *subject, PimTime start, const char *location = "")
    {
        PimAppointment a;
        a.subject = subject;
        a.location = location;
        a.start = start;
        a.end = start + 3600;
        ASSERT_EQ(PimStoreInsert(s, &a), PIM_OK);
    }
    // Prints with args into a PDF of the test's folder; returns its path.
    std::string Print(const std::vector<std::string> &args)
    {
        const std::string pdf = dir.File("page.pdf");
        std::vector<std::string> all = {"print"};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back("-o");
        all.push_back(pdf);
        std::string err;
        EXPECT_EQ(RunTool(store, all, nullptr, &err), 0) << err;
        return pdf;
    }
    TempDir dir;
    std::string store;
};

TEST_F(PrintPages, PaperSizes)
{
    const struct {
        std::vector<std::string> args;
        const char *size;
    } cases[] = {
        {{"2026-11"}, "842 x 595 pts (A4)"},
        {{"2026-11", "--portrait"}, "595 x 842 pts (A4)"},
        {{"2026-11", "--paper", "a3"}, "1191 x 842 pts (A3)"},
        {{"2026-11", "--paper", "b4", "--portrait"}, "729 x 1032 pts"},
        {{"2026-11", "--paper", "letter"}, "792 x 612 pts (letter)"},
    };
    for (const auto &c : cases) {
        const std::string info = CommandOutput("pdfinfo '" + Print(c.args) + "'");
        EXPECT_TRUE(Contains(info, std::string("Page size:       ") + c.size)) << info;
        EXPECT_TRUE(Contains(info, "Pages:           1")) << info;
    }
}

TEST_F(PrintPages, TextStaysTextWithItsFontEmbedded)
{
    const struct {
        std::vector<std::string> args;
        std::vector<const char *> parts;
    } cases[] = {
        {{"2026-11"}, {"2026年11月", "令和8年", "文化の日", "勤労感謝の日", "09:00 歯科検診", "17:00 年末調整の締切",
                       "08:00 打ち合わせ1", "他5件", "メモ"}},
        {{"--week", "2026-11-03"}, {"11/3 (火)", "文化の日", "09:00-10:00 歯科検診（2F）", "11/7 (土)"}},
        {{"2026-01", "--year"}, {"2026年", "1月", "12月", "31"}},
    };
    for (const auto &c : cases) {
        const std::string pdf = Print(c.args);
        const std::string text = CommandOutput("pdftotext -layout '" + pdf + "' -");
        for (const char *part : c.parts)
            EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
        EXPECT_TRUE(Contains(CommandOutput("pdffonts '" + pdf + "'"), " yes ")) << "no embedded font";
    }
    const std::string month = CommandOutput("pdftotext '" + Print({"2026-11"}) + "' -");
    EXPECT_FALSE(Contains(month, "打ち合わせ8")) << "one too many shown";
    EXPECT_FALSE(Contains(month, "（2F）")) << "the month's lines are hours and subject alone";
}

TEST_F(PrintPages, AWeekDayOfMoreThanFitSaysHowManyAreLeftOut)
{
    PimStore *s = OpenTestStore(store);
    for (int i = 0; i < 60; i++)
        Add(s, ("面談" + std::to_string(i + 1)).c_str(), PimTimeFromCivil(2026, 11, 20, 8) + i * 600);
    PimStoreClose(s);
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--week", "2026-11-20"}, {"--week", "2026-11-20", "--portrait"}}) {
        const std::string text = CommandOutput("pdftotext '" + Print(args) + "' -");
        size_t shown = 0;
        for (size_t at = text.find("面談"); at != std::string::npos; at = text.find("面談", at + 1))
            shown++;
        const size_t more = text.find("他");
        ASSERT_NE(more, std::string::npos) << text;
        const int left = atoi(text.c_str() + more + std::string("他").size());
        EXPECT_EQ(text.substr(text.find_first_not_of("0123456789", more + 3), 3), "件") << text;
        EXPECT_EQ(shown + (size_t)left, 60u) << args.back() << "\n" << text;
        EXPECT_GT(shown, 20u) << args.back();
    }
}

TEST_F(PrintPages, AWeekAppointmentLongerThanThreeLinesEndsInAnEllipsis)
{
    std::string subject;
    for (int i = 1; i <= 40; i++)
        subject += "第" + std::to_string(i) + "議題 ";
    PimStore *s = OpenTestStore(store);
    Add(s, subject.c_str(), PimTimeFromCivil(2026, 11, 19, 13));
    PimStoreClose(s);
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--week", "2026-11-19"}, {"--week", "2026-11-19", "--portrait"}}) {
        const std::string text = CommandOutput("pdftotext '" + Print(args) + "' -");
        EXPECT_TRUE(Contains(text, "13:00-14:00 第1")) << args.back() << "\n" << text;
        EXPECT_TRUE(Contains(text, "…")) << args.back() << "\n" << text;
        EXPECT_FALSE(Contains(text, "第40議題")) << args.back() << "\n" << text;
    }
}

TEST_F(PrintPages, TheRokuyoWhenTheCellsShowIt)
{
    // The settings file of a user who has the cells show the 六曜, or not.
    const std::string config = dir.File("config");
    std::filesystem::create_directories(config + "/mebirako");
    const std::string pdf = dir.File("rokuyo.pdf");
    for (const bool on : {true, false}) {
        WriteFile(config + "/mebirako/Mebirako.config",
                  std::string("<?xml version=\"1.0\" encoding=\"shift_jis\"?>\r\n<mebirako>\r\n"
                              "  <options RokuyoInCells=\"") +
                      (on ? "1" : "0") + "\" />\r\n</mebirako>\r\n");
        std::string err;
        ASSERT_EQ(RunTool(store, {"print", "2026-11", "-o", pdf}, nullptr, &err, {"XDG_CONFIG_HOME=" + config}), 0)
            << err;
        const std::string text = CommandOutput("pdftotext -layout '" + pdf + "' -");
        EXPECT_TRUE(Contains(text, "文化の日")) << text;
        // Every 六曜 comes round in a month.
        for (const char *name : {"友引", "大安", "仏滅", "先勝", "先負", "赤口"})
            EXPECT_EQ(Contains(text, name), on) << name << (on ? " missing" : " shown") << "\n" << text;
        // The narrow cells of a portrait page: long holiday names whole
        // beside the 六曜 or under it.
        ASSERT_EQ(RunTool(store, {"print", "2026-05", "--portrait", "-o", pdf}, nullptr, &err,
                          {"XDG_CONFIG_HOME=" + config}),
                  0)
            << err;
        const std::string may = CommandOutput("pdftotext '" + pdf + "' -");
        for (const char *name : {"憲法記念日", "みどりの日", "こどもの日", "振り替え休日"})
            EXPECT_TRUE(Contains(may, name)) << name << " with RokuyoInCells=" << on << "\n" << may;
    }
}

// Pixels of a colour family inside a box of a page rendered at 100 DPI
// (millimetres from the page's top-left corner).
int CountPixels(const QImage &page, double x0, double y0, double x1, double y1, bool (*is)(QRgb))
{
    const double px = 100 / 25.4;
    int n = 0;
    for (int y = (int)(y0 * px); y < (int)(y1 * px); y++)
        for (int x = (int)(x0 * px); x < (int)(x1 * px); x++)
            n += is(page.pixel(x, y));
    return n;
}

bool Red(QRgb c)
{
    return qRed(c) > 170 && qGreen(c) < 110 && qBlue(c) < 110;
}

bool Blue(QRgb c)
{
    return qBlue(c) > 170 && qRed(c) < 110 && qGreen(c) < 110;
}

TEST_F(PrintPages, DayNumbersInTheViewsColours)
{
    const std::string pdf = Print({"2026-11"});
    ASSERT_EQ(system(("pdftoppm -r 100 -png -singlefile '" + pdf + "' '" + dir.File("page") + "'").c_str()), 0);
    const QImage page(QString::fromStdString(dir.File("page.png")));
    ASSERT_FALSE(page.isNull());
    // The first row's number corners: the grid starts 28 mm down, 10 mm in,
    // with columns about 32 mm wide. 1 November 2026 is a Sunday.
    const double top = 28, bottom = 34;
    EXPECT_GT(CountPixels(page, 10, top, 17, bottom, Red), 5);          // 1 (日)
    EXPECT_EQ(CountPixels(page, 10, top, 17, bottom, Blue), 0);
    EXPECT_GT(CountPixels(page, 204, top, 211, bottom, Blue), 5);       // 7 (土)
    EXPECT_GT(CountPixels(page, 75, top, 81, bottom, Red), 5);          // 3 (文化の日)
    EXPECT_EQ(CountPixels(page, 43, top, 49, bottom, Red) + CountPixels(page, 43, top, 49, bottom, Blue), 0);  // 2 (月)
}

TEST_F(PrintPages, BadArgumentsAreRefused)
{
    std::string err;
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"print", "2026-13", "-o", dir.File("x.pdf")},
             {"print", "2026-11"},
             {"print", "2026-11", "--paper", "a5", "-o", dir.File("x.pdf")},
             {"print", "--week", "2026-02-29", "-o", dir.File("x.pdf")}})
        EXPECT_EQ(RunTool(store, args, nullptr, &err), 2) << args[1];
    EXPECT_EQ(RunTool(store, {"print", "2026-11", "-o", "/nonexistent/dir/x.pdf"}, nullptr, &err), 1);
}

}  // namespace
