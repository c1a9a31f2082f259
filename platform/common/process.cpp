// process.cpp: requests from outside the program (signals, a second start) and the locks that keep one program per game.
#include "platform/common/common.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace common {

namespace {

// The bytes a handler writes: what the signal asks for.
constexpr char closeByte = 'c';
constexpr char activateByte = 'a';

// The signal that a second start sends the holder of a game's lock.
constexpr int activateSignal = SIGUSR1;
constexpr int closeSignals[] = {SIGTERM, SIGHUP, SIGINT};

int pipeEnds[2] = {-1, -1};
volatile std::sig_atomic_t pending = 0;

void onSignal(int signal)
{
    const int saved = errno;
    pending = 1;
    const char c = signal == activateSignal ? activateByte : closeByte;
    // A full pipe already holds a request of this kind or the other; both
    // are taken as flags, so a lost byte loses nothing.
    [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &c, 1);
    errno = saved;
}

void setHandler(int signal, void (*handler)(int))
{
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

// The locks this process holds, by path: the open file carries the lock.
// A child made by fork inherits the table but not the locks' ownership.
struct HeldLock {
    int fd = -1;
    pid_t owner = 0;
};
std::map<std::string, HeldLock>& heldLocks()
{
    static std::map<std::string, HeldLock> locks;
    return locks;
}

// The process recorded in a lock file, once its holder has written it.
pid_t recordedHolder(int fd)
{
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return end != text && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

} // namespace

void installRequestHandlers()
{
    if (pipeEnds[0] >= 0)
        return;
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    for (const int s : closeSignals)
        setHandler(s, onSignal);
    setHandler(activateSignal, onSignal);
}

void restoreRequestHandlers()
{
    if (pipeEnds[0] < 0)
        return;
    for (const int s : closeSignals)
        setHandler(s, SIG_DFL);
    setHandler(activateSignal, SIG_DFL);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
    pending = 0;
}

int requestPipe() { return pipeEnds[0]; }

bool requestsPending() { return pending != 0; }

ProcessRequests takeProcessRequests()
{
    ProcessRequests r;
    if (pipeEnds[0] < 0)
        return r;
    pending = 0;
    char bytes[64];
    ssize_t n = 0;
    while ((n = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR))
        for (ssize_t i = 0; i < n; ++i) {
            r.close = r.close || bytes[i] == closeByte;
            r.activate = r.activate || bytes[i] == activateByte;
        }
    return r;
}

LockResult takeLock(std::string_view path)
{
    const std::string p(path);
    if (const auto it = heldLocks().find(p); it != heldLocks().end() && it->second.owner == ::getpid())
        return LockResult::held;
    bool writable = true;
    int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // A lock file made while its folder was writable still locks.
        writable = false;
        fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0)
        return LockResult::unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        return taken ? LockResult::heldElsewhere : LockResult::unavailable;
    }
    // Without the id a second start cannot reach this process, but the lock
    // still keeps it from writing the same game.
    if (writable && ::ftruncate(fd, 0) == 0) {
        const std::string text = std::to_string(::getpid()) + "\n";
        [[maybe_unused]] const ssize_t n = ::pwrite(fd, text.data(), text.size(), 0);
    }
    heldLocks()[p] = {fd, ::getpid()};
    return LockResult::held;
}

void releaseLock(std::string_view path)
{
    const auto it = heldLocks().find(std::string(path));
    if (it == heldLocks().end())
        return;
    ::close(it->second.fd); // closing the file ends its lock
    heldLocks().erase(it);
}

bool activateLockHolder(std::string_view path)
{
    const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // The holder writes its id just after taking the lock: give it a moment.
    bool sent = false;
    for (int attempt = 0; attempt < 20 && !sent; ++attempt) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            ::flock(fd, LOCK_UN);
            break; // nobody holds it any more
        }
        if (const pid_t holder = recordedHolder(fd); holder > 0)
            sent = ::kill(holder, activateSignal) == 0;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::close(fd);
    return sent;
}

void reportLine(std::string_view line)
{
    std::string text(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace common
