// game.cpp: the program's one game and the sounds it plays.
#include "play/game.h"

#include "resources/archive.h"
#include "resources/formats.h"

Game& theGame()
{
    static Game game;
    return game;
}

void playGameSound(const Game& game, uint32_t id)
{
    if (game.shell.soundOn)
        playSoundResource(id);
}

void playSoundResource(uint32_t id)
{
    // A missing or malformed sound plays as nothing; a new sound cuts off
    // the one playing either way.
    const std::span<const std::byte> wave = loadResource(ResourceType::sound, id);
    const std::optional<WaveFormat> format = parseWave(wave);
    if (!format) {
        playSound({}, {});
        return;
    }
    playSound(*format, wave.subspan(format->dataOffset, format->dataBytes));
}
