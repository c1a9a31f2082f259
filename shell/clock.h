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
// The status bar's fields beside the countdown: progress, then time played.
inline constexpr int32_t progressPart = 1;
inline constexpr int32_t timePlayedPart = 2;
std::string progressText(double progress);
std::string timePlayedText(uint32_t elapsedMs);
// Gives the status bar its parts, each as wide as its longest text in the
// user's language.
void layOutStatusBar(Game& game);
// The progress and the time played now, shown or not: a bar shown later
// has them right at once.
void updateStatusFields(Game& game);
