// goldenTest.cpp: small rendered boards compared pixel for pixel with the reviewed images in tests/golden.
#include "tests/render/renderSupport.h"

#include "render/pngFile.h"

#include <cstdlib>
#include <functional>

namespace {

class GoldenTest : public RenderTest {};

std::string goldenPath(const std::string& name) { return std::string(TILVERN_SOURCE_DIR) + "/tests/golden/" + name + ".png"; }

// Compares the back buffer with the golden image, or rewrites the image
// when TILVERN_REBASELINE is set (scripts/rebaseline).
void expectGolden(const std::string& name, const Surface& rendered)
{
    const std::string path = goldenPath(name);
    if (std::getenv("TILVERN_REBASELINE")) {
        ASSERT_TRUE(writePngFile(path, rendered)) << path;
        std::printf("rewrote %s\n", path.c_str());
        return;
    }
    const std::optional<Surface> golden = readPngFile(path);
    ASSERT_TRUE(golden) << path << " is missing or unreadable; scripts/rebaseline makes it";
    ASSERT_EQ(golden->width, rendered.width) << path;
    ASSERT_EQ(golden->height, rendered.height) << path;
    const std::optional<Point> d = firstDifference(*golden, rendered, surfaceRect(rendered));
    if (d) {
        ADD_FAILURE() << path << ": first different pixel at (" << d->x << ", " << d->y << "): golden 0x" << std::hex
                      << (*pixelAt(*golden, d->x, d->y) & 0xFFFFFF) << ", rendered 0x"
                      << (*pixelAt(rendered, d->x, d->y) & 0xFFFFFF);
    }
}

void render(TestBoard& board)
{
    invalidate(board.view, viewRect(board.view), true);
    compose(board.view);
}

} // namespace

TEST_F(GoldenTest, LoosePiecesOfEverySideCombination)
{
    // A 4 × 4 puzzle of 32-pixel cells: corners, edges and interior pieces,
    // four of them given all tabs, all sockets and alternating knobs.
    auto board = makeBoard({.columns = 4, .rows = 4, .cell = 32, .seed = 12345, .extendBoard = true, .viewSize = {192, 384}});
    setEdges(*board, 5, 0xFF);
    setEdges(*board, 6, 0x0F);
    setEdges(*board, 9, 0x5F);
    setEdges(*board, 10, 0xAF);
    for (int32_t i = 0; i < 16; ++i)
        placePiece(*board, i, 10 + 60 * (i % 3), 10 + 60 * (i / 3));
    render(*board);
    expectGolden("loose-pieces", board->view.back);
}

TEST_F(GoldenTest, AJoinedGroupOfFourShowsNoSeams)
{
    auto board = makeBoard({.columns = 3, .rows = 3, .cell = 32, .seed = 777, .extendBoard = true, .viewSize = {120, 110}});
    for (int32_t i = 0; i < 9; ++i)
        placePiece(*board, i, 100, 200);
    joinPieces(*board, {0, 1, 3, 4}, 20, 20);
    render(*board);
    expectGolden("joined-group", board->view.back);
}

TEST_F(GoldenTest, RimsOfTheNormalAndTheHighlightedSet)
{
    auto board = makeBoard({.columns = 3, .rows = 3, .cell = 40, .seed = 4242, .extendBoard = true, .viewSize = {180, 150}});
    Puzzle& puzzle = board->puzzle;
    for (int32_t i = 0; i < 9; ++i)
        placePiece(*board, i, 120, 250);
    placePiece(*board, 4, 15, 15);  // dragged
    placePiece(*board, 1, 105, 15); // normal
    placePiece(*board, 3, 15, 90);  // selected
    placePiece(*board, 7, 105, 90); // normal
    board->view.draggedGroup = puzzle.pieces[4].group;
    puzzle.selectionHead = puzzle.selectionTail = &puzzle.pieces[3];
    render(*board);
    expectGolden("rim-sets", board->view.back);
}

TEST_F(GoldenTest, TheBoardEdgeWithItsFrameAtAQuantisedZoom)
{
    // Zoom 2/3 (27-pixel cells, a bilinear picture) with the board's corner in view.
    auto board = makeBoard({.columns = 3, .rows = 3, .cell = 40, .seed = 99, .zoom = 2.0 / 3.0, .viewSize = {150, 120}});
    for (int32_t i = 0; i < 9; ++i)
        placePiece(*board, i, 150, 150);
    joinPieces(*board, {4, 5}, 8, 10);
    placePiece(*board, 0, 8, 70);
    scrollTo(board->view, -12, -9);
    render(*board);
    expectGolden("board-edge", board->view.back);
}
