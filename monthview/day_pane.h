// The selected day's pane: the info box text and the hour scale's bars in
// the month image, and the rows of the day's appointment list.
#pragma once

#include "calendar/month_model.h"
#include "platform/ui/ui.h"

// Room of each line of the info box's notes, with the terminator.
enum { DayNoteLength = 96 };

// The info box's two lines beside the day label: notes, the holiday's name
// and the day's 六曜, 節気 and 雑節; date, its 和暦 and 旧暦 with the marks
// 「推定」 and 「異説」. Both are empty where they have nothing to say.
// This function can't fail.
void ComposeDayNotes(const DayCell *cell, WCHAR notes[DayNoteLength], WCHAR date[DayNoteLength]);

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
