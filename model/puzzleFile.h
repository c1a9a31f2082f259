// puzzleFile.h: a puzzle of its own, NAME.tilvern: its picture, description and name in the resource archive format.
#pragma once

#include "model/carriedPuzzle.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A puzzle file holds no program: only the picture (the type and id of the
// carried picture), the description (those of the carried description) and
// the name (ResourceType::puzzleName, id 1), each once and in the neutral
// language. Everything else a puzzle needs comes from the program playing it.
inline constexpr std::string_view puzzleFileExtension = ".tilvern";
// The longest name, in bytes: with the extension and the saved game's
// seven-character suffix it stays within a file name's 255 bytes.
inline constexpr size_t maxPuzzleNameBytes = 200;
// A puzzle file is read whole; a picture at the largest size, stored as a
// JPEG of the highest quality, stays well below this.
inline constexpr size_t maxPuzzleFileBytes = size_t{512} << 20;

enum class PuzzleFileError {
    none,
    notPuzzleFile, // no archive, an entry missing or twice, or a name no puzzle has
    unplayable,    // a puzzle file whose description or picture fails the carried puzzle's checks
    count
};

struct PuzzleFile {
    PuzzleFileError error = PuzzleFileError::none;
    CarriedPuzzle carried; // its checks; carried.error is set when error is unplayable
    std::string name;
    std::vector<std::byte> picture; // the JPEG, when error is none
};

// Whether a name can be a puzzle's: valid UTF-8 of 1 … maxPuzzleNameBytes
// bytes, no control character, no "/", not "." or "..", and no leading or
// trailing space. The file name is the name and the extension, so a name is
// also a file name.
bool validPuzzleName(std::string_view name);

// Reads and checks a puzzle file; the picture is not decoded.
PuzzleFile readPuzzleFile(std::span<const std::byte> bytes);
// The bytes of a puzzle file. The name must be valid.
std::vector<std::byte> puzzleFileBytes(std::string_view name, const PuzzleSpec& spec, std::span<const std::byte> jpeg);

// Whether a path names a puzzle file by its extension.
bool isPuzzleFilePath(std::string_view path);
// The name a puzzle file's own file name gives: without folder and extension.
std::string puzzleNameOfPath(std::string_view path);
