// sound.h: the WAVE header parser behind playSound, and what tests may ask about the player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qtBackend {

struct WaveImage {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    std::span<const std::byte> samples; // inside the image given, whole frames only
};

// PCM, 8 or 16 bits, mono or stereo; empty for anything else or a damaged image.
std::optional<WaveImage> parseWave(std::span<const std::byte> wave);

int soundsStarted();  // sinks started in this run
bool soundPlaying();  // a sink exists now

} // namespace qtBackend
