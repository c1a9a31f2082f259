/*
 * Checks how a game of 1440 pieces is written to bytes, judged and brought back. The tests cut and
 * scatter a puzzle, serialise it, edit the bytes at known offsets, then parse or check the result
 * and, where links matter, apply it to a freshly cut puzzle. The record offsets hold while each
 * record before the edited one has a single candidate, so records are lengthened only after their
 * offset is taken. A puzzle must be cut before a loaded game is applied to it, because cutting
 * makes the pieces that receive the stored positions and rings.
 */
#include "tests/support/carried.h"

#include "model/savedGame.h"
#include "model/scatter.h"
#include "model/zOrder.h"
#include "raster/bytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>

namespace {

// Keeps the puzzle and the state saved with it together, since the serialiser needs both. The
// links between pieces are addresses within this puzzle, so the helpers take a Game by reference.
struct Game {
    Puzzle puzzle;
    SavedGameState state;
};

// Fills the state with values that a lossy round trip would alter: 2/3 compares equal only if
// stored as a double, and -7 needs a signed field. The folder is 15 bytes long, so the first piece
// record starts at 4 + 15 + 96 = 115.
void newGame(Game& g)
{
    cutFor(g.puzzle, carriedSpec());
    scatterPieces(g.puzzle);
    g.state.exeFolder = "/home/ann/games";
    g.state.elapsedMs = 65000;
    g.state.requestedZoom = 2.0 / 3;
    g.state.scrollX = 120;
    g.state.scrollY = -7;
    g.state.placement[0] = std::byte{44};
}

// Joins piece b onto piece a by hand: one group, one ring, b right behind a.
void joinByHand(Puzzle& puzzle, int32_t a, int32_t b)
{
    // Both pieces must be loose and different: the ring links are overwritten below, so a ring
    // that either one already had would be cut open.
    Piece& pa = puzzle.pieces[static_cast<size_t>(a)];
    Piece& pb = puzzle.pieces[static_cast<size_t>(b)];
    // Move b next to a in the z-order.
    if (pb.zPrev)
        pb.zPrev->zNext = pb.zNext;
    else
        puzzle.zFront = pb.zNext;
    // The old neighbours of b are closed up through pb.zNext and pb.zPrev, so this has to finish
    // before those two are overwritten with the new place.
    if (pb.zNext)
        pb.zNext->zPrev = pb.zPrev;
    else
        puzzle.zBack = pb.zPrev;
    // Reads a's successor only now: had b been directly behind a, the unlinking has already moved
    // pa.zNext on to the piece after b, and b goes back where it was.
    pb.zNext = pa.zNext;
    pb.zPrev = &pa;
    if (pa.zNext)
        pa.zNext->zPrev = &pb;
    else
        puzzle.zBack = &pb;
    pa.zNext = &pb;
    // Called once the links are whole again, because the zNext and zPrev edits above bypass
    // whatever normally reports a new order.
    markZOrderChanged(puzzle);
    // The loader wants each group to be one ring and one unbroken run in the z-order, so group,
    // ring and z-order place change together.
    pb.group = pa.group;
    pa.groupNext = pa.groupPrev = &pb;
    pb.groupNext = pb.groupPrev = &pa;
    // One cell to the right suits a pair such as 100 and 101, which share row 2 of the 48-column
    // grid (100 = 2 × 48 + 4). A b from another cell would get a position that doesn't match its
    // place in the picture.
    pb.x = pa.x + puzzle.cellWidth;
    pb.y = pa.y;
}

// Byte offset of record i: a 4-byte folder length, the folder, 96 bytes of fixed header, then 20
// bytes a record. With the 15-byte folder, record 3 starts at 4 + 15 + 96 + 60 = 175. Holds only
// while the records before i have one candidate each. Inside a record, the position is at 0, group
// at 8, next in group at 10, next in z-order at 12, next in shape ring at 14, candidate count at
// 16 and the first candidate at 18.
size_t pieceRecord(const Game& g, int32_t i) { return 4 + g.state.exeFolder.size() + 96 + 20 * static_cast<size_t>(i); }

// Goes through uint16_t so that negative values keep their bit pattern: -1, the end of the z-order
// chain, is written as FF FF.
void put16(std::vector<std::byte>& f, size_t at, int16_t v)
{
    writeLe16(f.data() + at, static_cast<uint16_t>(v));
}

// The cast back to int16_t turns FF FF into -1 again, so the end of the chain survives being
// copied from one record to another.
int16_t get16(const std::vector<std::byte>& f, size_t at)
{
    return static_cast<int16_t>(readLe16(f.data() + at));
}

// Moves piece b to right behind piece a in a file's z-order chain.
void moveBehindInFile(std::vector<std::byte>& f, const Game& g, int32_t a, int32_t b)
{
    // Only the next index is stored, so finding the piece in front of b takes a search through the
    // records. If b is the front piece, no record names it and the loop changes nothing.
    const auto zNextAt = [&](int32_t i) { return pieceRecord(g, i) + 12; };
    for (int32_t i = 0; i < 1440; ++i)
        if (get16(f, zNextAt(i)) == b) {
            put16(f, zNextAt(i), get16(f, zNextAt(b)));
            break;
        }
    // b takes over a's successor before a is pointed at b; the other way round, b would name
    // itself and the chain would become a cycle.
    put16(f, zNextAt(b), get16(f, zNextAt(a)));
    put16(f, zNextAt(a), static_cast<int16_t>(b));
}

} // namespace

// The suffix puts the lowest digit first: adding 1 to the hash changes only the leading character,
// from 1 to 2. The folder literal is split after \xDC because a hex escape takes in every hex
// digit that follows, and the b of "bung" is one.
TEST(SavedGame, NameHash)
{
    EXPECT_EQ(savedGameHash("C:\\Games"), 0xA2FD83A1u);
    EXPECT_EQ(savedGameSuffix(0xA2FD83A1u), "1u0sgiv");
    EXPECT_EQ(savedGameSuffix(0xA2FD83A1u + 1), "2u0sgiv");
    // Ü as byte 0xDC counts as −36.
    EXPECT_EQ(savedGameHash("C:\\Spiele\\\xDC" "bung"), 0xA56E6897u);
    EXPECT_EQ(savedGameSuffix(0xA56E6897u), "o4rtnjv");
}

TEST(SavedGame, LayoutAndRoundTrip)
{
    Game g;
    newGame(g);
    // Without a joined pair, each group ring would hold one piece, and the checks on rings and
    // neighbours below would have nothing to tell apart.
    joinByHand(g.puzzle, 100, 101);
    const std::vector<std::byte> file = serialiseSavedGame(g.puzzle, g.state);
    // 28902 = 4 + 96 + 1440 × 20 + 2: folder length, fixed header, one-candidate records and the
    // check word. The folder's own bytes come on top.
    EXPECT_EQ(file.size(), 28902u + g.state.exeFolder.size());
    // With edgesOnly off nothing follows the check word, so it is the last two bytes, low byte
    // first.
    EXPECT_EQ(file[file.size() - 2], std::byte{0x7C});
    EXPECT_EQ(file[file.size() - 1], std::byte{0xA8});
    EXPECT_TRUE(savedGameMatches(file, "/home/ann/games", carriedSpec()));
    // The folder is compared with regard to case: a capital G alone makes it another game.
    EXPECT_FALSE(savedGameMatches(file, "/home/ann/Games", carriedSpec()));
    PuzzleSpec other = carriedSpec();
    other.seed = 1;
    EXPECT_FALSE(savedGameMatches(file, "/home/ann/games", other));

    LoadedGame loaded;
    ASSERT_EQ(parseSavedGame(file, 1440, loaded), LoadError::none);
    EXPECT_EQ(loaded.state.elapsedMs, 65000u);
    EXPECT_EQ(loaded.state.requestedZoom, 2.0 / 3);
    EXPECT_EQ(loaded.state.scrollY, -7);

    Game back;
    // Cutting from the same spec gives the same 1440 pieces; applying the file then supplies what
    // play changed.
    cutFor(back.puzzle, carriedSpec());
    applySavedGame(back.puzzle, loaded);
    for (size_t i = 0; i < 1440; ++i) {
        const Piece& a = g.puzzle.pieces[i];
        const Piece& b = back.puzzle.pieces[i];
        // Positions come back as the singles that were stored.
        ASSERT_EQ(b.x, static_cast<double>(static_cast<float>(a.x)));
        ASSERT_EQ(b.group, a.group);
        // The two puzzles own separate pieces, so links are compared by index; their addresses
        // could never be equal.
        ASSERT_EQ(pieceIndex(back.puzzle, *b.groupNext), pieceIndex(g.puzzle, *a.groupNext));
        // A record has no field for the previous piece, so a match here shows that zPrev was
        // rebuilt from the zNext chain. -1 stands for the front piece, which has none before it.
        ASSERT_EQ(b.zPrev ? pieceIndex(back.puzzle, *b.zPrev) : -1, a.zPrev ? pieceIndex(g.puzzle, *a.zPrev) : -1);
        ASSERT_EQ(b.candidateCount, 1);
        ASSERT_EQ(b.candidates[0], static_cast<int32_t>(i));
    }
    EXPECT_EQ(pieceIndex(back.puzzle, *back.puzzle.zFront), pieceIndex(g.puzzle, *g.puzzle.zFront));
    // Derived links: the joined pair knows each other; loose pieces weigh nothing.
    EXPECT_EQ(back.puzzle.pieces[100].neighbours[1], &back.puzzle.pieces[101]);
    // Sides 1 and 3 are right and left, so a link on side s is answered on side (s + 2) % 4.
    EXPECT_EQ(back.puzzle.pieces[101].neighbours[3], &back.puzzle.pieces[100]);
    EXPECT_EQ(back.puzzle.pieces[100].occupancy, 1.0);
    EXPECT_EQ(back.puzzle.pieces[5].occupancy, 0.0);
    // A loose piece is a ring of one that points at itself, never null, so code that walks a ring
    // needs no special case.
    EXPECT_EQ(back.puzzle.pieces[5].groupNext, &back.puzzle.pieces[5]);
}

TEST(SavedGame, DamagedFilesAreRefused)
{
    Game g;
    newGame(g);
    joinByHand(g.puzzle, 100, 101);
    const std::vector<std::byte> good = serialiseSavedGame(g.puzzle, g.state);
    // The scatter decides which pieces are first and last, so the z-order cases get the indices
    // handed in.
    const int32_t front = pieceIndex(g.puzzle, *g.puzzle.zFront);
    const int32_t back = pieceIndex(g.puzzle, *g.puzzle.zBack);

    // damage is a plain function pointer, which a lambda converts to only if it captures nothing;
    // the game and the two indices are therefore arguments.
    struct Case {
        const char* name;
        LoadError error;
        void (*damage)(std::vector<std::byte>&, const Game&, int32_t front, int32_t back);
    };
    // Each case breaks one rule and leaves the others intact, so the expected error names the
    // check that caught it. An index of 1440 is one past the last piece. Piece 3 pointing at 4
    // leaves its ring open, because 4 still points at itself. Setting byte 3 to 7F changes the top
    // byte of the folder length, which then reaches far beyond the file.
    const Case cases[] = {
        {"empty", LoadError::truncated, [](std::vector<std::byte>& f, const Game&, int32_t, int32_t) { f.clear(); }},
        {"header only", LoadError::truncated, [](std::vector<std::byte>& f, const Game& game, int32_t, int32_t) { f.resize(pieceRecord(game, 0)); }},
        {"half the pieces", LoadError::truncated, [](std::vector<std::byte>& f, const Game& game, int32_t, int32_t) { f.resize(pieceRecord(game, 720) + 7); }},
        {"no check word", LoadError::truncated, [](std::vector<std::byte>& f, const Game&, int32_t, int32_t) { f.resize(f.size() - 2); }},
        {"wrong check word", LoadError::wrongCheckWord, [](std::vector<std::byte>& f, const Game&, int32_t, int32_t) { f.back() = std::byte{0}; }},
        {"folder length beyond the file", LoadError::truncated, [](std::vector<std::byte>& f, const Game&, int32_t, int32_t) { f[3] = std::byte{0x7F}; }},
        {"group ring index out of range", LoadError::badIndex, [](std::vector<std::byte>& f, const Game& game, int32_t, int32_t) { put16(f, pieceRecord(game, 3) + 10, 1440); }},
        {"z index below -1", LoadError::badIndex, [](std::vector<std::byte>& f, const Game& game, int32_t, int32_t) { put16(f, pieceRecord(game, 3) + 12, -2); }},
        {"candidate out of range", LoadError::badIndex, [](std::vector<std::byte>& f, const Game& game, int32_t, int32_t) { put16(f, pieceRecord(game, 3) + 18, -1); }},
        {"no candidates", LoadError::badCount, [](std::vector<std::byte>& f, const Game& game, int32_t, int32_t) { put16(f, pieceRecord(game, 3) + 16, 0); }},
        {"not a number", LoadError::badPosition, [](std::vector<std::byte>& f, const Game& game, int32_t, int32_t) {
             const uint32_t nan = std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN());
             // The position is stored as 4-byte floats at the start of the record; a NaN has to be
             // caught explicitly, as every ordered comparison with it is false.
             std::memcpy(&f[pieceRecord(game, 9)], &nan, 4);
         }},
        {"ring not closed", LoadError::badRings, [](std::vector<std::byte>& f, const Game& game, int32_t, int32_t) { put16(f, pieceRecord(game, 3) + 10, 4); }},
        {"ring of two groups", LoadError::badRings, [](std::vector<std::byte>& f, const Game& game, int32_t, int32_t) { put16(f, pieceRecord(game, 101) + 8, 7); }},
        {"two rings, one group", LoadError::badRings, [](std::vector<std::byte>& f, const Game& game, int32_t, int32_t) { put16(f, pieceRecord(game, 7) + 8, 100); }},
        {"shape ring not closed", LoadError::badRings, [](std::vector<std::byte>& f, const Game& game, int32_t, int32_t) { put16(f, pieceRecord(game, 3) + 14, 4); }},
        {"z-order cycle", LoadError::badZOrder, [](std::vector<std::byte>& f, const Game& game, int32_t zFront, int32_t zBack) {
             // The last piece now leads back to the first, so a walk that waited for -1 would
             // never end.
             put16(f, pieceRecord(game, zBack) + 12, static_cast<int16_t>(zFront));
         }},
        {"z-order cut in two", LoadError::badZOrder, [](std::vector<std::byte>& f, const Game& game, int32_t zFront, int32_t) {
             // The front piece claims to be the last, so the walk ends after one piece and 1439
             // are never reached.
             put16(f, pieceRecord(game, zFront) + 12, -1);
         }},
        {"a group split in the z-order", LoadError::badZOrder, [](std::vector<std::byte>& f, const Game& game, int32_t, int32_t) {
             // Piece 101 of the pair leaves the run of 100 for a place behind
             // piece 7, elsewhere in the chain.
             moveBehindInFile(f, game, 7, 101);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Damage is done to a fresh copy, so no case inherits the edits of the one before.
        std::vector<std::byte> file = good;
        c.damage(file, g, front, back);
        LoadedGame loaded;
        EXPECT_EQ(parseSavedGame(file, 1440, loaded), c.error);
    }
}

TEST(SavedGame, RecordsAreLaidOutByTheirCount)
{
    // A record with three candidate cells is 24 bytes; the reader keeps going.
    Game g;
    newGame(g);
    std::vector<std::byte> file = serialiseSavedGame(g.puzzle, g.state);
    // The offset of the candidate count; the first candidate follows at + 2, so at + 4 is where
    // further candidates go in.
    const size_t at = pieceRecord(g, 0) + 16;
    put16(file, at, 3);
    const std::byte extra[4] = {std::byte{5}, std::byte{0}, std::byte{6}, std::byte{0}};
    file.insert(file.begin() + static_cast<ptrdiff_t>(at + 4), extra, extra + 4);
    LoadedGame loaded;
    ASSERT_EQ(parseSavedGame(file, 1440, loaded), LoadError::none);
    EXPECT_EQ(loaded.pieces[0].candidates, (std::vector<int16_t>{0, 5, 6}));
    // Record 1 now starts 4 bytes later than pieceRecord says. Reading its own index here proves
    // that the reader advanced by the count and not by a fixed 20 bytes.
    EXPECT_EQ(loaded.pieces[1].candidates, (std::vector<int16_t>{1}));
}

TEST(SavedGame, ARecordWithMoreCandidatesThanABlockHolds)
{
    // 9000 cells in one record, more than a block of the pool takes.
    Game g;
    newGame(g);
    std::vector<std::byte> file = serialiseSavedGame(g.puzzle, g.state);
    const size_t at = pieceRecord(g, 0) + 16;
    put16(file, at, 9000);
    // The record already holds its first candidate, so 8999 more make 9000.
    std::vector<std::byte> extra(2 * 8999);
    for (size_t k = 0; k < 8999; ++k) {
        writeLe16(extra.data() + 2 * k, static_cast<uint32_t>(k % 1440));
    }
    file.insert(file.begin() + static_cast<ptrdiff_t>(at + 4), extra.begin(), extra.end());
    LoadedGame loaded;
    ASSERT_EQ(parseSavedGame(file, 1440, loaded), LoadError::none);
    Puzzle back;
    cutFor(back, carriedSpec());
    applySavedGame(back, loaded);
    const Piece& first = back.pieces[0];
    // The first candidate is the piece's own 0, and the inserted ones start at k = 1, which is why
    // entry k holds (k - 1) % 1440: entry 1441 is 0 again.
    ASSERT_EQ(first.candidateCount, 9000);
    EXPECT_EQ(first.candidates[0], 0);
    for (int32_t k = 1; k < 9000; ++k)
        ASSERT_EQ(first.candidates[k], (k - 1) % 1440) << k;
    // The lists placed after the long one must still be those of their own pieces.
    for (size_t i = 1; i < 1440; ++i)
        ASSERT_EQ(back.pieces[i].candidates[0], static_cast<int32_t>(i));
}

TEST(SavedGame, NeighbourLinksComeInPairsOfAdjacentCells)
{
    // Files a damaged disk or a hand could make: they load, and the links
    // installed from them never point one way or across the board's edge.
    Game g;
    newGame(g);
    joinByHand(g.puzzle, 100, 101);
    const std::vector<std::byte> good = serialiseSavedGame(g.puzzle, g.state);
    // Byte offsets within a record. The enum is unscoped so that a field adds directly to the
    // record's start.
    enum Field : size_t { group = 8, groupNext = 10, shapeNext = 14, candidate = 18 };
    const auto set = [&g](std::vector<std::byte>& f, int32_t piece, Field field, int32_t value) {
        put16(f, pieceRecord(g, piece) + field, static_cast<int16_t>(value));
    };
    // The neighbour expected on one side after loading: side 1 is right, side 3 is left.
    struct Link {
        int32_t piece;
        int side;
        int32_t neighbour; // -1: none
    };
    // std::function is needed here because these edits capture the game and the set helper.
    struct Case {
        const char* name;
        std::function<void(std::vector<std::byte>&)> damage;
        std::vector<Link> links;
    };
    const Case cases[] = {
        {"two members of a group on one cell",
         [&](std::vector<std::byte>& f) {
             // Piece 102 joins the ring of 100 and 101 and sits on 101's cell.
             set(f, 102, group, 100);
             set(f, 101, groupNext, 102);
             set(f, 102, groupNext, 100);
             set(f, 102, candidate, 101);
             // 102 has joined the group, so it must also join its run in the z-order; otherwise
             // the file would be refused before links are made. Of the two pieces on cell 101,
             // only piece 101 becomes the right neighbour of 100, and 102 stays without a left
             // one.
             moveBehindInFile(f, g, 101, 102);
         },
         {{100, 1, 101}, {101, 3, 100}, {102, 3, -1}}},
        {"pieces on the cells at both ends of a row",
         [&](std::vector<std::byte>& f) {
             // Interior pieces 49 and 50, joined, on cells 48 (first column)
             // and 47 (last column, one row up), each in the shape ring of
             // the piece whose cell it takes: cell 48 - 1 would be 47.
             set(f, 49, group, 49);
             set(f, 50, group, 49);
             set(f, 49, groupNext, 50);
             set(f, 50, groupNext, 49);
             set(f, 49, candidate, 48);
             set(f, 50, candidate, 47);
             set(f, 47, shapeNext, 50);
             set(f, 50, shapeNext, 47);
             set(f, 48, shapeNext, 49);
             set(f, 49, shapeNext, 48);
             // Again keeps the new group in one run of the z-order. Cells 47 and 48 differ by 1
             // but lie in different rows, so column 0 must get no left neighbour and column 47 no
             // right one.
             moveBehindInFile(f, g, 49, 50);
         },
         {{49, 3, -1}, {50, 1, -1}, {100, 1, 101}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::byte> file = good;
        c.damage(file);
        LoadedGame loaded;
        ASSERT_EQ(parseSavedGame(file, 1440, loaded), LoadError::none);
        Puzzle back;
        cutFor(back, carriedSpec());
        applySavedGame(back, loaded);
        for (const Link& l : c.links) {
            const Piece* n = back.pieces[static_cast<size_t>(l.piece)].neighbours[static_cast<size_t>(l.side)];
            EXPECT_EQ(n ? pieceIndex(back, *n) : -1, l.neighbour) << "piece " << l.piece << " side " << l.side;
        }
        // Counts links whose target doesn't point back from the opposite side. This covers all
        // pieces, so a stray link outside the listed ones is found too.
        int32_t oneWay = 0;
        for (const Piece& p : back.pieces)
            for (size_t side = 0; side < 4; ++side)
                oneWay += p.neighbours[side] && p.neighbours[side]->neighbours[(side + 2) % 4] != &p;
        EXPECT_EQ(oneWay, 0);
    }
}

// The limits follow from the cell: with 40 pixels, 250 / 40 = 6.25 at the top and 8 / 40 = 0.2 at
// the bottom. Cells that are larger than 250 at zoom 1 raise the upper limit to 1, so 1.5 on a 480
// × 400 cell comes back as 1. Infinities go to the nearer limit, while NaN has none and becomes 1.
// Without known cells, a positive zoom such as 12 is kept and -1 becomes 1.
TEST(SavedGame, AStoredZoomComesBackInTheRangeTheCommandsReach)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double cellWidth, cellHeight, stored, restored;
    };
    const Case cases[] = {
        {"four zooms in", 40, 40, 1.5 * 1.5 * 1.5 * 1.5, 1.5 * 1.5 * 1.5 * 1.5},
        {"three zooms out", 40, 40, 8.0 / 27, 8.0 / 27},
        {"beyond the largest cell", 40, 40, 7, 6.25},
        {"below the smallest cell", 40, 40, 0.1, 0.2},
        {"not a number", 40, 40, std::numeric_limits<double>::quiet_NaN(), 1},
        {"infinite", 40, 40, inf, 6.25},
        {"negative", 40, 40, -inf, 0.2},
        // Few pieces of a large picture: the game starts beyond 250 pixels.
        {"cells above the largest at zoom 1", 480, 400, 1, 1},
        {"zoomed out from there", 480, 400, 2.0 / 3, 2.0 / 3},
        {"zoomed in from there", 480, 400, 1.5, 1},
        {"one axis above, one below", 300, 40, 1, 1},
        {"unknown cells", 0, 0, 12, 12},
        {"unknown cells, not a zoom", 0, 0, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(restoredZoom(c.stored, c.cellWidth, c.cellHeight), c.restored);
    }
}

TEST(SavedGame, OneCheckForTheGameAndTheTool)
{
    Game g;
    newGame(g);
    // Above the 6.25 that 40-pixel cells allow, so the stored and the restored zoom can be told
    // apart below.
    g.state.requestedZoom = 7;
    const SavedGameTarget target = savedGameTarget(g.puzzle);
    const std::vector<std::byte> good = serialiseSavedGame(g.puzzle, g.state);
    // Captures g by reference and copies the state at each call, so a flag set on g.state later
    // also reaches the files made after it. The leading slash makes the folder an absolute path of
    // exactly the given length.
    const auto withFolder = [&](size_t length) {
        SavedGameState s = g.state;
        s.exeFolder.assign(length, 'd');
        s.exeFolder[0] = '/';
        return serialiseSavedGame(g.puzzle, s);
    };
    struct Case {
        const char* name;
        std::vector<std::byte> file;
        LoadError error;
    };
    std::vector<std::byte> folderLengthOne = good;
    // The folder is really 15 bytes long, so with a length of 1 the description is read 14 bytes
    // too early and doesn't match, although the file's size is unchanged.
    folderLengthOne[0] = std::byte{1};
    // A description claiming 65535 × 65535 pieces in a file of 117 bytes.
    std::vector<std::byte> hugeGrid(117);
    // The folder length stays 0, so the description starts at byte 4. The mismatch with the target
    // has to be noticed before the claimed grid is used for any size.
    hugeGrid[4] = std::byte{32};
    for (size_t k = 8; k < 12; ++k)
        hugeGrid[k] = std::byte{0xFF};
    const Case cases[] = {
        {"whole", good, LoadError::none},
        {"a folder deeper than 259 bytes", withFolder(300), LoadError::none},
        {"the longest folder the system names", withFolder(savedGameFolderLimit), LoadError::none},
        {"a folder longer than that", withFolder(savedGameFolderLimit + 1), LoadError::folderTooLong},
        {"a folder length of 1", folderLengthOne, LoadError::otherPuzzle},
        {"a huge grid in a tiny file", hugeGrid, LoadError::otherPuzzle},
        {"cut short", std::vector<std::byte>(good.begin(), good.begin() + 5000), LoadError::truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedGame loaded;
        EXPECT_EQ(checkSavedGame(c.file, target, loaded), c.error);
        if (c.error == LoadError::none) {
            // storedZoom keeps the value from the file, while requestedZoom is the one brought
            // into range: 250 / 40 = 6.25.
            EXPECT_EQ(loaded.storedZoom, 7);
            EXPECT_EQ(loaded.state.requestedZoom, 6.25);
            // The name test takes the same folders.
            EXPECT_TRUE(savedGameMatches(c.file, loaded.state.exeFolder, carriedSpec()));
        }
    }
    // The game reads no more than the largest file can be, and that is the
    // file of the longest folder with the extension.
    g.state.edgesOnly = true;
    // Made after edgesOnly was set, so the extension is included. If the format grows,
    // savedGameLargestFile has to grow with it, or the longest files could no longer be read
    // whole.
    const std::vector<std::byte> largest = withFolder(savedGameFolderLimit);
    EXPECT_EQ(largest.size(), savedGameLargestFile(1440));
    LoadedGame loaded;
    ASSERT_EQ(checkSavedGame(largest, target, loaded), LoadError::none);
    EXPECT_TRUE(loaded.state.edgesOnly);
}

TEST(SavedGame, TheExtensionBehindTheCheckWord)
{
    Game g;
    newGame(g);
    // Serialised before the flag is set; the two files differ in nothing else.
    const std::vector<std::byte> plain = serialiseSavedGame(g.puzzle, g.state);
    g.state.edgesOnly = true;
    const std::vector<std::byte> extended = serialiseSavedGame(g.puzzle, g.state);
    // Off, the file is the file as it always was; on, the same bytes and the
    // extension behind them.
    ASSERT_EQ(plain.size(), 28902u + g.state.exeFolder.size());
    ASSERT_EQ(extended.size(), plain.size() + savedGameExtensionBytes);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), extended.begin()));
    // Offsets count from the end of the plain file: the tag is at 0, its length at 4, the flags at
    // 6 and the closing check word at 10.
    const auto edited = [&](size_t at, std::byte value) {
        std::vector<std::byte> f = extended;
        f[plain.size() + at] = value;
        return f;
    };
    std::vector<std::byte> longer = extended;
    longer[plain.size() + 4] = std::byte{6}; // two more bytes, then the check word
    // Inserted in front of the last two bytes, so the check word still closes the extension where
    // the new length of 6 says it ends.
    longer.insert(longer.end() - 2, {std::byte{0xEE}, std::byte{0xEE}});
    struct Case {
        const char* name;
        std::vector<std::byte> file;
        bool edgesOnly;
    };
    // An extension counts only if its tag, length and closing check word all fit; otherwise it is
    // ignored as a whole and edgesOnly stays false. Unknown bytes within a well-formed one are
    // skipped, so the flag is still read.
    const Case cases[] = {
        {"none", plain, false},
        {"on", extended, true},
        {"flag off", edited(6, std::byte{0}), false},
        {"another tag", edited(0, std::byte{'X'}), false},
        {"cut short", std::vector<std::byte>(extended.begin(), extended.end() - 1), false},
        {"not closed by the check word", edited(10, std::byte{0}), false},
        {"a length below the flags", edited(4, std::byte{2}), false},
        {"a length beyond the file", edited(4, std::byte{200}), false},
        {"a longer extension of a later program", longer, true},
        {"bytes of no extension behind the check word", [&] {
             std::vector<std::byte> f = plain;
             f.resize(f.size() + 40, std::byte{0x5A});
             return f;
         }(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedGame loaded;
        // Whatever lies behind the check word, the game itself loads.
        ASSERT_EQ(parseSavedGame(c.file, 1440, loaded), LoadError::none);
        EXPECT_EQ(loaded.state.edgesOnly, c.edgesOnly);
        LoadedGame checked;
        // The check against the target must treat the trailing bytes just as the parser does.
        ASSERT_EQ(checkSavedGame(c.file, savedGameTarget(g.puzzle), checked), LoadError::none);
        EXPECT_EQ(checked.state.edgesOnly, c.edgesOnly);
    }
}

TEST(SavedGame, AGridBeyondTheIndicesOrTheFileIsRefusedBeforeItsPiecesAreMade)
{
    // The header of a whole carried game, then nothing: every grid either
    // cannot be indexed or finds no room for its records.
    Game g;
    newGame(g);
    std::vector<std::byte> file = serialiseSavedGame(g.puzzle, g.state);
    // 64 bytes hold three 20-byte records and a bit, far fewer than any positive count in the
    // table needs.
    file.resize(pieceRecord(g, 0) + 64);
    struct Case {
        int32_t pieces;
        LoadError error;
    };
    // Indices are stored in 16 signed bits, so 32767 pieces is the most that passes the grid
    // check, and it then fails for lack of bytes; 32768 is refused as a grid.
    const Case cases[] = {{0, LoadError::badGrid}, {-1, LoadError::badGrid}, {32768, LoadError::badGrid},
                          {2147483647, LoadError::badGrid}, {32767, LoadError::truncated}, {1440, LoadError::truncated}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pieces);
        LoadedGame loaded;
        EXPECT_EQ(parseSavedGame(file, c.pieces, loaded), c.error);
        // The header is read and reported even when the pieces are refused. The empty list shows
        // that no pieces were made for a count the file can't back.
        EXPECT_TRUE(loaded.headerRead);
        EXPECT_TRUE(loaded.pieces.empty());
    }
}
