// deskGame.cpp: writes the saved game scripts/bench-desktop starts the real
// program on, and prints where its pieces lie on the screen.
//
//   deskGame PROGRAM DOCUMENTS WIDTH HEIGHT GROUP_COLUMNS GROUP_ROWS
//
// The program's own puzzle is played on the headless backend with a board
// window of WIDTH × HEIGHT at the screen's top-left: one loose piece is put
// where it can be dragged, a block of GROUP_COLUMNS × GROUP_ROWS pieces is
// joined as drops would join it, and closing saves the game into
// DOCUMENTS/Tilvern, where the program finds it. Prints, in screen pixels:
//   loose X Y     the middle of the loose piece
//   group X Y     the middle of a piece of the group
//   empty X Y     a board point no piece covers, for a rubber band
//   cell W H      a cell at the view's zoom
#include "play/game.h"
#include "play/joining.h"
#include "platform/headless/headless.h"
#include "resources/archive.h"
#include "shell/shell.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

Point centreOnScreen(const Game& game, const Piece& p)
{
    const CellMetrics& m = game.view.masks.metrics;
    return clientToScreen(game.shell.boardWindow, {p.cellLeft + m.cellPixelWidth / 2 - game.view.scrollX,
                                                   p.cellTop + m.cellPixelHeight / 2 - game.view.scrollY});
}

// Puts a piece's middle at a point of the board window and drops it there.
void dropAt(Game& game, Piece& p, double clientX, double clientY)
{
    p.x = (clientX + game.view.scrollX) / game.view.zoomX;
    p.y = (clientY + game.view.scrollY) / game.view.zoomY;
    refreshPiece(game.view, p, true, pieceScale(game.view));
    dropGroup(game, p);
    headless::runUntilIdle();
}

// Whether a piece's middle is clear of every other group's piece, so a
// press there takes it.
bool clearAtMiddle(const Game& game, const Piece& p)
{
    const CellMetrics& m = game.view.masks.metrics;
    const int32_t x = p.cellLeft + m.cellPixelWidth / 2;
    const int32_t y = p.cellTop + m.cellPixelHeight / 2;
    std::unordered_set<const Piece*> own{&p};
    for (const Piece* q = p.groupNext; q != &p; q = q->groupNext)
        own.insert(q);
    for (const Piece* q = game.puzzle.zFront; q; q = q->zNext) {
        const Rect& b = q->bounds;
        if (!own.contains(q) && x >= b.left && x < b.right && y >= b.top && y < b.bottom)
            return false;
    }
    return true;
}

// Moves every piece but the kept ones whose bounds meet a box of the board
// window (client pixels) to the board's far corner, out of the way.
void clearBox(Game& game, Rect box, const std::unordered_set<const Piece*>& kept)
{
    box = {box.left + game.view.scrollX, box.top + game.view.scrollY, box.right + game.view.scrollX, box.bottom + game.view.scrollY};
    const double parkX = game.puzzle.board.boardWidth - game.puzzle.cellWidth;
    const double parkY = game.puzzle.board.boardHeight - game.puzzle.cellHeight;
    std::vector<Piece*> moving;
    for (Piece* q = game.puzzle.zFront; q; q = q->zNext) {
        const Rect& b = q->bounds;
        if (!kept.contains(q) && b.right > box.left && b.left < box.right && b.bottom > box.top && b.top < box.bottom)
            moving.push_back(q);
    }
    for (Piece* q : moving) {
        q->x = parkX;
        q->y = parkY;
        refreshPiece(game.view, *q, true, pieceScale(game.view));
        dropGroup(game, *q);
    }
    headless::runUntilIdle();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: deskGame PROGRAM DOCUMENTS WIDTH HEIGHT GROUP_COLUMNS GROUP_ROWS\n");
        return 64;
    }
    const std::string program = std::filesystem::canonical(argv[1]).string();
    const int32_t width = std::atoi(argv[3]);
    const int32_t height = std::atoi(argv[4]);
    const int32_t groupColumns = std::atoi(argv[5]);
    const int32_t groupRows = std::atoi(argv[6]);
    std::optional<ResourceArchive> archive = readAppendedArchive(program);
    if (!archive) {
        std::fprintf(stderr, "deskGame: %s carries no resources\n", program.c_str());
        return 1;
    }
    headless::reset();
    resetProgramState();
    installResources(std::move(*archive), englishLanguage);
    headless::setExecutablePath(program);
    headless::setDocumentsFolder(std::string(argv[2]));
    headless::setTemporaryFolder(std::filesystem::temp_directory_path().string());
    headless::setScreenSize({2560, 1600});
    if (startProgram()) {
        std::fprintf(stderr, "deskGame: the program did not start\n");
        return 1;
    }
    headless::setAccelerators(theShell().accelerators);
    Game& game = theGame();
    const Rect outer = windowRect(game.shell.mainWindow);
    const Rect client = clientRect(game.shell.boardWindow);
    moveWindow(game.shell.mainWindow, {0, 0, outer.width() + width - client.width(), outer.height() + height - client.height()},
               true);
    headless::runUntilIdle();

    Puzzle& puzzle = game.puzzle;
    if (groupColumns + 2 > puzzle.columns || groupRows + 2 > puzzle.rows) {
        std::fprintf(stderr, "deskGame: the puzzle has too few pieces for the group\n");
        return 1;
    }
    const CellMetrics& m = game.view.masks.metrics;
    // The group's left half of the window, the loose piece and the band the right.
    const auto at = [&](int32_t column, int32_t row) -> Piece& { return puzzle.pieces[static_cast<size_t>(row * puzzle.columns + column)]; };
    const double groupLeft = width * 0.12;
    const double groupTop = height * 0.2;
    Piece& loose = at(puzzle.columns - 1, puzzle.rows - 1);
    const int32_t looseX = width * 4 / 5, looseY = height / 5;
    dropAt(game, loose, looseX, looseY);
    Piece& anchor = at(1, 1);
    dropAt(game, anchor, groupLeft, groupTop);
    for (int32_t r = 1; r <= groupRows; ++r) {
        for (int32_t c = 1; c <= groupColumns; ++c) {
            if (r == 1 && c == 1)
                continue;
            Piece& p = at(c, r);
            p.x = anchor.x + (c - 1) * puzzle.cellWidth;
            p.y = anchor.y + (r - 1) * puzzle.cellHeight;
            refreshPiece(game.view, p, true, pieceScale(game.view));
            dropGroup(game, p);
        }
    }
    headless::runUntilIdle();
    // Nothing over the group or the loose piece, and a bare spot where the
    // band starts; the band itself goes over pieces.
    std::unordered_set<const Piece*> kept{&loose};
    for (const Piece* q = anchor.groupNext; q != &anchor; q = q->groupNext)
        kept.insert(q);
    kept.insert(&anchor);
    const int32_t cw = m.cellPixelWidth, ch = m.cellPixelHeight;
    const int32_t left = static_cast<int32_t>(groupLeft) - cw, top = static_cast<int32_t>(groupTop) - ch;
    clearBox(game, {left - cw, top - ch, left + (groupColumns + 2) * cw, top + (groupRows + 2) * ch}, kept);
    clearBox(game, {looseX - 2 * cw, looseY - 2 * ch, looseX + 2 * cw, looseY + 2 * ch}, kept);
    const Point free{width * 17 / 20, height * 4 / 5};
    clearBox(game, {free.x - cw, free.y - ch, free.x + cw, free.y + ch}, kept);
    if (groupSize(anchor) != groupColumns * groupRows) {
        std::fprintf(stderr, "deskGame: the group has %d pieces, not %d\n", groupSize(anchor), groupColumns * groupRows);
        return 1;
    }
    const Piece* held = nullptr;
    for (int32_t r = 1; r <= groupRows && !held; ++r)
        for (int32_t c = 1; c <= groupColumns && !held; ++c)
            if (clearAtMiddle(game, at(c, r)))
                held = &at(c, r);
    if (!held || !clearAtMiddle(game, loose)) {
        std::fprintf(stderr, "deskGame: other pieces cover the %s\n", held ? "loose piece" : "group");
        return 1;
    }
    const Point empty = clientToScreen(game.shell.boardWindow, free);
    const Point l = centreOnScreen(game, loose);
    const Point g = centreOnScreen(game, *held);
    std::printf("loose %d %d\ngroup %d %d\nempty %d %d\ncell %d %d\n", l.x, l.y, g.x, g.y, empty.x, empty.y, m.cellPixelWidth,
                m.cellPixelHeight);

    Message close;
    close.kind = MessageKind::close;
    postMessage(game.shell.mainWindow, close);
    runMessageLoop(theShell().accelerators);
    return 0;
}
