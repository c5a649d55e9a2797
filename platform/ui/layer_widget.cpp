#include "platform/ui/layer_widget.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <QPainter>

#include "platform/ui/look.h"

LayerWidget::LayerWidget(HWND hwnd, QWidget *parent) : QWidget(parent), hwnd_(hwnd)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

// A soft key's tool tip names the key that presses it.
bool LayerWidget::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip || hwnd_ == nullptr || hwnd_->kind != WindowKind::MenuBar)
        return QWidget::event(event);
    const QHelpEvent *help = static_cast<QHelpEvent *>(event);
    const int key = help->pos().x() < width() / 2 ? 0 : 1;
    if (hwnd_->softKeyText[key].empty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), ToQString(hwnd_->softKeyText[key]) + (key == 0 ? " (F1)" : " (F2)"), this);
    return true;
}

void LayerWidget::paintEvent(QPaintEvent *event)
{
    if (hwnd_ == nullptr)
        return;
    QPainter painter(this);
    if (hwnd_->kind == WindowKind::MenuBar) {
        PaintMenuBar(hwnd_, painter);
        return;
    }
    // The backing image is copied one rectangle of the dirty region at a
    // time: over a region with holes (where child windows lie) Qt would
    // blend the image instead of copying it, spread over a pool of threads.
    MakeBacking(hwnd_);
    const RECT c = ClientArea(hwnd_);
    for (const QRect &r : event->region()) {
        painter.setClipRect(r);
        painter.drawImage(c.left, c.top, hwnd_->backing);
    }
    painter.setClipping(false);
    PaintFrame(hwnd_, painter);
}

// Client coordinates of a mouse event.
static POINT ClientPoint(HWND hwnd, QMouseEvent *event)
{
    const RECT c = ClientArea(hwnd);
    const QPoint p = event->position().toPoint();
    return {p.x() - c.left, p.y() - c.top};
}

void LayerWidget::mousePressEvent(QMouseEvent *event)
{
    if (hwnd_ == nullptr)
        return;
    const POINT p = ClientPoint(hwnd_, event);
    // A right click is the desktop's tap-and-hold.
    if (event->button() == Qt::RightButton)
        SetHoldPending(true);
    PostMouseInput(hwnd_, WM_LBUTTONDOWN, p.x, p.y);
}

void LayerWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (hwnd_ == nullptr)
        return;
    const POINT p = ClientPoint(hwnd_, event);
    PostMouseInput(hwnd_, WM_LBUTTONUP, p.x, p.y);
}

void LayerWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (hwnd_ == nullptr || !(event->buttons() & (Qt::LeftButton | Qt::RightButton)))
        return;
    const POINT p = ClientPoint(hwnd_, event);
    PostMouseInput(hwnd_, WM_MOUSEMOVE, p.x, p.y);
}

// The second press of a double click is a press as any other (the handheld
// knows only taps), followed by the double click itself.
void LayerWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (hwnd_ == nullptr || event->button() != Qt::LeftButton)
        return;
    const POINT p = ClientPoint(hwnd_, event);
    PostMouseInput(hwnd_, WM_LBUTTONDOWN, p.x, p.y);
    PostMouseInput(hwnd_, WM_LBUTTONDBLCLK, p.x, p.y);
}

void LayerWidget::wheelEvent(QWheelEvent *event)
{
    if (hwnd_ == nullptr)
        return;
    const QPoint turn = event->angleDelta();
    if (turn.y() == 0)
        return;
    const QPoint screen = mapTo(window(), event->position().toPoint());
    PostWheelInput(hwnd_, turn.y(), screen.x(), screen.y());
}

void PaintFrame(HWND hwnd, QPainter &painter)
{
    const int w = hwnd->rect.right - hwnd->rect.left, h = hwnd->rect.bottom - hwnd->rect.top;
    const int sb = ScrollBarWidth(hwnd), b = BorderWidth(hwnd);
    if (sb > 0) {
        // A plain scroll bar: trough, and a thumb sized to the visible rows.
        const QRect trough(w - b - sb, b, sb, h - 2 * b);
        painter.fillRect(trough, QColor(0xE0, 0xE0, 0xE0));
        const int count = (int)hwnd->rows.size();
        const int visible = hwnd->rowHeight > 0 ? (h - 2 * b) / hwnd->rowHeight : 0;
        int top, height;
        if (DialogScrollThumb(hwnd, trough.height(), &top, &height)) {
            painter.fillRect(QRect(trough.left() + 1, trough.top() + top, sb - 2, height), QColor(0x80, 0x80, 0x80));
        } else if (count > visible && count > 0) {
            const int th = std::max(sb, trough.height() * visible / count);
            const int ty = trough.top() + (trough.height() - th) * hwnd->topRow / std::max(1, count - visible);
            painter.fillRect(QRect(trough.left() + 1, ty, sb - 2, th), QColor(0x80, 0x80, 0x80));
        }
    }
    if (const int ch = CaptionHeight(hwnd)) {
        const QRect caption(b, b, w - 2 * b, ch);
        painter.fillRect(caption, LookColour(LookPart::BoxCaption));
        painter.setPen(LookColour(LookPart::BoxCaptionText));
        painter.setFont(LookFont(9, true));
        painter.drawText(caption.adjusted(LookScale(6), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         ToQString(hwnd->text));
    }
    if (b > 0) {
        painter.setPen(QColor(0, 0, 0));
        painter.drawRect(0, 0, w - 1, h - 1);
    }
}
