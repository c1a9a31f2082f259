// testSupport.cpp: the recording window procedure shared by the platform tests.
#include "tests/platform/testSupport.h"

namespace {

// Keeps one log and one optional reaction for the whole test program, both as function-local
// statics created on first use. Windows from makeWindow use recordingProc, which logs a message,
// offers it to the reaction and otherwise passes it to the default handling. The query functions
// return copies, so a result outlives clearRecorded.
Reaction& reaction()
{
    static Reaction r;
    return r;
}

} // namespace

std::vector<Recorded>& recorded()
{
    static std::vector<Recorded> log;
    return log;
}

void setReaction(Reaction r) { reaction() = std::move(r); }

// Logging comes first, so a message the reaction handles is still counted, and messages sent while
// handling it follow it in the log.
intptr_t recordingProc(WindowId window, const Message& message)
{
    recorded().push_back({window, message, tickCount()});
    if (reaction())
        if (const std::optional<intptr_t> handled = reaction()(window, message))
            return *handled;
    return defaultWindowProc(window, message);
}

std::vector<MessageKind> kindsFor(WindowId window)
{
    std::vector<MessageKind> out;
    for (const Recorded& r : recorded())
        if (window == noWindow || r.window == window)
            out.push_back(r.message.kind);
    return out;
}

std::vector<Recorded> messagesOf(WindowId window, MessageKind kind)
{
    std::vector<Recorded> out;
    for (const Recorded& r : recorded())
        if ((window == noWindow || r.window == window) && r.message.kind == kind)
            out.push_back(r);
    return out;
}

void clearRecorded() { recorded().clear(); }

WindowId makeWindow(uint32_t style, const Rect& rect, WindowId parent, int32_t controlId)
{
    WindowSpec spec;
    spec.parent = parent;
    spec.style = style;
    spec.rect = rect;
    spec.controlId = controlId;
    spec.proc = recordingProc;
    return createWindow(spec);
}

void HeadlessTest::SetUp()
{
    headless::reset();
    clearRecorded();
    setReaction({});
}

// The reaction goes before the reset because it may capture the fixture or a test's locals.
void HeadlessTest::TearDown()
{
    setReaction({});
    headless::reset();
    clearRecorded();
}
