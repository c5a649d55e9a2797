// mebirako-pim print YYYY-MM [--week YYYY-MM-DD] [--year] [--paper P]
// [--portrait] -o FILE.pdf: the month (the week of a day, or the year) as a
// PDF page, drawn as the program prints it. The helper mebirako-pim-print,
// which mebirako-pim runs with the command's arguments.
#include <cstdio>
#include <cstring>
#include <string>

#include "calendar/dates.h"
#include "platform/pim/tool/tool_util.h"
#include "print/print_pages.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

// Reads YYYY-MM or YYYY-MM-DD into *day. Returns false for anything else.
static bool ParseDay(const char *text, bool withDay, SYSTEMTIME *day)
{
    int y, m, d = 1, used = 0;
    const int fields = withDay ? sscanf(text, "%4d-%2d-%2d%n", &y, &m, &d, &used) : sscanf(text, "%4d-%2d%n", &y, &m, &used);
    if (fields != (withDay ? 3 : 2) || text[used] != 0 || y < 1601 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    *day = SYSTEMTIME{};
    day->wYear = (WORD)y, day->wMonth = (WORD)m, day->wDay = 1;
    if (d > DaysInMonth(day))
        return false;
    day->wDay = (WORD)d;
    return true;
}

static bool ParsePaper(const char *text, int *paper)
{
    const struct {
        const char *name;
        int paper;
    } papers[] = {{"a4", GDI_PAPER_A4}, {"a3", GDI_PAPER_A3}, {"b4", GDI_PAPER_B4}, {"letter", GDI_PAPER_LETTER}};
    for (const auto &p : papers)
        if (strcmp(text, p.name) == 0)
            return (*paper = p.paper), true;
    return false;
}

static int CommandPrint(int argc, char **argv)
{
    PrintRequest request;
    const char *output = nullptr;
    bool haveMonth = false;
    for (int i = 0; i < argc; i++) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--week" && hasValue && ParseDay(argv[i + 1], true, &request.day)) {
            request.kind = PrintWeek;
            i++;
        } else if (a == "--year") {
            if (request.kind != PrintWeek)
                request.kind = PrintYear;
        } else if (a == "--paper" && hasValue && ParsePaper(argv[i + 1], &request.paper)) {
            i++;
        } else if (a == "--portrait") {
            request.landscape = FALSE;
        } else if (a == "-o" && hasValue) {
            output = argv[++i];
        } else if (!haveMonth && ParseDay(argv[i], false, &request.day)) {
            haveMonth = true;
        } else {
            return ToolUsage("print takes YYYY-MM [--week YYYY-MM-DD] [--year] [--paper a4|a3|b4|letter] "
                                     "[--portrait] -o FILE.pdf");
        }
    }
    if ((!haveMonth && request.kind != PrintWeek) || output == nullptr)
        return ToolUsage("print needs a month (or --week DAY) and -o FILE.pdf");
    PimStore *store = ToolOpenStore();
    if (!store)
        return 1;  // ToolOpenStore said why
    ResetSettingsToDefaults();
    ReadSettingsFile();
    HDC dc = GdiCreatePdfDC(output, request.paper, request.landscape);
    const BOOL ok = dc && PrintDocument(dc, store, request);
    DeleteDC(dc);
    PimStoreClose(store);
    return ok ? 0 : ToolFailed(std::string("cannot write ") + output);
}

int main(int argc, char **argv)
{
    return CommandPrint(argc - 1, argv + 1);
}
