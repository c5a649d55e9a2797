// The look of what the layer draws itself (task bar, menu bar, pop-up
// menus, message boxes): one place for its colours, fonts and sizes.
#pragma once

#include <QColor>
#include <QFont>

enum class LookPart {
    Text, GrayText, Highlight, HighlightText, MenuBack, MenuFrame,
    BarTop, BarBottom, BarText, BarDivider, BoxBack, BoxCaption, BoxCaptionText,
};

QColor LookColour(LookPart part);
// The Japanese gothic face at a point size for the device's DPI.
QFont LookFont(int points, bool bold);
// A length of the 96 DPI design in the device's pixels.
int LookScale(int logical);
