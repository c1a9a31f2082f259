// finishedGame.cpp: solved and nearly solved puzzles made in the records, saved through the program.
#include "tests/shell/finishedGame.h"

#include "model/zOrder.h"
#include "raster/numeric.h"

#include <filesystem>

// Rewrites positions, group rings and the front-to-back list together, since the three must agree.
// The puzzle needs at least one piece, and loose must be a valid index or negative.
void arrangeSolved(Game& game, int32_t loose, double dx, double dy)
{
    Puzzle& puzzle = game.puzzle;
    const int32_t n = puzzle.pieceCount;
    std::vector<Piece*> members;
    for (int32_t i = 0; i < n; ++i) {
        Piece& p = puzzle.pieces[static_cast<size_t>(i)];
        // Positions are cell centres. With 48 columns, piece 49 has column 1 and row 1, so it lies
        // at 1.5 cells across and 1.5 down.
        p.x = (i % puzzle.columns + 0.5) * puzzle.cellWidth;
        p.y = (i / puzzle.columns + 0.5) * puzzle.cellHeight;
        if (i == loose) {
            p.x += dx;
            p.y += dy;
            p.group = i;
            p.groupNext = p.groupPrev = &p;
        } else {
            members.push_back(&p);
        }
    }
    // The group is numbered by its lowest member: 0, or 1 when piece 0 is the loose one and keeps
    // 0 for itself.
    const int32_t group = loose == 0 ? 1 : 0;
    for (size_t k = 0; k < members.size(); ++k) {
        members[k]->group = group;
        members[k]->groupNext = members[(k + 1) % members.size()];
        // Adding the size before subtracting 1 keeps the unsigned index from wrapping: with five
        // members, k = 0 gives 4, the last.
        members[k]->groupPrev = members[(k + members.size() - 1) % members.size()];
    }
    // Front to back: the loose piece, then the group by descending cell.
    std::vector<Piece*> order;
    if (loose >= 0)
        order.push_back(&puzzle.pieces[static_cast<size_t>(loose)]);
    for (size_t k = members.size(); k-- > 0;)
        order.push_back(members[k]);
    for (size_t k = 0; k < order.size(); ++k) {
        order[k]->zPrev = k > 0 ? order[k - 1] : nullptr;
        order[k]->zNext = k + 1 < order.size() ? order[k + 1] : nullptr;
    }
    puzzle.zFront = order.front();
    puzzle.zBack = order.back();
    markZOrderChanged(puzzle);
}

int32_t pieceAtViewCentre(const Game& game)
{
    const BoardView& view = game.view;
    const Puzzle& puzzle = game.puzzle;
    // Scroll and window size are in zoomed pixels, so their sum is divided by the zoom to get
    // board pixels. The clamps below pick the nearest cell when the middle lies beyond the puzzle.
    const double bx = (view.scrollX + view.back.width / 2) / view.zoomX;
    const double by = (view.scrollY + view.back.height / 2) / view.zoomY;
    const int32_t col = std::clamp(static_cast<int32_t>(bx / puzzle.cellWidth), 0, puzzle.columns - 1);
    const int32_t row = std::clamp(static_cast<int32_t>(by / puzzle.cellHeight), 0, puzzle.rows - 1);
    return row * puzzle.columns + col;
}

// Zooms first and then subtracts the scroll, the reverse of pieceAtViewCentre. For a piece out of
// view the point lies outside the client area.
Point clientPointOf(const Game& game, int32_t piece)
{
    const Piece& p = game.puzzle.pieces[static_cast<size_t>(piece)];
    return {roundNearest(p.x * game.view.zoomX) - game.view.scrollX, roundNearest(p.y * game.view.zoomY) - game.view.scrollY};
}

bool startFinished(ProgramHarness& program, uint32_t elapsedMs)
{
    if (!program.start())
        return false;
    arrangeSolved(program.game());
    program.game().shell.elapsedMs = elapsedMs;
    // Saving must follow both changes, because the restart takes the game from the file. Fetch
    // program.game() again afterwards.
    saveGame(program.game());
    return program.restart();
}

bool savedGameExists(const Game& game)
{
    return !game.save.savePath.empty() && std::filesystem::exists(game.save.savePath);
}

std::string carriedJpeg()
{
    const std::span<const std::byte> jpeg = loadResource(ResourceType::picture, PictureId::carried);
    // The length is passed explicitly because JPEG data can contain zero bytes.
    return std::string(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
}
