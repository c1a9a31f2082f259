// clock.h: the play clock, the time-limit countdown and the message boxes centred over a window.
#pragma once

#include "platform/platform.h"

#include <string>
#include <string_view>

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

// A message box with the display name as caption, centred over owner.
DialogResult messageBoxCentred(WindowId owner, std::string_view text, MessageBoxButtons buttons);
// Centres the next popup that opens over reference, kept on the screen.
void centreNextPopup(WindowId reference);
// Where a popup of rect's size goes when centred over reference: the right
// and bottom screen edges win over the left and top ones.
Rect centredOver(const Rect& reference, const Rect& popup, Point screen);
