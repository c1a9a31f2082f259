// guide.h: the faint picture under the pieces where the finished puzzle will lie, drawn into the board's background.
#pragma once

#include "raster/rect.h"

#include <array>
#include <cstdint>
#include <vector>

struct BoardView;

// The guide is part of the board's background: every fill of board colour
// blends the zoomed picture over it inside the guide's area, so that the
// pieces, the pause relief and the victory lens all draw over it as they
// draw over the board.
struct GuidePicture {
    int32_t level = 0; // weight of the picture over the board colour, 0 … 255; 0: not shown
    // Zoomed-board point of the picture's top-left corner, and the pixels of
    // the board the picture covers there; the area is empty while not shown.
    Point origin;
    Rect area;
    // Per byte of a pixel (blue, green, red): a picture byte blended over
    // the board colour at level, for the level and board pixel named here.
    std::array<std::array<uint8_t, 256>, 3> ramp{};
    int32_t rampLevel = -1;
    uint32_t rampPixel = 0;
    std::vector<uint8_t> seen; // by piece index, while the largest group is looked for
};

// Where the picture's corner lies (zoomed-board space) at the view's zoom:
// on the lattice of the largest joined group, where its pieces take their
// picture from, so that the guide lies exactly under what is put together.
// Before any join: centred on the strip the board was lengthened by (where
// a new game lays no piece), or on the board when it was not lengthened.
// Ties between groups of one size go to the one holding the lowest piece index.
Point guidePlacement(BoardView& view);

// The guide's weight (0 … 255, 0 turns it off). The areas it leaves and
// takes are repainted; nothing else.
void setGuideLevel(BoardView& view, int32_t level);
// Moves the guide to guidePlacement; with repaint, the area it left and the
// one it takes are repainted when it moved. Called wherever groups are
// dropped and the zoom changes, never during a drag: the guide stays put
// under a group while it is held.
void placeGuide(BoardView& view, bool repaint);

// Blends the guide over the buffer rectangle b (buffer space), which holds
// board colour.
void drawGuide(BoardView& view, const Rect& b);
