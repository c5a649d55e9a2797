// Drawing the month image: the weekday header, the day cells with their
// appointment marks, the info box's frame and the hour scale's labels.
#pragma once

#include "platform/ui/ui.h"

#include <vector>

// Redraws MonthBitmap from the month model, the cells' appointment lists and
// the settings. Draws only the BaseBg background while the grid has no
// cells (MonthGridHasCells). This function can't fail; without MonthBitmap
// it does nothing.
void RenderMonthGrid(void);

// Whether the hours map onto the time bars: BarEndTime must lie above
// BarStartTime, as the mapping divides by their difference. A settings file
// may give equal or reversed hours; the bars are then drawn without the
// mapping (full-width thin lines) and the scale shows BarStartTime alone at
// its left end.
BOOL HoursMapped(void);

// The logical x of time of day t (hours, 13.5 = 13:30) on a bar of length
// logical pixels starting at x0: x0 + ((length * (T - 100 * s)) / (e - s)) /
// 100 with T = t * 100 truncated, both divisions truncating towards zero.
// x0 itself while the hours are not mapped. This function can't fail.
int HourToX(float t, int x0, int length);

// The logical offset of hour tick h from the scale's left end on a scale of
// length logical pixels; 0 while the hours are not mapped.
int HourTickOffset(int h, int length);

// The last hour with a tick: BarEndTime, or BarStartTime alone while the
// hours are not mapped.
int LastTickHour(void);

// One appointment's mark in a strip of marks that all stand on the strip's
// foot: logical columns from..to - 1, thickness rows up from the foot.
struct StripMark {
    int from, to, thickness;
    bool shown;
};

// The covering test of the strip x0..x1 taken from the last mark back: a
// mark is covered when every column of it holds a later mark at least as
// thick (drawing it would change no pixel, as the marks are drawn in
// order). thickest is the thickest a mark can be.
class StripCover {
public:
    StripCover(int x0, int x1, int thickest);
    // Whether mark, the one before those passed to Shows so far, shows:
    // one reaching outside the strip always does.
    bool Shows(const StripMark &mark);
    // True once every column is covered at the thickest: no earlier mark
    // inside the strip shows.
    bool Full() const { return full_ == width_; }

private:
    int x0_, x1_, width_, thickest_, full_ = 0;
    std::vector<int> covered_;  // thickness covered by later marks, by column from x0
};

// Marks every mark that later ones cover whole as not shown (StripCover).
void FindShownMarks(std::vector<StripMark> *marks, int x0, int x1, int thickest);
