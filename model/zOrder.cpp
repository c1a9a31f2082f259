// zOrder.cpp: run surgery on the doubly linked z-order list, keeping its two ends and its ranks right.
#include "model/zOrder.h"

namespace {

// Ranks are spaced this far apart when taken afresh, which leaves room for
// about twenty runs inserted into one gap before the list is ranked again.
constexpr int64_t rankGap = int64_t{1} << 20;
// Far inside int64, so that no rank arithmetic below can overflow.
constexpr int64_t rankLimit = int64_t{1} << 60;

// Ranks a run just linked in between the ranks of its new neighbours, or
// marks the ranks stale when the gap is too narrow.
void rankInsertedRun(Puzzle& puzzle, Piece& first, Piece& last)
{
    if (puzzle.zRanksStale)
        return;
    int64_t length = 0;
    for (Piece* p = &first;; p = p->zNext) {
        ++length;
        if (p == &last)
            break;
        if (!p->zNext || length > static_cast<int64_t>(puzzle.pieces.size())) {
            puzzle.zRanksStale = true;
            return;
        }
    }
    const Piece* front = first.zPrev;
    const Piece* back = last.zNext;
    const int64_t room = (length + 1) * rankGap;
    int64_t low = 0, high = room;
    if (front && back) {
        low = front->zRank;
        high = back->zRank;
    } else if (front) {
        low = front->zRank;
        high = low + room;
    } else if (back) {
        high = back->zRank;
        low = high - room;
    }
    if (low < -rankLimit || high > rankLimit || high - low <= length) {
        puzzle.zRanksStale = true;
        return;
    }
    const int64_t step = (high - low) / (length + 1);
    int64_t rank = low;
    for (Piece* p = &first;; p = p->zNext) {
        rank += step;
        p->zRank = rank;
        if (p == &last)
            break;
    }
}

} // namespace

void unlinkRun(Puzzle& puzzle, Piece& first, Piece& last)
{
    if (first.zPrev)
        first.zPrev->zNext = last.zNext;
    else
        puzzle.zFront = last.zNext;
    if (last.zNext)
        last.zNext->zPrev = first.zPrev;
    else
        puzzle.zBack = first.zPrev;
    first.zPrev = nullptr;
    last.zNext = nullptr;
}

void insertRunBefore(Puzzle& puzzle, Piece& first, Piece& last, Piece* before)
{
    if (!before) {
        first.zPrev = puzzle.zBack;
        last.zNext = nullptr;
        if (puzzle.zBack)
            puzzle.zBack->zNext = &first;
        else
            puzzle.zFront = &first;
        puzzle.zBack = &last;
    } else {
        first.zPrev = before->zPrev;
        last.zNext = before;
        if (before->zPrev)
            before->zPrev->zNext = &first;
        else
            puzzle.zFront = &first;
        before->zPrev = &last;
    }
    rankInsertedRun(puzzle, first, last);
}

void insertRunAfter(Puzzle& puzzle, Piece& first, Piece& last, Piece& after)
{
    insertRunBefore(puzzle, first, last, after.zNext);
}

void raiseGroup(Puzzle& puzzle, Piece& piece)
{
    Piece* f = frontOfGroup(piece);
    Piece* b = backOfGroup(piece);
    if (f == puzzle.zFront)
        return;
    unlinkRun(puzzle, *f, *b);
    insertRunBefore(puzzle, *f, *b, puzzle.zFront);
}

void lowerGroup(Puzzle& puzzle, Piece& piece)
{
    if (piece.groupNext == &piece)
        return;
    // Joined groups collect at the back, behind every loose piece.
    Piece* at = puzzle.zBack;
    while (at && at->groupNext != at && at->group != piece.group)
        at = at->zPrev;
    if (!at || at->group == piece.group)
        return;
    Piece* f = frontOfGroup(piece);
    Piece* b = backOfGroup(piece);
    unlinkRun(puzzle, *f, *b);
    insertRunAfter(puzzle, *f, *b, *at);
}

void markZOrderChanged(Puzzle& puzzle) { puzzle.zRanksStale = true; }

void linkZOrder(Puzzle& puzzle, const std::vector<int32_t>& order)
{
    Piece* pieces = puzzle.pieces.data();
    const size_t n = order.size();
    if (n == 0 || n != puzzle.pieces.size()) {
        markZOrderChanged(puzzle);
        return;
    }
    // In order of the list, which jumps about the piece array: the records
    // a few places ahead are fetched while these are linked.
    constexpr size_t lookAhead = 8;
    Piece* previous = nullptr;
    int64_t rank = 0;
    for (size_t k = 0; k < n; ++k) {
        if (k + lookAhead < n)
            __builtin_prefetch(&pieces[order[k + lookAhead]].zNext, 1);
        Piece* p = &pieces[order[k]];
        p->zPrev = previous;
        p->zNext = k + 1 < n ? &pieces[order[k + 1]] : nullptr;
        p->zRank = rank;
        rank += rankGap;
        previous = p;
    }
    puzzle.zFront = &pieces[order.front()];
    puzzle.zBack = previous;
    puzzle.zRanksStale = false;
}

int64_t freshRankPlace(int64_t rank, size_t count)
{
    return rank >= 0 && rank % rankGap == 0 && static_cast<uint64_t>(rank / rankGap) < count ? rank / rankGap : -1;
}

bool zOrderFromRanks(const Puzzle& puzzle, std::vector<Piece*>& order)
{
    order.clear();
    const size_t n = puzzle.pieces.size();
    if (puzzle.zRanksStale || n == 0)
        return false;
    order.assign(n, nullptr);
    Piece* pieces = const_cast<Piece*>(puzzle.pieces.data());
    for (size_t i = 0; i < n; ++i) {
        const int64_t place = freshRankPlace(pieces[i].zRank, n);
        if (place < 0 || order[static_cast<size_t>(place)]) {
            order.clear();
            return false;
        }
        order[static_cast<size_t>(place)] = &pieces[i];
    }
    return true;
}

void rankZOrder(Puzzle& puzzle)
{
    if (!puzzle.zRanksStale)
        return;
    // The step guard keeps a broken list from looping; pieces it never
    // reaches are never drawn by a full walk either.
    int64_t rank = 0;
    size_t steps = 0;
    for (Piece* p = puzzle.zFront; p && steps < puzzle.pieces.size(); p = p->zNext, ++steps) {
        p->zRank = rank;
        rank += rankGap;
    }
    puzzle.zRanksStale = false;
}
