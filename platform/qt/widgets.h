// widgets.h: the two widgets every window of ours is made of, turning Qt events into messages.
#pragma once

#include "platform/qt/backend.h"

#include <QWidget>

namespace qtBackend {

// Covers the window rectangle: shows the window's image (frame included)
// and takes the input that falls on the frame.
class FrameWidget : public QWidget {
public:
    FrameWidget(WindowId id, QWidget* parent, Qt::WindowFlags flags);
    WindowId window() const { return id; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    WindowId id;
};

// The client area: parent of the window's children (which Qt then clips to
// it, as child windows are clipped to their parent's client area) and
// receiver of client input. It paints nothing; the frame widget under it
// shows the whole image.
class ClientWidget : public QWidget {
public:
    ClientWidget(WindowId id, QWidget* parent);
    WindowId window() const { return id; }

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    WindowId id;
};

} // namespace qtBackend
