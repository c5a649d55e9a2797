// The printed pages: the month (a grid of the month's days with their
// holidays and appointments, and a column for notes), the week (seven
// columns with every appointment and its hours) and the year (the twelve
// months of the year view). Each is drawn onto a printer context's page,
// in the view's colours on white paper.
#pragma once

#include "platform/gdi/gdi.h"

struct PimStore;

// What to print.
enum PrintKind { PrintMonth, PrintWeek, PrintYear };

struct PrintRequest {
    PrintKind kind = PrintMonth;
    SYSTEMTIME day = {};  // the month's (or week's, or year's) day
    int paper = GDI_PAPER_A4;
    BOOL landscape = TRUE;
};

// Draws the page of request onto dc between StartPage and EndPage, the
// appointments read from store (none when null). This function can't
// fail; what cannot be read is left out.
void DrawPrintPage(HDC dc, PimStore *store, const PrintRequest &request);

// Prints request on dc as a document of one page, named after the page's
// title. Returns TRUE when every step succeeded.
BOOL PrintDocument(HDC dc, PimStore *store, const PrintRequest &request);

// The page's title: "2026年12月 令和8年", "2026年12月27日の週", "2026年".
void PrintTitle(const PrintRequest &request, WCHAR *out, int size);
