// The front ends of the appointment commands, shared by both views: they
// find the appointment of the list's selected row, ask what needs asking,
// call the appointment store's command and report its failure.
#pragma once

#include "platform/ui/ui.h"

struct ApptItem;

// Shows string number message in a box titled "エラー" owned by owner;
// nothing for 0. This function can't fail.
void ReportStoreResult(HWND owner, int message);

// byItem 0: the list's row data are DayApptLinks (the month view); 1: they
// are ApptItems (the week view). Each shows its "…選択してください。"
// message when no appointment row is selected.
void EditSelected(HWND owner, HWND list, int byItem);
void CopySelected(HWND owner, HWND list, int byItem);
void CutSelected(HWND owner, HWND list, int byItem);
// A recurring appointment asks first whether to delete the series or only
// this occurrence (dialog 143).
void DeleteSelected(HWND owner, HWND list, int byItem);
// Pastes the clipboard onto the selected day, or says there is nothing to
// paste.
void PasteClipboard(HWND owner);

// Runs dialog 142 on date (the displayed month and the selected day).
// Returns TRUE with date set to the picked day when ジャンプ was pressed.
BOOL RunJumpDialog(HWND owner, SYSTEMTIME *date);

// The day number of the selected cell; 1 when no cell is selected.
int SelectedDayNumber(void);

// 指定日へ: the jump dialog on the displayed month and the selected day, then
// JumpToDate (with noCursor) when ジャンプ was pressed.
void JumpToPickedDate(HWND window, int noCursor);

// ペースト as both views give it: PasteClipboard, then the menu bar's paste
// item enabled while the clipboard still holds an appointment; the caller
// refreshes the month.
void PasteAndUpdateMenu(HWND owner, HWND menuBar);

BOOL JumpDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL RecurringDeleteDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
