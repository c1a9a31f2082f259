// soundTest.cpp: the carried sounds reach the Qt player as the WAVE parser reads them.
#include "play/game.h"
#include "platform/qt/sound.h"
#include "resources/archive.h"
#include "resources/formats.h"
#include "tests/support/builtArchive.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(Sound, TheCarriedSoundsReachTheQtPlayerParsed)
{
    ResourceArchive archive = builtArchive();
    // A third sound whose data chunk claims more than the file holds: the
    // parser refuses it, so the player is only told to stop.
    const auto join = std::find_if(archive.entries.begin(), archive.entries.end(), [](const ResourceEntry& e) {
        return e.type == static_cast<uint32_t>(ResourceType::sound) && e.id == SoundId::join;
    });
    ASSERT_NE(join, archive.entries.end());
    ResourceEntry damaged = *join;
    damaged.id = 999;
    damaged.data.resize(damaged.data.size() - 1);
    archive.entries.push_back(damaged);
    installResources(archive, englishLanguage);

    struct Case {
        uint32_t id;
        SoundFormat format;
        size_t sampleBytes;
    };
    // The sample counts of the two sounds: 1777 and 24 529 frames of one byte.
    const Case cases[] = {
        {SoundId::join, {1, 11025, 8}, 1777},
        {SoundId::completion, {1, 22050, 8}, 24529},
        {999, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        playSoundResource(c.id);
        const qtBackend::SoundAsked asked = qtBackend::lastSoundAsked();
        EXPECT_EQ(asked.format, c.format);
        EXPECT_EQ(asked.sampleBytes, c.sampleBytes);
    }
    playSoundResource(0); // none: stops
}

} // namespace
