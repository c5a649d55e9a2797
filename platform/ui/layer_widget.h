// The Qt widget behind one window: it shows the window's backing image and
// its frame, and turns mouse input into posted messages.
#pragma once

#include "platform/ui/internal.h"

#include <QWidget>

class LayerWidget : public QWidget {
public:
    LayerWidget(HWND hwnd, QWidget *parent);
    // The window record is gone; the widget only waits to be deleted.
    void detach() { hwnd_ = nullptr; }
    HWND hwnd() const { return hwnd_; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    HWND hwnd_;
};

// Draws the non-client frame of a window (border, scroll bar) and, for a
// menu bar, its soft keys.
void PaintFrame(HWND hwnd, QPainter &painter);
void PaintMenuBar(HWND hwnd, QPainter &painter);
