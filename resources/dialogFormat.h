// dialogFormat.h: the compact binary form of a dialog resource, shared by the compiler and the parser.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// A dialog resource, all numbers little-endian:
//
//   offset  size  field
//   0       4     magic "TDLG"
//   4       2     version, 1
//   6       2     control count n
//   8       2×4   x, y, width, height of the dialog (int16, dialog units)
//   16      2     title length t in bytes
//   18      t     title, UTF-8
//   then n controls, each:
//   0       4     control id (int32; −1 for a label nobody addresses)
//   4       1     kind (dialogKinds below)
//   5       1     zero
//   6       2     style bits (dialogStyles below)
//   8       2×4   x, y, width, height (int16, dialog units, not negative)
//   16      2     text length s in bytes
//   18      s     text, UTF-8; "&" marks the mnemonic
//
// Nothing follows the last control. Dialog units are quarters of the UI
// font's average character width horizontally and eighths of its height
// vertically.
namespace dialogFormat {

inline constexpr std::array<char, 4> magic = {'T', 'D', 'L', 'G'};
inline constexpr uint16_t version = 1;
inline constexpr size_t headerBytes = 18;  // up to the title's text
inline constexpr size_t controlBytes = 18; // up to the control's text
inline constexpr int32_t maxCoordinate = 0x7FFF;

struct Name {
    std::string_view name;
    uint32_t code;
};

// Kind codes in the order of the platform's ControlKind.
inline constexpr std::array<Name, 6> dialogKinds = {{
    {"image", 0},
    {"label", 1},
    {"checkBox", 2},
    {"pushButton", 3},
    {"defaultPushButton", 4},
    {"edit", 5},
}};

inline constexpr std::array<Name, 6> dialogStyles = {{
    {"tabStop", 1u << 0},
    {"sunken", 1u << 1},
    {"centreImage", 1u << 2},
    {"border", 1u << 3},
    {"autoScroll", 1u << 4},
    {"group", 1u << 5},
}};

inline constexpr uint32_t knownStyleBits = (1u << dialogStyles.size()) - 1;

} // namespace dialogFormat
