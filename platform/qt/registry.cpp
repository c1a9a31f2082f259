// registry.cpp: the table of windows by id, the widget-to-window map and device-pixel conversions.
#include "platform/qt/backend.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>

#include <cmath>
#include <map>

namespace qtBackend {

namespace {

// Ids are never reused, so a message posted to a window that is gone can
// never reach a newer window by accident. std::map keeps creation order.
std::map<WindowId, std::unique_ptr<Window>>& table()
{
    // Each Window sits in its own allocation, so pointers and references to it stay valid while
    // others come and go, until removeWindow destroys it.
    static std::map<WindowId, std::unique_ptr<Window>> windows;
    return windows;
}

WindowId nextId = 1;

const char* const windowProperty = "tilvernWindow";

} // namespace

Window* findWindow(WindowId id)
{
    auto& t = table();
    const auto it = t.find(id);
    return it == t.end() ? nullptr : it->second.get();
}

Window& addWindow(WindowKind kind)
{
    auto w = std::make_unique<Window>();
    w->id = nextId++;
    w->kind = kind;
    // Taken before the move, which leaves w null; the Window itself does not move.
    Window& ref = *w;
    table().emplace(ref.id, std::move(w));
    return ref;
}

void removeWindow(WindowId id)
{
    table().erase(id);
}

// Gives ids in creation order rather than pointers, so a caller can look each one up again if
// windows go away during its loop. Windows with this parent but without the child style are left
// out.
std::vector<WindowId> childrenOf(WindowId id)
{
    std::vector<WindowId> out;
    for (const auto& [key, w] : table())
        if (w->parent == id && (w->style & WindowStyle::child))
            out.push_back(key);
    return out;
}

std::vector<WindowId> allWindows()
{
    std::vector<WindowId> out;
    out.reserve(table().size());
    for (const auto& entry : table())
        out.push_back(entry.first);
    return out;
}

void tagWidget(QWidget* widget, WindowId id)
{
    widget->setProperty(windowProperty, QVariant::fromValue(static_cast<uint>(id)));
}

// The nearest tagged object on the way up decides. If its window is already gone the answer is
// noWindow; the search does not go on to an outer window.
WindowId windowOfWidget(const QObject* object)
{
    for (; object; object = object->parent()) {
        const QVariant v = object->property(windowProperty);
        if (v.isValid()) {
            const WindowId id = v.toUInt();
            return findWindow(id) ? id : noWindow;
        }
    }
    return noWindow;
}

bool isTopLevel(const Window& w)
{
    return !(w.style & WindowStyle::child);
}

Window* topLevelOf(WindowId id)
{
    Window* w = findWindow(id);
    while (w && !isTopLevel(*w))
        w = findWindow(w->parent);
    return w;
}

// Every window from id up to its top-level one must be enabled and not being destroyed, so
// disabling the top-level window shuts off its children too. The last lookup answers for an
// unknown id, where the loop never runs.
bool acceptsInput(WindowId id)
{
    for (Window* w = findWindow(id); w; w = isTopLevel(*w) ? nullptr : findWindow(w->parent))
        if (!w->enabled || w->destroying)
            return false;
    return findWindow(id) != nullptr;
}

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

int systemMovesAsked = 0;
int systemResizesAsked = 0;

double pixelRatioOf(const QWidget* widget)
{
    if (widget)
        return widget->devicePixelRatioF();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

double pixelRatio(const Window& w)
{
    return pixelRatioOf(w.top.data());
}

int32_t toDevice(double logical, double ratio)
{
    return static_cast<int32_t>(std::lround(logical * ratio));
}

int toLogical(int32_t device, double ratio)
{
    return static_cast<int>(std::lround(device / ratio));
}

// Rounds the edges and derives the size from them, so neighbours still meet: at ratio 1.5, device
// spans 0 to 5 and 5 to 10 become 0 to 3 and 3 to 7, while rounding each width alone would give 3
// and 3.
QRect toLogical(const Rect& r, double ratio)
{
    const int left = toLogical(r.left, ratio);
    const int top = toLogical(r.top, ratio);
    return QRect(left, top, toLogical(r.right, ratio) - left, toLogical(r.bottom, ratio) - top);
}

Rect toDevice(const QRect& r, double ratio)
{
    return {toDevice(r.x(), ratio), toDevice(r.y(), ratio), toDevice(r.x() + r.width(), ratio),
            toDevice(r.y() + r.height(), ratio)};
}

// Rounds down to the pixel that contains the point: 2.7 becomes 2 and −0.5 becomes −1, where
// toDevice would give 3 and −1.
Point toDevicePoint(QPointF p, double ratio)
{
    return {static_cast<int32_t>(std::floor(p.x() * ratio)), static_cast<int32_t>(std::floor(p.y() * ratio))};
}

} // namespace qtBackend
