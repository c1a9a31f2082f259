// renderSupport.h: small boards for render tests: a made-up picture, hand-placed and hand-joined pieces.
#pragma once

#include "platform/headless/headless.h"
#include "render/boardView.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// A puzzle of columns × rows cells of cell × cell pixels over a picture in
// which every pixel differs from its neighbours, cut with seed, the pieces
// scattered, shown at zoom 1 without a window. Lives on the heap: the view
// and the pieces point at each other.
struct TestBoard {
    ScratchFolder folder;
    Puzzle puzzle;
    BoardView view;
};
struct BoardOptions {
    int32_t columns = 4;
    int32_t rows = 3;
    int32_t cell = 40;
    uint32_t seed = 0x4FCF3D22;
    bool extendBoard = false;
    double zoom = 1.0;
    Point viewSize{0, 0}; // no back buffer when 0 × 0
};
std::unique_ptr<TestBoard> makeBoard(const BoardOptions& options);

// The picture pixel (0x00RRGGBB) that makeBoard's picture has at (x, y), top-down.
uint32_t picturePixel(int32_t x, int32_t y);

// Moves a loose piece so that its cell's top-left corner lies on board point
// (left, top), and refreshes it.
void placePiece(TestBoard& board, int32_t index, double left, double top);
// Joins the listed pieces (cells next to each other in the grid) into one
// group on the lattice of the first: neighbours, group id and ring, positions,
// and a z-order run in ascending cell order from back to front, at the front
// of the z-order. Refreshes the group.
void joinPieces(TestBoard& board, std::initializer_list<int32_t> indices, double left, double top);
// Gives edges to a piece (its tabs and sockets) regardless of the cut.
void setEdges(TestBoard& board, int32_t index, uint8_t edges);

// The pending repaint the view keeps for a piece of its puzzle.
PieceDamage& pending(BoardView& view, const Piece& piece);

// Back buffer pixel at buffer (x, y).
uint32_t backPixel(const BoardView& view, int32_t x, int32_t y);
// A copy of a 32-bit surface.
Surface copySurface(const Surface& s);
// The first pixel where two same-sized surfaces differ, or none.
std::optional<Point> firstDifference(const Surface& a, const Surface& b, const Rect& area);

// Every test starts on a fresh headless backend.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override { headless::reset(); }
    void TearDown() override { headless::reset(); }
};
