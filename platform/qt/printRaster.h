// printRaster.h: a page-sized raster, in tiles made on first touch, that gathers stretched blocks.
#pragma once

#include "raster/surface.h"

#include <cstddef>

#include <memory>
#include <vector>

namespace qtBackend {

// Tens of thousands of small stretched blocks would make a printer (or a
// PDF) of as many images; they are gathered here at printer resolution and
// sent as one image. Only tiles something was drawn on take memory, and the
// image made at the end holds only the bounding box of what was drawn.
class PrintRaster {
public:
    void reset(int32_t width, int32_t height);
    // A nearest-neighbour stretch of src's rectangle onto pageRect (clipped to the page).
    void stretch(const Surface& src, const Rect& srcRect, const Rect& pageRect);
    bool empty() const;
    Rect bounds() const; // of what was drawn, page coordinates
    // Writes the drawn area (bounds) as top-down 0xFFRRGGBB rows, white where
    // nothing was drawn, and empties the raster. rows holds bounds' height
    // rows of stride bytes each.
    void take(uint8_t* rows, ptrdiff_t stride);

    static constexpr int32_t tileSize = 256;

private:
    uint32_t* tile(int32_t tx, int32_t ty);

    int32_t width = 0;
    int32_t height = 0;
    int32_t tilesX = 0;
    int32_t tilesY = 0;
    std::vector<std::unique_ptr<uint32_t[]>> tiles;
    Rect drawn;
};

} // namespace qtBackend
