// controls.cpp: the toolbar (button logic without drawing) and the status bar.
#include "platform/qt/backend.h"

#include "platform/common/common.h"

#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QStatusBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace qtBackend {

// The shared toolbar logic gets every message first. Its answer is an optional, so a handled
// message whose result is 0 still counts as handled and goes no further. Mouse moves that it
// leaves alone stop here, and the rest gets the default treatment.
intptr_t toolbarProc(WindowId window, const Message& m)
{
    if (const std::optional<intptr_t> handled = common::toolbarMessage(window, m))
        return *handled;
    if (m.kind == MessageKind::mouseMove)
        return 0; // tooltips come from Qt's help events
    return defaultWindowProc(window, m);
}

namespace {

// Whether there is a grip depends on the parent, not on the bar: its style and whether its
// top-level widget is maximized. A parent that is gone or has no top widget means no grip.
// Painting and hit testing both ask here, so a grip that isn't drawn can't be dragged either.
bool gripActive(const Window& bar)
{
    const Window* parent = findWindow(bar.parent);
    return parent && parent->top && common::sizeGripActive(parent->style, parent->top->isMaximized());
}

// The result is in the bar's client coordinates, in device pixels. The scroll bar width passed
// here is also what statusBarProc hit-tests with and what createStatusBar keeps free of text, so
// the three have to change together.
Rect gripOf(const Window& bar)
{
    const Rect c = clientRectOf(bar);
    return common::sizeGripRect({c.width(), c.height()}, systemMetric(SystemMetric::vScrollWidth));
}

// Qt draws the bar and its text; the grip is ours, so that dragging it goes
// through the parent's sizing rules rather than Qt's own resizing.
class StatusBarWidget : public QStatusBar {
public:
    explicit StatusBarWidget(WindowId window) : bar(window) { setSizeGripEnabled(false); }

    // The parts after the first, at the bar's right.
    std::vector<QPointer<QLabel>> parts;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // Qt paints first, so that the grip ends up on top of the bar's background and frames.
        QStatusBar::paintEvent(e);
        const Window* w = findWindow(bar);
        if (!w || !gripActive(*w))
            return;
        const Rect grip = gripOf(*w);
        const double ratio = pixelRatio(*w);
        QImage image(grip.width(), grip.height(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return;
        // Pixels that the grip drawing doesn't touch stay transparent and let the bar show
        // through.
        image.fill(Qt::transparent);
        Surface s;
        s.width = image.width();
        s.height = image.height();
        // The surface runs bottom-up over Qt's top-down image: pixels points at the last row and a
        // negative rowBytes steps upwards. With 16 rows of 64 bytes it starts at offset 960 and
        // reaches 0 after 15 steps.
        s.rowBytes = -static_cast<int32_t>(image.bytesPerLine());
        s.pixels = image.bits() + static_cast<ptrdiff_t>(s.height - 1) * image.bytesPerLine();
        // The image has an alpha channel, so each colour needs full alpha to be visible. At full
        // alpha, premultiplied and plain colour values are the same.
        constexpr uint32_t opaque = 0xFF000000u;
        common::drawSizeGrip(s, {0, 0, grip.width(), grip.height()}, opaque | pixelFromRgb(systemColour(SystemColour::buttonHighlight)),
                             opaque | pixelFromRgb(systemColour(SystemColour::buttonShadow)), ratio);
        // The image was drawn in device pixels while the painter works in logical ones. At ratio 2
        // a 32-pixel image then covers 16 logical units, and the position below is divided by the
        // same ratio.
        image.setDevicePixelRatio(ratio);
        QPainter p(this);
        p.drawImage(QPointF(grip.left / ratio, grip.top / ratio), image);
    }

private:
    WindowId bar;
};

// Accepts null, so callers can pass a lookup result straight in. The bar widget is a direct child
// of the client widget, where the layout in createStatusBar puts it.
StatusBarWidget* statusWidgetOf(const Window* w)
{
    if (!w || w->kind != WindowKind::statusBar || !w->client)
        return nullptr;
    // The class has no Q_OBJECT macro, so qobject_cast can't be used to find it.
    for (QObject* child : w->client->children())
        if (auto* status = dynamic_cast<StatusBarWidget*>(child))
            return status;
    return nullptr;
}

// Part 0 is the stretching text label kept in the window's control; part n after it is parts[n -
// 1]. With two extra parts, 0 to 2 are valid and 3 gives null. The label itself may also be gone,
// so callers check for null.
QLabel* statusPartLabel(const Window* w, int32_t part)
{
    if (part == 0)
        return w && w->kind == WindowKind::statusBar ? qobject_cast<QLabel*>(w->control.data()) : nullptr;
    StatusBarWidget* status = statusWidgetOf(w);
    if (!status || part < 0 || part > static_cast<int32_t>(status->parts.size()))
        return nullptr;
    return status->parts[static_cast<size_t>(part - 1)].data();
}

// A label's text sits inside the item frame the style draws and the
// label's own margin, on each side.
constexpr int statusPartPadding = 6;

} // namespace

intptr_t statusBarProc(WindowId window, const Message& m)
{
    const Window* w = findWindow(window);
    if (!w)
        return defaultWindowProc(window, m);
    switch (m.kind) {
    case MessageKind::ncHitTest: {
        const Rect c = clientRectOf(*w);
        // Hit-test messages carry screen coordinates, while the grip is laid out in client ones.
        const Point client = screenToClient(window, {m.x, m.y});
        return static_cast<intptr_t>(common::statusBarHitTest({c.width(), c.height()}, client,
                                                              systemMetric(SystemMetric::vScrollWidth), gripActive(*w)));
    }
    case MessageKind::ncLeftDown:
    case MessageKind::ncLeftUp:
        // The grip is the parent's corner: the parent sizes itself.
        if (static_cast<HitTest>(m.id) == HitTest::bottomRight)
            return sendMessage(w->parent, m);
        break;
    default:
        break;
    }
    return defaultWindowProc(window, m);
}

// True means that a tip is now showing. Between buttons, or over one without text, an earlier tip
// is hidden, so it can't linger for the wrong button.
bool showToolbarTip(Window& w, QPoint logicalPos, QPoint globalLogical)
{
    const common::Toolbar* t = w.toolbar.get();
    if (!t)
        return false;
    const double ratio = pixelRatio(w);
    const Point size = t->buttonSize;
    // Qt reports the mouse in logical pixels, but button sizes are device pixels. At ratio 2, a
    // mouse at x 30 is tested at 60.
    const int32_t i = common::toolbarButtonAt(*t, {toDevice(logicalPos.x(), ratio), toDevice(logicalPos.y(), ratio)});
    if (i < 0) {
        QToolTip::hideText();
        return false;
    }
    const WindowId id = w.id;
    // The window is looked up again by its id after this call, and w isn't used any more, so a
    // window destroyed while the text was being fetched does no harm.
    const std::string text = common::toolbarToolTip(id, i);
    Window* again = findWindow(id);
    if (!again || text.empty()) {
        QToolTip::hideText();
        return false;
    }
    // Button 2 of 24-pixel buttons spans 48 to 72. Qt hides the tip once the mouse leaves this
    // rectangle.
    const QRect button = toLogical(Rect{i * size.x, 0, (i + 1) * size.x, size.y}, ratio);
    QToolTip::showText(globalLogical, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), again->client, button);
    return true;
}

} // namespace qtBackend

using namespace qtBackend;

WindowId createToolbar(WindowId parent, int32_t id, const Rect& rect, Point buttonSize, std::span<const int32_t> commands)
{
    // The arguments are checked before there is a window, so a refusal leaves nothing to undo.
    std::optional<common::Toolbar> state = common::makeToolbar(buttonSize, commands);
    if (!state)
        return noWindow;
    WindowSpec spec;
    spec.parent = parent;
    spec.style = common::toolbarStyle;
    spec.rect = rect;
    spec.controlId = id;
    spec.proc = toolbarProc;
    spec.title = "Toolbar";
    const WindowId toolbar = createWindowOfKind(spec, WindowKind::toolbar);
    Window* w = findWindow(toolbar);
    if (!w)
        return noWindow;
    // The state is attached only after the window exists; until then toolbarState returns null for
    // it. Hence the repaint request that follows.
    w->toolbar = std::make_unique<common::Toolbar>(std::move(*state));
    invalidateRect(toolbar, std::nullopt, false);
    return toolbar;
}

// Gives the shared code its state. The Window record owns it, so the pointer must not be kept
// beyond the toolbar's life.
common::Toolbar* common::toolbarState(WindowId toolbar)
{
    Window* w = findWindow(toolbar);
    return w && w->kind == WindowKind::toolbar ? w->toolbar.get() : nullptr;
}

WindowId createStatusBar(WindowId parent, int32_t id, bool visible)
{
    Window* p = findWindow(parent);
    if (!p || !p->client)
        return noWindow;
    // As tall as the desktop's status bars: its text line and a thin border.
    auto* probe = new QStatusBar;
    const double ratio = pixelRatio(*p);
    // With a font 17 high the bar is at least 25 logical pixels, which makes 50 device pixels at
    // ratio 2. The probe is never shown and serves only for measuring.
    const int logicalHeight = std::max(probe->sizeHint().height(), probe->fontMetrics().height() + 8);
    delete probe;
    const int32_t height = toDevice(logicalHeight, ratio);
    const Rect c = clientRectOf(*p);
    WindowSpec spec;
    spec.parent = parent;
    spec.style = WindowStyle::child | WindowStyle::clipSiblings | (visible ? WindowStyle::visible : 0u);
    spec.rect = {0, c.height() - height, c.width(), c.height()};
    spec.controlId = id;
    spec.proc = statusBarProc;
    const WindowId bar = createWindowOfKind(spec, WindowKind::statusBar);
    Window* w = findWindow(bar);
    if (!w || !w->client)
        return noWindow;
    auto* layout = new QVBoxLayout(w->client);
    layout->setContentsMargins(0, 0, 0, 0);
    // Created without a parent; adding it to the layout makes it a child of the client widget,
    // which is where statusWidgetOf searches.
    auto* status = new StatusBarWidget(bar);
    // The text stays clear of the grip.
    status->setContentsMargins(0, 0, toLogical(systemMetric(SystemMetric::vScrollWidth), ratio), 0);
    auto* label = new QLabel;
    // The stretch factor gives this label all the width that the fixed parts on the right leave
    // over.
    status->addWidget(label, 1);
    layout->addWidget(status);
    w->control = label;
    return bar;
}

void setStatusText(WindowId statusBar, std::string_view text)
{
    Window* w = findWindow(statusBar);
    if (!w || w->kind != WindowKind::statusBar)
        return;
    // The title is the copy that statusText returns, so reading back doesn't depend on the label.
    w->title = std::string(text);
    if (auto* label = qobject_cast<QLabel*>(w->control.data()))
        label->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::string statusText(WindowId statusBar)
{
    const Window* w = findWindow(statusBar);
    return w && w->kind == WindowKind::statusBar ? w->title : std::string();
}

// The widths are device pixels for the parts after the first. Labels that remain keep their text,
// and an empty span removes all the extra parts.
void setStatusParts(WindowId statusBar, std::span<const int32_t> widths)
{
    Window* w = findWindow(statusBar);
    StatusBarWidget* status = statusWidgetOf(w);
    if (!status)
        return;
    const double ratio = pixelRatio(*w);
    // Removal goes from the end, so the remaining parts keep their numbers. Deleting a label that
    // is already gone is a harmless delete of null.
    while (status->parts.size() > widths.size()) {
        delete status->parts.back().data();
        status->parts.pop_back();
    }
    while (status->parts.size() < widths.size()) {
        auto* label = new QLabel;
        label->setIndent(statusPartPadding / 2);
        status->addPermanentWidget(label);
        status->parts.emplace_back(label);
    }
    for (size_t i = 0; i < widths.size(); ++i)
        if (QLabel* label = status->parts[i].data())
            label->setFixedWidth(std::max(toLogical(widths[i], ratio), 0));
}

// The first part always counts for a status bar, so the result is 0 only when the window isn't
// one.
int32_t statusPartCount(WindowId statusBar)
{
    const Window* w = findWindow(statusBar);
    if (!w || w->kind != WindowKind::statusBar)
        return 0;
    const StatusBarWidget* status = statusWidgetOf(w);
    return 1 + (status ? static_cast<int32_t>(status->parts.size()) : 0);
}

void setStatusPartText(WindowId statusBar, int32_t part, std::string_view text)
{
    // Part 0 goes through setStatusText so that the stored title and the label stay in step.
    if (part == 0) {
        setStatusText(statusBar, text);
        return;
    }
    if (QLabel* label = statusPartLabel(findWindow(statusBar), part))
        label->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::string statusPartText(WindowId statusBar, int32_t part)
{
    if (part == 0)
        return statusText(statusBar);
    const QLabel* label = statusPartLabel(findWindow(statusBar), part);
    return label ? label->text().toStdString() : std::string();
}

// Measures with the first part's font and returns device pixels, the unit setStatusParts takes. A
// text 40 wide in a label without a frame needs 40 + 12 + 0 + 4 = 56 logical pixels, or 112 at
// ratio 2.
int32_t statusPartWidth(WindowId statusBar, std::string_view text)
{
    const Window* w = findWindow(statusBar);
    const QLabel* label = statusPartLabel(w, 0);
    if (!label)
        return 0;
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The text, the label's indent each side and the item's frame.
    const int logical = label->fontMetrics().horizontalAdvance(s) + 2 * statusPartPadding + 2 * label->frameWidth() + 4;
    return toDevice(logical, pixelRatio(*w));
}
