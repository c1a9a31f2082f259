// controls.cpp: the toolbar (button logic without drawing) and the status bar.
#include "platform/qt/backend.h"

#include "platform/common/common.h"

#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QStatusBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace qtBackend {

namespace {

ToolbarState* stateOf(WindowId toolbar)
{
    Window* w = findWindow(toolbar);
    return w && w->kind == WindowKind::toolbar ? w->toolbar.get() : nullptr;
}

int32_t buttonAt(const ToolbarState& t, int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || y >= t.buttonSize.y || t.buttonSize.x <= 0)
        return -1;
    const int32_t i = x / t.buttonSize.x;
    return i < static_cast<int32_t>(t.buttons.size()) ? i : -1;
}

void endTracking(WindowId toolbar, ToolbarState& t)
{
    for (ToolbarButton& b : t.buttons)
        b.pressed = false;
    t.trackedIndex = -1;
    if (captureWindow() == toolbar)
        releaseCapture();
    invalidateRect(toolbar, std::nullopt, false);
}

} // namespace

intptr_t toolbarProc(WindowId window, const Message& m)
{
    Window* w = findWindow(window);
    ToolbarState* t = stateOf(window);
    if (!w || !t)
        return defaultWindowProc(window, m);
    switch (m.kind) {
    case MessageKind::paint: {
        // The toolbar draws nothing: its parent presents the whole strip.
        beginPaint(window);
        EraseRequest request{window};
        Message erase;
        erase.kind = MessageKind::eraseBackground;
        erase.from = window;
        erase.data = &request;
        sendMessage(w->parent, erase);
        endPaint(window);
        return 0;
    }
    case MessageKind::leftDown: {
        const int32_t i = buttonAt(*t, m.x, m.y);
        if (i < 0 || !t->buttons[static_cast<size_t>(i)].enabled)
            return 0;
        t->trackedIndex = i;
        t->buttons[static_cast<size_t>(i)].pressed = true;
        setCapture(window);
        invalidateRect(window, std::nullopt, false);
        return 0;
    }
    case MessageKind::mouseMove: {
        if (t->trackedIndex < 0)
            return 0;
        ToolbarButton& b = t->buttons[static_cast<size_t>(t->trackedIndex)];
        const bool inside = buttonAt(*t, m.x, m.y) == t->trackedIndex;
        if (inside != b.pressed) {
            b.pressed = inside;
            invalidateRect(window, std::nullopt, false);
        }
        return 0;
    }
    case MessageKind::leftUp: {
        if (t->trackedIndex < 0)
            return 0;
        const ToolbarButton b = t->buttons[static_cast<size_t>(t->trackedIndex)];
        const WindowId parent = w->parent;
        endTracking(window, *t);
        if (b.pressed && b.enabled) {
            Message command;
            command.kind = MessageKind::command;
            command.id = b.command;
            command.from = window;
            postMessage(parent, command);
        }
        return 0;
    }
    case MessageKind::cancelMode:
        if (t->trackedIndex >= 0)
            endTracking(window, *t);
        return 0;
    default:
        return defaultWindowProc(window, m);
    }
}

namespace {

bool gripActive(const Window& bar)
{
    const Window* parent = findWindow(bar.parent);
    return parent && parent->top && common::sizeGripActive(parent->style, parent->top->isMaximized());
}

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

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QStatusBar::paintEvent(e);
        const Window* w = findWindow(bar);
        if (!w || !gripActive(*w))
            return;
        const Rect grip = gripOf(*w);
        const double ratio = pixelRatio(*w);
        QImage image(grip.width(), grip.height(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return;
        image.fill(Qt::transparent);
        Surface s;
        s.width = image.width();
        s.height = image.height();
        s.rowBytes = -static_cast<int32_t>(image.bytesPerLine());
        s.pixels = image.bits() + static_cast<ptrdiff_t>(s.height - 1) * image.bytesPerLine();
        constexpr uint32_t opaque = 0xFF000000u;
        common::drawSizeGrip(s, {0, 0, grip.width(), grip.height()}, opaque | pixelFromRgb(systemColour(SystemColour::buttonHighlight)),
                             opaque | pixelFromRgb(systemColour(SystemColour::buttonShadow)));
        image.setDevicePixelRatio(ratio);
        QPainter p(this);
        p.drawImage(QPointF(grip.left / ratio, grip.top / ratio), image);
    }

private:
    WindowId bar;
};

} // namespace

intptr_t statusBarProc(WindowId window, const Message& m)
{
    const Window* w = findWindow(window);
    if (!w)
        return defaultWindowProc(window, m);
    switch (m.kind) {
    case MessageKind::ncHitTest: {
        const Rect c = clientRectOf(*w);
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

bool showToolbarTip(Window& w, QPoint logicalPos, QPoint globalLogical)
{
    ToolbarState* t = w.toolbar.get();
    if (!t)
        return false;
    const double ratio = pixelRatio(w);
    const int32_t i = buttonAt(*t, toDevice(logicalPos.x(), ratio), toDevice(logicalPos.y(), ratio));
    if (i < 0) {
        QToolTip::hideText();
        return false;
    }
    Notification n;
    n.code = NotifyCode::toolTipText;
    n.from = w.id;
    n.id = t->buttons[static_cast<size_t>(i)].command;
    Message m;
    m.kind = MessageKind::notify;
    m.from = w.id;
    m.data = &n;
    const WindowId id = w.id;
    sendMessage(w.parent, m);
    Window* again = findWindow(id);
    if (!again || n.text.empty()) {
        QToolTip::hideText();
        return false;
    }
    const QRect button = toLogical(Rect{i * t->buttonSize.x, 0, (i + 1) * t->buttonSize.x, t->buttonSize.y}, ratio);
    QToolTip::showText(globalLogical, QString::fromUtf8(n.text.data(), static_cast<qsizetype>(n.text.size())), again->client, button);
    return true;
}

} // namespace qtBackend

using namespace qtBackend;

WindowId createToolbar(WindowId parent, int32_t id, const Rect& rect, Point buttonSize, std::span<const int32_t> commands)
{
    WindowSpec spec;
    spec.parent = parent;
    spec.style = WindowStyle::child | WindowStyle::visible;
    spec.rect = rect;
    spec.controlId = id;
    spec.proc = toolbarProc;
    spec.title = "Toolbar";
    const WindowId toolbar = createWindowOfKind(spec, WindowKind::toolbar);
    Window* w = findWindow(toolbar);
    if (!w)
        return noWindow;
    auto state = std::make_unique<ToolbarState>();
    state->buttonSize = buttonSize;
    int32_t image = 0;
    for (const int32_t command : commands) {
        ToolbarButton b;
        b.command = command;
        b.image = image++;
        state->buttons.push_back(b);
    }
    w->toolbar = std::move(state);
    invalidateRect(toolbar, std::nullopt, false);
    return toolbar;
}

int32_t toolbarButtonCount(WindowId toolbar)
{
    const ToolbarState* t = stateOf(toolbar);
    return t ? static_cast<int32_t>(t->buttons.size()) : 0;
}

std::optional<ToolbarButton> toolbarButton(WindowId toolbar, int32_t index)
{
    const ToolbarState* t = stateOf(toolbar);
    if (!t || index < 0 || index >= static_cast<int32_t>(t->buttons.size()))
        return std::nullopt;
    return t->buttons[static_cast<size_t>(index)];
}

void enableToolbarButton(WindowId toolbar, int32_t command, bool enable)
{
    ToolbarState* t = stateOf(toolbar);
    if (!t)
        return;
    for (size_t i = 0; i < t->buttons.size(); ++i) {
        ToolbarButton& b = t->buttons[i];
        if (b.command != command || b.enabled == enable)
            continue;
        b.enabled = enable;
        if (!enable && t->trackedIndex == static_cast<int32_t>(i))
            endTracking(toolbar, *t);
        invalidateRect(toolbar, std::nullopt, false);
    }
}

void checkToolbarButton(WindowId toolbar, int32_t command, bool checked)
{
    ToolbarState* t = stateOf(toolbar);
    if (!t)
        return;
    for (ToolbarButton& b : t->buttons) {
        if (b.command != command || b.checked == checked)
            continue;
        b.checked = checked;
        invalidateRect(toolbar, std::nullopt, false);
    }
}

WindowId createStatusBar(WindowId parent, int32_t id, bool visible)
{
    Window* p = findWindow(parent);
    if (!p || !p->client)
        return noWindow;
    // As tall as the desktop's status bars: its text line and a thin border.
    auto* probe = new QStatusBar;
    const double ratio = pixelRatio(*p);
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
    auto* status = new StatusBarWidget(bar);
    // The text stays clear of the grip.
    status->setContentsMargins(0, 0, toLogical(systemMetric(SystemMetric::vScrollWidth), ratio), 0);
    auto* label = new QLabel;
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
    w->title = std::string(text);
    if (auto* label = qobject_cast<QLabel*>(w->control.data()))
        label->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::string statusText(WindowId statusBar)
{
    const Window* w = findWindow(statusBar);
    return w && w->kind == WindowKind::statusBar ? w->title : std::string();
}
