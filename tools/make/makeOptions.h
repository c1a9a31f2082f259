// makeOptions.h: the command line of tilvern-make, the grid it asks for and the puzzle description it becomes.
#pragma once

#include "model/puzzleLimits.h"
#include "model/puzzleSpec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Why making a puzzle was refused. Every refusal ends tilvern-make with exit
// status 2 and its one line on standard error.
enum class MakeError {
    none,
    badOptions,
    tooManyPieces,
    unreadablePicture,
    notJpeg,
    damagedJpeg,
    notColour, // grey, CMYK or anything but three-component colour
    pictureTooLarge,
    pictureTooSmall,
    noProgram,
    notAProgram,
    cannotWrite,
    count
};

struct Refusal {
    MakeError error = MakeError::none;
    std::string line; // one line for the user, without the program's name or a newline
};

inline constexpr int32_t defaultPieces = 1000;

struct MakeOptions {
    std::string picture;
    std::string output;
    std::optional<std::string> program; // empty: look for tilvern beside tilvern-make
    std::optional<int32_t> pieces;      // about this many; defaultPieces when neither this nor grid is set
    std::optional<Grid> grid;           // exactly this grid
    std::optional<uint32_t> seed;       // empty: drawn at random
    bool randomScatter = false;
    bool extendBoard = true;
    bool allowOriginalPicture = true;
    std::optional<uint32_t> timeLimitSeconds; // set: the status bar shows and counts down this limit
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    MakeOptions options;
    std::optional<Refusal> refusal;
};

// Options are "--name value" or "--name=value"; "-o" and "--output" name OUT.
// Numbers are decimal or 0x hexadecimal. Nothing is left to a default
// silently: an unknown or repeated option, a missing value or one out of
// range is refused. With help or version set, nothing else is checked.
ParsedOptions parseMakeOptions(const std::vector<std::string>& arguments);

// The puzzle description the options ask for: status bar and time limit only
// with a time limit, else hidden with defaultTimeLimitSeconds.
PuzzleSpec specForOptions(const MakeOptions& options, Grid grid, uint32_t seed);

// The usage text of --help.
const char* makeUsage();
