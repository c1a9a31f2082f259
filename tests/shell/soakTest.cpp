// soakTest.cpp: many random gestures on the headless backend, the board's invariants and its image checked after each.
#include "tests/shell/invariants.h"
#include "tests/shell/programHarness.h"
#include "tests/testSeed.h"

#include "raster/bytes.h"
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
                return readBe24(d.samples.data() + at);
            };
            const std::vector<uint8_t> jpeg = makeJpeg(making);
            e.data.resize(jpeg.size());
            std::memcpy(e.data.data(), jpeg.data(), jpeg.size());
        }
    }
}

class Soak {
public:
    // With guide, the guide picture is shown and now and then hidden or
    // made stronger; without, the gestures are those of before.
    Soak(ProgramHarness& program, uint32_t seed, bool guide) : program_(program), rng_(seed), guide_(guide) {}

    // Makes one gesture and names it.
    const char* gesture()
    {
        // Most gestures move pieces, where most repainting happens: near the
        // window's edge the view scrolls under the held piece as well.
        const int32_t k = pick(0, 99);
        if (k < 15)
            return dragVisiblePiece(Target::anywhere), "drag";
        if (k < 40)
            return dragVisiblePiece(Target::neighbour), "drag towards a neighbour";
        if (k < 80)
            return dragVisiblePiece(Target::edge), "drag to the edge, held there";
        if (k < 86)
            return band(), "band";
        if (k < 89)
            return pan(), "pan";
        if (k < 94)
            return wheelOrScroll(), "wheel or scroll bar";
        if (k < 97)
            return zoom(), "zoom";
        if (guide_ && k == 99)
            return command(pick(0, 2) == 0 ? CommandId::guide : CommandId::guideLevel), "guide";
        return pauseOrTime(), "pause or time";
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

    enum class Target { anywhere, neighbour, edge };

    // A drag to a random place, (near) onto a neighbour's side so joins
    // happen, or to a point near the window's edge where the view follows.
    void dragVisiblePiece(Target target)
    {
        Point from;
        Piece* p = visiblePiece(from);
        if (!p)
            return;
        Game& g = game();
        Point to = randomPoint();
        if (target == Target::edge) {
            const Rect c = client();
            const int32_t inside = pick(-10, 24);
            switch (pick(0, 3)) {
            case 0: to.x = inside; break;
            case 1: to.x = c.width() - 1 - inside; break;
            case 2: to.y = inside; break;
            default: to.y = c.height() - 1 - inside; break;
            }
        }
        if (target == Target::neighbour) {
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
        if (target == Target::edge || pick(0, 9) == 0)
            headless::advance(static_cast<uint32_t>(pick(50, 950))); // near the edge: autoscroll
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
        // In no further than 1.5: larger cells show few pieces and cost long resamples.
        constexpr int32_t zooms[] = {CommandId::zoomIn, CommandId::zoomOut, CommandId::zoomOne};
        const int32_t id = zooms[pick(0, 2)];
        if (id != CommandId::zoomIn || game().requestedZoom < 1.4)
            command(id);
    }

    void pauseOrTime()
    {
        if (pick(0, 4) == 0) {
            command(CommandId::pause);
            headless::advance(1000);
            command(CommandId::pause);
            headless::advance(1000);
        } else {
            headless::advance(static_cast<uint32_t>(pick(1, 700)));
        }
    }

    ProgramHarness& program_;
    std::mt19937 rng_;
    bool guide_ = false;
};

// Every gesture is followed by the invariants of the board, on the carried
// puzzle and on the largest one (where, besides, no zoom may make a
// zoomed picture beyond the budget).
struct SoakCase {
    const char* name;
    const char* variable; // how many gestures, when set
    int gestures;
    void (*editArchive)(ResourceArchive&);
    bool guide = false;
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
    // A small window: the pieces lie as close together, and each full
    // redraw of the oracle costs less.
    moveWindow(program.main(), {0, 0, 800, 600}, true);
    headless::runUntilIdle();
    if (c.guide) {
        setFocus(program.board());
        headless::keyDown(Key::keyI);
        headless::runUntilIdle();
        ASSERT_GT(program.game().view.guide.level, 0);
    }
    Soak soak(program, seed, c.guide);
    for (int i = 0; i < gestures; ++i) {
        const char* name = soak.gesture();
        expectInvariants(program.game());
        ASSERT_FALSE(testing::Test::HasFatalFailure()) << "after gesture " << i << ", " << name;
        expectScreenMatchesFullRedraw(program.game());
        // Wherever groups were dropped, the guide lies under the largest.
        if (program.game().view.guide.level > 0) {
            ASSERT_EQ(program.game().view.guide.origin, guidePlacement(program.game().view)) << "after gesture " << i;
        }
        const Surface& scaled = program.game().view.scaled;
        ASSERT_LE(int64_t{scaled.rowBytes} * (scaled.height + 2), zoomedPictureBudget) << "after gesture " << i;
        ASSERT_FALSE(testing::Test::HasFailure()) << "after gesture " << i << ", " << name;
    }
    std::set<int32_t> groups;
    for (const Piece& p : program.game().puzzle.pieces)
        groups.insert(p.group);
    std::printf("soak: %zu groups left of %d pieces\n", groups.size(), program.game().puzzle.pieceCount);
}

INSTANTIATE_TEST_SUITE_P(Soak, Soaks,
                         testing::Values(SoakCase{"Carried", "TILVERN_SOAK_GESTURES", TILVERN_SOAK_DEFAULT_GESTURES, nullptr},
                                         SoakCase{"Largest", "TILVERN_SOAK_LARGEST_GESTURES", TILVERN_SOAK_LARGEST_DEFAULT_GESTURES, makeLargest},
                                         SoakCase{"CarriedWithGuide", "TILVERN_SOAK_GUIDE_GESTURES", TILVERN_SOAK_GUIDE_DEFAULT_GESTURES, nullptr, true}),
                         [](const testing::TestParamInfo<SoakCase>& named) { return std::string(named.param.name); });
