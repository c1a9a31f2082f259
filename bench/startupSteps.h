// startupSteps.h: what the start-up benchmarks share: start-up's own steps to the first frame, and the bare decode they are held against.
#pragma once

#include "bench/carriedArchive.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

struct Game;

// Start-up to the first frame of a 1920 × 1080 board, the steps themselves:
// the embedded picture written into folder and converted (the decoded rows
// kept as the loaded picture, as start-up keeps them), the cut, the new-game
// layout, the zoom, and one compose of the whole view. game must be fresh,
// with its puzzle description and board view set up. Returns the
// decoded-picture file, for the caller to remove outside the timing.
std::string firstFrameSteps(Game& game, const std::string& folder);

// libjpeg-turbo decoding jpeg from memory row by row into row, nothing else.
void decodeJpeg(std::span<const std::byte> jpeg, std::vector<unsigned char>& row);
