// clock.h: the play clock and the time-limit countdown.
#pragma once

#include "platform/platform.h"

#include <string>

struct Game;

// Timer 2: advances elapsedMs unless paused or stopped, then the countdown.
void clockTick(Game& game);
// The countdown in the status bar; when it reaches 0 the player is told, the
// saved game is deleted and the main window asked to close.
void updateCountdown(Game& game);
// The text of StringId::timeLeft for r seconds left.
std::string countdownText(int32_t remainingSeconds);
