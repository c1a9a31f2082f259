// finishDialog.h: the dialog that ends a solved puzzle: the rippling picture, the time taken, Save Image.
#pragma once

#include "raster/surface.h"
#include "resources/resourceIds.h"

#include <cstdint>
#include <string>
#include <string_view>

struct Game;

inline constexpr int32_t rippleTimerId = 1;
inline constexpr int32_t ripplePeriodMs = 50;

// Runs DialogId::finish modally over the main window and deletes the saved game
// when it ends with the delete box checked. imageFileName is the name the
// save dialog offers, updated with each picture saved. Returns the dialog's
// result: 1 box checked, 0 not, −1 when the dialog could not be shown.
int32_t showFinishDialog(Game& game, std::string& imageFileName);

// The congratulation text for a play time, in the user's language (UTF-8).
std::string congratulationText(uint32_t elapsedMs);

// The name the picture is written to: ".jpg" is appended when the file name
// itself (the part after the last "/") has no "." other than a leading one.
std::string withJpegExtension(std::string_view path);

// The congratulation text in glowing outlined letters over the button face,
// a 32-bit image of the text control's size.
Surface finishTextImage(std::string_view text, int32_t width, int32_t height);
// The zoomed picture (24 bits) fitted into width × height less 6 pixels,
// centred on the board colour (a pixel value), 32 bits.
Surface fittedPicture(const Surface& zoomed, int32_t width, int32_t height, uint32_t boardPixel);
// One frame of the ripple: framePicture under a lens of rings at phase
// (1.0 … 0.05) into shownPicture, both of one size.
void drawRipple(const Surface& framePicture, Surface& shownPicture, double phase);
