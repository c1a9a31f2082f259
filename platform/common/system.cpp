// system.cpp: memory status and the monotonic clock.
#include "platform/common/common.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace common {

MemoryStatus memoryStatus()
{
    // MemAvailable is what a new allocation can get without swapping; free
    // swap adds to it the way a page file does.
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t value = 0;
    std::string unit;
    uint64_t available = 0;
    uint64_t swapFree = 0;
    while (in >> key >> value) {
        std::getline(in, unit);
        if (key == "MemAvailable:")
            available = value * 1024;
        else if (key == "SwapFree:")
            swapFree = value * 1024;
    }
    return {available, available + swapFree};
}

bool isCaptionDoubleClick(CaptionPress& last, WindowId window, Point screen, uint32_t tick, uint32_t intervalMs,
                          int32_t distance)
{
    const bool second = last.window == window && window != noWindow && tick - last.tick <= intervalMs &&
                        std::abs(screen.x - last.at.x) <= distance && std::abs(screen.y - last.at.y) <= distance;
    last = second ? CaptionPress{} : CaptionPress{window, tick, screen};
    return second;
}

uint32_t monotonicMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u);
}

} // namespace common
