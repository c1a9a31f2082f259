// soundTest.cpp: reading WAVE images, and playing them where no audio device exists.
#include "platform/qt/sound.h"
#include "tests/platform_qt/helpers.h"

#include <cstring>

using namespace qtTest;

namespace {

// A RIFF WAVE image: header, format chunk, optional padding chunk, data chunk.
std::vector<std::byte> wave(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, size_t dataBytes,
                            uint32_t claimedData = 0, bool extraChunk = false)
{
    std::vector<std::byte> out;
    const auto put = [&](const void* p, size_t n) {
        const auto* b = static_cast<const std::byte*>(p);
        for (size_t i = 0; i < n; ++i)
            out.push_back(b[i]);
    };
    const auto u32 = [&](uint32_t v) { put(&v, 4); }; // little-endian here, as the format is
    const auto u16 = [&](uint16_t v) { put(&v, 2); };
    put("RIFF", 4);
    u32(0);
    put("WAVE", 4);
    if (extraChunk) {
        put("LIST", 4);
        u32(3);
        put("abc\0", 4); // an odd length and its pad byte
    }
    put("fmt ", 4);
    u32(16);
    u16(format);
    u16(channels);
    u32(rate);
    u32(rate * channels * bits / 8);
    u16(static_cast<uint16_t>(channels * bits / 8));
    u16(bits);
    put("data", 4);
    u32(claimedData ? claimedData : static_cast<uint32_t>(dataBytes));
    for (size_t i = 0; i < dataBytes; ++i)
        out.push_back(static_cast<std::byte>(128 + (i % 7)));
    return out;
}

TEST(Wave, HeadersOfTheTwoSoundsAndWorse)
{
    struct Case {
        const char* name;
        std::vector<std::byte> image;
        bool valid;
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        size_t bytes;
    };
    std::vector<std::byte> notRiff = wave(1, 1, 11025, 8, 100);
    std::vector<std::byte> headerOnly = wave(1, 1, 8000, 8, 10);
    headerOnly.resize(12);
    notRiff[0] = std::byte{'X'};
    const Case cases[] = {
        {"the join sound: mono, 8 bits, 11025 Hz", wave(1, 1, 11025, 8, 1764), true, 1, 11025, 8, 1764},
        {"the victory sound: mono, 8 bits, 22050 Hz", wave(1, 1, 22050, 8, 24255), true, 1, 22050, 8, 24255},
        {"stereo 16 bits", wave(1, 2, 44100, 16, 4000), true, 2, 44100, 16, 4000},
        {"a chunk before the format", wave(1, 1, 8000, 8, 10, 0, true), true, 1, 8000, 8, 10},
        {"data claimed longer than the image", wave(1, 1, 8000, 8, 50, 100000), true, 1, 8000, 8, 50},
        {"half a frame at the end", wave(1, 2, 8000, 16, 10), true, 2, 8000, 16, 8},
        {"not RIFF", notRiff, false, 0, 0, 0, 0},
        {"compressed", wave(2, 1, 8000, 4, 100), false, 0, 0, 0, 0},
        {"three channels", wave(1, 3, 8000, 8, 99), false, 0, 0, 0, 0},
        {"24 bits", wave(1, 1, 8000, 24, 99), false, 0, 0, 0, 0},
        {"no samples", wave(1, 1, 8000, 8, 0), false, 0, 0, 0, 0},
        {"header only", headerOnly, false, 0, 0, 0, 0},
        {"empty", {}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<qtBackend::WaveImage> w = qtBackend::parseWave(c.image);
        ASSERT_EQ(w.has_value(), c.valid);
        if (!w)
            continue;
        EXPECT_EQ(w->channels, c.channels);
        EXPECT_EQ(w->sampleRate, c.rate);
        EXPECT_EQ(w->bitsPerSample, c.bits);
        EXPECT_EQ(w->samples.size(), c.bytes);
    }
}

class Sound : public QtTest {};

TEST_F(Sound, PlayingWithoutAnAudioDeviceDoesNothing)
{
    // The tests run without a sound server: the backend notices and stays silent.
    const int before = qtTesting::soundsStarted();
    const std::vector<std::byte> join = wave(1, 1, 11025, 8, 1764);
    playSound(join);
    playSound(join); // a new sound cuts off the old
    playSound({});   // an empty image stops it
    const std::vector<std::byte> broken(join.begin(), join.begin() + 20);
    playSound(broken);
    qtTesting::processEvents();
    if (!qtTesting::audioOutputAvailable())
        EXPECT_EQ(qtTesting::soundsStarted(), before);
    else
        EXPECT_EQ(qtTesting::soundsStarted(), before + 2);
}

} // namespace
