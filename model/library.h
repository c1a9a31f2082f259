// library.h: the folder of the player's own puzzle files, and each one's saved game and progress.
#pragma once

#include "model/puzzleFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The library: dataFolder() + "/tilvern/puzzles"; empty without a data folder.
std::string libraryFolder();

// (pieces − groups) ÷ (pieces − 1): 0 at the start, 1 when solved; a puzzle
// of one piece is solved from the start. groups is clamped to 1 … pieces.
double puzzleProgress(int32_t pieces, int32_t groups);

// Where a puzzle keeps its saved game: the executable's rule, with the
// puzzle file (or the executable) as the program. documents + "/Tilvern/"
// + the file's name without extension + the seven-character suffix of its
// folder + ".sav", the first such name that is free or holds this puzzle.
struct SavedGameSlot {
    std::string path;   // empty: no name can be had (too long, or all taken)
    std::string folder; // the folder the name was made from, as the file stores it
    bool exists = false; // path holds this puzzle's game
};
SavedGameSlot savedGameSlot(std::string_view documents, std::string_view programPath, const PuzzleSpec& spec);

// What a saved game tells the library; empty when there is none or the
// loader would refuse it.
struct SavedProgress {
    int32_t pieces = 0;
    int32_t groups = 0;
    uint32_t playedMs = 0;
    double progress = 0; // puzzleProgress(pieces, groups)
};
std::optional<SavedProgress> savedProgress(std::span<const std::byte> savedGame, const PuzzleSpec& spec);

struct LibraryEntry {
    std::string path; // the puzzle file
    std::string name; // as the file holds it
    PuzzleSpec spec;
    JpegSize picture; // from the picture's header
    int32_t pieces = 0;
    std::string savedGamePath;           // empty: none found
    std::optional<SavedProgress> played; // empty: never played (or a saved game the loader refuses)
    std::optional<int64_t> lastPlayed;   // the saved game's last write, seconds since 1970 (UTC)
};

struct LibraryListing {
    std::vector<LibraryEntry> puzzles;  // by name, then path
    std::vector<std::string> notPuzzles; // files with the extension that readPuzzleFile refused
};
// Every puzzle file in folder (files named NAME.tilvern; the hidden ones
// writeFileAtomically leaves behind are not among them), each with its
// saved game looked up in documents (none without one). A missing folder
// is an empty library.
LibraryListing listLibrary(std::string_view folder, const std::optional<std::string>& documents);
// The picture of a listed puzzle (the thumbnail's source), read anew;
// empty when the file has changed into something else since.
std::vector<std::byte> libraryPicture(const LibraryEntry& entry);

enum class LibraryError {
    none,
    badName,      // not a valid puzzle name
    noFolder,     // no data folder, or the library folder cannot be made
    cannotWrite,  // the folder takes no file, or the disk is full: nothing is left behind
    notPuzzleFile, // the file to change is no longer a readable puzzle file
    cannotRemove,
    count
};

struct AddedPuzzle {
    LibraryError error = LibraryError::none;
    std::string path; // the new file, when error is none
};
// A free file name in folder for a puzzle called name: NAME.tilvern, else
// "NAME (2).tilvern", "NAME (3).tilvern" … Empty when none is free.
std::string freePuzzlePath(std::string_view folder, std::string_view name);
// Writes a new puzzle file into folder (made when missing) through a
// temporary file and a rename: a failure leaves no file behind. The file
// name comes from freePuzzlePath, so no puzzle is ever written over.
AddedPuzzle addPuzzle(std::string_view folder, std::string_view name, const PuzzleSpec& spec,
                      std::span<const std::byte> jpeg);
// Gives a listed puzzle another name: the name inside the file, the file's
// own name (freePuzzlePath) and its saved game's name follow, so the game
// resumes under the new name. On a failure the puzzle keeps its old name;
// the new path is in AddedPuzzle::path.
AddedPuzzle renamePuzzle(const LibraryEntry& entry, std::string_view newName, const std::optional<std::string>& documents);
// Deletes a listed puzzle and its saved game.
LibraryError deletePuzzle(const LibraryEntry& entry);
