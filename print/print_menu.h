// メニュー → 印刷: the shown month, week or year through the desktop's
// print dialog (a printer, or a PDF file), on A4 landscape unless the
// dialog changes it.
#pragma once

#include "platform/ui/ui.h"
#include "print/print_pages.h"

// Makes 印刷 of the month, week and year views print their page. This
// function can't fail.
void InstallPrintCommand(void);

// Prints the page of kind for day (the month view's month, the week view's
// week, the year view's year) over window; tells the user when the pages
// cannot be made. Nothing happens when the dialog is cancelled. This
// function can't fail.
void PrintShownView(HWND window, PrintKind kind, const SYSTEMTIME *day);
