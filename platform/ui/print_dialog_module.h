// The desktop's print dialog lives in a module of its own
// (mebirako-print-dialog.so), opened the first time the user prints, so
// that starting the program does not load and bind Qt's printing library.
// Only the layer includes this file: it brings in Qt.
#pragma once

class QPagedPaintDevice;
class QString;
class QWidget;

// Shows the print dialog over parent with paper (GdiPaper) and orientation
// preset and title as its caption. Returns the chosen printer (the
// caller's), NULL when the user cancelled.
extern "C" QPagedPaintDevice *MebirakoChoosePrinter(QWidget *parent, int paper, bool landscape, const QString &title);
typedef QPagedPaintDevice *(*MebirakoChoosePrinterProc)(QWidget *parent, int paper, bool landscape,
                                                        const QString &title);
