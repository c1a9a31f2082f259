// testSupport.h: a recording window procedure and a fixture that gives every test a fresh headless backend.
#pragma once

#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

struct Recorded {
    WindowId window = noWindow;
    Message message;
    uint32_t tick = 0;
};

// Every message a window made with recordingProc received, in order.
std::vector<Recorded>& recorded();
// What recordingProc does before the default handling; return a value to
// handle the message instead.
using Reaction = std::function<std::optional<intptr_t>(WindowId, const Message&)>;
void setReaction(Reaction reaction);
intptr_t recordingProc(WindowId window, const Message& message);

// The kinds of the recorded messages one window received (all when window is noWindow).
std::vector<MessageKind> kindsFor(WindowId window);
std::vector<Recorded> messagesOf(WindowId window, MessageKind kind);
void clearRecorded();

WindowId makeWindow(uint32_t style, const Rect& rect, WindowId parent = noWindow, int32_t controlId = 0);

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
