// puzzleSpec.h: the 32-byte description of one puzzle that the executable carries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Eight little-endian 32-bit words. The whole 32 bytes identify the puzzle in
// a saved game, so bytes() must give back exactly what was read.
struct PuzzleSpec {
    uint32_t specSize = 32;
    uint16_t columns = 0;
    uint16_t rows = 0;
    uint32_t showStatusBar = 0;
    uint32_t timeLimitSeconds = 0;
    uint32_t randomScatter = 0;
    uint32_t extendBoard = 0;
    uint32_t allowOriginalPicture = 0;
    uint32_t seed = 0;
    friend constexpr bool operator==(const PuzzleSpec&, const PuzzleSpec&) = default;
};

inline constexpr size_t puzzleSpecBytes = 32;

// Empty when fewer than 32 bytes are given; longer input is cut to 32.
std::optional<PuzzleSpec> parsePuzzleSpec(std::span<const std::byte> bytes);
std::array<std::byte, puzzleSpecBytes> puzzleSpecToBytes(const PuzzleSpec& spec);
