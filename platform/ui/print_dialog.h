// The desktop's print dialog, which chooses a printer or a PDF file and
// gives back a printer context for the pages.
#pragma once

#include "platform/ui/ui.h"

// Shows the print dialog over owner's window with paper (GdiPaper) and
// orientation preset. Returns a printer context for the chosen printer
// (or file), which the caller deletes; NULL when the user cancelled.
HDC ChoosePrinterDC(HWND owner, int paper, BOOL landscape);

// Stands in for the dialog (the headless driver's tests answer with a PDF
// context of their own); null restores the dialog. This function can't
// fail.
typedef HDC (*PrinterChooser)(HWND owner, int paper, BOOL landscape);
void SetPrinterChooser(PrinterChooser chooser);
