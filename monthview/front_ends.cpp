#include "monthview/front_ends.h"

#include "appointments/appt_commands.h"
#include "calendar/month_model.h"
#include "monthview/navigation.h"
#include "resources/dialogs.h"
#include "resources/resources.h"
#include "views/menu_state.h"
#include "views/program.h"

void ReportStoreResult(HWND owner, int message)
{
    if (message != 0)
        ShowErrorString(owner, message);
}

// Shows string number text in a box titled "エラー".
static void ShowSelectMessage(HWND owner, UINT text)
{
    MessageBox(owner, ProgramString(text), ProgramString(IDS_ERROR_CAPTION), MB_OK);
}

// The appointment of the list's selected row; NULL (after the message) when
// there is none: no row, or the empty last row.
static ApptItem *SelectedAppointment(HWND owner, HWND list, int byItem, UINT message)
{
    const LRESULT row = SendMessage(list, LB_GETCURSEL, 0, 0);
    ApptItem *item = nullptr;
    if (row != LB_ERR) {
        const LRESULT data = SendMessage(list, LB_GETITEMDATA, (WPARAM)row, 0);
        if (byItem)
            item = data == LB_ERR ? nullptr : (ApptItem *)data;
        else if (data != 0 && data != LB_ERR)
            item = ((DayApptLink *)data)->appt;
    }
    if (item == nullptr)
        ShowSelectMessage(owner, message);
    return item;
}

void EditSelected(HWND owner, HWND list, int byItem)
{
    if (ApptItem *item = SelectedAppointment(owner, list, byItem, IDS_SELECT_TO_EDIT))
        ReportStoreResult(owner, EditAppointment(owner, item));
}

void CopySelected(HWND owner, HWND list, int byItem)
{
    if (ApptItem *item = SelectedAppointment(owner, list, byItem, IDS_SELECT_TO_COPY))
        ReportStoreResult(owner, CopyAppointment(item));
}

void CutSelected(HWND owner, HWND list, int byItem)
{
    if (ApptItem *item = SelectedAppointment(owner, list, byItem, IDS_SELECT_TO_CUT))
        ReportStoreResult(owner, CutAppointment(item));
}

void DeleteSelected(HWND owner, HWND list, int byItem)
{
    ApptItem *item = SelectedAppointment(owner, list, byItem, IDS_SELECT_TO_DELETE);
    if (item == nullptr)
        return;
    if (item->recurring != 1) {
        ReportStoreResult(owner, DeleteAppointment(item, 0));
        return;
    }
    const intptr_t answer = DialogBoxParam(AppInstance, MAKEINTRESOURCE(IDD_RECURRING_DELETE), owner,
                                           RecurringDeleteDialogProc, 0);
    if (answer == IDOK || answer == IDNO || answer == IDC_DELETE_FOLLOWING)
        ReportStoreResult(owner, DeleteAppointment(item, (int)answer));
}

void PasteClipboard(HWND owner)
{
    if (ApptClipboard.clipMode != 0)
        ReportStoreResult(owner, PasteAppointment());
    else
        ShowSelectMessage(owner, IDS_NOTHING_TO_PASTE);
}

BOOL RecurringDeleteDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_COMMAND) {
        const int id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL || id == IDNO || id == IDC_DELETE_FOLLOWING) {
            EndDialog(dialog, id);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL JumpDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLong(dialog, DWL_USER, lParam);
        SendDlgItemMessage(dialog, IDC_JUMP_DATE, DTM_SETSYSTEMTIME, GDT_VALID, lParam);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            auto *date = (SYSTEMTIME *)GetWindowLong(dialog, DWL_USER);
            SendDlgItemMessage(dialog, IDC_JUMP_DATE, DTM_GETSYSTEMTIME, 0, (LPARAM)date);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

BOOL RunJumpDialog(HWND owner, SYSTEMTIME *date)
{
    return DialogBoxParam(AppInstance, MAKEINTRESOURCE(IDD_JUMP), owner, JumpDialogProc, (LPARAM)date) == IDOK;
}

int SelectedDayNumber(void)
{
    const int s = MonthModel.selection;
    return s >= 0 && s < MonthCellCount && MonthModel.cells[s].kind == CellInMonth ? MonthModel.cells[s].day : 1;
}

void JumpToPickedDate(HWND window, int noCursor)
{
    SYSTEMTIME date = {};
    date.wYear = MonthModel.first.wYear;
    date.wMonth = MonthModel.first.wMonth;
    date.wDay = (WORD)SelectedDayNumber();
    if (RunJumpDialog(window, &date))
        JumpToDate(window, &date, noCursor);
}

void PasteAndUpdateMenu(HWND owner, HWND menuBar)
{
    PasteClipboard(owner);
    if (ApptClipboard.clipMode != 0)
        EnablePasteCommand(menuBar);
    else
        DisablePasteCommand(menuBar);
    DrawMenuBar(menuBar);
}
