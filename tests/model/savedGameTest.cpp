#include "tests/model/carried.h"

#include "model/savedGame.h"
#include "model/scatter.h"
#include "model/zOrder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

struct Game {
    Puzzle puzzle;
    SavedGameState state;
};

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
    Piece& pa = puzzle.pieces[static_cast<size_t>(a)];
    Piece& pb = puzzle.pieces[static_cast<size_t>(b)];
    // Move b next to a in the z-order.
    if (pb.zPrev)
        pb.zPrev->zNext = pb.zNext;
    else
        puzzle.zFront = pb.zNext;
    if (pb.zNext)
        pb.zNext->zPrev = pb.zPrev;
    else
        puzzle.zBack = pb.zPrev;
    pb.zNext = pa.zNext;
    pb.zPrev = &pa;
    if (pa.zNext)
        pa.zNext->zPrev = &pb;
    else
        puzzle.zBack = &pb;
    pa.zNext = &pb;
    markZOrderChanged(puzzle);
    pb.group = pa.group;
    pa.groupNext = pa.groupPrev = &pb;
    pb.groupNext = pb.groupPrev = &pa;
    pb.x = pa.x + puzzle.cellWidth;
    pb.y = pa.y;
}

size_t pieceRecord(const Game& g, int32_t i) { return 4 + g.state.exeFolder.size() + 96 + 20 * static_cast<size_t>(i); }

void put16(std::vector<std::byte>& f, size_t at, int16_t v)
{
    f[at] = static_cast<std::byte>(static_cast<uint16_t>(v) & 0xFF);
    f[at + 1] = static_cast<std::byte>(static_cast<uint16_t>(v) >> 8);
}

} // namespace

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
    joinByHand(g.puzzle, 100, 101);
    const std::vector<std::byte> file = serialiseSavedGame(g.puzzle, g.state);
    EXPECT_EQ(file.size(), 28902u + g.state.exeFolder.size());
    EXPECT_EQ(file[file.size() - 2], std::byte{0x7C});
    EXPECT_EQ(file[file.size() - 1], std::byte{0xA8});
    EXPECT_TRUE(savedGameMatches(file, "/home/ann/games", carriedSpec()));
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
    cutFor(back.puzzle, carriedSpec());
    applySavedGame(back.puzzle, loaded);
    for (size_t i = 0; i < 1440; ++i) {
        const Piece& a = g.puzzle.pieces[i];
        const Piece& b = back.puzzle.pieces[i];
        // Positions come back as the singles that were stored.
        ASSERT_EQ(b.x, static_cast<double>(static_cast<float>(a.x)));
        ASSERT_EQ(b.group, a.group);
        ASSERT_EQ(pieceIndex(back.puzzle, *b.groupNext), pieceIndex(g.puzzle, *a.groupNext));
        ASSERT_EQ(b.zPrev ? pieceIndex(back.puzzle, *b.zPrev) : -1, a.zPrev ? pieceIndex(g.puzzle, *a.zPrev) : -1);
        ASSERT_EQ(b.candidateCount, 1);
        ASSERT_EQ(b.candidates[0], static_cast<int32_t>(i));
    }
    EXPECT_EQ(pieceIndex(back.puzzle, *back.puzzle.zFront), pieceIndex(g.puzzle, *g.puzzle.zFront));
    // Derived links: the joined pair knows each other; loose pieces weigh nothing.
    EXPECT_EQ(back.puzzle.pieces[100].neighbours[1], &back.puzzle.pieces[101]);
    EXPECT_EQ(back.puzzle.pieces[101].neighbours[3], &back.puzzle.pieces[100]);
    EXPECT_EQ(back.puzzle.pieces[100].occupancy, 1.0);
    EXPECT_EQ(back.puzzle.pieces[5].occupancy, 0.0);
    EXPECT_EQ(back.puzzle.pieces[5].groupNext, &back.puzzle.pieces[5]);
}

TEST(SavedGame, DamagedFilesAreRefused)
{
    Game g;
    newGame(g);
    joinByHand(g.puzzle, 100, 101);
    const std::vector<std::byte> good = serialiseSavedGame(g.puzzle, g.state);
    const int32_t front = pieceIndex(g.puzzle, *g.puzzle.zFront);
    const int32_t back = pieceIndex(g.puzzle, *g.puzzle.zBack);

    struct Case {
        const char* name;
        LoadError error;
        void (*damage)(std::vector<std::byte>&, const Game&, int32_t front, int32_t back);
    };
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
             std::memcpy(&f[pieceRecord(game, 9)], &nan, 4);
         }},
        {"ring not closed", LoadError::badRings, [](std::vector<std::byte>& f, const Game& game, int32_t, int32_t) { put16(f, pieceRecord(game, 3) + 10, 4); }},
        {"ring of two groups", LoadError::badRings, [](std::vector<std::byte>& f, const Game& game, int32_t, int32_t) { put16(f, pieceRecord(game, 101) + 8, 7); }},
        {"two rings, one group", LoadError::badRings, [](std::vector<std::byte>& f, const Game& game, int32_t, int32_t) { put16(f, pieceRecord(game, 7) + 8, 100); }},
        {"shape ring not closed", LoadError::badRings, [](std::vector<std::byte>& f, const Game& game, int32_t, int32_t) { put16(f, pieceRecord(game, 3) + 14, 4); }},
        {"z-order cycle", LoadError::badZOrder, [](std::vector<std::byte>& f, const Game& game, int32_t zFront, int32_t zBack) {
             put16(f, pieceRecord(game, zBack) + 12, static_cast<int16_t>(zFront));
         }},
        {"z-order cut in two", LoadError::badZOrder, [](std::vector<std::byte>& f, const Game& game, int32_t zFront, int32_t) {
             put16(f, pieceRecord(game, zFront) + 12, -1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
    const size_t at = pieceRecord(g, 0) + 16;
    put16(file, at, 3);
    const std::byte extra[4] = {std::byte{5}, std::byte{0}, std::byte{6}, std::byte{0}};
    file.insert(file.begin() + static_cast<ptrdiff_t>(at + 4), extra, extra + 4);
    LoadedGame loaded;
    ASSERT_EQ(parseSavedGame(file, 1440, loaded), LoadError::none);
    EXPECT_EQ(loaded.pieces[0].candidates, (std::vector<int16_t>{0, 5, 6}));
    EXPECT_EQ(loaded.pieces[1].candidates, (std::vector<int16_t>{1}));
}
