// savedGameFuzz.cpp: libFuzzer target of the saved-game loader: parse, install into a fresh cut, check every link.
#include "fuzz/fuzzSupport.h"
#include "model/savedGame.h"
#include "raster/bytes.h"
#include "tests/support/carried.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The folder length at the start of a file of at least four bytes.
uint32_t folderLength(std::span<const std::byte> file) { return readLe32(file.data()); }

// The description the file carries, when its header is whole.
std::optional<PuzzleSpec> storedSpec(std::span<const std::byte> file)
{
    if (file.size() < 4)
        return std::nullopt;
    const uint32_t length = folderLength(file);
    if (file.size() - 4 < static_cast<uint64_t>(length) + puzzleSpecBytes)
        return std::nullopt;
    return parsePuzzleSpec(file.subspan(4 + length, puzzleSpecBytes));
}

// The picture a grid is cut from: the carried one for its grid, otherwise
// cells of 40 pixels as far as a picture of 16 383 pixels a side allows.
struct PictureSize {
    int32_t width, height;
};
PictureSize pictureFor(const PuzzleSpec& spec)
{
    if (spec.columns == carriedSpec().columns && spec.rows == carriedSpec().rows)
        return {1920, 1200};
    return {std::min(40 * int32_t{spec.columns}, 16383), std::min(40 * int32_t{spec.rows}, 16383)};
}

// The grid the file's own description asks for when a puzzle can have it
// (a saved game of at most 32 767 pieces, cells of 8 pixels at least), so
// that every grid up to the largest is reached; otherwise the carried
// puzzle. The start-up only loads a file whose description is the running
// one, and this is that case for every grid.
PuzzleSpec specFor(const std::optional<PuzzleSpec>& stored)
{
    if (stored && stored->columns >= 1 && stored->rows >= 1 &&
        int64_t{stored->columns} * stored->rows <= savedGamePieceLimit && 8 * int32_t{stored->columns} <= 16383 &&
        8 * int32_t{stored->rows} <= 16383)
        return *stored;
    return carriedSpec();
}

int32_t indexIn(const Puzzle& puzzle, const Piece* p)
{
    fuzzCheck(p != nullptr, "a link that must be set is null");
    const int32_t i = pieceIndex(puzzle, *p);
    fuzzCheck(i >= 0 && i < puzzle.pieceCount, "a link points outside the pieces");
    return i;
}

// Not const: the group run ends are found by the shared operations, which
// take pieces to change.
void checkLinks(Puzzle& puzzle)
{
    const int32_t n = puzzle.pieceCount;
    fuzzCheck(static_cast<int32_t>(puzzle.pieces.size()) == n, "piece array resized");

    // Group rings: closed, doubly linked, one group value each.
    for (const Piece& p : puzzle.pieces) {
        fuzzCheck(p.groupNext->groupPrev == &p, "groupPrev is not the inverse of groupNext");
        int32_t steps = 0;
        const Piece* q = &p;
        do {
            fuzzCheck(q->group == p.group, "a group ring holds two group values");
            q = &puzzle.pieces[static_cast<size_t>(indexIn(puzzle, q->groupNext))];
            fuzzCheck(++steps <= n, "a group ring does not close");
        } while (q != &p);
        fuzzCheck(groupSize(p) == steps, "groupSize differs from the ring");
    }

    // The z-order: one chain from zFront to zBack through every piece once.
    fuzzCheck(puzzle.zFront && !puzzle.zFront->zPrev, "zFront missing or not at the front");
    fuzzCheck(puzzle.zBack && !puzzle.zBack->zNext, "zBack missing or not at the back");
    std::vector<uint8_t> seen(static_cast<size_t>(n), 0);
    int32_t visited = 0;
    const Piece* last = nullptr;
    for (const Piece* p = puzzle.zFront; p; p = p->zNext) {
        const int32_t i = indexIn(puzzle, p);
        fuzzCheck(!seen[static_cast<size_t>(i)], "the z-order visits a piece twice");
        seen[static_cast<size_t>(i)] = 1;
        fuzzCheck(p->zPrev == last, "zPrev is not the inverse of zNext");
        last = p;
        ++visited;
    }
    fuzzCheck(visited == n && last == puzzle.zBack, "the z-order misses pieces");
    // Each group is one run of the chain, which its ends delimit.
    for (Piece& p : puzzle.pieces) {
        int32_t run = 1;
        for (const Piece* q = frontOfGroup(p); q != backOfGroup(p); q = q->zNext) {
            fuzzCheck(q->zNext && q->zNext->group == p.group, "a group is not one run of the z-order");
            ++run;
        }
        fuzzCheck(run == groupSize(p), "a group run holds other pieces or misses members");
    }

    // Shape rings close; candidate lists lie in the pool and name cells.
    for (const Piece& p : puzzle.pieces) {
        int32_t steps = 0;
        const Piece* q = &p;
        do {
            q = &puzzle.pieces[static_cast<size_t>(indexIn(puzzle, q->shapeNext))];
            fuzzCheck(++steps <= n, "a shape ring does not close");
        } while (q != &p);
        fuzzCheck(p.candidateCount >= 1 && p.candidates, "a piece without candidates");
        for (int32_t k = 0; k < p.candidateCount; ++k)
            fuzzCheck(p.candidates[k] >= 0 && p.candidates[k] < n, "a candidate outside the cells");
        fuzzCheck(std::isfinite(p.occupancy) && p.occupancy >= 0, "occupancy not a weight");
        fuzzCheck(std::isfinite(p.x) && std::isfinite(p.y), "a position that is not a number");
    }

    // Neighbours: a joined side names a piece of the same group on the
    // adjacent cell, and that piece names this one on the opposite side.
    for (const Piece& p : puzzle.pieces) {
        for (int side = 0; side < 4; ++side) {
            const Piece* q = p.neighbours[static_cast<size_t>(side)];
            if (!q)
                continue;
            indexIn(puzzle, q);
            fuzzCheck(q != &p, "a piece is its own neighbour");
            fuzzCheck(sideIsInner(p.edges, side), "a neighbour on an outer side");
            fuzzCheck(q->group == p.group, "a neighbour of another group");
            fuzzCheck(q->candidates[0] == cellBeside(puzzle, p.candidates[0], side), "a neighbour not on the adjacent cell");
            fuzzCheck(q->neighbours[static_cast<size_t>((side + 2) % 4)] == &p, "a neighbour link that is not mutual");
        }
    }

    // Buckets: every piece filed once, in the bucket its field names.
    std::fill(seen.begin(), seen.end(), 0);
    int32_t filed = 0;
    for (size_t b = 0; b < puzzle.buckets.size(); ++b) {
        const Piece* prev = nullptr;
        for (const Piece* p = puzzle.buckets[b]; p; p = p->bucketNext) {
            const int32_t i = indexIn(puzzle, p);
            fuzzCheck(!seen[static_cast<size_t>(i)], "a piece filed twice");
            seen[static_cast<size_t>(i)] = 1;
            fuzzCheck(p->bucket == static_cast<int32_t>(b) && p->bucketPrev == prev, "a bucket list out of step");
            prev = p;
            ++filed;
        }
    }
    fuzzCheck(filed == n, "a piece in no bucket");
}

// What the start-up does after installing the game: every group refreshed
// from one member, as a zoom change does.
void refreshAll(Puzzle& puzzle)
{
    PieceScale scale;
    scale.cell = cellMetricsFor(1, 1, puzzle.cellWidth, puzzle.cellHeight);
    scale.zoomedBoardWidth = puzzle.board.boardWidth;
    scale.zoomedBoardHeight = puzzle.board.boardHeight;
    std::vector<uint8_t> done(puzzle.pieces.size(), 0);
    for (Piece& first : puzzle.pieces) {
        if (done[static_cast<size_t>(pieceIndex(puzzle, first))])
            continue;
        Piece* p = &first;
        bool own = true;
        do {
            refreshPiece(puzzle, *p, own, scale);
            done[static_cast<size_t>(pieceIndex(puzzle, *p))] = 1;
            own = false;
            p = p->groupNext;
        } while (p != &first);
    }
}

bool sameGame(const LoadedGame& a, const LoadedGame& b)
{
    if (a.state.exeFolder != b.state.exeFolder || a.state.elapsedMs != b.state.elapsedMs ||
        std::bit_cast<uint64_t>(a.state.requestedZoom) != std::bit_cast<uint64_t>(b.state.requestedZoom) ||
        a.state.placement != b.state.placement || a.state.scrollX != b.state.scrollX || a.state.scrollY != b.state.scrollY ||
        a.state.edgesOnly != b.state.edgesOnly ||
        a.pieces.size() != b.pieces.size())
        return false;
    for (size_t i = 0; i < a.pieces.size(); ++i) {
        const SavedPiece& p = a.pieces[i];
        const SavedPiece& q = b.pieces[i];
        if (std::bit_cast<uint32_t>(p.x) != std::bit_cast<uint32_t>(q.x) ||
            std::bit_cast<uint32_t>(p.y) != std::bit_cast<uint32_t>(q.y) || p.group != q.group ||
            p.groupNext != q.groupNext || p.zNext != q.zNext || p.shapeNext != q.shapeNext || p.candidates != q.candidates)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const std::byte> file = asBytes(data, size);
    const std::optional<PuzzleSpec> stored = storedSpec(file);
    const PuzzleSpec spec = specFor(stored);
    const int32_t pieceCount = spec.columns * spec.rows;
    const PictureSize picture = pictureFor(spec);
    LoadedGame game;
    const LoadError error = parseSavedGame(file, pieceCount, game);
    fuzzCheck(error >= LoadError::none && error < LoadError::count, "an unknown load error");
    // The check the game makes agrees with the parse on what it shares with
    // it, and any zoom it lets through is one the commands could reach.
    const double cellWidth = static_cast<double>(picture.width) / spec.columns;
    const double cellHeight = static_cast<double>(picture.height) / spec.rows;
    LoadedGame checked;
    const LoadError verdict = checkSavedGame(file, {spec, pieceCount, cellWidth, cellHeight}, checked);
    if (size <= savedGameLargestFile(pieceCount)) {
        const bool loads = error == LoadError::none && stored && *stored == spec &&
                           game.state.exeFolder.size() <= savedGameFolderLimit;
        fuzzCheck((verdict == LoadError::none) == loads, "the game's check and the parse disagree");
    }
    if (verdict == LoadError::none) {
        const double z = checked.state.requestedZoom;
        fuzzCheck(z == restoredZoom(z, cellWidth, cellHeight), "a restored zoom the commands could not reach");
        fuzzCheck(std::isfinite(z) && z > 0, "a restored zoom that is not a factor");
    }
    // The name test reads only the header, and matches only a header of the
    // running puzzle's folder and description.
    std::string folder;
    if (stored)
        folder.assign(reinterpret_cast<const char*>(data) + 4, folderLength(file));
    if (savedGameMatches(file, folder, spec))
        fuzzCheck(stored && *stored == spec && folder.size() <= savedGameFolderLimit, "the name test matches another puzzle");
    if (error != LoadError::none)
        return 0;
    // Cut only for a file that loads: most inputs do not, and the carried
    // cut is the costliest step of a run.
    Puzzle puzzle;
    cutFor(puzzle, spec, picture.width, picture.height);
    fuzzCheck(puzzle.pieceCount == pieceCount, "the cut failed");
    // For a whole file it agrees with what the full read found there.
    const bool ours = stored && *stored == spec && game.state.exeFolder.size() <= savedGameFolderLimit;
    fuzzCheck(savedGameMatches(file, game.state.exeFolder, spec) == ours, "the name test disagrees with the file");
    fuzzCheck(game.pieces.size() == puzzle.pieces.size(), "a game of the wrong piece count");

    applySavedGame(puzzle, game);
    refreshAll(puzzle);
    checkLinks(puzzle);
    (void)puzzleComplete(puzzle);

    // What was installed is what the file held: written back and read again
    // it is the same game, and with this puzzle's description the same bytes
    // up to the check word. An extension is written as this program knows
    // it: flags it does not know, or a longer one, are not kept.
    const std::vector<std::byte> again = serialiseSavedGame(puzzle, game.state);
    LoadedGame reread;
    fuzzCheck(parseSavedGame(again, puzzle.pieceCount, reread) == LoadError::none, "a written game does not load");
    fuzzCheck(sameGame(game, reread), "a written game differs from the one installed");
    const size_t whole = again.size() - (game.state.edgesOnly ? savedGameExtensionBytes : 0);
    if (stored && *stored == spec)
        fuzzCheck(whole <= size && std::memcmp(again.data(), data, whole) == 0, "a written game differs from its file");
    return 0;
}
