// mebirako-print-dialog.so: Qt's print dialog (print_dialog_module.h).
#include "platform/ui/print_dialog_module.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/gdi/gdi.h"

static QPageSize PaperSize(int paper)
{
    switch (paper) {
    case GDI_PAPER_A3: return QPageSize(QPageSize::A3);
    case GDI_PAPER_B4: return QPageSize(QPageSize::JisB4);
    case GDI_PAPER_LETTER: return QPageSize(QPageSize::Letter);
    default: return QPageSize(QPageSize::A4);
    }
}

extern "C" Q_DECL_EXPORT QPagedPaintDevice *MebirakoChoosePrinter(QWidget *parent, int paper, bool landscape,
                                                                  const QString &title)
{
    auto *printer = new QPrinter(QPrinter::HighResolution);
    printer->setPageSize(PaperSize(paper));
    printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintDialog dialog(printer, parent);
    dialog.setWindowTitle(title);
    if (dialog.exec() != QDialog::Accepted) {
        delete printer;
        return nullptr;
    }
    return printer;
}
