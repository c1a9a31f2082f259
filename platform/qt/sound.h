// sound.h: what tests may ask about the player behind playSound.
#pragma once

#include "platform/platform.h"

#include <cstddef>

namespace qtBackend {

// The last sound handed to the player, whether or not a device took it.
struct SoundAsked {
    SoundFormat format;
    size_t sampleBytes = 0;
    int calls = 0; // playSound calls in this run
};
SoundAsked lastSoundAsked();

int soundsStarted();  // sinks started in this run
bool soundPlaying();  // a sink exists now

} // namespace qtBackend
