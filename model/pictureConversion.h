// pictureConversion.h: turns the carried JPEG picture into the decoded-picture BMP file.
#pragma once

#include "raster/surface.h"

#include <cstdint>
#include <string>

// The rows of a colour picture as the decoded-picture file holds them
// (bottom row first, 3 × width bytes padded to 4), in a block with a zeroed
// row before and after them: the layout in which the picture is loaded.
struct DecodedRows {
    int32_t width = 0;
    int32_t height = 0;
    SurfaceStorage block; // null unless a 24-bit file was written
};

// Decodes the JPEG file at jpegPath and writes it to bmpPath: 24 bits per
// pixel for a colour picture; 8 bits with a 256-entry palette for a
// greyscale one, or for colour quantisation to colourCount colours (two
// passes, Floyd–Steinberg dithering; 8 … 256 colours) when quantise is set.
// Returns false, writes nothing to standard error and leaves bmpPath as it
// was when the JPEG cannot be read or is damaged in any way (a truncated file
// or corrupt entropy data count as damaged), or when the BMP cannot be
// written. With kept given, the rows of a 24-bit file that was written are
// also handed over there, so the caller need not read the file back.
bool convertPicture(const std::string& jpegPath, int colourCount, bool quantise, const std::string& bmpPath,
                    DecodedRows* kept = nullptr);
