// helpers.h: a recording window procedure and the windows the Qt backend's tests are built from.
#pragma once

#include "platform/platform.h"
#include "platform/qt/testing.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace qtTest {

struct Recorded {
    WindowId window = noWindow;
    Message message;
};

// What a test's windows do beyond recording: return a value to handle a
// message, nothing to leave it to the default procedure.
using Handler = std::function<std::optional<intptr_t>(WindowId, const Message&)>;

std::vector<Recorded>& log();
void setHandler(Handler handler);
// A handler that answers paint messages by presenting image (which must
// outlive it) at the painted rectangle's own place; only window's, when given.
void presentOnPaint(const Surface& image, WindowId only = noWindow);
intptr_t recordingProc(WindowId window, const Message& message);

std::vector<Message> messagesOf(WindowId window, MessageKind kind);
size_t countOf(WindowId window, MessageKind kind);
// The kinds a window received, in order, leaving out the noise of mouse and cursor traffic.
std::vector<MessageKind> kindsOf(WindowId window);

inline constexpr uint32_t frameStyle = WindowStyle::overlapped | WindowStyle::ownFrame;
WindowId makeTopLevel(const Rect& rect, uint32_t style = frameStyle, bool show = true);
WindowId makeChild(WindowId parent, const Rect& rect, uint32_t style = 0, int32_t id = 0);

Point centreOf(const Rect& r);

// Every test starts with an empty log and no hook, and leaves no window behind.
class QtTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A user message posted to window once the loop runs, handled by body, after
// which the loop quits: for code that must run inside runMessageLoop.
void runInsideLoop(WindowId window, std::function<void()> body, std::span<const Accelerator> accelerators = {});

// Runs body from a timer on window while a modal popup (started by start)
// is up; body gets the popup. Returns what start returned.
template <class T>
T whileModal(WindowId window, std::function<void(WindowId popup)> body, std::function<T()> start);

// Implementation detail of whileModal.
void armModalTimer(WindowId window, std::function<void(WindowId)> body);
void disarmModalTimer(WindowId window);

template <class T>
T whileModal(WindowId window, std::function<void(WindowId popup)> body, std::function<T()> start)
{
    armModalTimer(window, std::move(body));
    T result = start();
    disarmModalTimer(window);
    return result;
}

} // namespace qtTest
