// testing.cpp: real Qt events and controls for the Qt backend's tests.
#include "platform/qt/testing.h"
#include "platform/qt/backend.h"
#include "platform/qt/sound.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QLineEdit>
#include <QMediaDevices>
#include <QAudioDevice>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

using namespace qtBackend;

namespace qtTesting {

namespace {

// Finds the native window of the top-level window that holds the given one. The input helpers post
// their events there, so Qt itself picks the child widget, the grab and the focus. Null when there
// is no top-level window or its widget is gone.
QWindow* handleOf(WindowId window)
{
    const Window* top = topLevelOf(window);
    if (!top || !top->top)
        return nullptr;
    QWidget* widget = top->top;
    // A widget gets its native window when it is first shown or when winId() is asked for; the
    // call is made for that side effect.
    if (!widget->windowHandle())
        widget->winId();
    return widget->windowHandle();
}

// Turns a screen point in device pixels into the logical, window-relative point QTest takes. With
// ratio 2, origin (100, 50) and screen (301, 200), x is floor(150.5) - 100 = 50 and y is 100 - 50
// = 50. Floor keeps points left of or above the screen origin right: -3 / 2 gives -2, where a bare
// cast would give -1.
QPoint localPoint(QWindow* handle, WindowId window, Point screen)
{
    const Window* top = topLevelOf(window);
    const double ratio = top ? pixelRatio(*top) : 1.0;
    const QPoint origin = handle->mapToGlobal(QPoint(0, 0));
    return QPoint(static_cast<int>(std::floor(screen.x / ratio)) - origin.x(), static_cast<int>(std::floor(screen.y / ratio)) - origin.y());
}

Qt::KeyboardModifiers qtModifiers(uint32_t keys)
{
    Qt::KeyboardModifiers m;
    if (keys & KeyModifiers::shift)
        m |= Qt::ShiftModifier;
    if (keys & KeyModifiers::control)
        m |= Qt::ControlModifier;
    if (keys & KeyModifiers::alt)
        m |= Qt::AltModifier;
    return m;
}

// The reverse of keyFromQt: each key must map to a Qt key that the backend's translation turns
// back into the same key. A key with no mapping becomes Key_unknown, which keyFromQt reads as
// Key::none.
Qt::Key qtKeyOf(Key key, bool keypad)
{
    const int k = static_cast<int>(key);
    // Keypad digits share Qt's codes with the main digits; the keypad modifier that key() adds
    // tells them apart. 0x65 becomes Key_5, which keyFromQt turns back into 0x60 + 5.
    if (keypad && k >= 0x60 && k <= 0x69)
        return static_cast<Qt::Key>(Qt::Key_0 + (k - 0x60));
    switch (key) {
    case Key::escape:
        return Qt::Key_Escape;
    case Key::space:
        return Qt::Key_Space;
    // The keypad operators need keypad set in key(). Without the modifier, Key_Minus comes back as
    // Key::minus, not as Key::numpadSubtract.
    case Key::numpadMultiply:
        return Qt::Key_Asterisk;
    case Key::numpadAdd:
        return Qt::Key_Plus;
    case Key::numpadSubtract:
        return Qt::Key_Minus;
    case Key::f1:
        return Qt::Key_F1;
    // Key_Equal and Key_Plus both read back as Key::plus on the main keyboard, so either would do
    // here.
    case Key::plus:
        return Qt::Key_Equal;
    case Key::minus:
        return Qt::Key_Minus;
    case Key::up:
        return Qt::Key_Up;
    case Key::down:
        return Qt::Key_Down;
    case Key::left:
        return Qt::Key_Left;
    case Key::right:
        return Qt::Key_Right;
    case Key::tab:
        return Qt::Key_Tab;
    default:
        break;
    }
    if (k == 13)
        return Qt::Key_Return;
    if (k >= 'A' && k <= 'Z')
        return static_cast<Qt::Key>(Qt::Key_A + (k - 'A'));
    if (k >= '0' && k <= '9')
        return static_cast<Qt::Key>(Qt::Key_0 + (k - '0'));
    // F1 is handled in the switch, so this takes the 23 keys after it: the largest offset is 23,
    // which gives Key_F24.
    if (k > static_cast<int>(Key::f1) && k < static_cast<int>(Key::f1) + 24)
        return static_cast<Qt::Key>(Qt::Key_F1 + (k - static_cast<int>(Key::f1)));
    return Qt::Key_unknown;
}

// The direction is checked before it serves as an index, so any other ScrollBar value gives null
// instead of reading outside bars.
QScrollBar* barOf(WindowId window, ScrollBar bar)
{
    const Window* w = findWindow(window);
    return w && (bar == ScrollBar::horizontal || bar == ScrollBar::vertical) ? w->bars[int(bar)].widget.data() : nullptr;
}

QWidget* popupWidget(WindowId popup)
{
    const Window* w = findWindow(popup);
    return w ? w->top.data() : nullptr;
}

// Null for an unknown dialog item or one without a control. The callers pass the result straight
// to qobject_cast, which turns null into null, so one test covers both a missing item and one of
// the wrong type.
QWidget* itemWidget(WindowId dialog, int32_t id)
{
    const WindowId item = dialogItem(dialog, id);
    const Window* w = findWindow(item);
    return w ? w->control.data() : nullptr;
}

} // namespace

void mouse(WindowId window, Mouse action, Button button, Point screen, uint32_t keyModifiers)
{
    QWindow* handle = handleOf(window);
    if (!handle)
        return;
    const QPoint local = localPoint(handle, window, screen);
    const Qt::MouseButton b = button == Button::left ? Qt::LeftButton : (button == Button::right ? Qt::RightButton : Qt::NoButton);
    const Qt::KeyboardModifiers m = qtModifiers(keyModifiers);
    switch (action) {
    case Mouse::press:
        QTest::mousePress(handle, b, m, local);
        break;
    case Mouse::move:
        // The button and the modifiers the caller passed have no effect on a move.
        QTest::mouseMove(handle, local);
        break;
    case Mouse::release:
        QTest::mouseRelease(handle, b, m, local);
        break;
    case Mouse::doubleClick:
        QTest::mouseDClick(handle, b, m, local);
        break;
    }
}

// Unlike mouse(), this sends the event straight to a widget: the one Qt finds under the point, or
// the top-level widget when there is none. The delta goes into the vertical angle, which
// handleWheelEvent reads; it drops a delta of 0.
void wheel(WindowId window, Point screen, int32_t delta, uint32_t keyModifiers)
{
    const Window* top = topLevelOf(window);
    if (!top || !top->top)
        return;
    const double ratio = pixelRatio(*top);
    const QPointF global(screen.x / ratio, screen.y / ratio);
    QWidget* target = QApplication::widgetAt(global.toPoint());
    if (!target)
        target = top->top;
    const QPointF local = target->mapFromGlobal(global);
    QWheelEvent e(local, global, QPoint(), QPoint(0, delta), Qt::NoButton, qtModifiers(keyModifiers), Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

void key(WindowId window, Key key, uint32_t keyModifiers, bool keypad)
{
    QWindow* handle = handleOf(window);
    if (!handle)
        return;
    Qt::KeyboardModifiers m = qtModifiers(keyModifiers);
    if (keypad)
        m |= Qt::KeypadModifier;
    Qt::Key k = qtKeyOf(key, keypad);
    // The window system sends Shift+Tab as a key of its own.
    if (k == Qt::Key_Tab && (m & Qt::ShiftModifier))
        k = Qt::Key_Backtab;
    QTest::keyClick(handle, k, m);
}

// Builds the key events by hand because the keycode must travel as the native scan code, where
// latinLetterAtPlace looks for it. Character 0x0417 with keycode 33 falls in the row that starts
// at 24, at index 9, and arrives as P.
void keyOfLayout(WindowId window, uint32_t character, uint32_t keycode, uint32_t keyModifiers)
{
    QWindow* handle = handleOf(window);
    if (!handle)
        return;
    // Through the window, which hands key events to its focus widget.
    const QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(&character), 1);
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, static_cast<int>(character), qtModifiers(keyModifiers), keycode, 0, 0, text);
        QApplication::sendEvent(handle, &e);
    }
}

void processEvents(int milliseconds)
{
    QApplication::processEvents();
    if (milliseconds > 0) {
        QDeadlineTimer deadline(milliseconds);
        // processEvents returns once nothing is pending, so the loop keeps calling it until the
        // deadline and timers due meanwhile fire. The time passed is at least 1 ms, since the
        // deadline may run out between the test and the call.
        while (!deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    QApplication::processEvents();
}

double devicePixelRatio(WindowId window)
{
    const Window* w = findWindow(window);
    return w ? pixelRatio(*w) : 1.0;
}

void resizeAsWindowManager(WindowId window, const Rect& rect, std::optional<Point> pointer)
{
    const Window* w = findWindow(window);
    if (!w || !w->top || !isTopLevel(*w))
        return;
    const double ratio = pixelRatio(*w);
    const Point at = pointer.value_or(Point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    // The pointer moves first and its events are run, so the backend sees the mouse in place
    // before the geometry changes.
    QCursor::setPos(toLogical(at.x, ratio), toLogical(at.y, ratio));
    QCoreApplication::processEvents();
    // The events just run may have destroyed the window, so the earlier record must not be used
    // again.
    w = findWindow(window);
    if (!w || !w->top)
        return;
    // With a virtual frame the Qt widget covers less than the window rectangle, so the frame's
    // margins come off first. A rect of 0, 0, 400, 300 with margins 8, 30, 8, 8 leaves 8, 30, 392,
    // 292.
    const Rect inner = w->virtualFrame ? Rect{rect.left + w->nc.left, rect.top + w->nc.top, rect.right - w->nc.right, rect.bottom - w->nc.bottom}
                                       : rect;
    // Set on the widget directly, past the program's own calls; for a FrameWidget, the move and
    // resize events then lead to adoptQtGeometry.
    w->top->setGeometry(toLogical(inner, ratio));
}

bool scrollBarShown(WindowId window, ScrollBar bar)
{
    const QScrollBar* b = barOf(window, bar);
    return b && b->isVisible();
}

// Qt gives the bar's place in logical pixels; the result is converted to device pixels. An empty
// rectangle when the window or the bar does not exist.
Rect scrollBarRect(WindowId window, ScrollBar bar)
{
    const QScrollBar* b = barOf(window, bar);
    const Window* w = findWindow(window);
    if (!b || !w)
        return {};
    const double ratio = pixelRatio(*w);
    const QPoint g = b->mapToGlobal(QPoint(0, 0));
    return toDevice(QRect(g, b->size()), ratio);
}

void scrollBarAction(WindowId window, ScrollBar bar, BarAction action)
{
    QScrollBar* b = barOf(window, bar);
    if (!b)
        return;
    switch (action) {
    case BarAction::lineUp:
        b->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case BarAction::lineDown:
        b->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case BarAction::pageUp:
        b->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case BarAction::pageDown:
        b->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    }
}

void dragScrollThumb(WindowId window, ScrollBar bar, std::span<const int32_t> positions)
{
    QScrollBar* b = barOf(window, bar);
    if (!b)
        return;
    // The slider must be down before the positions change, so that Qt reports them as a drag;
    // letting go afterwards emits the release.
    b->setSliderDown(true); // pressed, as the mouse on the thumb does
    for (const int32_t p : positions)
        b->setSliderPosition(p);
    b->setSliderDown(false);
}

int32_t scrollBarValue(WindowId window, ScrollBar bar)
{
    const QScrollBar* b = barOf(window, bar);
    // The slider position, not the value: the two can differ during a drag when the bar does not
    // track.
    return b ? b->sliderPosition() : 0;
}

WindowId activeModalPopup()
{
    return windowOfWidget(QApplication::activeModalWidget());
}

// Returns false when the popup is not a message box or lacks that button. The click runs its
// handlers before this returns.
bool clickMessageBoxButton(WindowId popup, DialogResult button)
{
    auto* box = qobject_cast<QMessageBox*>(popupWidget(popup));
    if (!box)
        return false;
    QMessageBox::StandardButton which = QMessageBox::Ok;
    switch (button) {
    case DialogResult::ok:
        which = QMessageBox::Ok;
        break;
    case DialogResult::cancel:
        which = QMessageBox::Cancel;
        break;
    case DialogResult::yes:
        which = QMessageBox::Yes;
        break;
    case DialogResult::no:
        which = QMessageBox::No;
        break;
    }
    QAbstractButton* b = box->button(which);
    if (!b)
        return false;
    b->click();
    return true;
}

std::string messageBoxText(WindowId popup)
{
    const auto* box = qobject_cast<QMessageBox*>(popupWidget(popup));
    return box ? box->text().toStdString() : std::string();
}

// The search goes through all descendants, so buttons inside nested button boxes count, and hidden
// ones too.
std::vector<std::string> popupButtonTexts(WindowId popup)
{
    std::vector<std::string> texts;
    if (QWidget* widget = popupWidget(popup))
        for (const QAbstractButton* b : widget->findChildren<QAbstractButton*>())
            texts.push_back(b->text().toStdString());
    return texts;
}

bool pressKeyInPopup(WindowId popup, Key key)
{
    QWidget* widget = popupWidget(popup);
    if (!widget)
        return false;
    // focusWidget() names the child that would have the focus even while the popup is not the
    // active window; a popup without one gets the key itself.
    QWidget* target = widget->focusWidget() ? widget->focusWidget() : widget;
    QTest::keyClick(target, qtKeyOf(key, false));
    return true;
}

bool closePopupWithCloseBox(WindowId popup)
{
    QWidget* widget = popupWidget(popup);
    if (!widget)
        return false;
    // The popup may refuse to close, so true means that closing was asked for, not that it
    // happened.
    widget->close();
    return true;
}

bool clickDialogItem(WindowId dialog, int32_t id)
{
    auto* button = qobject_cast<QAbstractButton*>(itemWidget(dialog, id));
    if (!button)
        return false;
    // Qt ignores a click on a disabled button, yet the result is still true: it tells that the
    // button was found.
    button->click();
    return true;
}

bool typeIntoDialogItem(WindowId dialog, int32_t id, std::string_view text)
{
    auto* edit = qobject_cast<QLineEdit*>(itemWidget(dialog, id));
    if (!edit)
        return false;
    edit->setFocus();
    // Typed key by key at the cursor, so existing text stays unless it is selected, and the edit's
    // own input checks apply.
    QTest::keyClicks(edit, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return true;
}

bool dialogItemTextFits(WindowId dialog, int32_t id)
{
    QWidget* w = itemWidget(dialog, id);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        QString text = label->text();
        // A label treats & as a mnemonic mark only when it has a buddy; otherwise the mark is
        // drawn and must be measured. The pattern drops each & not followed by another, so "A &&
        // &B" becomes "A & B".
        if (label->buddy())
            text.remove(QRegularExpression("&(?!&)"));
        const QFontMetrics m = label->fontMetrics();
        // The width is fixed at the label's and the height practically unlimited, so the result is
        // the height the wrapped text needs.
        if (label->wordWrap())
            return m.boundingRect(QRect(0, 0, label->width(), 100000), Qt::TextWordWrap, text).height() <= label->height();
        return m.horizontalAdvance(text) <= label->width() && m.height() <= label->height();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        QString text = button->text();
        text.remove(QRegularExpression("&(?!&)"));
        const QFontMetrics m = button->fontMetrics();
        // Width the style takes beside the text: the indicator and its gap for a check box, a
        // margin on each side for other buttons. With a margin of 6, a 70 pixel text needs 82 and
        // does not fit a button of 80.
        int extra = 0;
        if (qobject_cast<QCheckBox*>(button))
            extra = button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                    button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        else
            extra = 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        return m.horizontalAdvance(text) + extra <= button->width() && m.height() <= button->height();
    }
    return false;
}

bool acceptFileDialog(WindowId popup, std::string_view name)
{
    auto* dialog = qobject_cast<QFileDialog*>(popupWidget(popup));
    if (!dialog)
        return false;
    // The object name Qt gives the file name field of its own file dialog; without such a child
    // the function gives up.
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!edit)
        return false;
    edit->setText(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    // Queued, so the dialog accepts when the event loop next runs, after this function has
    // returned. A caller must let events run before it looks at the outcome.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    return true;
}

uint32_t renderedPixel(WindowId window, Point client)
{
    const Window* w = findWindow(window);
    // A status bar is the whole bar, not just its text.
    QWidget* widget = w ? (w->control && w->kind != WindowKind::statusBar ? w->control.data() : w->top.data()) : nullptr;
    // Real colours are masked to 24 bits below, so 0xFFFFFFFF cannot be mistaken for one.
    if (!widget)
        return 0xFFFFFFFF;
    // Paints the widget anew rather than reading the screen. The image is in device pixels, as
    // client is.
    const QImage image = widget->grab().toImage();
    const double ratio = image.devicePixelRatio();
    // A control's client area starts inside its own frame, in logical pixels. Contents at 1 with
    // ratio 1.5 round to 2, so client x 10 reads column 12.
    const QPoint origin = w->kind == WindowKind::dialogControl ? widget->contentsRect().topLeft() : QPoint(0, 0);
    const int x = static_cast<int>(std::lround(origin.x() * ratio)) + client.x;
    const int y = static_cast<int>(std::lround(origin.y() * ratio)) + client.y;
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return 0xFFFFFFFF;
    return image.pixel(x, y) & 0x00FFFFFF;
}

uint32_t renderedPixelWithAlpha(WindowId window, Point client)
{
    const Window* w = findWindow(window);
    QWidget* widget = w ? w->top.data() : nullptr;
    if (!widget)
        return 0;
    const double ratio = widget->devicePixelRatioF();
    QImage image((QSizeF(widget->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // Starts fully transparent, so pixels the widget does not paint keep alpha 0.
    image.fill(Qt::transparent);
    widget->render(&image);
    if (client.x < 0 || client.y < 0 || client.x >= image.width() || client.y >= image.height())
        return 0;
    return image.pixel(client.x, client.y);
}

// Reads what the last painting left in the backing store without causing a new one, unlike
// renderedPixel.
uint32_t storedPixel(WindowId topLevel, Point at)
{
    const Window* w = findWindow(topLevel);
    QBackingStore* store = w && w->top ? w->top->backingStore() : nullptr;
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    // The cast below holds only for a store that paints into a QImage, so any other kind of device
    // is turned away first.
    if (!device || device->devType() != QInternal::Image)
        return 0xFFFFFFFF;
    const auto* image = static_cast<const QImage*>(device);
    if (at.x < 0 || at.y < 0 || at.x >= image->width() || at.y >= image->height())
        return 0xFFFFFFFF;
    return image->pixel(at.x, at.y) & 0x00FFFFFF;
}

WindowId ownerShownWith(WindowId window)
{
    const Window* w = findWindow(window);
    const QWindow* handle = w && w->top ? w->top->windowHandle() : nullptr;
    const QWindow* parent = handle ? handle->transientParent() : nullptr;
    for (WindowId other : allWindows()) {
        const Window* o = findWindow(other);
        // parent is tested as well: a window without a native handle would otherwise equal a null
        // parent and be reported as the owner.
        if (parent && o && o->top && o->top->windowHandle() == parent)
            return other;
    }
    return noWindow;
}

bool isPopupOfOwner(WindowId window)
{
    const Window* w = findWindow(window);
    if (!w || !w->top || !w->top->isWindow())
        return false;
    const Qt::WindowType type = w->top->windowType();
    return (type == Qt::ToolTip || type == Qt::Popup) && ownerShownWith(window) != noWindow;
}

int systemMovesAsked()
{
    // The qualifier is needed: inside this function the plain name means the function itself.
    return qtBackend::systemMovesAsked;
}

int systemResizesAsked()
{
    return qtBackend::systemResizesAsked;
}

int presentDrawCalls()
{
    return presentDraws;
}

bool showToolbarTip(WindowId toolbar, Point client)
{
    Window* w = findWindow(toolbar);
    if (!w || !w->client)
        return false;
    const double ratio = pixelRatio(*w);
    const QPoint local(toLogical(client.x, ratio), toLogical(client.y, ratio));
    // Passes the local and global points as ClientWidget does for a tooltip event, but without
    // waiting for the mouse to rest.
    return qtBackend::showToolbarTip(*w, local, w->client->mapToGlobal(local));
}

std::string toolTipText()
{
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
}

CursorId cursorShown(WindowId window)
{
    const Window* w = findWindow(window);
    if (!w || !w->client)
        return noCursor;
    switch (w->client->cursor().shape()) {
    case Qt::ArrowCursor:
        return 0;
    case Qt::CrossCursor:
        return 1;
    case Qt::WaitCursor:
        return 2;
    case Qt::BitmapCursor:
        // Qt's shape does not tell created cursors apart, so the id comes from the backend's
        // current cursor, not from this window.
        return currentCursorId();
    default:
        return noCursor;
    }
}

int soundsStarted()
{
    // Without the qualifier this would call itself without end.
    return qtBackend::soundsStarted();
}

bool audioOutputAvailable()
{
    // playSound returns before it starts a sink when this device is null, so soundsStarted() does
    // not grow then.
    return !QMediaDevices::defaultAudioOutput().isNull();
}

} // namespace qtTesting
