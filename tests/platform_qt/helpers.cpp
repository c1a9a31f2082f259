// helpers.cpp: the recording procedure and window builders of the Qt backend's tests.
#include "tests/platform_qt/helpers.h"

#include <algorithm>

namespace qtTest {

namespace {

Handler current;
// Reserved on windows that use recordingProc: a test's own timer with this id would be taken for
// the modal one and never reach its handler.
constexpr int32_t modalTimer = 0x7A11;
constexpr MessageKind loopBody = static_cast<MessageKind>(static_cast<uint16_t>(MessageKind::user) + 0x7F);
std::function<void()> pendingBody;
std::function<void(WindowId)> modalBody;

// Kinds that come from the pointer, painting, focus and activation, whose number and place can
// vary. Only kindsOf leaves them out; messagesOf and countOf still find them.
bool noise(MessageKind k)
{
    return k == MessageKind::ncHitTest || k == MessageKind::setCursor || k == MessageKind::mouseMove ||
           k == MessageKind::ncPaint || k == MessageKind::paint || k == MessageKind::ncActivate ||
           k == MessageKind::activate || k == MessageKind::setFocus || k == MessageKind::getMinMaxInfo;
}

} // namespace

std::vector<Recorded>& log()
{
    static std::vector<Recorded> entries;
    return entries;
}

void setHandler(Handler handler)
{
    current = std::move(handler);
}

void presentOnPaint(const Surface& image, WindowId only)
{
    // The image is captured by reference and must live until the handler is replaced or cleared.
    // noWindow as the filter lets every window paint from it.
    setHandler([&image, only](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::paint || (only != noWindow && window != only))
            return std::nullopt;
        const Rect r = beginPaint(window);
        // The source point equals the target's corner, so image and client area share one origin:
        // a repaint starting at (10, 20) takes its pixels from (10, 20).
        presentSurface(window, image, r, {r.left, r.top});
        endPaint(window);
        return 0;
    });
}

// Logs first, then serves the two internal messages, then asks the test's handler; an empty answer
// from it falls through to the default procedure.
intptr_t recordingProc(WindowId window, const Message& message)
{
    log().push_back({window, message});
    if (message.kind == MessageKind::timer && message.id == modalTimer) {
        const WindowId popup = qtTesting::activeModalPopup();
        // Until a popup is active the timer just keeps ticking. Once one is, the timer stops
        // before the body runs, so the body runs once.
        if (popup != noWindow && modalBody) {
            killTimer(window, modalTimer);
            // A copy, so that the body may arm or disarm the timer without destroying the function
            // being run.
            auto body = modalBody;
            body(popup);
        }
        return 0;
    }
    if (message.kind == loopBody) {
        // Taken out before the call, so the body can set a new one. The quit afterwards ends the
        // loop that runInsideLoop started.
        auto body = std::move(pendingBody);
        pendingBody = nullptr;
        if (body)
            body();
        postQuit(0);
        return 0;
    }
    if (current) {
        const Handler handler = current; // the handler may replace itself
        if (const std::optional<intptr_t> r = handler(window, message))
            return *r;
    }
    return defaultWindowProc(window, message);
}

std::vector<Message> messagesOf(WindowId window, MessageKind kind)
{
    std::vector<Message> out;
    for (const Recorded& r : log())
        if (r.window == window && r.message.kind == kind)
            out.push_back(r.message);
    return out;
}

size_t countOf(WindowId window, MessageKind kind)
{
    return messagesOf(window, kind).size();
}

std::vector<MessageKind> kindsOf(WindowId window)
{
    std::vector<MessageKind> out;
    for (const Recorded& r : log())
        if (r.window == window && !noise(r.message.kind))
            out.push_back(r.message.kind);
    return out;
}

WindowId makeTopLevel(const Rect& rect, uint32_t style, bool show)
{
    WindowSpec spec;
    spec.title = "Test window";
    spec.style = style;
    spec.rect = rect;
    spec.proc = recordingProc;
    const WindowId w = createWindow(spec);
    if (show && w != noWindow) {
        showWindow(w, ShowCommand::normal);
        qtTesting::processEvents();
    }
    return w;
}

WindowId makeChild(WindowId parent, const Rect& rect, uint32_t style, int32_t id)
{
    WindowSpec spec;
    spec.parent = parent;
    spec.style = WindowStyle::child | WindowStyle::visible | style;
    spec.rect = rect;
    spec.controlId = id;
    spec.proc = recordingProc;
    return createWindow(spec);
}

Point centreOf(const Rect& r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void QtTest::SetUp()
{
    log().clear();
    current = nullptr;
    setPopupHook(nullptr);
}

void QtTest::TearDown()
{
    // The hook and handler may refer to locals of the finished test, so they go before any window
    // is destroyed and sends messages.
    setPopupHook(nullptr);
    current = nullptr;
    releaseCapture();
    // Windows of a test are the ones that got a message; destroy what is left.
    std::vector<WindowId> seen;
    // Collected first because destroying windows adds to the log while it would be read. Child
    // windows are skipped below and go with their parents.
    for (const Recorded& r : log())
        if (std::find(seen.begin(), seen.end(), r.window) == seen.end())
            seen.push_back(r.window);
    for (WindowId w : seen)
        if (windowExists(w) && parentWindow(w) == noWindow)
            destroyWindow(w);
    qtTesting::processEvents();
    log().clear();
}

// The window must use recordingProc, which alone recognises the posted message. The call returns
// after the body has run.
void runInsideLoop(WindowId window, std::function<void()> body, std::span<const Accelerator> accelerators)
{
    pendingBody = std::move(body);
    Message m;
    m.kind = loopBody;
    postMessage(window, m);
    runMessageLoop(accelerators);
}

void armModalTimer(WindowId window, std::function<void(WindowId)> body)
{
    modalBody = std::move(body);
    setTimer(window, modalTimer, 20);
}

void disarmModalTimer(WindowId window)
{
    killTimer(window, modalTimer);
    modalBody = nullptr;
}

} // namespace qtTest
