// sound.cpp: sounds are not played but recorded, with the virtual time they started.
#include "platform/headless/state.h"

using namespace headless::detail;

void playSound(std::span<const std::byte> wave)
{
    Backend& b = backend();
    b.sounds.push_back({std::vector<std::byte>(wave.begin(), wave.end()), b.now});
}

const std::vector<headless::SoundRecord>& headless::soundLog() { return backend().sounds; }
