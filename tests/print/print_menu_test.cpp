// メニュー → 印刷 through the headless driver, the print dialog answered
// with a PDF file: the month view prints its month, the week view its week
// and the year view its year; the dialog speaks Japanese.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/device/device.h"
#include "platform/base/device_config.h"
#include "platform/ui/print_dialog.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "tests/common/read_text.h"
#include "tests/common/temp_folder.h"
#include "tests/common/view_commands.h"

namespace {

std::string PdfPath;

HDC ToPdf(HWND, int paper, BOOL landscape)
{
    return GdiCreatePdfDC(PdfPath.c_str(), paper, landscape);
}

std::string Text(const std::string &pdf)
{
    return CommandOutput("pdftotext '" + pdf + "' - 2>/dev/null");
}

}  // namespace

TEST(PrintMenu, EachViewPrintsWhatItShows)
{
    const TempFolder dir("mebirako-print");
    PdfPath = dir.File("page.pdf");
    SetPrinterChooser(ToPdf);
    SetDeviceConfig(480, 640, 192);
    RegisterViewTestCommands();
    const std::string print = "command " + std::to_string(IDM_PRINT) + "\n";
    const struct {
        std::string script;
        const char *title;
    } cases[] = {
        {"goto 2026 11 10\n" + print, "2026年11月"},
        {"goto 2026 11 10\ncommand " + std::to_string(IDM_WEEK_VIEW) + "\n" + print, "2026年11月8日からの週"},
        {"goto 2026 11 10\ncommand " + std::to_string(IDM_YEAR_VIEW) + "\n" + print, "2026年"},
    };
    for (const auto &c : cases) {
        std::filesystem::remove(PdfPath);
        std::string output, errors;
        EXPECT_EQ(DriveProgram(WinMain, ProgramResources(), c.script, &output, &errors), 0) << errors;
        const std::string text = Text(PdfPath);
        EXPECT_NE(text.find(c.title), std::string::npos) << c.script << "\n" << text;
    }
    SetPrinterChooser(nullptr);
    // The desktop's print dialog is Qt's: its texts come from Qt's
    // translations.
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "&Print").toStdString(), "印刷(&P)");
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)").toStdString(), "PDF ファイルに出力");
}
