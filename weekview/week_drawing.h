// Drawing the week view: the week strip (the displayed month with only the
// selected day's week row open) and the rows of the week list, each a bar
// across the week's seven days.
#pragma once

#include "platform/ui/ui.h"

struct ApptItem;

// The logical width of one day column of the week list: MDayCellWidth on an
// upright screen; sideways 50 on a long screen, else 40. This function
// can't fail.
int WeekColumnWidth(void);

// The row of the month model that holds the selection (0..5), or -1 while
// nothing (or a cell outside 0..41) is selected. This function can't fail.
int SelectedWeekRow(void);

// Redraws WeekStripBitmap (columns MDayCellWidth wide) and
// WideWeekStripBitmap (50 or 40) from the month model, the cell pictures
// and the settings: weekday headers, the selected week's row at full height
// with day numbers and the cursor frame, the other rows squeezed to 7
// logical pixels. Does not repaint. A missing strip or cell picture is
// skipped. This function can't fail.
void DrawWeekStrip(void);

// Where the bar of appointment a lies in the selected week's row, in
// logical x units for day columns of width c: *left and *right (right may
// equal left for an empty bar), and whether it began before the row
// (*startsBefore) or goes on after it (*continuesAfter). Without a selected
// row it gives an empty bar at 0. While BarEndTime is not above
// BarStartTime, hours do not map onto a column and a timed bar covers its
// days' whole columns. This function can't fail.
void WeekBarEnds(const ApptItem *a, int c, int *left, int *right, bool *startsBefore, bool *continuesAfter);

// Paints one week-list row from its owner-draw record: the background
// (highlighted when selected), the eight day lines with the selected day's
// two in Cursor, and for an appointment (itemData) its bar, its times and
// its subject with the location. The empty row (itemData 0) gets only the
// background and the lines. The context's colours are restored. This
// function can't fail.
void DrawWeekListItem(const DRAWITEMSTRUCT *item);
