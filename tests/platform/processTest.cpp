// processTest.cpp: locks that keep one program per game, a second start's request, and signals turned into close requests.
#include "tests/platform/testSupport.h"

#include "platform/common/common.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Process : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        std::string pattern = common::temporaryFolder() + "/processTest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        lock = folder + "/.game.sav.lock";
    }
    void TearDown() override
    {
        HeadlessTest::TearDown(); // releases the locks taken
        unlink(lock.c_str());
        rmdir(folder.c_str());
    }
    std::string folder;
    std::string lock;
};

// Runs f in a child process and returns its exit status (f's result).
template <typename F>
int inChild(F f)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(f());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Process, ALockHasOneHolderUntilReleased)
{
    const auto otherTakes = [&] { return inChild([&] { return static_cast<int>(common::takeLock(lock)); }); };
    EXPECT_EQ(otherTakes(), static_cast<int>(LockResult::held)); // released with its process
    ASSERT_EQ(takeLock(lock), LockResult::held);
    EXPECT_EQ(otherTakes(), static_cast<int>(LockResult::heldElsewhere));
    releaseLock(lock);
    EXPECT_EQ(otherTakes(), static_cast<int>(LockResult::held));
    EXPECT_EQ(takeLock(folder + "/missing/.game.sav.lock"), LockResult::unavailable);
    // Nobody holds it: a second start has no one to ask.
    EXPECT_FALSE(activateLockHolder(lock));
}

TEST_F(Process, ASecondStartRaisesTheHoldersWindow)
{
    const WindowId main = makeWindow(WindowStyle::overlapped | WindowStyle::visible, {100, 100, 500, 400});
    const WindowId other = makeWindow(WindowStyle::overlapped | WindowStyle::visible, {200, 200, 600, 500});
    routeProcessRequests(main);
    ASSERT_EQ(takeLock(lock), LockResult::held);
    showWindow(main, ShowCommand::minimised);
    headless::runUntilIdle();
    ASSERT_EQ(headless::activeWindow(), other);
    EXPECT_EQ(inChild([&] { return common::activateLockHolder(lock) ? 0 : 1; }), 0);
    headless::runUntilIdle();
    EXPECT_EQ(headless::raisedByRequest(), std::vector<WindowId>{main});
    EXPECT_EQ(headless::activeWindow(), main);
    EXPECT_FALSE(isMinimised(main));
}

TEST_F(Process, EndingSignalsBecomeOneCloseRequest)
{
    const WindowId main = makeWindow(WindowStyle::overlapped | WindowStyle::visible, {100, 100, 500, 400});
    // The window stays: only the close requests are counted.
    setReaction([](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind == MessageKind::close)
            return 0;
        return std::nullopt;
    });
    routeProcessRequests(main);
    for (const int s : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(s);
        clearRecorded();
        ASSERT_EQ(std::raise(s), 0); // the test would end here if the signal were not taken
        ASSERT_EQ(std::raise(s), 0);
        headless::runUntilIdle();
        EXPECT_EQ(messagesOf(main, MessageKind::close).size(), 1u);
    }
    // While the window takes no input (a modal popup over it) the request waits.
    clearRecorded();
    enableWindow(main, false);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    headless::runUntilIdle();
    EXPECT_TRUE(messagesOf(main, MessageKind::close).empty());
    enableWindow(main, true);
    headless::runUntilIdle();
    EXPECT_EQ(messagesOf(main, MessageKind::close).size(), 1u);
}

} // namespace
