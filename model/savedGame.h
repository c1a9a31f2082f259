// savedGame.h: a game in progress turned into the bytes of its file and back.
#pragma once

#include "model/puzzle.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the file keeps besides the pieces. The cut is not stored: it is made
// again from the puzzle description, which the file carries whole.
struct SavedGameState {
    std::string exeFolder; // bytes as the system gave them
    uint32_t elapsedMs = 0;
    double requestedZoom = 1.0;
    std::array<std::byte, 44> placement{}; // the main window's placement record
    int32_t scrollX = 0;
    int32_t scrollY = 0;
    // Kept in the extension behind the check word; a file without one says off.
    bool edgesOnly = false; // only edge pieces are shown for play
};

inline constexpr uint16_t savedGameCheckWord = 0xA87C;
// Behind the check word a file may carry an extension: this tag, a 16-bit
// length, that many bytes (32-bit flags first), and the check word again.
// A reader that stops at the first check word never sees it; a file without
// it is the file as it always was. An extension that is not whole or not
// closed by the check word is passed over, and the file loads without it.
inline constexpr uint32_t savedGameExtensionTag = 0x31545845; // "EXT1"
inline constexpr uint32_t savedGameEdgesOnlyFlag = 1;
inline constexpr size_t savedGameExtensionBytes = 4 + 2 + 4 + 2;
// The longest folder the system names (its path limit, the terminator not
// counted). Nothing longer is stored, and a stored folder longer than this
// never matches.
inline constexpr uint32_t savedGameFolderLimit = PATH_MAX - 1;
// Pieces are indexed by 16-bit numbers in the file.
inline constexpr int32_t savedGamePieceLimit = 32767;

// The longest file a game of pieceCount pieces can have: the longest folder,
// and one candidate cell a piece (the cut gives every piece a shape of its
// own, and a candidate list is part of the piece's shape ring), and the
// extension. Nothing beyond it is read.
size_t savedGameLargestFile(int32_t pieceCount);

// The whole file. Every piece record written has one candidate cell; the
// extension is written only when something in it is on, so that a game that
// uses none of it keeps the bytes it always had.
std::vector<std::byte> serialiseSavedGame(const Puzzle& puzzle, const SavedGameState& state);

// Whether the file's folder and puzzle description are those of this
// puzzle: the test that picks a file name (reads only the header).
bool savedGameMatches(std::span<const std::byte> file, std::string_view exeFolder, const PuzzleSpec& spec);

enum class LoadError {
    none,
    truncated,      // shorter than its records say
    wrongCheckWord, // the word after the last record is not 0xA87C
    badIndex,       // an index or candidate cell outside the pieces
    badCount,       // a candidate count below 1
    badPosition,    // a position that is not a finite number near the board
    badRings,       // group rings not closed or not of one group each; shape rings not closed
    badZOrder,      // zNext links that are not one chain through all pieces, or a group not in one run of it
    badGrid,        // a grid of no pieces, or of more than 16-bit indices reach
    otherPuzzle,    // the file carries another puzzle description
    folderTooLong,  // a stored folder longer than the system names
    count
};
// A short name of an error, for reports: "truncated", "badRings", …
const char* loadErrorName(LoadError error);

struct SavedPiece {
    float x = 0;
    float y = 0;
    int16_t group = 0;
    int16_t groupNext = 0;
    int16_t zNext = -1;
    int16_t shapeNext = 0;
    std::vector<int16_t> candidates;
};

struct LoadedGame {
    SavedGameState state;
    PuzzleSpec spec;            // as the file carries it
    bool headerRead = false;    // the state and the puzzle description were read
    int32_t recordsRead = 0;    // piece records read before the reading stopped
    double storedZoom = 1.0;    // the zoom as the file holds it; state has it as checkSavedGame restores it
    std::vector<SavedPiece> pieces;
};

// Reads and checks everything; out is complete only when the result is none
// (what was read before a failure stays in out, for reports).
LoadError parseSavedGame(std::span<const std::byte> file, int32_t pieceCount, LoadedGame& out);

// What a saved game is checked against: the running puzzle.
struct SavedGameTarget {
    PuzzleSpec spec;
    int32_t pieceCount = 0;
    double cellWidth = 0; // picture pixels; 0 when the picture is not known
    double cellHeight = 0;
};
SavedGameTarget savedGameTarget(const Puzzle& puzzle);

// The one check of a saved game, for the game and the developer tool alike:
// parseSavedGame on as much of the file as the game reads, the puzzle
// description and the folder's length; then the stored zoom is brought into
// the range the zoom commands keep to (restoredZoom).
LoadError checkSavedGame(std::span<const std::byte> file, const SavedGameTarget& target, LoadedGame& out);

// A stored zoom as the game applies it: any zoom the commands could have
// reached stays exactly as it is; one beyond comes back to the nearest of
// those, and one that is not a number to 1. With cells of unknown size,
// only a finite positive zoom is kept.
double restoredZoom(double zoom, double cellWidth, double cellHeight);

// Installs a parsed game into freshly cut pieces: positions, groups, links,
// a fresh candidate pool, then the links the file does not store (zPrev,
// groupPrev, occupancy, neighbours).
void applySavedGame(Puzzle& puzzle, const LoadedGame& game);

// The name of the file: a hash of the executable's folder, the seven
// characters that encode it, and the next value to try when that name is
// taken by another puzzle.
uint32_t savedGameHash(std::string_view exeFolder);
std::string savedGameSuffix(uint32_t h);
