#include "print/print_menu.h"

#include "appointments/session.h"
#include "calendar/month_model.h"
#include "monthview/commands.h"
#include "monthview/front_ends.h"
#include "platform/pim/poom.h"
#include "platform/ui/print_dialog.h"
#include "resources/resources.h"
#include "views/program.h"
#include "yearview/year_window.h"

void PrintShownView(HWND window, PrintKind kind, const SYSTEMTIME *day)
{
    PrintRequest request;
    request.kind = kind;
    request.day = *day;
    HDC dc = ChoosePrinterDC(window, request.paper, request.landscape);
    if (dc == nullptr)
        return;
    if (!PrintDocument(dc, PoomStoreOf(PoomApp), request))
        MessageBox(window, ProgramString(IDS_PRINT_FAILED), ProgramString(IDS_PRINT_CAPTION), MB_OK | MB_ICONWARNING);
    DeleteDC(dc);
}

// 印刷 of the month view prints its month, of the week view its week.
static void PrintFromView(HWND window)
{
    SYSTEMTIME day = MonthModel.first;
    day.wDay = (WORD)SelectedDayNumber();
    PrintShownView(window, window == MainWindow ? PrintMonth : PrintWeek, &day);
}

static void PrintYearOf(HWND window, const SYSTEMTIME *day)
{
    PrintShownView(window, PrintYear, day);
}

void InstallPrintCommand(void)
{
    AddViewCommand(IDM_PRINT, PrintFromView);
    YearPrintHook = PrintYearOf;
}
