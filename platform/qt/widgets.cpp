// widgets.cpp: the frame and client widgets, and how Qt's input and window events become messages.
#include "platform/qt/widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>

#include <string_view>

namespace qtBackend {

namespace {

Message mouseMessage(MessageKind kind, Point client, uint32_t keys)
{
    Message m;
    m.kind = kind;
    m.x = client.x;
    m.y = client.y;
    m.keys = keys;
    return m;
}

std::optional<MessageKind> clientKind(QEvent::Type type, Qt::MouseButton button)
{
    switch (type) {
    case QEvent::MouseMove:
        return MessageKind::mouseMove;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (button == Qt::LeftButton)
            return MessageKind::leftDown;
        if (button == Qt::RightButton)
            return MessageKind::rightDown;
        return std::nullopt;
    case QEvent::MouseButtonRelease:
        if (button == Qt::LeftButton)
            return MessageKind::leftUp;
        if (button == Qt::RightButton)
            return MessageKind::rightUp;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

void deliverClientMouse(WindowId id, QEvent::Type type, Qt::MouseButton button, Point global, uint32_t keys)
{
    const std::optional<MessageKind> kind = clientKind(type, button);
    if (!kind)
        return;
    sendMessage(id, mouseMessage(*kind, screenToClient(id, global), keys));
}

void sendActivation(WindowId id, bool active)
{
    Window* w = findWindow(id);
    if (!w || !isTopLevel(*w) || w->destroying)
        return;
    if (!active && captureWindow() != noWindow) {
        const Window* owner = topLevelOf(captureWindow());
        if (owner && owner->id == id)
            sendCancelMode();
    }
    Message nc;
    nc.kind = MessageKind::ncActivate;
    nc.value = active ? 1 : 0;
    sendMessage(id, nc);
    Message a;
    a.kind = MessageKind::activate;
    a.value = active ? 1 : 0;
    sendMessage(id, a);
}

uint32_t keyModifiers(Qt::KeyboardModifiers modifiers)
{
    uint32_t keys = 0;
    if (modifiers & Qt::ShiftModifier)
        keys |= KeyModifiers::shift;
    if (modifiers & Qt::ControlModifier)
        keys |= KeyModifiers::control;
    if (modifiers & Qt::AltModifier)
        keys |= KeyModifiers::alt;
    return keys;
}

} // namespace

uint32_t mouseKeysFromQt(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    uint32_t keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= MouseKeys::left;
    if (buttons & Qt::RightButton)
        keys |= MouseKeys::right;
    if (buttons & Qt::MiddleButton)
        keys |= MouseKeys::middle;
    if (modifiers & Qt::ShiftModifier)
        keys |= MouseKeys::shift;
    if (modifiers & Qt::ControlModifier)
        keys |= MouseKeys::control;
    return keys;
}

Key keyFromQt(int qtKey, bool keypad)
{
    // Virtual key numbers: letters and digits are their upper-case ASCII
    // codes; the keypad has codes of its own.
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Asterisk:
            return Key::numpadMultiply;
        case Qt::Key_Plus:
            return Key::numpadAdd;
        case Qt::Key_Minus:
            return Key::numpadSubtract;
        case Qt::Key_Slash:
            return static_cast<Key>(0x6F);
        case Qt::Key_Enter:
            return static_cast<Key>(13);
        default:
            if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
                return static_cast<Key>(0x60 + (qtKey - Qt::Key_0));
            break;
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<Key>('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<Key>('0' + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<Key>(static_cast<int>(Key::f1) + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Escape:
        return Key::escape;
    case Qt::Key_Space:
        return Key::space;
    // The main keyboard's + is = shifted on some layouts and a key of its
    // own on others: both are the one virtual key.
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return Key::plus;
    case Qt::Key_Minus:
        return Key::minus;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return static_cast<Key>(13);
    // Shift+Tab comes as a key of its own, with Shift held.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return Key::tab;
    case Qt::Key_Backspace:
        return static_cast<Key>(8);
    case Qt::Key_Left:
        return Key::left;
    case Qt::Key_Up:
        return static_cast<Key>(0x26);
    case Qt::Key_Right:
        return Key::right;
    case Qt::Key_Down:
        return static_cast<Key>(0x28);
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_unknown:
        return Key::none;
    default:
        return Key::other;
    }
}

namespace {

// A letter of a layout of another script (Cyrillic, Greek, …) has no
// virtual key of its own: the other platform gives it the key of the Latin
// letter at the same place of a US keyboard, so that Ctrl+P prints whatever
// layout is active. Qt names the key by the layout's character; the X
// keycode (the evdev code plus 8, under X11 and Wayland alike) tells the
// place. Latin layouts keep their own letters.
Key latinLetterAtPlace(int qtKey, quint32 keycode)
{
    if (qtKey < 0x100 || qtKey >= Qt::Key_Escape || !QChar::isLetter(static_cast<char32_t>(qtKey)))
        return Key::other;
    struct Row {
        quint32 first;
        std::string_view letters;
    };
    static constexpr Row rows[] = {{24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}};
    for (const Row& row : rows)
        if (keycode >= row.first && keycode - row.first < row.letters.size())
            return static_cast<Key>(row.letters[keycode - row.first]);
    return Key::other;
}

// The window of a widget of ours as the widget knows it: looking the tag up
// by name searches the widget's properties, on every motion of the mouse.
WindowId windowOfReceiver(const QWidget* receiver)
{
    WindowId id = noWindow;
    if (const auto* frame = dynamic_cast<const FrameWidget*>(receiver))
        id = frame->window();
    else if (const auto* client = dynamic_cast<const ClientWidget*>(receiver))
        id = client->window();
    else
        return windowOfWidget(receiver);
    return findWindow(id) ? id : noWindow;
}

} // namespace

void handleMouseEvent(QWidget* receiver, QEvent* event)
{
    auto* me = static_cast<QMouseEvent*>(event);
    me->accept();
    const WindowId id = windowOfReceiver(receiver);
    Window* w = findWindow(id);
    if (!w)
        return;
    const double ratio = pixelRatio(*w);
    const Point global = toDevicePoint(me->globalPosition(), ratio);
    const QEvent::Type type = event->type();
    noteCursorWidget(receiver);
    // The mouse is ours again: a resize the window manager ran is over.
    if (Window* top = topLevelOf(id)) {
        top->systemResizeEdge.reset();
        top->managerCorner.reset();
    }
    if (ncDragMouse(type, global))
        return;
    const uint32_t keys = mouseKeysFromQt(me->buttons(), me->modifiers());
    if (const WindowId capture = captureWindow(); capture != noWindow) {
        deliverClientMouse(capture, type, me->button(), global, keys);
        return;
    }
    if (!acceptsInput(id))
        return;

    Message hitTest;
    hitTest.kind = MessageKind::ncHitTest;
    hitTest.x = global.x;
    hitTest.y = global.y;
    const auto hit = static_cast<HitTest>(sendMessage(id, hitTest));
    if (!findWindow(id))
        return;
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress) {
        Message cursor;
        cursor.kind = MessageKind::setCursor;
        cursor.id = static_cast<int32_t>(hit);
        cursor.from = id;
        if (!sendMessage(id, cursor))
            setCursor(standardCursor(StandardCursor::arrow));
        if (!findWindow(id) || captureWindow() != noWindow) {
            if (captureWindow() != noWindow && type == QEvent::MouseButtonPress)
                deliverClientMouse(captureWindow(), type, me->button(), global, keys);
            return;
        }
    }
    if (hit == HitTest::client) {
        deliverClientMouse(id, type, me->button(), global, keys);
        return;
    }
    if (me->button() == Qt::RightButton &&
        common::opensSystemMenu(hit, true, type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        common::askForSystemMenu(id, global);
        return;
    }
    if (me->button() != Qt::LeftButton)
        return;
    // A widget gets the second press of a double click as the double click
    // itself: it is a press like the first, and the presses tell a double
    // click on the caption apart.
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (!press && type != QEvent::MouseButtonRelease)
        return;
    Message nc;
    nc.kind = press ? MessageKind::ncLeftDown : MessageKind::ncLeftUp;
    nc.id = static_cast<int32_t>(hit);
    nc.x = global.x;
    nc.y = global.y;
    sendMessage(id, nc);
}

void handleWheelEvent(QWidget* receiver, QEvent* event)
{
    auto* we = static_cast<QWheelEvent*>(event);
    we->accept();
    const int delta = we->angleDelta().y();
    if (delta == 0)
        return;
    // The wheel speaks to the window with the keyboard focus, as on the
    // other platform, not to the one under the cursor.
    WindowId target = focusWindow();
    if (target == noWindow || !findWindow(target) || findWindow(target)->kind == WindowKind::dialogControl)
        target = windowOfWidget(receiver);
    Window* w = findWindow(target);
    if (!w || !acceptsInput(target))
        return;
    Message m;
    m.kind = MessageKind::mouseWheel;
    m.value = delta;
    m.keys = mouseKeysFromQt(we->buttons(), we->modifiers());
    const Point global = toDevicePoint(we->globalPosition(), pixelRatio(*w));
    m.x = global.x;
    m.y = global.y;
    sendMessage(target, m);
}

bool handleKeyEvent(QWidget* receiver, QEvent* event)
{
    auto* ke = static_cast<QKeyEvent*>(event);
    const WindowId id = windowOfWidget(receiver);
    if (!findWindow(id) || !acceptsInput(id))
        return false;
    Key key = keyFromQt(ke->key(), ke->modifiers() & Qt::KeypadModifier);
    if (key == Key::other)
        key = latinLetterAtPlace(ke->key(), ke->nativeScanCode());
    if (key == Key::none)
        return false;
    ke->accept();
    const uint32_t modifiers = keyModifiers(ke->modifiers());
    if (common::popupMenuKey(key, modifiers) || common::systemMenuKey(id, key, modifiers))
        return true;
    if (translateAccelerator(id, key, modifiers))
        return true;
    Message m;
    m.kind = MessageKind::keyDown;
    m.id = static_cast<int32_t>(key);
    m.keys = modifiers;
    sendMessage(id, m);
    return true;
}

namespace {

// Tab and Shift+Tab are keys of our windows (the board's cursor steps on
// them), never Qt's focus chain, which QWidget::event serves before
// keyPressEvent as soon as the window holds a widget that Tab may focus.
bool ourTabKey(QWidget* receiver, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    return (key == Qt::Key_Tab || key == Qt::Key_Backtab) && handleKeyEvent(receiver, e);
}

} // namespace

// ---------------------------------------------------------------- FrameWidget

FrameWidget::FrameWidget(WindowId window, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), id(window)
{
    tagWidget(this, window);
    // The image covers every pixel: nothing of Qt's own background is needed.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_StaticContents);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

bool FrameWidget::event(QEvent* e)
{
    if (ourTabKey(this, e))
        return true;
    switch (e->type()) {
    case QEvent::WindowActivate:
        sendActivation(id, true);
        break;
    case QEvent::WindowDeactivate:
        sendActivation(id, false);
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void FrameWidget::paintEvent(QPaintEvent* e)
{
    if (Window* w = findWindow(id))
        paintShownImage(*w, this, e->region());
}

void FrameWidget::resizeEvent(QResizeEvent*)
{
    if (Window* w = findWindow(id))
        adoptQtGeometry(*w);
}

void FrameWidget::moveEvent(QMoveEvent*)
{
    if (Window* w = findWindow(id))
        adoptQtGeometry(*w);
}

void FrameWidget::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange)
        return;
    if (Window* w = findWindow(id)) {
        if (isMinimized() && captureWindow() != noWindow)
            sendCancelMode();
        sendSizeIfChanged(*w, false);
        if (Window* again = findWindow(id); again && !isMinimized()) {
            again->frameDirty = true;
            update();
        }
    }
}

void FrameWidget::closeEvent(QCloseEvent* e)
{
    // The procedure decides; the default destroys the window.
    e->ignore();
    if (!findWindow(id) || !acceptsInput(id))
        return;
    Message m;
    m.kind = MessageKind::close;
    sendMessage(id, m);
}

void FrameWidget::mousePressEvent(QMouseEvent* e)
{
    handleMouseEvent(this, e);
}

void FrameWidget::mouseReleaseEvent(QMouseEvent* e)
{
    handleMouseEvent(this, e);
}

void FrameWidget::mouseMoveEvent(QMouseEvent* e)
{
    handleMouseEvent(this, e);
}

void FrameWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    handleMouseEvent(this, e);
}

void FrameWidget::wheelEvent(QWheelEvent* e)
{
    handleWheelEvent(this, e);
}

void FrameWidget::keyPressEvent(QKeyEvent* e)
{
    if (!handleKeyEvent(this, e))
        QWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------- ClientWidget

ClientWidget::ClientWidget(WindowId window, QWidget* parent) : QWidget(parent), id(window)
{
    tagWidget(this, window);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

bool ClientWidget::event(QEvent* e)
{
    if (ourTabKey(this, e))
        return true;
    if (e->type() == QEvent::ToolTip) {
        Window* w = findWindow(id);
        if (w && w->kind == WindowKind::toolbar) {
            auto* help = static_cast<QHelpEvent*>(e);
            showToolbarTip(*w, help->pos(), help->globalPos());
            return true;
        }
    }
    return QWidget::event(e);
}

void ClientWidget::mousePressEvent(QMouseEvent* e)
{
    handleMouseEvent(this, e);
}

void ClientWidget::mouseReleaseEvent(QMouseEvent* e)
{
    handleMouseEvent(this, e);
}

void ClientWidget::mouseMoveEvent(QMouseEvent* e)
{
    handleMouseEvent(this, e);
}

void ClientWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    handleMouseEvent(this, e);
}

void ClientWidget::wheelEvent(QWheelEvent* e)
{
    handleWheelEvent(this, e);
}

void ClientWidget::keyPressEvent(QKeyEvent* e)
{
    if (!handleKeyEvent(this, e))
        QWidget::keyPressEvent(e);
}

void ClientWidget::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    Message m;
    m.kind = MessageKind::setFocus;
    sendMessage(id, m);
}

} // namespace qtBackend
