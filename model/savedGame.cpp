// savedGame.cpp: the byte layout of the saved game, and the checks that keep a damaged file out.
#include "model/savedGame.h"

#include "model/zOrder.h"
#include "raster/bytes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Appends little-endian numbers. Room is made a record at a time, so that
// a large puzzle's save costs one pass over its pieces.
class Writer {
public:
    std::vector<std::byte> bytes;
    // Makes room for n more bytes; the numbers written next fill it.
    void room(size_t n)
    {
        at_ = bytes.size();
        bytes.resize(at_ + n);
    }
    void u16(uint16_t v) { writeLe16(next(2), v); }
    void u32(uint32_t v) { writeLe32(next(4), v); }
    void u64(uint64_t v) { writeLe64(next(8), v); }
    void raw(std::span<const std::byte> b)
    {
        std::copy(b.begin(), b.end(), bytes.begin() + static_cast<ptrdiff_t>(at_));
        at_ += b.size();
    }

private:
    std::byte* next(size_t n)
    {
        std::byte* p = bytes.data() + at_;
        at_ += n;
        return p;
    }
    size_t at_ = 0;
};

class Reader {
public:
    explicit Reader(std::span<const std::byte> b) : bytes_(b) {}
    bool has(size_t n) const { return bytes_.size() - at_ >= n; }
    bool skip(size_t n)
    {
        if (!has(n))
            return false;
        at_ += n;
        return true;
    }
    // The caller has checked with has() that the bytes are there.
    uint16_t u16() { return readLe16(next(2)); }
    uint32_t u32() { return readLe32(next(4)); }
    uint64_t u64() { return readLe64(next(8)); }
    std::span<const std::byte> take(size_t n)
    {
        const std::span<const std::byte> s = bytes_.subspan(at_, n);
        at_ += n;
        return s;
    }

private:
    const std::byte* next(size_t n)
    {
        const std::byte* p = bytes_.data() + at_;
        at_ += n;
        return p;
    }
    std::span<const std::byte> bytes_;
    size_t at_ = 0;
};

int16_t indexOf(const Puzzle& puzzle, const Piece* p) { return p ? static_cast<int16_t>(pieceIndex(puzzle, *p)) : -1; }

// Saved positions always lie on the board; anything far beyond it, or not a
// number at all, can only come from a damaged file and would overflow the
// view arithmetic later.
constexpr float positionLimit = 16777216.0f;

// The optional extension behind the check word. Anything else there, or an
// extension cut short, leaves the state as a file without one has it.
void readExtension(Reader r, SavedGameState& state)
{
    if (!r.has(4 + 2) || r.u32() != savedGameExtensionTag)
        return;
    const uint16_t length = r.u16();
    if (length < 4 || !r.has(size_t{length} + 2))
        return;
    const uint32_t flags = r.u32();
    r.skip(length - 4u);
    if (r.u16() != savedGameCheckWord)
        return;
    state.edgesOnly = (flags & savedGameEdgesOnlyFlag) != 0;
}

} // namespace

std::vector<std::byte> serialiseSavedGame(const Puzzle& puzzle, const SavedGameState& state)
{
    Writer w;
    // Room for the header, and for every record with one candidate.
    const size_t header = 4 + state.exeFolder.size() + puzzleSpecBytes + 4 + 8 + state.placement.size() + 8;
    w.bytes.reserve(header + 20 * puzzle.pieces.size() + 2 + savedGameExtensionBytes);
    w.room(header);
    w.u32(static_cast<uint32_t>(state.exeFolder.size()));
    w.raw(std::as_bytes(std::span(state.exeFolder.data(), state.exeFolder.size())));
    const std::array<std::byte, puzzleSpecBytes> spec = puzzleSpecToBytes(puzzle.spec);
    w.raw(spec);
    w.u32(state.elapsedMs);
    w.u64(std::bit_cast<uint64_t>(state.requestedZoom));
    w.raw(state.placement);
    w.u32(static_cast<uint32_t>(state.scrollX));
    w.u32(static_cast<uint32_t>(state.scrollY));
    for (const Piece& p : puzzle.pieces) {
        const int32_t candidates = std::max(p.candidateCount, 0);
        w.room(18 + 2 * static_cast<size_t>(candidates));
        w.u32(std::bit_cast<uint32_t>(static_cast<float>(p.x)));
        w.u32(std::bit_cast<uint32_t>(static_cast<float>(p.y)));
        w.u16(static_cast<uint16_t>(p.group));
        w.u16(static_cast<uint16_t>(indexOf(puzzle, p.groupNext)));
        w.u16(static_cast<uint16_t>(indexOf(puzzle, p.zNext)));
        w.u16(static_cast<uint16_t>(indexOf(puzzle, p.shapeNext)));
        w.u16(static_cast<uint16_t>(p.candidateCount));
        for (int32_t k = 0; k < candidates; ++k)
            w.u16(static_cast<uint16_t>(p.candidates[k]));
    }
    w.room(2);
    w.u16(savedGameCheckWord);
    if (state.edgesOnly) {
        w.room(savedGameExtensionBytes);
        w.u32(savedGameExtensionTag);
        w.u16(4);
        w.u32(savedGameEdgesOnlyFlag);
        w.u16(savedGameCheckWord);
    }
    return std::move(w.bytes);
}

bool savedGameMatches(std::span<const std::byte> file, std::string_view exeFolder, const PuzzleSpec& spec)
{
    Reader r(file);
    if (!r.has(4))
        return false;
    const uint64_t length = r.u32();
    if (length > savedGameFolderLimit || !r.has(static_cast<size_t>(length) + puzzleSpecBytes))
        return false;
    const std::span<const std::byte> folder = r.take(static_cast<size_t>(length));
    if (folder.size() != exeFolder.size() || std::memcmp(folder.data(), exeFolder.data(), folder.size()) != 0)
        return false;
    const std::array<std::byte, puzzleSpecBytes> mine = puzzleSpecToBytes(spec);
    const std::span<const std::byte> theirs = r.take(puzzleSpecBytes);
    return std::memcmp(mine.data(), theirs.data(), puzzleSpecBytes) == 0;
}

LoadError parseSavedGame(std::span<const std::byte> file, int32_t pieceCount, LoadedGame& out)
{
    out = {};
    Reader r(file);
    if (!r.has(4))
        return LoadError::truncated;
    const uint64_t length = r.u32();
    if (!r.has(static_cast<size_t>(std::min<uint64_t>(length, file.size())) + puzzleSpecBytes) || length > file.size())
        return LoadError::truncated;
    const std::span<const std::byte> folder = r.take(static_cast<size_t>(length));
    out.state.exeFolder.assign(reinterpret_cast<const char*>(folder.data()), folder.size());
    out.spec = *parsePuzzleSpec(r.take(puzzleSpecBytes));
    if (!r.has(4 + 8 + 44 + 8))
        return LoadError::truncated;
    out.state.elapsedMs = r.u32();
    out.state.requestedZoom = std::bit_cast<double>(r.u64());
    out.storedZoom = out.state.requestedZoom;
    const std::span<const std::byte> placement = r.take(44);
    std::memcpy(out.state.placement.data(), placement.data(), 44);
    out.state.scrollX = static_cast<int32_t>(r.u32());
    out.state.scrollY = static_cast<int32_t>(r.u32());
    out.headerRead = true;

    if (pieceCount < 1 || pieceCount > savedGamePieceLimit)
        return LoadError::badGrid;
    // Every record takes 20 bytes at least: a file too short for them all
    // is refused before anything is made for its pieces.
    if (!r.has(20 * static_cast<size_t>(pieceCount) + 2))
        return LoadError::truncated;
    out.pieces.resize(static_cast<size_t>(pieceCount));
    const auto inRange = [&](int32_t i) { return i >= 0 && i < pieceCount; };
    for (SavedPiece& p : out.pieces) {
        if (!r.has(18))
            return LoadError::truncated;
        p.x = std::bit_cast<float>(r.u32());
        p.y = std::bit_cast<float>(r.u32());
        p.group = static_cast<int16_t>(r.u16());
        p.groupNext = static_cast<int16_t>(r.u16());
        p.zNext = static_cast<int16_t>(r.u16());
        p.shapeNext = static_cast<int16_t>(r.u16());
        const int16_t n = static_cast<int16_t>(r.u16());
        if (n < 1)
            return LoadError::badCount;
        if (!r.has(2 * static_cast<size_t>(n)))
            return LoadError::truncated;
        p.candidates.resize(static_cast<size_t>(n));
        for (int16_t& c : p.candidates)
            c = static_cast<int16_t>(r.u16());
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > positionLimit || std::fabs(p.y) > positionLimit)
            return LoadError::badPosition;
        if (!inRange(p.groupNext) || !inRange(p.shapeNext) || (p.zNext != -1 && !inRange(p.zNext)))
            return LoadError::badIndex;
        for (int16_t c : p.candidates)
            if (!inRange(c))
                return LoadError::badIndex;
        ++out.recordsRead;
    }
    if (!r.has(2))
        return LoadError::truncated;
    if (r.u16() != savedGameCheckWord)
        return LoadError::wrongCheckWord;
    readExtension(r, out.state);

    // Rings: following groupNext from any piece must come back to it through
    // members of one group only. A group value may also own one ring only:
    // two rings sharing a value would make an unsolved board look finished.
    std::vector<int32_t> ringOf(static_cast<size_t>(pieceCount), -1);
    std::vector<int32_t> ringOfGroup(65536, -1);
    std::vector<int32_t> pointedAt(static_cast<size_t>(pieceCount), 0);
    for (const SavedPiece& p : out.pieces)
        ++pointedAt[static_cast<size_t>(p.groupNext)];
    for (int32_t i = 0; i < pieceCount; ++i)
        if (pointedAt[static_cast<size_t>(i)] != 1)
            return LoadError::badRings;
    for (int32_t i = 0; i < pieceCount; ++i) {
        if (ringOf[static_cast<size_t>(i)] != -1)
            continue;
        const int16_t group = out.pieces[static_cast<size_t>(i)].group;
        const size_t slot = static_cast<uint16_t>(group);
        if (ringOfGroup[slot] != -1)
            return LoadError::badRings;
        ringOfGroup[slot] = i;
        int32_t j = i;
        do {
            if (out.pieces[static_cast<size_t>(j)].group != group)
                return LoadError::badRings;
            ringOf[static_cast<size_t>(j)] = i;
            j = out.pieces[static_cast<size_t>(j)].groupNext;
        } while (j != i);
    }

    // Shape rings are walked by the join and the neighbour search, so they
    // must close as well, or a walk would never end.
    std::fill(pointedAt.begin(), pointedAt.end(), 0);
    for (const SavedPiece& p : out.pieces)
        if (++pointedAt[static_cast<size_t>(p.shapeNext)] > 1)
            return LoadError::badRings;

    // The z-order: exactly one piece ends the chain, every other piece is
    // pointed at once, and the walk from the front visits all of them.
    std::vector<int32_t> before(static_cast<size_t>(pieceCount), 0);
    int32_t ends = 0;
    for (const SavedPiece& p : out.pieces) {
        if (p.zNext == -1)
            ++ends;
        else if (++before[static_cast<size_t>(p.zNext)] > 1)
            return LoadError::badZOrder;
    }
    if (ends != 1)
        return LoadError::badZOrder;
    int32_t front = -1;
    for (int32_t i = 0; i < pieceCount; ++i)
        if (before[static_cast<size_t>(i)] == 0) {
            if (front != -1)
                return LoadError::badZOrder;
            front = i;
        }
    if (front == -1)
        return LoadError::badZOrder;
    int32_t visited = 0;
    for (int32_t i = front; i != -1 && visited <= pieceCount; i = out.pieces[static_cast<size_t>(i)].zNext)
        ++visited;
    if (visited != pieceCount)
        return LoadError::badZOrder;

    // A group's members lie next to each other in the z-order. Raising or
    // lowering a group moves the run between its front and back members, and
    // with a group in pieces those could lie in the wrong order and tie the
    // list into a loop.
    std::vector<uint8_t> groupPassed(65536, 0);
    int32_t runGroup = -1;
    for (int32_t i = front; i != -1; i = out.pieces[static_cast<size_t>(i)].zNext) {
        const int32_t slot = static_cast<uint16_t>(out.pieces[static_cast<size_t>(i)].group);
        if (slot == runGroup)
            continue;
        if (groupPassed[static_cast<size_t>(slot)])
            return LoadError::badZOrder;
        if (runGroup != -1)
            groupPassed[static_cast<size_t>(runGroup)] = 1;
        runGroup = slot;
    }
    return LoadError::none;
}

size_t savedGameLargestFile(int32_t pieceCount)
{
    const size_t header = 4 + savedGameFolderLimit + puzzleSpecBytes + 4 + 8 + 44 + 8;
    return header + 20 * static_cast<size_t>(std::clamp(pieceCount, 0, savedGamePieceLimit)) + 2 + savedGameExtensionBytes;
}

SavedGameTarget savedGameTarget(const Puzzle& puzzle)
{
    return {puzzle.spec, puzzle.pieceCount, puzzle.cellWidth, puzzle.cellHeight};
}

LoadError checkSavedGame(std::span<const std::byte> file, const SavedGameTarget& target, LoadedGame& out)
{
    // The game reads no more of the file than this, so the tool looks no further either.
    file = file.first(std::min(file.size(), savedGameLargestFile(target.pieceCount)));
    const LoadError error = parseSavedGame(file, target.pieceCount, out);
    if (!out.headerRead)
        return error;
    if (out.spec != target.spec)
        return LoadError::otherPuzzle;
    if (out.state.exeFolder.size() > savedGameFolderLimit)
        return LoadError::folderTooLong;
    if (error != LoadError::none)
        return error;
    out.state.requestedZoom = restoredZoom(out.state.requestedZoom, target.cellWidth, target.cellHeight);
    return LoadError::none;
}

double restoredZoom(double zoom, double cellWidth, double cellHeight)
{
    if (std::isnan(zoom))
        return 1;
    if (!(cellWidth > 0) || !(cellHeight > 0))
        return std::isfinite(zoom) && zoom > 0 ? zoom : 1;
    // A game starts at zoom 1 whatever its cells, so the reachable range
    // always holds 1; beyond it, zooming in stops at the largest cell and
    // zooming out at the smallest. The test is made as the commands make it,
    // so that a zoom they allowed comes back to the bit.
    const auto reachable = [zoom](double cell) {
        return cell * zoom >= std::min(smallestZoomedCell, cell) && cell * zoom <= std::max(largestZoomedCell, cell);
    };
    if (reachable(cellWidth) && reachable(cellHeight))
        return zoom;
    const double lowest = std::max(std::min(smallestZoomedCell, cellWidth) / cellWidth,
                                   std::min(smallestZoomedCell, cellHeight) / cellHeight);
    const double highest = std::min(std::max(largestZoomedCell, cellWidth) / cellWidth,
                                    std::max(largestZoomedCell, cellHeight) / cellHeight);
    return std::clamp(zoom, lowest, highest);
}

void applySavedGame(Puzzle& puzzle, const LoadedGame& game)
{
    Piece* pieces = puzzle.pieces.data();
    resetCandidatePool(puzzle.candidatePool);
    std::vector<int32_t> cells;
    for (size_t i = 0; i < puzzle.pieces.size(); ++i) {
        const SavedPiece& s = game.pieces[i];
        Piece& p = pieces[i];
        p.x = s.x;
        p.y = s.y;
        p.group = s.group;
        p.groupNext = &pieces[s.groupNext];
        p.zNext = s.zNext == -1 ? nullptr : &pieces[s.zNext];
        p.shapeNext = &pieces[s.shapeNext];
        cells.assign(s.candidates.begin(), s.candidates.end());
        p.candidateCount = static_cast<int32_t>(cells.size());
        p.candidates = placeCandidates(puzzle.candidatePool, cells.data(), p.candidateCount);
        p.zPrev = nullptr;
        p.occupancy = 0;
        p.neighbours = {};
        p.selectNext = nullptr;
    }
    puzzle.selectionHead = puzzle.selectionTail = nullptr;
    markZOrderChanged(puzzle);
    puzzle.zBack = nullptr;
    for (Piece& p : puzzle.pieces) {
        if (p.zNext)
            p.zNext->zPrev = &p;
        else
            puzzle.zBack = &p;
        p.groupNext->groupPrev = &p;
    }
    puzzle.zFront = nullptr;
    for (Piece& p : puzzle.pieces)
        if (!p.zPrev) {
            puzzle.zFront = &p;
            break;
        }
    for (Piece& p : puzzle.pieces) {
        if (p.groupNext == &p)
            continue;
        for (int32_t k = 0; k < p.candidateCount; ++k)
            pieces[p.candidates[k]].occupancy += 1.0 / p.candidateCount;
    }
    // Neighbour links: the piece of the same group on the adjacent cell. A
    // cell beside is found by row and column, so that a piece a damaged file
    // puts on a cell of another shape is never linked across the board's edge
    // into the next row.
    for (Piece& p : puzzle.pieces) {
        for (int side = 0; side < 4; ++side) {
            if (!sideIsInner(p.edges, side))
                continue;
            const int32_t cell = cellBeside(puzzle, p.candidates[0], side);
            if (cell < 0)
                continue;
            Piece* q = &pieces[cell];
            const Piece* start = q;
            do {
                if (q->group == p.group && q->candidates[0] == cell) {
                    p.neighbours[static_cast<size_t>(side)] = q;
                    break;
                }
                q = q->shapeNext;
            } while (q != start);
        }
    }
    // A sound file links every pair both ways. A damaged one can put two
    // members of a group on one cell, or a piece beside one whose side there
    // is outer; a link that is not returned is dropped, so that whatever
    // walks neighbours finds them in pairs.
    std::vector<uint8_t> oneWay(puzzle.pieces.size() * 4, 0);
    for (size_t i = 0; i < puzzle.pieces.size(); ++i)
        for (size_t side = 0; side < 4; ++side) {
            const Piece* q = pieces[i].neighbours[side];
            oneWay[4 * i + side] = q && q->neighbours[(side + 2) % 4] != &pieces[i];
        }
    for (size_t i = 0; i < puzzle.pieces.size(); ++i)
        for (size_t side = 0; side < 4; ++side)
            if (oneWay[4 * i + side])
                pieces[i].neighbours[side] = nullptr;
}

const char* loadErrorName(LoadError error)
{
    switch (error) {
    case LoadError::none: return "none";
    case LoadError::truncated: return "truncated";
    case LoadError::wrongCheckWord: return "wrongCheckWord";
    case LoadError::badIndex: return "badIndex";
    case LoadError::badCount: return "badCount";
    case LoadError::badPosition: return "badPosition";
    case LoadError::badRings: return "badRings";
    case LoadError::badZOrder: return "badZOrder";
    case LoadError::badGrid: return "badGrid";
    case LoadError::otherPuzzle: return "otherPuzzle";
    case LoadError::folderTooLong: return "folderTooLong";
    case LoadError::count: break;
    }
    return "unknown";
}

uint32_t savedGameHash(std::string_view exeFolder)
{
    uint32_t h = 0x7A1D2A3F;
    for (char c : exeFolder)
        h = (h + 1) * static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return h;
}

std::string savedGameSuffix(uint32_t h)
{
    std::string s;
    int32_t v = static_cast<int32_t>(h);
    for (int k = 0; k < 7; ++k) {
        const int32_t five = v & 31;
        s.push_back(static_cast<char>(five <= 9 ? '0' + five : five + 88));
        v >>= 5; // arithmetic: the sign spreads into the last character
    }
    return s;
}
