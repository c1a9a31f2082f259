// sequences.h: the pause and victory sequences: fade timers, the board effect's level, and the victory words as glass.
#pragma once

#include "raster/surface.h"
#include "render/effects.h"

#include <cstdint>
#include <string>
#include <string_view>

struct BoardView;
struct Game;

// Every fade runs on one 50 ms timer of the board window and moves the
// effect level by fadeStep (15) a tick: 17 ticks from 0 to 255.
inline constexpr int32_t fadePeriodMs = 50;

// CommandId::pause: pauses (the board fades into a grey relief), or continues
// once the relief is at full strength. Ignored while the original picture is
// shown and while the victory sequence runs.
void pauseCommand(Game& game);
// CommandId::finished: the victory words, one after the other, then the finish
// dialog over the last one. Ignored once the time is up or while the
// sequence already runs.
void victoryCommand(Game& game);
// Timers 3 and 4 (pause in and out) and 6 … 11 (the victory words).
void fadeTick(Game& game, int32_t timer);
// Stops whatever fade runs and takes the board effect away: no pause, no
// victory waiting, every command back, the window free to size.
void endEffects(Game& game);

void setEffectKind(BoardView& view, EffectKind kind);
// The victory word in the code page of the glyph resource, at most 71 bytes.
void setEffectText(BoardView& view, std::string_view text);
// The board effect at level 0 … 255: for the victory text the word's height
// map is built first, at the first nonzero level, then the board view makes
// or releases its effect images and asks for the new frame.
void setEffectLevel(Game& game, int32_t level);
// The same on a view alone (the developer tool's frames).
void setViewEffectLevel(BoardView& view, int32_t level);
// The word the victory sequence begins with on a view of that size: the
// first of the language's words that can be laid out, in the glyph
// resource's code page; empty when none can.
std::string firstVictoryWord(int32_t viewWidth, int32_t viewHeight);

// How a victory word fills a view. The box is the view's width up to 450 and
// its height below 300, else 250; the text keeps 32 pixels from every side
// of the box, and the image has a 30-pixel margin for the blur.
struct VictoryTextLayout {
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;
    int64_t textWidth = 0;  // glyph units, letters spread 1.4 times
    int64_t textHeight = 0;
    int64_t top = 0;        // the highest glyph origin, glyph units
    int32_t firstOriginX = 0;
    double scale = 0;       // pixels per glyph unit
    int32_t imageWidth = 0; // 0 when the word cannot be laid out
    int32_t imageHeight = 0;
};
Point victoryTextBox(int32_t viewWidth, int32_t viewHeight);
// From the glyph resource of the user's language; word in its code page.
// A word with no glyph, or a view too small for the border, gives an image
// size of 0.
VictoryTextLayout layOutVictoryText(int32_t viewWidth, int32_t viewHeight, std::string_view word);
// The word's 8-bit height map for a view of that size (0 outside the
// letters); an empty surface when it cannot be laid out.
Surface victoryTextImage(int32_t viewWidth, int32_t viewHeight, std::string_view word);
