// makePuzzle.h: a new puzzle from a picture: a puzzle file, or a copy of the tilvern program.
#pragma once

#include "model/jpegInfo.h"
#include "tools/make/makeOptions.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A picture must also fit into memory with its copy at the first zoom
// (pictureFitsMemory), besides the limits of model/puzzleLimits.h.

struct MadePuzzle {
    JpegSize picture;
    Grid grid;
    PuzzleSpec spec;
    std::string program;            // the tilvern program that was copied
    std::vector<std::string> notes; // lines worth telling, the puzzle was made all the same
};

struct MakeResult {
    std::optional<Refusal> refusal; // set: nothing was written
    MadePuzzle made;
};

// Where tilvern-make looks for the program when --program is not given, in
// order: tilvern beside itself, then tilvern in bin/ beside its own folder
// (the prefix it was installed into).
std::vector<std::string> programCandidates(const std::string& selfPath);

// Whether a picture whose decoded rows take pictureBytes can be held twice
// (the picture and its zoomed copy at zoom 1) within 80 % of the larger of
// free physical memory and free page file, the share the board view allows
// itself. An unknown memory status (both zero) does not refuse.
bool pictureFitsMemory(uint64_t pictureBytes, uint64_t availablePhysical, uint64_t availablePageFile);

// Makes the puzzle the options describe: takes the picture through the
// picture service (any format it reads, turned upright, as a colour JPEG)
// and checks that it decodes completely, within the size limits, large
// enough for its grid. An output ending in .tilvern becomes a puzzle file
// named after it (mode 0644) and needs no program. Otherwise it reads the
// program's resource archive, replaces the picture (type
// 21360, id 1) and the puzzle description (type 21361, id 1) and keeps every
// other resource as it is, then writes options.output atomically with mode
// 0755. selfPath is tilvern-make's own path, for finding the program;
// drawSeed gives a random seed when the options name none. When the output
// already holds a puzzle, a drawn seed differs from its seed, so the new
// puzzle never resumes the old one's saved game.
MakeResult makePuzzle(const MakeOptions& options, const std::string& selfPath, const std::function<uint32_t()>& drawSeed);
