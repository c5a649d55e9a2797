#include "platform/ui/print_dialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include <cstdio>

#include "platform/base/layer_text.h"
#include "platform/gdi/gdi_qt.h"
#include "platform/ui/internal.h"
#include "platform/ui/layer_widget.h"
#include "platform/ui/print_dialog_module.h"

static PrinterChooser Chooser = nullptr;

void SetPrinterChooser(PrinterChooser chooser)
{
    Chooser = chooser;
}

// The dialog's module: in the build, next to the executable; installed,
// where the install places it (a path from the executables' folder, so a
// tree installed anywhere finds its own). Opened once and kept open (the
// printers it makes live on in the contexts); NULL, told once on stderr,
// when it cannot be opened.
static MebirakoChoosePrinterProc DialogModule(void)
{
    static bool tried = false;
    static MebirakoChoosePrinterProc proc = nullptr;
    if (tried)
        return proc;
    tried = true;
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    QString path = folder + QStringLiteral("mebirako-print-dialog.so");
    if (!QFileInfo::exists(path))
        path = folder + QStringLiteral(MEBIRAKO_PRINT_DIALOG);
    QLibrary module(path);
    proc = reinterpret_cast<MebirakoChoosePrinterProc>(module.resolve("MebirakoChoosePrinter"));
    if (proc == nullptr)
        fprintf(stderr, "mebirako: the print dialog cannot be opened: %s\n", qPrintable(module.errorString()));
    return proc;
}

HDC ChoosePrinterDC(HWND owner, int paper, BOOL landscape)
{
    if (Chooser)
        return Chooser(owner, paper, landscape);
    MebirakoChoosePrinterProc choose = DialogModule();
    if (choose == nullptr)
        return nullptr;
    HWND top = IsLiveWindow(owner) ? TopLevelOf(owner) : nullptr;
    QPagedPaintDevice *printer = choose(top && top->widget ? top->widget->window() : nullptr, paper, landscape != 0,
                                        QString::fromWCharArray(LayerText(LT_PRINT_CAPTION)));
    return printer ? GdiCreatePrinterDC(printer, true) : nullptr;
}
