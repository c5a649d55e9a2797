// The look of what the layer draws itself (task bar, menu bar, pop-up
// menus, message boxes): one place for its colours, fonts and sizes.
#pragma once

#include <QColor>
#include <QFont>

class QPainter;
class QRect;

enum class LookPart {
    Text, GrayText, Highlight, HighlightText, MenuBack, MenuFrame,
    BarTop, BarBottom, BarText, BarDivider, BoxBack, BoxCaption, BoxCaptionText,
};

QColor LookColour(LookPart part);
// The Japanese gothic face at a point size for the device's DPI.
QFont LookFont(int points, bool bold);
// A length of the 96 DPI design in the device's pixels.
int LookScale(int logical);
// A pop-up list's box (combo box drop-down, pop-up menu): the menu's back
// inside its frame, and font set for the rows.
void LookPaintPopupBox(QPainter *p, const QRect &box, const QFont &font);
// A row of a pop-up list filled when hot; the pen is left for its text:
// the highlight's, or text's colour.
void LookPaintPopupRow(QPainter *p, const QRect &row, bool hot, LookPart text);
