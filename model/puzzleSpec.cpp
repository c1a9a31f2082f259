// puzzleSpec.cpp: reads and writes the puzzle description word by word.
#include "model/puzzleSpec.h"

#include "raster/bytes.h"

namespace {

// Converts the description between its 32 stored bytes and a struct, one little-endian word at a
// time, at byte offset 4 × word. Reader and writer must keep the same word numbers, since saved
// games are matched by these bytes. Values pass through unchecked, so an unusual specSize or flag
// is written back exactly as it was read.
uint32_t readWord(std::span<const std::byte> b, size_t word) { return readLe32(b.data() + word * 4); }

void writeWord(std::array<std::byte, puzzleSpecBytes>& b, size_t word, uint32_t v) { writeLe32(b.data() + word * 4, v); }

} // namespace

std::optional<PuzzleSpec> parsePuzzleSpec(std::span<const std::byte> bytes)
{
    if (bytes.size() < puzzleSpecBytes)
        return std::nullopt;
    PuzzleSpec s;
    s.specSize = readWord(bytes, 0);
    // Columns sit in the low half and rows in the high half: 0x000F0014 is 20 columns by 15 rows.
    const uint32_t grid = readWord(bytes, 1);
    s.columns = static_cast<uint16_t>(grid & 0xFFFF);
    s.rows = static_cast<uint16_t>(grid >> 16);
    s.showStatusBar = readWord(bytes, 2);
    s.timeLimitSeconds = readWord(bytes, 3);
    s.randomScatter = readWord(bytes, 4);
    s.extendBoard = readWord(bytes, 5);
    s.allowOriginalPicture = readWord(bytes, 6);
    s.seed = readWord(bytes, 7);
    return s;
}

std::array<std::byte, puzzleSpecBytes> puzzleSpecToBytes(const PuzzleSpec& spec)
{
    std::array<std::byte, puzzleSpecBytes> b{};
    writeWord(b, 0, spec.specSize);
    writeWord(b, 1, static_cast<uint32_t>(spec.columns) | (static_cast<uint32_t>(spec.rows) << 16));
    writeWord(b, 2, spec.showStatusBar);
    writeWord(b, 3, spec.timeLimitSeconds);
    writeWord(b, 4, spec.randomScatter);
    writeWord(b, 5, spec.extendBoard);
    writeWord(b, 6, spec.allowOriginalPicture);
    writeWord(b, 7, spec.seed);
    return b;
}
