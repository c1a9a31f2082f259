// rasteriser.h: turns vector paths into lists of anti-aliased coverage and shaded outline dots.
#pragma once

#include "raster/path.h"

#include <cstdint>
#include <vector>

// A span list is one self-contained block of little-endian bytes, a chain of
// blocks each made of a 12-byte header and its 6-byte entries:
//
//   header  int32 count     entries that follow; 0 ends the list
//           int32 kind      SpanKind
//           uint32 colours  byte offset from the list's first byte to the
//                           block's colour table; 0 for a fill block
//   entry   int16 x, int16 y, uint16 value
//
// The list holds the fill block, at most one outline block and the end
// header, in this order; the outline block's colour table (one 0x00RRGGBB
// pixel per dot, entries 4k … 4k + 3 use colour k) lies after the end header,
// inside the same bytes, so a list copied byte for byte stays whole.
//
// Fill entries come row by row from the top down and left to right. A value
// with spanRunBit set is a solid run of (value & 0x7FFF) fully covered pixels
// starting at x; otherwise value 0 … 255 is the coverage of pixel (x, y), or in
// the outline block the weight of one corner of a dot.
inline constexpr uint32_t spanHeaderBytes = 12;
inline constexpr uint32_t spanEntryBytes = 6;
inline constexpr uint16_t spanRunBit = 0x8000;

enum class SpanKind : int32_t { fill = 0, outline = 1 };

struct SpanEntry {
    int16_t x;
    int16_t y;
    uint16_t value;
};
static_assert(sizeof(SpanEntry) == spanEntryBytes);

// A list somewhere in memory: the rasteriser's shared buffer or a stored copy.
struct SpanListView {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
};

// A stored list owns its bytes, colour table included. An empty one draws nothing.
struct SpanList {
    std::vector<uint8_t> bytes;
};

struct SpanBlock {
    SpanKind kind = SpanKind::fill;
    int32_t count = 0;
    const uint8_t* entries = nullptr;
    const uint8_t* colours = nullptr; // count / 4 pixels for an outline block, else null
};

// Steps through the blocks of a list: offset starts at 0. Returns false at the
// end header, and also for bytes that do not form a whole block, so a damaged
// list is cut short rather than read past its end.
bool nextSpanBlock(SpanListView list, uint32_t& offset, SpanBlock& block);
SpanEntry spanEntryAt(const SpanBlock& block, int32_t index);
// The colour of outline entry index (four entries share one dot's colour).
uint32_t spanDotColour(const SpanBlock& block, int32_t index);

// Rasterises count path elements (even–odd fill). With withOutline, dots
// along the path's curves are added in shades of colourA (lit, where the
// outline runs up and to the right) and colourB (shaded), both 0x00BBGGRR.
// Returns the size in bytes of the list now in the shared buffer, or 0 when
// the path covers nothing; then no list is valid. The list stays valid until
// the next call. Paths with coordinates that are not finite or lie beyond
// ±rasterCoordinateLimit, or that would need more than rasterVertexLimit
// chain vertices, are refused with 0. Single-threaded: the working storage
// is shared by all calls.
uint32_t rasterisePath(const PathElement* path, int count, uint32_t colourA, uint32_t colourB, bool withOutline);
inline constexpr double rasterCoordinateLimit = 32000.0;
inline constexpr int32_t rasterVertexLimit = 1 << 20;

// The list of the last rasterisePath call (size 0 when it covered nothing).
SpanListView rasterisedList();

// The flattening alone: the chain of points the fill of rasterisePath scans,
// subpath by subpath (ends[k] is one past subpath k's last point), for
// measuring what the rest of the work costs beside it. False when
// rasterisePath would refuse the path. Shares rasterisePath's storage.
bool flattenPath(const PathElement* path, int count, bool withOutline, std::vector<PathPoint>& points,
                 std::vector<int32_t>& ends);
// A stored copy of the list in the shared buffer.
SpanList storeRasterisedList();

SpanListView viewOf(const SpanList& list);
// Releases a stored list with its colour table; it is empty afterwards.
void freeSpanList(SpanList& list);
