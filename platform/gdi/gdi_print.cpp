// Printer contexts: pages painted through QPainter on a paged device, a
// PDF file (QPdfWriter) here or the desktop's printer (platform/ui's print
// dialog hands its QPrinter in through GdiNewPrinterDC).
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_qt.h"

static QPageSize PageSizeOf(int paper)
{
    switch (paper) {
    case GDI_PAPER_A3: return QPageSize(QPageSize::A3);
    case GDI_PAPER_B4: return QPageSize(QPageSize::JisB4);
    case GDI_PAPER_LETTER: return QPageSize(QPageSize::Letter);
    default: return QPageSize(QPageSize::A4);
    }
}

void GdiFreePrintJob(GdiPrintJob *job)
{
    if (job == nullptr)
        return;
    if (job->painter && job->painter->isActive())
        job->painter->end();
    delete job->painter;
    if (job->ownsDevice)
        delete job->device;
    delete job;
}

HDC GdiCreatePdfDC(const char *path, int paper, BOOL landscape)
{
    GdiEnsureGui();
    auto *writer = new QPdfWriter(QString::fromUtf8(path ? path : ""));
    writer->setResolution(300);
    writer->setPageLayout(QPageLayout(PageSizeOf(paper), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    writer->setCreator(QStringLiteral("Mebirako"));
    auto *job = new GdiPrintJob;
    job->device = writer;
    job->ownsDevice = true;
    job->dpi = writer->resolution();
    job->page = writer->pageLayout().paintRectPixels(job->dpi).size();
    return GdiNewPrinterDC(job);
}

HDC GdiCreatePrinterDC(QPagedPaintDevice *device, bool owns)
{
    auto *job = new GdiPrintJob;
    job->device = device;
    job->ownsDevice = owns;
    job->dpi = device->logicalDpiY();
    job->page = device->pageLayout().paintRectPixels(job->dpi).size();
    return GdiNewPrinterDC(job);
}

static GdiPrintJob *JobOf(HDC dc)
{
    return GdiLive(dc, GdiDc) && dc->type == DcPrinter ? dc->job : nullptr;
}

int StartDocW(HDC dc, const DOCINFOW *info)
{
    GdiPrintJob *job = JobOf(dc);
    if (job == nullptr || job->pages != 0)
        return SP_ERROR;
    if (info && info->lpszDocName)
        if (auto *writer = dynamic_cast<QPdfWriter *>(job->device))
            writer->setTitle(QString::fromWCharArray(info->lpszDocName));
    return 1;
}

int StartPage(HDC dc)
{
    GdiPrintJob *job = JobOf(dc);
    if (job == nullptr || job->failed)
        return SP_ERROR;
    if (job->pages == 0) {
        job->painter = new QPainter;
        if (!job->painter->begin(job->device)) {
            job->failed = true;
            return SP_ERROR;
        }
    } else if (!job->device->newPage()) {
        job->failed = true;
        return SP_ERROR;
    }
    job->pages++;
    return job->pages;
}

int EndPage(HDC dc)
{
    GdiPrintJob *job = JobOf(dc);
    return job && job->painter && !job->failed ? 1 : SP_ERROR;
}

int EndDoc(HDC dc)
{
    GdiPrintJob *job = JobOf(dc);
    if (job == nullptr || job->painter == nullptr || job->failed)
        return SP_ERROR;
    return job->painter->end() ? 1 : SP_ERROR;
}
