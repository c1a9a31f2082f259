// pictureConversion.h: turns the carried JPEG picture into the decoded-picture BMP file.
#pragma once

#include <string>

// Decodes the JPEG file at jpegPath and writes it to bmpPath: 24 bits per
// pixel for a colour picture; 8 bits with a 256-entry palette for a
// greyscale one, or for colour quantisation to colourCount colours (two
// passes, Floyd–Steinberg dithering; 8 … 256 colours) when quantise is set.
// Returns false, writes nothing to standard error and leaves bmpPath as it
// was when the JPEG cannot be read or is damaged in any way (a truncated file
// or corrupt entropy data count as damaged), or when the BMP cannot be
// written.
bool convertPicture(const std::string& jpegPath, int colourCount, bool quantise, const std::string& bmpPath);
