// soundTest.cpp: the player takes parsed samples, and plays nothing where no audio device exists.
#include "platform/qt/sound.h"
#include "tests/platform_qt/helpers.h"

using namespace qtTest;

namespace {

class Sound : public QtTest {};

TEST_F(Sound, ParsedSamplesAreHandedOnAndOnlyPlayableOnesStart)
{
    const std::vector<std::byte> samples(1764, std::byte{0x80});
    struct Case {
        const char* name;
        SoundFormat format;
        size_t bytes;
        bool playable; // where a device exists
    };
    const Case cases[] = {
        {"the join sound: mono, 8 bits, 11025 Hz", {1, 11025, 8}, 1764, true},
        {"stereo 16 bits", {2, 44100, 16}, 1764, true},
        {"no samples stop the sound", {1, 11025, 8}, 0, false},
        {"three channels", {3, 8000, 8}, 1764, false},
        {"24 bits", {1, 8000, 24}, 1764, false},
        {"no format", {}, 1764, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = qtTesting::soundsStarted();
        const int calls = qtBackend::lastSoundAsked().calls;
        playSound(c.format, std::span(samples).first(c.bytes));
        qtTesting::processEvents();
        const qtBackend::SoundAsked asked = qtBackend::lastSoundAsked();
        EXPECT_EQ(asked.calls, calls + 1);
        EXPECT_EQ(asked.format, c.format);
        EXPECT_EQ(asked.sampleBytes, c.bytes);
        // The tests run without a sound server: the backend notices and stays silent.
        EXPECT_EQ(qtTesting::soundsStarted(), before + (c.playable && qtTesting::audioOutputAvailable() ? 1 : 0));
    }
    playSound({}, {});
    EXPECT_FALSE(qtBackend::soundPlaying());
}

} // namespace
