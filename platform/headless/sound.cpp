// sound.cpp: sounds are not played but recorded, with the virtual time they started.
#include "platform/headless/state.h"

using namespace headless::detail;

void playSound(const SoundFormat& format, std::span<const std::byte> samples)
{
    Backend& b = backend();
    b.sounds.push_back({samples.empty() ? SoundFormat{} : format, std::vector<std::byte>(samples.begin(), samples.end()), b.now});
}

const std::vector<headless::SoundRecord>& headless::soundLog() { return backend().sounds; }
