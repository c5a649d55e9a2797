#include "platform/ui/look.h"

#include <QPainter>
#include <QRect>

#include "platform/base/device_config.h"

QColor LookColour(LookPart part)
{
    switch (part) {
    case LookPart::Text: return QColor(0, 0, 0);
    case LookPart::GrayText: return QColor(0x80, 0x80, 0x80);
    case LookPart::Highlight: return QColor(0x31, 0x6A, 0xC5);
    case LookPart::HighlightText: return QColor(255, 255, 255);
    case LookPart::MenuBack: return QColor(255, 255, 255);
    case LookPart::MenuFrame: return QColor(0x60, 0x60, 0x60);
    case LookPart::BarTop: return QColor(0x3A, 0x5F, 0x9A);
    case LookPart::BarBottom: return QColor(0x17, 0x2F, 0x5C);
    case LookPart::BarText: return QColor(255, 255, 255);
    case LookPart::BarDivider: return QColor(0x8C, 0xA4, 0xCC);
    case LookPart::BoxBack: return QColor(0xF4, 0xF4, 0xF4);
    case LookPart::BoxCaption: return QColor(0x24, 0x4A, 0x86);
    case LookPart::BoxCaptionText: return QColor(255, 255, 255);
    }
    return QColor(0, 0, 0);
}

QFont LookFont(int points, bool bold)
{
    QFont font(QStringLiteral("IPAPGothic"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize((points * DeviceDpi() + 36) / 72);
    font.setBold(bold);
    return font;
}

int LookScale(int logical)
{
    return (logical * DeviceDpi() + 48) / 96;
}

void LookPaintPopupBox(QPainter *p, const QRect &box, const QFont &font)
{
    p->fillRect(box, LookColour(LookPart::MenuBack));
    p->setPen(LookColour(LookPart::MenuFrame));
    p->drawRect(box.adjusted(0, 0, -1, -1));
    p->setFont(font);
}

void LookPaintPopupRow(QPainter *p, const QRect &row, bool hot, LookPart text)
{
    if (hot) {
        p->fillRect(row, LookColour(LookPart::Highlight));
        p->setPen(LookColour(LookPart::HighlightText));
    } else {
        p->setPen(LookColour(text));
    }
}
