// soakTest.cpp: many random gestures on the headless backend, the board's invariants checked after each.
#include "tests/shell/invariants.h"
#include "tests/shell/programHarness.h"
#include "tests/testSeed.h"

#include "raster/numeric.h"
#include "tests/model/jpegFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

namespace {

int gesturesFromEnvironment(const char* name, int otherwise)
{
    if (const char* s = std::getenv(name); s && *s)
        return std::max(1, std::atoi(s));
    return otherwise;
}

// The largest grid a puzzle takes, 181 × 181, over the smallest picture of
// the carried one's shape that gives it cells of 8 pixels or more: the
// carried picture scaled to 2317 × 1448.
void makeLargest(ResourceArchive& archive)
{
    for (ResourceEntry& e : archive.entries) {
        if (e.type == static_cast<uint32_t>(ResourceType::puzzleSpec) && e.data.size() >= 8) {
            e.data[4] = e.data[6] = std::byte{181};
            e.data[5] = e.data[7] = std::byte{0};
        }
        if (e.type == static_cast<uint32_t>(ResourceType::picture)) {
            const auto* first = reinterpret_cast<const uint8_t*>(e.data.data());
            const ReferenceDecoding d = decodeReference(std::vector<uint8_t>(first, first + e.data.size()));
            JpegMaking making;
            making.width = 2317;
            making.height = 1448;
            making.colour = [&d](int x, int y) {
                const size_t at = 3 * (static_cast<size_t>(y * d.height / 1448) * static_cast<size_t>(d.width) +
                                       static_cast<size_t>(x * d.width / 2317));
                return static_cast<uint32_t>(d.samples[at] << 16 | d.samples[at + 1] << 8 | d.samples[at + 2]);
            };
            const std::vector<uint8_t> jpeg = makeJpeg(making);
            e.data.resize(jpeg.size());
            std::memcpy(e.data.data(), jpeg.data(), jpeg.size());
        }
    }
}

class Soak {
public:
    Soak(ProgramHarness& program, uint32_t seed) : program_(program), rng_(seed) {}

    void gesture()
    {
        switch (pick(0, 99) / 10) {
        case 0:
        case 1:
        case 2: dragVisiblePiece(false); break;
        case 3:
        case 4: dragVisiblePiece(true); break;
        case 5: band(); break;
        case 6: pan(); break;
        case 7: wheelOrScroll(); break;
        case 8: zoom(); break;
        default: pauseOrTime(); break;
        }
    }

private:
    int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }
    Game& game() { return program_.game(); }
    WindowId board() { return program_.board(); }
    Rect client() { return clientRect(board()); }
    Point randomPoint()
    {
        const Rect c = client();
        return {pick(-10, c.width() + 10), pick(-10, c.height() + 10)};
    }

    void command(int32_t id)
    {
        Message m;
        m.kind = MessageKind::command;
        m.id = id;
        postMessage(board(), m);
        headless::runUntilIdle();
    }

    // A piece whose centre shows in the window, or null.
    Piece* visiblePiece(Point& at)
    {
        Game& g = game();
        const Rect c = client();
        const CellMetrics& m = g.view.masks.metrics;
        for (int tries = 0; tries < 40; ++tries) {
            Piece& p = g.puzzle.pieces[static_cast<size_t>(pick(0, g.puzzle.pieceCount - 1))];
            at = {p.cellLeft + m.cellPixelWidth / 2 - g.view.scrollX, p.cellTop + m.cellPixelHeight / 2 - g.view.scrollY};
            if (rectContains(c, at.x, at.y))
                return &p;
        }
        return nullptr;
    }

    // A drag to a random place, or (near) onto a neighbour's side so joins happen.
    void dragVisiblePiece(bool towardsNeighbour)
    {
        Point from;
        Piece* p = visiblePiece(from);
        if (!p)
            return;
        Game& g = game();
        Point to = randomPoint();
        if (towardsNeighbour) {
            const int side = pick(0, 3);
            const int32_t cell = p->candidates[0];
            const int32_t dx = side == 1 ? 1 : side == 3 ? -1 : 0;
            const int32_t dy = side == 2 ? 1 : side == 0 ? -1 : 0;
            const int32_t col = cell % g.puzzle.columns + dx;
            const int32_t row = cell / g.puzzle.columns + dy;
            if (col >= 0 && col < g.puzzle.columns && row >= 0 && row < g.puzzle.rows) {
                const Piece& n = g.puzzle.pieces[static_cast<size_t>(row * g.puzzle.columns + col)];
                const double tx = n.x - dx * g.puzzle.cellWidth + pick(-9, 9);
                const double ty = n.y - dy * g.puzzle.cellHeight + pick(-9, 9);
                to = {from.x + roundNearest((tx - p->x) * g.view.zoomX), from.y + roundNearest((ty - p->y) * g.view.zoomY)};
            }
        }
        headless::mouseDown(board(), from);
        for (int k = 1, moves = pick(1, 4); k <= moves; ++k)
            headless::mouseMove(board(), {from.x + (to.x - from.x) * k / moves, from.y + (to.y - from.y) * k / moves},
                                MouseKeys::left);
        if (pick(0, 9) == 0)
            headless::advance(static_cast<uint32_t>(pick(50, 450))); // held near the edge: autoscroll
        headless::mouseUp(board(), to);
    }

    void band()
    {
        const Point a = randomPoint();
        const Point b = randomPoint();
        headless::mouseDown(board(), a);
        headless::mouseMove(board(), b, MouseKeys::left);
        headless::mouseUp(board(), b);
    }

    void pan()
    {
        const Point a = randomPoint();
        const Point b = randomPoint();
        headless::mouseDown(board(), a, headless::Button::right);
        headless::mouseMove(board(), b, MouseKeys::right);
        headless::mouseUp(board(), b, headless::Button::right);
    }

    void wheelOrScroll()
    {
        setFocus(board());
        if (pick(0, 1)) {
            const uint32_t modifiers = pick(0, 3) == 0 ? MouseKeys::control : 0;
            headless::mouseWheel(pick(0, 1) ? 120 : -120, modifiers);
            return;
        }
        Message m;
        m.kind = pick(0, 1) ? MessageKind::hScroll : MessageKind::vScroll;
        m.id = pick(0, 7);
        postMessage(board(), m);
        headless::runUntilIdle();
    }

    void zoom()
    {
        constexpr int32_t zooms[] = {32771, 32772, 32773};
        command(zooms[pick(0, 2)]);
    }

    void pauseOrTime()
    {
        if (pick(0, 4) == 0) {
            command(32777);
            headless::advance(1000);
            command(32777);
            headless::advance(1000);
        } else {
            headless::advance(static_cast<uint32_t>(pick(1, 700)));
        }
    }

    ProgramHarness& program_;
    std::mt19937 rng_;
};

// Every gesture is followed by the invariants of the board, on the carried
// puzzle and on the largest one (where, besides, no zoom may make a
// zoomed picture beyond the budget).
struct SoakCase {
    const char* name;
    const char* variable; // how many gestures, when set
    int gestures;
    void (*editArchive)(ResourceArchive&);
};

void PrintTo(const SoakCase& c, std::ostream* out) { *out << c.name; }

class Soaks : public testing::TestWithParam<SoakCase> {};

} // namespace

TEST_P(Soaks, RandomGesturesKeepEveryInvariant)
{
    const SoakCase& c = GetParam();
    const uint32_t seed = testSeed();
    const int gestures = gesturesFromEnvironment(c.variable, c.gestures);
    std::printf("soak: %d gestures (%s)\n", gestures, c.variable);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    ProgramHarness program;
    if (c.editArchive)
        program.editArchive = c.editArchive;
    ASSERT_TRUE(program.start());
    Soak soak(program, seed);
    for (int i = 0; i < gestures; ++i) {
        soak.gesture();
        expectInvariants(program.game());
        const Surface& scaled = program.game().view.scaled;
        ASSERT_LE(int64_t{scaled.rowBytes} * (scaled.height + 2), zoomedPictureBudget) << "after gesture " << i;
        ASSERT_FALSE(testing::Test::HasFatalFailure()) << "after gesture " << i;
    }
    std::set<int32_t> groups;
    for (const Piece& p : program.game().puzzle.pieces)
        groups.insert(p.group);
    std::printf("soak: %zu groups left of %d pieces\n", groups.size(), program.game().puzzle.pieceCount);
}

INSTANTIATE_TEST_SUITE_P(Soak, Soaks,
                         testing::Values(SoakCase{"Carried", "TILVERN_SOAK_GESTURES", 1500, nullptr},
                                         SoakCase{"Largest", "TILVERN_SOAK_LARGEST_GESTURES", 100, makeLargest}),
                         [](const testing::TestParamInfo<SoakCase>& named) { return std::string(named.param.name); });
