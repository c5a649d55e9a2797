// The selected day's pane: the info box text and the hour scale's bars in
// the month image, and the rows of the day's appointment list.
#pragma once

#include "platform/ui/ui.h"

// Redraws the info box text and the hour scale's bar strip in MonthBitmap
// for the selected cell and refills DayList: one row per link of the cell
// (the link as row data) and a last empty row (data 0) that stands for a new
// appointment. Does not repaint the screen. Without a selection the pane
// shows no day and the list holds only the empty row. This function can't
// fail.
void RenderDayPane(void);

// Paints one DayList row from its owner-draw record: the times, the optional
// colour mark, the subject and the location. This function can't fail.
void DrawDayListItem(const DRAWITEMSTRUCT *item);
