// dialogs.cpp: dialogs built from templates in dialog units with real Qt controls, run modally.
#include "platform/qt/popups.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <cmath>
#include <cstring>

namespace qtBackend {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString utf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Escape and the close box become close messages; the dialog ends only
// through endDialog, never by Qt's own accept or reject.
class DialogWidget : public QDialog {
public:
    DialogWidget(WindowId window, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), id(window)
    {
    }

    // QDialog calls this for Escape. The base version isn't called, so the dialog stays open until
    // its procedure decides.
    void reject() override { requestClose(); }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // An ignored close event leaves the widget visible; runModalDialog hides it once the loop
        // has ended.
        e->ignore();
        requestClose();
    }

private:
    void requestClose()
    {
        // The widget can outlive its Window record, and then there is nobody left to ask.
        if (!findWindow(id))
            return;
        Message m;
        m.kind = MessageKind::close;
        sendMessage(id, m);
    }

    WindowId id;
};

// A static image control: shows the Surface it was given, which the dialog
// procedure rewrites and invalidates (the finish dialog's ripple).
class ImageControl : public QFrame {
public:
    ImageControl(WindowId control, bool centred, QWidget* parent) : QFrame(parent), item(control), centre(centred) {}

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QFrame::paintEvent(e);
        // The surface is looked up on every paint and never owned here. Without one, or with a
        // depth other than 24 or 32 bits, only the frame appears.
        const Window* w = findWindow(item);
        const Surface* s = w ? w->image : nullptr;
        if (!s || !s->pixels || s->width <= 0 || s->height <= 0 || (s->bitsPerPixel != 32 && s->bitsPerPixel != 24))
            return;
        const QImage::Format format = s->bitsPerPixel == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888;
        // The copy is kept between paints and reallocated only when size or depth changes, which
        // keeps repeated repaints cheap.
        if (picture.width() != s->width || picture.height() != s->height || picture.format() != format)
            picture = QImage(s->width, s->height, format);
        // Top-down rows for Qt, copied rather than handed over with a negative stride.
        const size_t bytes = static_cast<size_t>(s->width) * static_cast<size_t>(s->bitsPerPixel / 8);
        // Only the pixels of each row are copied, since the padding may differ on the two sides: 5
        // pixels at 24 bits are 15 bytes, in a Qt row of 16.
        for (int32_t y = 0; y < s->height; ++y)
            std::memcpy(picture.scanLine(y), surfaceRow(*s, y), bytes);
        // One surface pixel becomes one device pixel, so the picture isn't stretched on a scaled
        // screen.
        const double ratio = devicePixelRatioF();
        picture.setDevicePixelRatio(ratio);
        const QRect area = contentsRect();
        QPointF at = area.topLeft();
        // The surface size is turned into logical pixels first: 120 pixels at ratio 2 take 60, so
        // in an area 100 wide the offset is 20. A picture larger than the area gets a negative
        // offset and is clipped evenly on both sides.
        if (centre)
            at += QPointF((area.width() - s->width / ratio) / 2.0, (area.height() - s->height / ratio) / 2.0);
        QPainter p(this);
        p.setClipRect(area);
        p.drawImage(at, picture);
        keepOpaque(p, QRegion(area) & e->region());
    }

private:
    WindowId item;
    bool centre;
    QImage picture;
};

// Searches only the dialog's own controls. If several share an id, the first one found wins.
Window* itemOf(WindowId dialog, int32_t id)
{
    for (WindowId each : childrenOf(dialog)) {
        Window* w = findWindow(each);
        if (w && w->kind == WindowKind::dialogControl && w->controlId == id)
            return w;
    }
    return nullptr;
}

// The product is formed in double, so it can't overflow 32 bits, and halves round away from zero:
// 5 * 6 / 4 = 7.5 gives 8. The divisor must not be 0.
int32_t mulDiv(int32_t a, int32_t b, int32_t c)
{
    return static_cast<int32_t>(std::lround(static_cast<double>(a) * b / c));
}

// A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
// height: with a base of 8 by 16, 50 by 14 units become 100 by 28 pixels. Edges are rounded rather
// than sizes, so controls that touch in units still touch in pixels.
Rect dialogToPixels(const Rect& units, Point base)
{
    return {mulDiv(units.left, base.x, 4), mulDiv(units.top, base.y, 8), mulDiv(units.right, base.x, 4),
            mulDiv(units.bottom, base.y, 8)};
}

// The parent owns the returned widget. The handlers capture window ids instead of Window pointers,
// and each connection ends with its widget.
QWidget* makeControl(const DialogControl& c, WindowId dialog, WindowId item, QWidget* parent)
{
    switch (c.kind) {
    case ControlKind::image: {
        auto* image = new ImageControl(item, c.style & ControlStyle::centreImage, parent);
        if (c.style & ControlStyle::sunken) {
            image->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            image->setLineWidth(1);
        }
        return image;
    }
    case ControlKind::label: {
        auto* label = new QLabel(utf8(c.text), parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // A label of two lines or more breaks its text between words.
        label->setWordWrap(c.rect.height() >= 16);
        return label;
    }
    case ControlKind::checkBox: {
        auto* box = new QCheckBox(utf8(c.text), parent);
        // The clicked signal comes from the user and not from setChecked, so checkDialogButton
        // doesn't send the procedure a command.
        QObject::connect(box, &QCheckBox::clicked, box, [dialog, item, id = c.id] {
            Message m;
            m.kind = MessageKind::command;
            m.id = id;
            m.from = item;
            sendMessage(dialog, m);
        });
        return box;
    }
    case ControlKind::pushButton:
    case ControlKind::defaultPushButton: {
        auto* button = new QPushButton(utf8(c.text), parent);
        button->setDefault(c.kind == ControlKind::defaultPushButton);
        QObject::connect(button, &QPushButton::clicked, button, [dialog, item, id = c.id] {
            Message m;
            m.kind = MessageKind::command;
            m.id = id;
            m.from = item;
            sendMessage(dialog, m);
        });
        return button;
    }
    case ControlKind::edit: {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(c.style & ControlStyle::border);
        edit->setText(utf8(c.text));
        // Like clicked above, textEdited is silent when the program sets the text, so a procedure
        // may call setDialogItemText while handling this notification without setting it off
        // again. The value tells an edit from a plain command.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [dialog, item, id = c.id] {
            Message m;
            m.kind = MessageKind::command;
            m.id = id;
            m.value = editChangedNotification;
            m.from = item;
            sendMessage(dialog, m);
        });
        return edit;
    }
    }
    // A kind outside the cases still gets a widget, because the caller uses the result without a
    // null check.
    return new QWidget(parent);
}

} // namespace

// Turns a close message into a cancel result and returns 1 for handled; everything else returns 0.
intptr_t dialogDefault(WindowId dialog, const Message& m)
{
    if (m.kind == MessageKind::close) {
        endDialog(dialog, static_cast<int32_t>(DialogResult::cancel));
        return 1;
    }
    return 0;
}

} // namespace qtBackend

using namespace qtBackend;

namespace {

double screenPixelRatio()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

// The average character of the desktop's UI font in layout pixels, as the
// other platform measures its dialog font: the 52 letters, halved and
// rounded. Measured unscaled, so that a dialog on a scaled screen is the
// unscaled one larger, not one laid out on other roundings.
Point layoutBaseUnits()
{
    // Without an application object there is no font to measure, so fixed units stand in.
    if (!QApplication::instance())
        return {8, 16};
    const QFontMetricsF fm(QApplication::font());
    const double letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average width, and adding 1 before halving rounds it: letters
    // 390 wide give 15, then 16 / 2 = 8.
    const int32_t x = (static_cast<int32_t>(letters / 26) + 1) / 2;
    const int32_t y = static_cast<int32_t>(std::lround(fm.height()));
    return {std::max(x, 1), std::max(y, 1)};
}

} // namespace

// These are the layout units scaled to device pixels: 8 by 16 at ratio 1.5 becomes 12 by 24. The
// dialog itself is laid out with the unscaled units, since Qt does its own scaling.
Point dialogBaseUnits()
{
    const Point base = layoutBaseUnits();
    const double ratio = screenPixelRatio();
    if (ratio == 1)
        return base;
    return {static_cast<int32_t>(std::lround(base.x * ratio)), static_cast<int32_t>(std::lround(base.y * ratio))};
}

// Builds the records and widgets, places the dialog, lets the procedure initialise it, then blocks
// in a nested loop until endDialog. It returns the value given to endDialog, or -1 if the dialog
// couldn't start or went away without one. Messages sent on the way can destroy windows, so
// records are looked up again by id after such steps.
int32_t runModalDialog(WindowId owner, const DialogTemplate& tpl, DialogProc proc, void* parameter)
{
    if (!QApplication::instance() || quitRequested())
        return -1;
    Window& w = addWindow(WindowKind::dialog);
    const WindowId id = w.id;
    w.parent = findWindow(owner) ? owner : noWindow;
    w.style = WindowStyle::popup | WindowStyle::caption | WindowStyle::systemMenu;
    w.title = tpl.title;
    w.dialog = std::make_unique<DialogState>();
    w.dialog->proc = proc;
    w.dialog->parameter = parameter;
    const int32_t fw = systemMetric(SystemMetric::frameWidth);
    const int32_t fh = systemMetric(SystemMetric::frameHeight);
    // The frame margins come from the system metrics and are added to the client size when the
    // dialog is placed below.
    w.nc = {fw, fh + systemMetric(SystemMetric::captionHeight), fw, fh};
    w.virtualFrame = true;

    // Watched: the dialog may outlive its Window record when its owner goes.
    QPointer<DialogWidget> d = new DialogWidget(id, ownerWidget(owner));
    w.top = d;
    w.client = d;
    tagWidget(d, id);
    d->setWindowTitle(utf8(tpl.title));
    // Laid out in layout pixels, which Qt's geometry is in.
    const Point base = layoutBaseUnits();
    const Rect size = dialogToPixels({0, 0, tpl.rect.width(), tpl.rect.height()}, base);
    d->setFixedSize(std::max(1, size.width()), std::max(1, size.height()));

    // Keeps the template's order, which the mnemonic and first-focus searches below rely on. The
    // entries point into tpl, which has to stay unchanged during the call.
    std::vector<std::pair<const DialogControl*, QWidget*>> made;
    for (const DialogControl& c : tpl.controls) {
        Window& item = addWindow(WindowKind::dialogControl);
        item.parent = id;
        item.style = WindowStyle::child | WindowStyle::visible;
        item.controlId = c.id;
        item.title = c.text;
        QWidget* widget = makeControl(c, id, item.id, d);
        tagWidget(widget, item.id);
        const Rect r = dialogToPixels(c.rect, base);
        widget->setGeometry(r.left, r.top, r.width(), r.height());
        // Tab reaches only controls with the tab stop style; the others take focus by click.
        // Labels and images then lose focus altogether, whatever their style.
        widget->setFocusPolicy((c.style & ControlStyle::tabStop) ? Qt::StrongFocus : Qt::ClickFocus);
        if (c.kind == ControlKind::label || c.kind == ControlKind::image)
            widget->setFocusPolicy(Qt::NoFocus);
        item.top = widget;
        item.client = widget;
        item.control = widget;
        made.emplace_back(&c, widget);
    }
    // A label's mnemonic moves the focus to the control after it.
    for (size_t i = 0; i < made.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(made[i].second);
        if (!label)
            continue;
        for (size_t j = i + 1; j < made.size(); ++j)
            if (made[j].second->focusPolicy() != Qt::NoFocus) {
                // Only the nearest later control that can take focus is used, so images and
                // further labels in between are skipped.
                label->setBuddy(made[j].second);
                break;
            }
    }

    // Proposed place: centred over the owner, or on the screen.
    const Point screen = screenSize();
    Rect area{0, 0, screen.x, screen.y};
    if (findWindow(owner))
        area = windowRect(owner);
    const int32_t width = size.width() + w.nc.left + w.nc.right;
    const int32_t height = size.height() + w.nc.top + w.nc.bottom;
    // An owner at 100 that is 600 wide and a dialog 300 wide give 100 + 300 / 2 = 250. A dialog
    // wider than its owner sticks out equally on both sides.
    const int32_t left = area.left + (area.width() - width) / 2;
    const int32_t top = area.top + (area.height() - height) / 2;
    moveWindow(id, {left, top, left + width, top + height}, false);
    if (Window* again = findWindow(id))
        offerPopupToHook(*again);

    // Sent before this function shows the dialog, so the procedure can fill in the controls
    // unseen. It may already call endDialog here; the loop is then skipped and the result still
    // returned.
    Message init;
    init.kind = MessageKind::initDialog;
    init.data = parameter;
    sendMessage(id, init);

    // Chosen after initialisation, so a control that the procedure has just disabled is passed
    // over.
    QWidget* firstFocus = nullptr;
    for (const auto& entry : made)
        if (entry.second->focusPolicy() == Qt::StrongFocus && entry.second->isEnabled()) {
            firstFocus = entry.second;
            break;
        }

    int32_t result = -1;
    Window* running = findWindow(id);
    if (running && running->dialog && !running->dialog->ended) {
        // Ends any mouse capture first, as a drag still in progress would keep the mouse away from
        // the dialog.
        sendCancelMode();
        // Remembered so that an owner that was already disabled, for instance by an outer dialog,
        // isn't enabled by this one.
        const bool ownerWasEnabled = isWindowEnabled(owner);
        if (findWindow(owner))
            enableWindow(owner, false);
        d->setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        // The loop lives on the stack, and this pointer is how endDialog reaches it. It is cleared
        // again after the loop so that it can't dangle.
        running->dialog->loop = &loop;
        registerLoop(&loop);
        enterModal();
        d->show();
        if (firstFocus)
            firstFocus->setFocus(Qt::TabFocusReason);
        // Showing the dialog or moving the focus may already have ended it. A quit before exec has
        // no effect on a QEventLoop, so entering it then would block with nothing left to end it.
        if (Window* again = findWindow(id); again && again->dialog && !again->dialog->ended && !quitRequested())
            loop.exec();
        leaveModal();
        unregisterLoop(&loop);
        if (Window* again = findWindow(id); again && again->dialog)
            again->dialog->loop = nullptr;
        // The owner is enabled before the dialog is hidden, because a disabled window couldn't
        // take the activation back.
        if (findWindow(owner) && ownerWasEnabled)
            enableWindow(owner, true);
    }
    // If the loop stopped for another reason, such as a quit request, ended is still false and the
    // result stays -1.
    if (Window* again = findWindow(id); again && again->dialog && again->dialog->ended)
        result = again->dialog->result;
    if (d)
        d->hide();
    activateOwnerAgain(owner, d);
    popupGone(id);
    destroyWindowTree(id);
    // Deletion waits for the event loop, as events for the widget may still be pending. The
    // pointer is null if the widget has already gone along with its parent.
    if (d)
        d->deleteLater();
    return result;
}

// Only records the result and stops the loop; runModalDialog does the teardown after its loop
// returns, so a procedure can go on using the dialog after this call. During initialisation there
// is no loop yet, and the flag alone is enough.
void endDialog(WindowId dialog, int32_t result)
{
    Window* w = findWindow(dialog);
    if (!w || !w->dialog)
        return;
    w->dialog->result = result;
    w->dialog->ended = true;
    if (w->dialog->loop)
        w->dialog->loop->quit();
}

WindowId dialogItem(WindowId dialog, int32_t id)
{
    const Window* item = itemOf(dialog, id);
    return item ? item->id : noWindow;
}

void checkDialogButton(WindowId dialog, int32_t id, bool checked)
{
    Window* item = itemOf(dialog, id);
    if (auto* button = item ? qobject_cast<QAbstractButton*>(item->control.data()) : nullptr)
        button->setChecked(checked);
}

bool isDialogButtonChecked(WindowId dialog, int32_t id)
{
    Window* item = itemOf(dialog, id);
    const auto* button = item ? qobject_cast<QAbstractButton*>(item->control.data()) : nullptr;
    return button && button->isChecked();
}

void setDialogItemText(WindowId dialog, int32_t id, std::string_view text)
{
    Window* item = itemOf(dialog, id);
    if (!item)
        return;
    // The title is updated for every kind of control, while only labels, buttons and edits also
    // show the text.
    item->title = std::string(text);
    QWidget* control = item->control;
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(utf8(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(utf8(text));
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(utf8(text));
}

// Asks the widget first, since what the user types into an edit never reaches the stored title.
// The title serves for controls without text of their own, such as images.
std::string dialogItemText(WindowId dialog, int32_t id)
{
    Window* item = itemOf(dialog, id);
    if (!item)
        return {};
    QWidget* control = item->control;
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text().toStdString();
    return item->title;
}

void enableDialogItem(WindowId dialog, int32_t id, bool enable)
{
    if (Window* item = itemOf(dialog, id))
        enableWindow(item->id, enable);
}

void setEditLimit(WindowId dialog, int32_t id, int32_t characters)
{
    Window* item = itemOf(dialog, id);
    // A limit of 0 or less means QLineEdit's own default of 32767. Text already longer than a new
    // limit is cut.
    if (auto* edit = item ? qobject_cast<QLineEdit*>(item->control.data()) : nullptr)
        edit->setMaxLength(characters > 0 ? characters : 32767);
}

// Only the pointer is stored: the caller keeps ownership, and the surface must stay alive until it
// is replaced or the dialog is gone. Null leaves just the frame.
void setDialogItemImage(WindowId dialog, int32_t id, const Surface* image)
{
    Window* item = itemOf(dialog, id);
    if (!item)
        return;
    item->image = image;
    if (item->top)
        item->top->update();
}
