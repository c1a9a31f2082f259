// toolbar.h: the floating strip of round buttons over the board: creation, painting, tooltips and button states.
#pragma once

#include "platform/platform.h"
#include "raster/path.h"
#include "raster/rasteriser.h"
#include "raster/surface.h"
#include "resources/resourceIds.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct Game;

// The strip's light grey, the transparent colour of the images (RGB).
inline constexpr uint32_t buttonBackgroundColour = 0x00C0C0C0;
// The backdrop: the board under the strip, mixed with light grey at this weight.
inline constexpr int32_t backdropWeight = 45;

// Images and shapes of the toolbar, made once with the toolbar and freed when
// the message loop ends. Surfaces that failed to load stay empty, and what
// they would draw is left out.
struct ToolbarImages {
    int32_t imageWidth = 16;  // of one button image in the strips
    int32_t imageHeight = 15;
    int32_t buttonWidth = 0;  // 25: an image's width times √2, rounded, plus 2
    int32_t buttonHeight = 0; // 23
    // Device pixels per layout pixel (pixelRatio()): every size above is
    // this much larger, the images widened pixel for pixel and the round
    // shapes and edges drawn at the device's resolution.
    double ratio = 1;
    Surface toolbarImage;  // the whole strip, toolbar-sized, 32 bits
    Surface buttonMask;    // strip-sized: 0x00FFFFFF where BitmapId::buttonImages is light grey, else 0
    Surface buttonColours; // BitmapId::buttonImages, its light grey turned black
    Surface buttonGreys;   // BitmapId::buttonGreys, black where the mask is set
    Surface buttonTexture; // BitmapId::buttonTexture, 24 bits: the source that fills a checked button
    SpanList shapeNormal;  // the round button, lit from the upper left
    SpanList shapePressed; // its rim with the two colours exchanged
    // On a scaled screen the rim is a layout pixel wide: the rims of the
    // ellipses a device pixel further in each, drawn over the shape.
    std::vector<SpanList> innerRimsNormal;
    std::vector<SpanList> innerRimsPressed;
};

// The button size for images of imageWidth × imageHeight pixels.
int32_t buttonExtent(int32_t imageSize);
// A size of the strip in layout pixels as device pixels at ratio.
int32_t scaledExtent(int32_t size, double ratio);
// source's columns and rows repeated so that each block of blockWidth ×
// blockHeight pixels becomes one of scaledExtent(blockWidth, ratio) ×
// scaledExtent(blockHeight, ratio): no block bleeds into the next, and at
// a whole ratio every pixel becomes an even square. 32 or 24 bits.
Surface widenedImage(const Surface& source, int32_t blockWidth, int32_t blockHeight, double ratio);

// The ellipse inscribed half a pixel (or inset pixels) inside a width ×
// height button: four curves from the left-most point through the top, and
// the close.
std::array<PathElement, 5> buttonShapePath(int32_t width, int32_t height, double inset = 0.5);

// Creates the toolbar window from ToolbarId::buttons at (0, 0) of the main
// window, one button per command (the last left out unless the original
// picture may be shown), and its images. Sets game.shell.toolbarWindow and
// game.view.toolbar. False when the resource is missing or malformed.
bool createMainToolbar(Game& game, ToolbarImages& images);
void freeToolbarImages(ToolbarImages& images);

// The main window's erase-background handler for the toolbar: the board
// seen through a light-grey veil and the buttons over it, presented into the
// toolbar window. Returns 1, or 0 (nothing drawn) while the board view has
// no back buffer.
intptr_t paintToolbar(Game& game, ToolbarImages& images, WindowId toolbar);

// The tooltip of a button's command in the user's language, with the
// pause and original-picture buttons telling what a press would do now.
std::string toolbarTipText(const Game& game, int32_t command);
// The main window's notify handler: fills a tooltip request. False for
// notifications it does not know.
bool onToolbarNotify(const Game& game, const Message& message);

// Enables and disables the buttons for the game's state: while playing all
// of them, the zoom buttons within the zoom limits and pause not while the
// original picture is shown; while paused zoom and print go grey (and the
// rest stays as it was); while printing every button.
void updateToolbarButtons(Game& game);
