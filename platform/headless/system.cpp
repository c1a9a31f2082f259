// system.cpp: the fixed system metrics and colours of the headless backend, the settable screen and memory, reset.
#include "platform/headless/state.h"

#include "platform/common/common.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace headless::detail {

namespace {

// Classic values of the other platform at 96 dpi; the screen size is settable.
constexpr std::array<int32_t, 12> metricTable = {
    17, // vScrollWidth
    17, // hScrollHeight
    2,  // edgeWidth
    2,  // edgeHeight
    4,  // frameWidth
    4,  // frameHeight
    19, // captionHeight
    15, // smallCaptionHeight
    18, // captionButtonWidth
    18, // captionButtonHeight
    0,  // screenWidth (from the backend)
    0,  // screenHeight
};
static_assert(metricTable.size() == static_cast<size_t>(SystemMetric::screenHeight) + 1);

// The classic light-grey 3-D palette, as RGB values with red in the low byte.
constexpr std::array<uint32_t, static_cast<size_t>(SystemColour::count)> colourTable = {
    rgb(212, 208, 200), // buttonFace
    rgb(255, 255, 255), // buttonHighlight
    rgb(128, 128, 128), // buttonShadow
    rgb(64, 64, 64),    // darkShadow
    rgb(212, 208, 200), // light3d
    rgb(255, 255, 255), // window
    rgb(0, 0, 0),       // windowText
    rgb(10, 36, 106),   // activeCaption
    rgb(128, 128, 128), // inactiveCaption
};

} // namespace

} // namespace headless::detail

using namespace headless::detail;

void initialisePlatform(int& /*argc*/, char** /*argv*/)
{
    // Nothing to start: the tables exist from the first call.
}

// The headless dialogs have no texts of their own.
void setInterfaceLanguage(int32_t /*language*/) {}

int32_t systemMetric(SystemMetric metric)
{
    const auto i = static_cast<size_t>(metric);
    if (metric == SystemMetric::screenWidth)
        return backend().screen.x;
    if (metric == SystemMetric::screenHeight)
        return backend().screen.y;
    return i < metricTable.size() ? metricTable[i] : 0;
}

uint32_t systemColour(SystemColour colour)
{
    const auto i = static_cast<size_t>(colour);
    return i < colourTable.size() ? colourTable[i] : 0;
}

Point screenSize() { return backend().screen; }

Point logicalDpi() { return {96, 96}; }

double pixelRatio() { return backend().pixelRatio; }

MemoryStatus memoryStatus() { return backend().memory; }

void headless::setScreenSize(Point size) { backend().screen = {std::max(size.x, 1), std::max(size.y, 1)}; }

void headless::setPixelRatio(double ratio) { backend().pixelRatio = std::isfinite(ratio) && ratio > 0 ? ratio : 1; }

void headless::setMemoryStatus(MemoryStatus status) { backend().memory = status; }

void headless::reset()
{
    Backend& b = backend();
    forgetAllWindows();
    common::forgetPopupMenu();
    for (const std::string& lock : b.locks)
        common::releaseLock(lock);
    common::restoreRequestHandlers();
    b = Backend{};
}
