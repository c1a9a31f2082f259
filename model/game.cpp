// game.cpp: the program's one game and the sounds it plays.
#include "model/game.h"

#include "resources/archive.h"

Game& theGame()
{
    static Game game;
    return game;
}

void playSoundResource(uint32_t id)
{
    // A missing sound plays as nothing; a new sound cuts off the one playing.
    playSound(loadResource(ResourceType::sound, id));
}
