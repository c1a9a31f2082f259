// damagedSaves.h: one saved game damaged in the ways a disk, a hand or a bad copy damages one, for every reader's tests.
#pragma once

#include "raster/bytes.h"

#include <algorithm>
#include <array>

#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

struct DamagedSave {
    std::string name;
    std::vector<std::byte> bytes;
    std::optional<bool> loads; // unknown for random flips: what counts is a clear answer
};

// good is a whole saved game of the puzzle under test; the flipped copies
// are drawn from seed.
inline std::vector<DamagedSave> damagedSaves(const std::vector<std::byte>& good, uint32_t seed)
{
    const auto put = [](std::vector<std::byte>& f, size_t at, uint64_t v, int bytes) {
        std::array<std::byte, 8> b{};
        writeLe64(b.data(), v);
        std::copy(b.begin(), b.begin() + bytes, f.begin() + static_cast<ptrdiff_t>(at));
    };
    const size_t folder = readLe32(good.data());
    const size_t zoomAt = 40 + folder, normalRectAt = 48 + folder + 28, scrollAt = 92 + folder;
    const auto changed = [&](auto change) {
        std::vector<std::byte> f = good;
        change(f);
        return f;
    };
    const auto withZoom = [&](double z) { return changed([&](auto& f) { put(f, zoomAt, std::bit_cast<uint64_t>(z), 8); }); };
    const auto cut = [&](size_t n) { return std::vector<std::byte>(good.begin(), good.begin() + static_cast<ptrdiff_t>(n)); };
    // A description of 65535 × 65535 pieces, and nothing after it.
    std::vector<std::byte> hugeGrid(117);
    put(hugeGrid, 4, 32, 4);
    put(hugeGrid, 8, 0xFFFFFFFF, 4);

    std::vector<DamagedSave> saves = {
        {"whole", good, true},
        {"empty", {}, false},
        {"three bytes", cut(3), false},
        {"header only", cut(100 + folder), false},
        {"half the pieces", cut(good.size() / 2), false},
        {"no check word", cut(good.size() - 2), false},
        {"folder length of 1", changed([&](auto& f) { put(f, 0, 1, 4); }), false},
        {"huge grid in a tiny file", hugeGrid, false},
        {"zoom not a number", withZoom(std::numeric_limits<double>::quiet_NaN()), true},
        {"infinite zoom", withZoom(std::numeric_limits<double>::infinity()), true},
        {"zoom of 1e300", withZoom(1e300), true},
        {"scroll at the largest int", changed([&](auto& f) { put(f, scrollAt, 0x7FFFFFFF7FFFFFFF, 8); }), true},
        {"scroll at the smallest int", changed([&](auto& f) { put(f, scrollAt, 0x8000000080000000, 8); }), true},
        // Left beyond right by nearly 2^32: the width wraps to 1000.
        {"wrapped window placement", changed([&](auto& f) {
             put(f, normalRectAt, static_cast<uint32_t>(INT_MAX - 499), 4);
             put(f, normalRectAt + 8, static_cast<uint32_t>(INT_MIN + 500), 4);
         }),
         true},
    };
    std::mt19937 random(seed);
    for (int copy = 0; copy < 3; ++copy) {
        std::vector<std::byte> f = good;
        for (int flip = 0; flip < 8; ++flip)
            f[random() % f.size()] ^= static_cast<std::byte>(1u << (random() % 8));
        saves.push_back({"bytes flipped, copy " + std::to_string(copy), f, std::nullopt});
    }
    return saves;
}
