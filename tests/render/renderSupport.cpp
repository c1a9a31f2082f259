// renderSupport.cpp: the made-up picture and the hand-built boards of the render tests.
#include "tests/render/renderSupport.h"

#include "model/bmpFile.h"
#include "model/cut.h"
#include "model/scatter.h"
#include "model/zOrder.h"
#include "raster/bytes.h"

#include <algorithm>
#include <cstdlib>

// Each channel is cut to eight bits. Pixel (1, 0) has red 7, green 69 and blue 20, so 0x074514.
// One step right adds 7 to red and one step down adds 3, modulo 256, so direct neighbours never
// match.
uint32_t picturePixel(int32_t x, int32_t y)
{
    const auto r = static_cast<uint32_t>((x * 7 + y * 3) & 0xFF);
    const auto g = static_cast<uint32_t>((x * 5 + y * 11 + 64) & 0xFF);
    const auto b = static_cast<uint32_t>(((x ^ y) * 3 + 17) & 0xFF);
    return r << 16 | g << 8 | b;
}

// The checks here are EXPECT, because gtest's ASSERT macros return without a value and cannot
// stand in a function that returns a board. A failed step is thus reported while the building goes
// on.
std::unique_ptr<TestBoard> makeBoard(const BoardOptions& o)
{
    auto board = std::make_unique<TestBoard>();
    const int32_t width = o.columns * o.cell, height = o.rows * o.cell;
    Surface picture;
    EXPECT_TRUE(createSurface(picture, width, height, 24));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            writeLe24(surfaceRow(picture, y) + 3 * x, picturePixel(x, y));
        }
    // The picture goes through a real file in the board's scratch folder, because the view loads
    // it by path. The folder is a member of the board, so it lives as long as the view does.
    const std::string file = board->folder.file("picture.bmp");
    EXPECT_TRUE(writeBmpFile(file, picture));

    PuzzleSpec spec;
    spec.columns = static_cast<uint16_t>(o.columns);
    spec.rows = static_cast<uint16_t>(o.rows);
    spec.extendBoard = o.extendBoard ? 1 : 0;
    spec.seed = o.seed;
    board->puzzle.spec = spec;
    initialiseBoardView(board->view, board->puzzle);
    board->view.picture.pictureFilePath = file;
    EXPECT_TRUE(loadPicture(board->view));
    EXPECT_TRUE(cutPuzzle(board->puzzle, spec, width, height));
    scatterPieces(board->puzzle);
    setZoom(board->view, o.zoom);
    if (o.viewSize.x > 0 && o.viewSize.y > 0)
        resizeView(board->view, o.viewSize.x, o.viewSize.y);
    return board;
}

void placePiece(TestBoard& board, int32_t index, double left, double top)
{
    Puzzle& puzzle = board.puzzle;
    Piece& p = puzzle.pieces[static_cast<size_t>(index)];
    // A piece's position is the centre of its cell: with 40-pixel cells and left 100, x becomes
    // 120. Other members of a group would stay where they are, hence the call for a loose piece.
    p.x = left + 0.5 * puzzle.cellWidth;
    p.y = top + 0.5 * puzzle.cellHeight;
    refreshPiece(board.view, p, true, pieceScale(board.view));
}

// Needs at least one index, all within the puzzle, and pieces that are still loose: links to
// pieces outside the list are not undone. The first index gives the group id and the cell that
// lands on (left, top).
void joinPieces(TestBoard& board, std::initializer_list<int32_t> indices, double left, double top)
{
    Puzzle& puzzle = board.puzzle;
    std::vector<int32_t> cells(indices);
    const int32_t first = cells.front();
    const int32_t c0 = first % puzzle.columns, r0 = first / puzzle.columns;
    const auto in = [&](int32_t cell) { return std::find(cells.begin(), cells.end(), cell) != cells.end(); };
    for (size_t k = 0; k < cells.size(); ++k) {
        const int32_t cell = cells[k];
        Piece& p = puzzle.pieces[static_cast<size_t>(cell)];
        const int32_t c = cell % puzzle.columns, r = cell / puzzle.columns;
        p.group = first;
        // The ring follows the order of the list and closes through the modulo. Adding the size
        // before subtracting 1 keeps the unsigned index from wrapping at k = 0. A single piece
        // links to itself.
        p.groupNext = &puzzle.pieces[static_cast<size_t>(cells[(k + 1) % cells.size()])];
        p.groupPrev = &puzzle.pieces[static_cast<size_t>(cells[(k + cells.size() - 1) % cells.size()])];
        // With four columns, 40-pixel cells and the list 5, 6, piece 6 lies one column right of
        // the first and gets x = left + 60.
        p.x = left + (c - c0 + 0.5) * puzzle.cellWidth;
        p.y = top + (r - r0 + 0.5) * puzzle.cellHeight;
        // Up, right, down, left: the same order as the side numbers of edges and neighbours. A
        // number here may lie outside the puzzle or in another row, so it is used as an index only
        // after both tests below.
        const int32_t around[4] = {cell - puzzle.columns, cell + 1, cell + puzzle.columns, cell - 1};
        for (int s = 0; s < 4; ++s)
            if (sideIsInner(p.edges, s) && in(around[s]))
                p.neighbours[static_cast<size_t>(s)] = &puzzle.pieces[static_cast<size_t>(around[s])];
    }
    // A run at the front of the z-order, ascending cell numbers from back to front.
    std::vector<int32_t> sorted = cells;
    // Sorts a copy, because the order of the list has already fixed the head and the ring.
    std::sort(sorted.begin(), sorted.end());
    for (const int32_t cell : sorted) {
        Piece& p = puzzle.pieces[static_cast<size_t>(cell)];
        // Unlinks the piece, then puts it in front of all others. For cells 5 and 6, 6 goes in
        // last and ends up frontmost. If the piece was alone, both ends are empty after unlinking,
        // so zBack must be set again too.
        if (p.zPrev)
            p.zPrev->zNext = p.zNext;
        else
            puzzle.zFront = p.zNext;
        if (p.zNext)
            p.zNext->zPrev = p.zPrev;
        else
            puzzle.zBack = p.zPrev;
        p.zPrev = nullptr;
        p.zNext = puzzle.zFront;
        if (puzzle.zFront)
            puzzle.zFront->zPrev = &p;
        puzzle.zFront = &p;
        if (!puzzle.zBack)
            puzzle.zBack = &p;
    }
    markZOrderChanged(puzzle);
    Piece& head = puzzle.pieces[static_cast<size_t>(first)];
    refreshPiece(board.view, head, true, pieceScale(board.view));
    // Runs only after every link and position is set, and stops on reaching the head again, which
    // has already been refreshed.
    for (Piece* q = head.groupNext; q != &head; q = q->groupNext)
        refreshPiece(board.view, *q, false, pieceScale(board.view));
}

// Changes this piece alone: the adjoining pieces keep their edges, and neighbour links stay as
// they are.
void setEdges(TestBoard& board, int32_t index, uint8_t edges)
{
    Piece& p = board.puzzle.pieces[static_cast<size_t>(index)];
    p.edges = edges;
    refreshPiece(board.view, p, true, pieceScale(board.view));
}

PieceDamage& pending(BoardView& view, const Piece& piece)
{
    // A reference must refer to something even when the lookup fails. The test has failed by then;
    // this shared object just lets it run on.
    static PieceDamage none;
    PieceDamage* d = damageOf(view, piece);
    EXPECT_NE(d, nullptr) << "a piece the view keeps no damage for";
    return d ? *d : none;
}

uint32_t backPixel(const BoardView& view, int32_t x, int32_t y) { return *pixelAt(view.back, x, y) & 0x00FFFFFF; }

// Gives an empty surface when the source has no pixels or the copy cannot be created.
Surface copySurface(const Surface& s)
{
    Surface c;
    if (s.pixels && createSurface(c, s.width, s.height, s.bitsPerPixel))
        copyRect(c, 0, 0, s, surfaceRect(s));
    return c;
}

// Searches row by row from the top and ignores the top byte of each pixel. The area's right and
// bottom edges are exclusive, and the area must lie within both surfaces, as it is not clipped
// here.
std::optional<Point> firstDifference(const Surface& a, const Surface& b, const Rect& area)
{
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x)
            if ((*pixelAt(a, x, y) & 0x00FFFFFF) != (*pixelAt(b, x, y) & 0x00FFFFFF))
                return Point{x, y};
    return std::nullopt;
}
