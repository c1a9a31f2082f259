// keyboardStopsTest.cpp: the keyboard cursor's stops, their Tab order, and which stop an arrow key reaches.
#include "tests/support/carried.h"

#include "model/joinDecision.h"
#include "model/keyboardStops.h"
#include "model/scatter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using D = CursorDirection;

// Stops by their centres, piece i at index i; y grows downwards.
std::vector<CursorStop> stopsAt(std::initializer_list<std::pair<double, double>> centres)
{
    std::vector<CursorStop> stops;
    for (const auto& [x, y] : centres)
        stops.push_back({x, y, static_cast<int32_t>(stops.size())});
    return stops;
}

} // namespace

TEST(KeyboardStops, AnArrowReachesTheNearestStopInItsQuarterTurn)
{
    struct Case {
        const char* name;
        std::vector<CursorStop> stops; // the cursor on the first
        D direction;
        int32_t reached;
    };
    const Case cases[] = {
        {"straight ahead", stopsAt({{0, 0}, {10, 0}, {20, 0}}), D::right, 1},
        {"the nearer of two in the cone, off the axis", stopsAt({{0, 0}, {30, 0}, {10, 8}}), D::right, 2},
        {"a nearer one outside the cone is passed by", stopsAt({{0, 0}, {5, 6}, {40, 0}}), D::right, 2},
        {"the diagonal is in the cone", stopsAt({{0, 0}, {7, 7}, {40, 0}}), D::right, 1},
        {"the diagonal is in the other direction's cone too", stopsAt({{0, 0}, {7, 7}, {0, 40}}), D::down, 1},
        {"up is towards smaller y", stopsAt({{0, 0}, {0, 10}, {0, -30}}), D::up, 2},
        {"left", stopsAt({{0, 0}, {10, 0}, {-3, 1}}), D::left, 2},
        {"nothing that way", stopsAt({{0, 0}, {10, 0}, {0, 10}}), D::left, -1},
        {"a stop on the same point is in no direction", stopsAt({{0, 0}, {0, 0}}), D::right, -1},
        {"of equal distances the earlier", stopsAt({{0, 0}, {10, 3}, {10, -3}}), D::right, 1},
        {"alone", stopsAt({{5, 5}}), D::up, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nearestStop(c.stops, 0, c.direction), c.reached);
    }
    EXPECT_EQ(nearestStop(stopsAt({{0, 0}}), 1, D::up), -1); // no such stop to start from
}

TEST(KeyboardStops, TabGoesInRowsOfACellFromLeftToRight)
{
    // Rows 40 high: a stop 30 lower but in the same row still comes by x.
    std::vector<CursorStop> stops = stopsAt({{50, 90}, {10, 45}, {90, 10}, {20, 79}, {5, 0}, {90, 10}});
    sortForTab(stops, 40);
    std::vector<int32_t> order;
    for (const CursorStop& s : stops)
        order.push_back(s.piece);
    EXPECT_EQ(order, (std::vector<int32_t>{4, 2, 5, 1, 3, 0}));
}

TEST(KeyboardStops, AJoinedGroupIsOneStopAtItsMiddle)
{
    Puzzle puzzle;
    PuzzleSpec spec = carriedSpec();
    spec.columns = 3;
    spec.rows = 2;
    cutFor(puzzle, spec, 120, 80);
    scatterPieces(puzzle);
    // Far apart, then 1 laid beside 0 and joined to it.
    for (size_t i = 0; i < puzzle.pieces.size(); ++i) {
        puzzle.pieces[i].x = 30 + 100.0 * static_cast<double>(i);
        puzzle.pieces[i].y = 100;
    }
    puzzle.pieces[0].x = 30;
    puzzle.pieces[1].x = 71; // a pixel off: the join pulls it in
    const std::optional<Join> join = findDropJoin(puzzle, puzzle.pieces[1]);
    ASSERT_TRUE(join);
    joinGroups(puzzle, *join);
    const std::vector<CursorStop> stops = cursorStops(puzzle);
    ASSERT_EQ(stops.size(), 5u);
    EXPECT_EQ(stops[0].piece, 0);
    EXPECT_DOUBLE_EQ(stops[0].x, (puzzle.pieces[0].x + puzzle.pieces[1].x) / 2);
    EXPECT_DOUBLE_EQ(stops[0].y, 100);
    for (size_t i = 1; i < stops.size(); ++i)
        EXPECT_EQ(stops[i].piece, static_cast<int32_t>(i + 1));
}
