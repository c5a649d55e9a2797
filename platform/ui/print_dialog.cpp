#include "platform/ui/print_dialog.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/base/layer_text.h"
#include "platform/gdi/gdi_qt.h"
#include "platform/ui/internal.h"
#include "platform/ui/layer_widget.h"

static PrinterChooser Chooser = nullptr;

void SetPrinterChooser(PrinterChooser chooser)
{
    Chooser = chooser;
}

static QPageSize PaperSize(int paper)
{
    switch (paper) {
    case GDI_PAPER_A3: return QPageSize(QPageSize::A3);
    case GDI_PAPER_B4: return QPageSize(QPageSize::JisB4);
    case GDI_PAPER_LETTER: return QPageSize(QPageSize::Letter);
    default: return QPageSize(QPageSize::A4);
    }
}

HDC ChoosePrinterDC(HWND owner, int paper, BOOL landscape)
{
    if (Chooser)
        return Chooser(owner, paper, landscape);
    auto *printer = new QPrinter(QPrinter::HighResolution);
    printer->setPageSize(PaperSize(paper));
    printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    HWND top = IsLiveWindow(owner) ? TopLevelOf(owner) : nullptr;
    QPrintDialog dialog(printer, top && top->widget ? top->widget->window() : nullptr);
    dialog.setWindowTitle(QString::fromWCharArray(LayerText(LT_PRINT_CAPTION)));
    if (dialog.exec() != QDialog::Accepted) {
        delete printer;
        return nullptr;
    }
    return GdiCreatePrinterDC(printer, true);
}
