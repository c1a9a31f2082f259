// deskGame.cpp: writes the saved game scripts/bench-desktop starts the real
// program on, and prints where its pieces lie on the screen.
//
//   deskGame PROGRAM DOCUMENTS WIDTH HEIGHT GROUP_COLUMNS GROUP_ROWS FIELD_COLUMNS FIELD_ROWS
//
// The program's own puzzle is played on the headless backend with a board
// window of WIDTH × HEIGHT at the screen's top-left: one loose piece is put
// where it can be dragged, a block of GROUP_COLUMNS × GROUP_ROWS pieces is
// joined as drops would join it, a field of FIELD_COLUMNS × FIELD_ROWS loose
// pieces a cell apart lies where a rubber band sweeps them, and closing
// saves the game into DOCUMENTS/Tilvern, where the program finds it. Prints,
// in screen pixels:
//   loose X Y     the middle of the loose piece
//   group X Y     the middle of a piece of the group
//   empty X Y     a bare board point beside the field, where the band starts
//   band X Y      the band's far corner, past the field's
//   field X Y     the middle of a piece of the field
//   cell W H      a cell at the view's zoom
#include "play/game.h"
#include "play/joining.h"
#include "platform/headless/headless.h"
#include "resources/archive.h"
#include "shell/shell.h"

#include <algorithm>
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
    if (argc != 9) {
        std::fprintf(stderr, "usage: deskGame PROGRAM DOCUMENTS WIDTH HEIGHT GROUP_COLUMNS GROUP_ROWS FIELD_COLUMNS FIELD_ROWS\n");
        return 64;
    }
    const std::string program = std::filesystem::canonical(argv[1]).string();
    const int32_t width = std::atoi(argv[3]);
    const int32_t height = std::atoi(argv[4]);
    const int32_t groupColumns = std::atoi(argv[5]);
    const int32_t groupRows = std::atoi(argv[6]);
    const int32_t fieldColumns = std::atoi(argv[7]);
    const int32_t fieldRows = std::atoi(argv[8]);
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
    // Nothing over the group or the loose piece, and the field's box bare
    // but for the field.
    std::unordered_set<const Piece*> kept{&loose};
    for (const Piece* q = anchor.groupNext; q != &anchor; q = q->groupNext)
        kept.insert(q);
    kept.insert(&anchor);
    const int32_t cw = m.cellPixelWidth, ch = m.cellPixelHeight;
    const int32_t left = static_cast<int32_t>(groupLeft) - cw, top = static_cast<int32_t>(groupTop) - ch;
    clearBox(game, {left - cw, top - ch, left + (groupColumns + 2) * cw, top + (groupRows + 2) * ch}, kept);
    clearBox(game, {looseX - 2 * cw, looseY - 2 * ch, looseX + 2 * cw, looseY + 2 * ch}, kept);

    // The field in the window's bottom right, inside what the view shows;
    // the band spans it with a margin of half a cell and more, so that every
    // field piece lies wholly inside it, tabs and all.
    const Rect visible = offsetRect(visibleBoardRect(game.view), -game.view.scrollX, -game.view.scrollY);
    const int32_t fieldRight = visible.right - cw, fieldBottom = visible.bottom - ch;
    const int32_t fieldLeft = fieldRight - fieldColumns * cw, fieldTop = fieldBottom - fieldRows * ch;
    const Rect band{fieldLeft - cw * 3 / 4, fieldTop - ch * 3 / 4, fieldRight + cw * 3 / 4, fieldBottom + ch * 3 / 4};
    if (band.left <= left + (groupColumns + 1) * cw || band.top <= looseY + ch || band.right >= visible.right ||
        band.bottom >= visible.bottom) {
        std::fprintf(stderr, "deskGame: the window is too small for the field\n");
        return 1;
    }
    clearBox(game, {band.left - cw, band.top - ch, band.right + cw, band.bottom + ch}, kept);
    // Pieces taken in a fixed scattered order, none beside one it borders
    // in the picture, so that no two of the field join.
    std::vector<Piece*> pool;
    for (Piece& p : puzzle.pieces)
        if (!kept.contains(&p))
            pool.push_back(&p);
    uint32_t seed = 0x5A1C93E7u;
    for (size_t i = pool.size(); i > 1; --i) {
        seed = seed * 1664525u + 1013904223u;
        std::swap(pool[i - 1], pool[seed % i]);
    }
    const auto borders = [&](const Piece* a, const Piece* b) {
        const int32_t ia = pieceIndex(puzzle, *a), ib = pieceIndex(puzzle, *b);
        const int32_t dc = ia % puzzle.columns - ib % puzzle.columns, dr = ia / puzzle.columns - ib / puzzle.columns;
        return std::abs(dc) + std::abs(dr) == 1;
    };
    std::vector<Piece*> field;
    for (int32_t r = 0; r < fieldRows; ++r) {
        for (int32_t c = 0; c < fieldColumns; ++c) {
            const Piece* westward = c > 0 ? field.back() : nullptr;
            const Piece* northward = r > 0 ? field[field.size() - static_cast<size_t>(fieldColumns)] : nullptr;
            auto it = std::find_if(pool.begin(), pool.end(), [&](const Piece* p) {
                return !(westward && borders(p, westward)) && !(northward && borders(p, northward));
            });
            if (it == pool.end()) {
                std::fprintf(stderr, "deskGame: the puzzle has too few pieces for the field\n");
                return 1;
            }
            field.push_back(*it);
            pool.erase(it);
            dropAt(game, *field.back(), fieldLeft + c * cw + cw / 2.0, fieldTop + r * ch + ch / 2.0);
        }
    }
    for (const Piece* p : field) {
        const Rect& b = p->bounds;
        const Rect inView = offsetRect(b, -game.view.scrollX, -game.view.scrollY);
        if (groupSize(*p) != 1 || inView.left < band.left || inView.top < band.top || inView.right > band.right ||
            inView.bottom > band.bottom) {
            std::fprintf(stderr, "deskGame: a field piece joined or lies outside the band\n");
            return 1;
        }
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
    if (groupSize(anchor) != groupColumns * groupRows) {
        std::fprintf(stderr, "deskGame: the group has %d pieces, not %d\n", groupSize(anchor), groupColumns * groupRows);
        return 1;
    }
    const Piece& pressed = *field[static_cast<size_t>(fieldRows / 2 * fieldColumns + fieldColumns / 2)];
    if (!clearAtMiddle(game, pressed)) {
        std::fprintf(stderr, "deskGame: other pieces cover the field\n");
        return 1;
    }
    const Point empty = clientToScreen(game.shell.boardWindow, {band.left, band.top});
    const Point far = clientToScreen(game.shell.boardWindow, {band.right - 1, band.bottom - 1});
    const Point l = centreOnScreen(game, loose);
    const Point g = centreOnScreen(game, *held);
    const Point f = centreOnScreen(game, pressed);
    std::printf("loose %d %d\ngroup %d %d\nempty %d %d\nband %d %d\nfield %d %d\ncell %d %d\n", l.x, l.y, g.x, g.y, empty.x,
                empty.y, far.x, far.y, f.x, f.y, m.cellPixelWidth, m.cellPixelHeight);

    Message close;
    close.kind = MessageKind::close;
    postMessage(game.shell.mainWindow, close);
    runMessageLoop(theShell().accelerators);
    return 0;
}
