// The month view's off-screen drawing surfaces, made from the settings, and
// the rounded cell frame that both the cell pictures and the cursor use.
#pragma once

#include "platform/ui/ui.h"

// Solid brush of BaseBg.
extern HBRUSH BaseBgBrush;
// Cell backgrounds, drawn once per settings change and copied per cell.
extern HBITMAP HeaderCellBitmap;
extern HBITMAP DayCellBitmap;
extern HBITMAP TodayCellBitmap;
// The month image shown by the picture control.
extern HBITMAP MonthBitmap;
// The week view's strips (drawn by the week view), NULL until
// MakeWeekStrips.
extern HBITMAP WeekStripBitmap;
extern HBITMAP WideWeekStripBitmap;

// How many times the cell pictures and the month image were made: what is
// drawn from them and kept is drawn again when this changes.
unsigned CellSurfacesMade(void);

// (Re)creates every surface from the settings and leaves MonthBitmap blank
// (BaseBg). Does not draw the month. A surface the platform refuses (a zero
// cell size gives a bitmap of no pixels) stays NULL, and every drawing
// routine then skips it. This function can't fail.
void CreateViewSurfaces(HWND mainWindow);

// Makes the week view's strips (BaseBg), at the size of the last
// CreateViewSurfaces, unless made since. This function can't fail.
void MakeWeekStrips(void);

// The logical size of a day cell as the views draw it: the settings' own,
// or less where FitCells made it smaller.
int CellWidth(void);
int CellHeight(void);

// Draws the day cells at most width x height logical units from now on
// (0 for either: as the settings ask, as does a limit above them). TRUE
// when that changes their size: the surfaces must then be made again.
BOOL FitCells(int width, int height);

// Makes the cell pictures and a blank MonthBitmap again at the cells' size,
// leaving the week view's strips. Nothing before CreateViewSurfaces.
void RecreateCellSurfaces(HWND mainWindow);

// TRUE when the settings give the day cells a size: a zero cell width or
// height (possible only from a hand-edited settings file) leaves the grid
// undrawn and its taps ignored.
BOOL MonthGridHasCells(void);

// Draws the rounded frame of the cell whose top-left is (x, y) logical in
// dc, moved down by the header height when headerOffset is set: the
// outline follows the cell size, the corner strokes sit at fixed pixel
// offsets made for the default 30 x 21 cell (those of the right and bottom
// corners from the far edges in a cell smaller than that). Draws nothing while the
// grid has no cells. This function can't fail.
void DrawCellFrame(HDC dc, int x, int y, COLORREF colour, BOOL headerOffset);

// Erases the frame at cell previous (unless NoSelection) and frames the
// selected cell (unless NoSelection) in the colour Cursor, on MonthBitmap.
// This function can't fail.
void DrawCursor(int previous);

// Draws the frame at cell index in BaseBg on MonthBitmap, which restores the
// cell exactly. This function can't fail.
void EraseCursor(int index);

// The colours an owner-drawn list row found in its context, to be put back
// when the row is drawn.
struct ListRowColours {
    COLORREF text;
    COLORREF back;
};

// Begins an owner-drawn list row: a selected row takes the highlight text
// and background colours, and the row is filled with its background.
// Returns the context's colours as they were, for EndListRow. This function
// can't fail.
ListRowColours BeginListRow(const DRAWITEMSTRUCT *item);

// Puts back the colours BeginListRow found. This function can't fail.
void EndListRow(HDC dc, ListRowColours saved);
