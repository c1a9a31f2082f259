// boardInput.cpp: turns mouse, wheel and scroll-bar messages into piece moves, bands, panning and scrolling.
#include "play/boardInput.h"

#include "play/game.h"
#include "play/joining.h"
#include "model/zOrder.h"
#include "raster/hitTest.h"
#include "raster/numeric.h"

#include <algorithm>

namespace {

// The last selected piece has a null selectNext, so the link alone would miss it; comparing with
// the tail covers it, and also a selection of one piece.
bool isSelected(const Puzzle& puzzle, const Piece& p) { return p.selectNext || puzzle.selectionTail == &p; }

// Turns a client position into view pixels by adding the scroll offset. The offset is negative on
// an axis where the board is centred in a wider window: with scrollX −40, client x 50 is view x
// 10.
Point viewPoint(const Game& game, const Message& m)
{
    // Positions arrive as signed 16-bit halves on the other platform; ours
    // are plain ints already, and may be negative while the mouse is captured.
    return {m.x + game.view.scrollX, m.y + game.view.scrollY};
}

// Asks for the cursor's present place, for the handlers whose message brings no mouse position:
// set-cursor, cancel and the autoscroll timer.
Point cursorInClient(const Game& game)
{
    return screenToClient(game.shell.boardWindow, cursorPosition());
}

void updateBoard(Game& game)
{
    invalidateWindowRect(game.view, std::nullopt);
    updateWindow(game.shell.boardWindow);
}

// Calls f with the first piece of every selected group, in list order.
template <typename F>
void forEachSelectedGroup(Puzzle& puzzle, F f)
{
    // A new group is recognised by a change of group number, so a group's pieces must stand next
    // to each other in the list: groups 4, 4, 7 give two calls. The flag makes the first piece
    // count whatever its number is. f must leave the selectNext links alone.
    int32_t last = -1;
    bool first = true;
    for (Piece* p = puzzle.selectionHead; p; p = p->selectNext) {
        if (first || p->group != last)
            f(*p);
        first = false;
        last = p->group;
        if (p == puzzle.selectionTail)
            break;
    }
}

void clearSelectionList(Puzzle& puzzle)
{
    // The next link is read before it is cleared, or the walk would end after one piece. Every
    // link has to go, since isSelected takes a non-null link as a sign of selection.
    for (Piece* p = puzzle.selectionHead; p;) {
        Piece* next = p->selectNext;
        p->selectNext = nullptr;
        p = next;
    }
    puzzle.selectionHead = puzzle.selectionTail = nullptr;
}

// Appends p as the new tail. p must not be in the list already: clearing its link would cut off
// whatever follows it.
void appendSelected(Puzzle& puzzle, Piece& p)
{
    p.selectNext = nullptr;
    if (puzzle.selectionTail)
        puzzle.selectionTail->selectNext = &p;
    else
        puzzle.selectionHead = &p;
    puzzle.selectionTail = &p;
}

// The highest position a bar can take, maximum being the last unit inside the range: maximum 999
// with page 300 gives 700, which shows 700 to 999. It can fall below 0 when the page exceeds the
// range, so callers take at least 0 before they clamp.
int32_t scrollLimit(const ScrollInfo& s) { return s.maximum - s.page + 1; }

void setBars(Game& game)
{
    setScrollPosition(game.shell.boardWindow, ScrollBar::horizontal, game.view.scrollX, true);
    setScrollPosition(game.shell.boardWindow, ScrollBar::vertical, game.view.scrollY, true);
}

// Moves the grabbed group, or the whole selection, to its place for the mouse at view point p. The
// offset is measured from the press and added to the dragX and dragY stored by onLeftDown, not to
// the last position, so rounding doesn't pile up from move to move.
void moveDragged(Game& game, Point p)
{
    Puzzle& puzzle = game.puzzle;
    BoardView& view = game.view;
    BoardInput& in = game.input;
    // View pixels become board units here: at zoom 2, a mouse movement of 30 pixels is an offset
    // of 15.
    double dx = (p.x - in.pressPoint.x) / view.zoomX;
    double dy = (p.y - in.pressPoint.y) / view.zoomY;
    const bool single = puzzle.selectionHead == nullptr;
    if (single) {
        Piece* m = in.grabbedPiece;
        // groupNext links a group in a ring, so the walk ends where it began. Each member may cut
        // the offset further, and the group moves by what is left after all of them.
        do {
            clampDragOffset(puzzle, *m, dx, dy);
            m = m->groupNext;
        } while (m != in.grabbedPiece);
    } else {
        // All selected pieces share one offset, so the selection keeps its layout when one of its
        // pieces meets the board's edge.
        for (Piece* m = puzzle.selectionHead; m; m = m->selectNext)
            clampDragOffset(puzzle, *m, dx, dy);
    }
    // Whole view pixels, so a moved group stays on the pixel lattice.
    dx = floorReal(dx * view.zoomX) / view.zoomX;
    // For example, an offset of 3.4 at zoom 1.5 is 5.1 pixels, which becomes 5 and so an offset of
    // 3.33.
    dy = floorReal(dy * view.zoomY) / view.zoomY;

    const PieceScale scale = pieceScale(view);
    if (single) {
        placeGroup(view, *in.grabbedPiece, dx, dy);
    } else {
        view.selectionActive = 1;
        // Three passes: repaint every group where it was, move them all, then repaint them where
        // they are. The first must come before the move, while the pieces still hold their old
        // places.
        forEachSelectedGroup(puzzle, [&](Piece& first) {
            markWholeDamage(view, first);
            repaintGroup(view, first);
        });
        forEachSelectedGroup(puzzle, [&](Piece& first) {
            Piece* m = &first;
            do {
                m->x = m->dragX + dx;
                m->y = m->dragY + dy;
                refreshPiece(view, *m, true, scale);
                markWholeDamage(view, *m);
                m = m->groupNext;
            } while (m != &first);
        });
        forEachSelectedGroup(puzzle, [&](Piece& first) { repaintGroup(view, first); });
    }

    // Near the window's edge the view follows the grabbed point.
    const int32_t px = roundNearest(dx * view.zoomX + in.pressPoint.x - view.scrollX);
    // This is the grabbed point after clamping, back in client pixels, not the mouse itself. Once
    // the pieces are stopped at the board's edge, pulling the mouse further doesn't raise the
    // scroll speed.
    const int32_t py = roundNearest(dy * view.zoomY + in.pressPoint.y - view.scrollY);
    const Rect client = clientRect(game.shell.boardWindow);
    // The step grows with the depth in the 20 pixel border. For a size of 400, v = 15 gives −5, v
    // = 380 gives 1 and v = 399 gives 20; anything from 20 to 379 gives 0.
    const auto edge = [](int32_t v, int32_t size) { return v < 20 ? v - 20 : (v >= size - 20 ? v - size + 21 : 0); };
    const int32_t sx = edge(px, client.width());
    const int32_t sy = edge(py, client.height());
    if (sx || sy) {
        const ScrollInfo h = scrollInfo(game.shell.boardWindow, ScrollBar::horizontal);
        const ScrollInfo v = scrollInfo(game.shell.boardWindow, ScrollBar::vertical);
        int32_t nx = std::clamp(h.position + sx, 0, std::max(0, scrollLimit(h)));
        int32_t ny = std::clamp(v.position + sy, 0, std::max(0, scrollLimit(v)));
        if (view.scrollX < 0)
            nx = view.scrollX; // a board narrower than the window stays centred
        if (view.scrollY < 0)
            ny = view.scrollY;
        setScrollPosition(game.shell.boardWindow, ScrollBar::horizontal, nx, true);
        setScrollPosition(game.shell.boardWindow, ScrollBar::vertical, ny, true);
        scrollTo(view, nx, ny);
        invalidateWindowRect(view, std::nullopt);
    }
    flushPending(view);
    updateWindow(game.shell.boardWindow);
}

// The outline is drawn by XOR, so drawing the same band again at the same scroll offset removes
// it. Callers erase the old band this way before they draw or forget it.
void drawBand(Game& game, const Rect& band)
{
    if (rectIsEmpty(band))
        return;
    xorRectOutlineOnWindow(game.shell.boardWindow, offsetRect(band, -game.view.scrollX, -game.view.scrollY));
}

// Ends a band: walks the z-order from back to front and selects each group whose pieces all lie
// wholly inside the band. It works run by run, so it relies on a group's pieces being neighbours
// in the z-order.
void finishBand(Game& game)
{
    Puzzle& puzzle = game.puzzle;
    BoardInput& in = game.input;
    // This second drawing takes the outline off the window, and must come before bandRect is
    // emptied below.
    drawBand(game, in.bandRect);
    bool inside = true;
    bool any = false;
    Piece* runBack = puzzle.zBack;
    for (Piece* p = puzzle.zBack; p; p = p->zPrev) {
        Rect both;
        rectIntersect(both, p->bounds, in.bandRect);
        // The intersection equals the bounds only when the band holds the whole piece: a piece
        // from 10 to 50 and a band from 20 give 20 to 50, which fails. One such piece keeps its
        // whole group out.
        if (!(both == p->bounds) || rectIsEmpty(p->bounds))
            inside = false;
        // The run ends at p when the next piece towards the front belongs to another group, or
        // there is none.
        const bool frontOfRun = !p->zPrev || p->zPrev->group != p->group;
        if (frontOfRun) {
            // A dimmed group stays out of the band as it stays out of a click.
            if (inside && !pieceDimmed(game.view, static_cast<size_t>(pieceIndex(puzzle, *p)))) {
                // Appends the whole run from its back piece to p, so the group stands together in
                // the list as forEachSelectedGroup needs.
                for (Piece* q = runBack;; q = q->zPrev) {
                    appendSelected(puzzle, *q);
                    if (q == p)
                        break;
                }
                any = true;
            }
            inside = true;
            runBack = p->zPrev;
        }
    }
    in.bandRect = {};
    // Groups are raised only now because raising relinks the z-order that the loop above was
    // walking.
    if (any) {
        game.view.selectionActive = 1;
        forEachSelectedGroup(puzzle, [&](Piece& first) {
            raiseGroup(puzzle, first);
            repaintGroup(game.view, first);
        });
    }
}

} // namespace

// Limits dx and dy in place for one piece; calling it for each member in turn gives an offset that
// suits a group. dragX and dragY are the cell's centre, hence the half cells. The right and bottom
// limits are applied last and win if both sides can't be met.
void clampDragOffset(const Puzzle& puzzle, const Piece& p, double& dx, double& dy)
{
    const double halfW = puzzle.cellWidth * 0.5 + 1.9;
    const double halfH = puzzle.cellHeight * 0.5 + 1.9;
    const auto knob = [&](int side, double size) {
        // An inner side with a tab needs another quarter of a cell. With a cell width of 40 the
        // centre stays 21.9 from the left edge, or 31.9 if side 3 has a tab. Sides 0 to 3 are top,
        // right, bottom and left.
        return sideIsInner(p.edges, side) && sideHasTab(p.edges, side) ? size * 0.25 : 0.0;
    };
    if (p.dragX + dx < halfW + knob(3, puzzle.cellWidth))
        dx = halfW + knob(3, puzzle.cellWidth) - p.dragX;
    if (p.dragY + dy < halfH + knob(0, puzzle.cellHeight))
        dy = halfH + knob(0, puzzle.cellHeight) - p.dragY;
    if (p.dragX + dx > puzzle.board.boardWidth - (halfW + knob(1, puzzle.cellWidth)))
        dx = puzzle.board.boardWidth - (halfW + knob(1, puzzle.cellWidth)) - p.dragX;
    if (p.dragY + dy > puzzle.board.boardHeight - (halfH + knob(2, puzzle.cellHeight)))
        dy = puzzle.board.boardHeight - (halfH + knob(2, puzzle.cellHeight)) - p.dragY;
}

void placeGroup(BoardView& view, Piece& grabbed, double dx, double dy)
{
    const PieceScale scale = pieceScale(view);
    // The group's picture moves along with it in the back buffer; only
    // its rims are drawn again.
    const Point to = view.puzzle ? ownCellCorner(*view.puzzle, grabbed.dragX + dx, grabbed.dragY + dy, scale) : Point{};
    // The shift is the new cell corner minus the present one, so it must be worked out before
    // refreshPiece runs on the grabbed piece below.
    const bool shifted = shiftGroupPixels(view, grabbed, to.x - grabbed.cellLeft, to.y - grabbed.cellTop);
    // The first repaint covers the place the group leaves, so it comes before the coordinates
    // change; the one after the loop covers the new place.
    repaintGroup(view, grabbed);
    Piece* m = &grabbed;
    do {
        m->x = m->dragX + dx;
        m->y = m->dragY + dy;
        refreshPiece(view, *m, m == &grabbed, scale);
        m = m->groupNext;
    } while (m != &grabbed);
    repaintGroup(view, grabbed);
    if (shifted)
        endGroupShift(view);
}

// Works in two steps: a cheap test on bounds picks the candidates, then the exact outline test
// runs on them from front to back and the first hit wins.
Piece* hitPiece(Game& game, Point p)
{
    Puzzle& puzzle = game.puzzle;
    const CellMetrics& cell = game.view.masks.metrics;
    // The pieces whose bounds hold the point, from the packed bounds, then
    // tried from the front as a walk down the z-order would try them.
    std::vector<std::pair<int64_t, Piece*>>& under = game.input.underPoint;
    under.clear();
    const std::vector<Rect>& bounds = game.view.pieceBounds;
    // The packed bounds are used only when there is one for each piece, since index i has to mean
    // the same piece in both arrays.
    if (bounds.size() == puzzle.pieces.size()) {
        rankZOrder(puzzle);
        for (size_t i = 0; i < bounds.size(); ++i)
            if (rectContains(bounds[i], p.x, p.y))
                under.emplace_back(puzzle.pieces[i].zRank, &puzzle.pieces[i]);
        // Pairs sort by rank first, and the lowest rank is the front-most piece, just as the
        // fallback below counts up from zFront.
        std::sort(under.begin(), under.end());
    } else {
        // The fallback lists every piece without testing its bounds, which is why the loop below
        // tests them again.
        int64_t k = 0;
        for (Piece* q = puzzle.zFront; q; q = q->zNext)
            under.emplace_back(k++, q);
    }
    for (const auto& [rank, q] : under) {
        // A dimmed piece lets the click through to whatever lies under it.
        if (!rectContains(q->bounds, p.x, p.y) || pieceDimmed(game.view, static_cast<size_t>(pieceIndex(puzzle, *q))))
            continue;
        PieceShape shape;
        shape.edges = q->edges;
        for (size_t s = 0; s < 4; ++s)
            shape.joined[s] = q->neighbours[s] != nullptr;
        shape.cellLeft = q->cellLeft;
        shape.cellTop = q->cellTop;
        shape.bounds = q->bounds;
        if (hitTestPiece(shape, cell, p.x, p.y))
            return q;
    }
    return nullptr;
}

// The groups are lowered and repainted while the list still links them; only then is it emptied
// and selectionActive cleared. Callers flush and update the window afterwards.
void dropSelection(Game& game)
{
    Puzzle& puzzle = game.puzzle;
    if (!puzzle.selectionHead)
        return;
    game.view.selectionActive = 1;
    forEachSelectedGroup(puzzle, [&](Piece& first) {
        lowerGroup(puzzle, first);
        repaintGroup(game.view, first);
    });
    clearSelectionList(puzzle);
    game.view.selectionActive = 0;
}

// Starts a drag if a piece is hit, otherwise a band. Both end in onLeftUp, or through
// onCancelMode.
bool onLeftDown(Game& game, const Message& m)
{
    ShellState& shell = game.shell;
    BoardInput& in = game.input;
    if (shell.isPrinting)
        return true;
    if (in.dragState != DragState::idle || shell.isPaused)
        return false;
    Puzzle& puzzle = game.puzzle;
    BoardView& view = game.view;
    in.pressPoint = viewPoint(game, m);
    Piece* q = hitPiece(game, in.pressPoint);
    // A press on a selected piece keeps the selection, so that it can be dragged as a whole. A
    // press anywhere else drops it first, and the piece hit, if any, is then dragged with its own
    // group.
    if (puzzle.selectionHead && (!q || !isSelected(puzzle, *q))) {
        dropSelection(game);
        flushPending(view);
        updateWindow(shell.boardWindow);
    }
    if (q) {
        forgetGatherUndo(game);
        in.dragState = DragState::dragging;
        if (puzzle.selectionHead) {
            // These starting places are what moveDragged adds its offset to, so every piece that
            // will move needs them before the first mouse move.
            for (Piece* p = puzzle.selectionHead; p; p = p->selectNext) {
                p->dragX = p->x;
                p->dragY = p->y;
            }
        } else {
            in.grabbedPiece = q;
            view.draggedGroup = q->group;
            Piece* p = q;
            do {
                p->dragX = p->x;
                p->dragY = p->y;
                p = p->groupNext;
            } while (p != q);
            raiseGroup(puzzle, *q);
            // Show the lifted group in front and in its highlighted look at once.
            repaintGroup(view, *q);
            flushPending(view);
            updateWindow(shell.boardWindow);
        }
        setCursor(in.pieceCursor != noCursor ? in.pieceCursor : standardCursor(StandardCursor::arrow));
        // The timer repeats mouse moves every 100 ms, so scrolling at the window's edge goes on
        // while the mouse is held still.
        setTimer(shell.boardWindow, autoscrollTimer, 100);
        in.dragTimer = autoscrollTimer;
    } else {
        in.dragState = DragState::banding;
        const Rect v = visibleBoardRect(view);
        if (!rectIsEmpty(v)) {
            // The band's fixed corner is brought onto the visible board. Right and bottom lie just
            // outside the rectangle, hence the −1.
            in.pressPoint.x = std::clamp(in.pressPoint.x, v.left, v.right - 1);
            in.pressPoint.y = std::clamp(in.pressPoint.y, v.top, v.bottom - 1);
        }
        setCursor(standardCursor(StandardCursor::cross));
    }
    in.lastPoint = in.pressPoint;
    // With the capture, moves and the release still arrive when the mouse is outside the window.
    setCapture(shell.boardWindow);
    return true;
}

bool onMouseMove(Game& game, const Message& m)
{
    BoardInput& in = game.input;
    BoardView& view = game.view;
    switch (in.dragState) {
    case DragState::dragging: {
        const Point p = viewPoint(game, m);
        // The timer sends moves even when nothing has changed, and these stop here. After an edge
        // scroll the same client position is a new view point, so the drag goes on.
        if (p == in.lastPoint)
            return false;
        in.lastPoint = p;
        moveDragged(game, p);
        return false;
    }
    case DragState::banding: {
        const Point p = viewPoint(game, m);
        // Erase, recompute, draw: bandRect must remain exactly what is on the window, or the next
        // XOR would leave traces.
        drawBand(game, in.bandRect);
        Rect band;
        rectFromCorners(band, in.pressPoint.x, in.pressPoint.y, p.x, p.y);
        rectIntersect(band, band, visibleBoardRect(view));
        if (rectIsEmpty(band))
            band = {};
        drawBand(game, band);
        in.bandRect = band;
        in.lastPoint.x = p.x < in.pressPoint.x ? band.left : band.right;
        in.lastPoint.y = p.y < in.pressPoint.y ? band.top : band.bottom;
        return true;
    }
    case DragState::panning: {
        // Panning measures from the mouse and scroll position at the press, in client pixels
        // because view pixels shift with the scrolling. The view moves against the mouse: from
        // scroll 200, moving 30 to the right gives 170.
        int32_t nx = in.panScroll.x - (m.x - in.panMouse.x);
        int32_t ny = in.panScroll.y - (m.y - in.panMouse.y);
        if (view.hScrollShown) {
            const ScrollInfo h = scrollInfo(game.shell.boardWindow, ScrollBar::horizontal);
            nx = std::clamp(nx, 0, std::max(0, scrollLimit(h)));
        } else {
            // Without a bar the axis keeps its offset, which may be the negative one that centres
            // the board; clamping would lose it.
            nx = view.scrollX;
        }
        if (view.vScrollShown) {
            const ScrollInfo v = scrollInfo(game.shell.boardWindow, ScrollBar::vertical);
            ny = std::clamp(ny, 0, std::max(0, scrollLimit(v)));
        } else {
            ny = view.scrollY;
        }
        scrollTo(view, nx, ny);
        setBars(game);
        updateBoard(game);
        return true;
    }
    case DragState::idle:
    case DragState::carrying: break;
    }
    return false;
}

// Ends a drag or a band. A single group goes to dropGroup, which may join it to others; a
// selection is only put down.
bool onLeftUp(Game& game, const Message&)
{
    ShellState& shell = game.shell;
    BoardInput& in = game.input;
    if (shell.isPrinting)
        return false;
    if (in.dragState != DragState::dragging && in.dragState != DragState::banding)
        return false;
    Puzzle& puzzle = game.puzzle;
    BoardView& view = game.view;
    if (in.dragState == DragState::dragging) {
        if (!puzzle.selectionHead && in.grabbedPiece) {
            view.draggedGroup = -1;
            dropGroup(game, *in.grabbedPiece);
        } else {
            // A moved selection never joins.
            dropSelection(game);
            placeGuide(view, true);
            compose(view);
        }
    } else {
        finishBand(game);
    }
    flushPending(view);
    releaseCapture();
    if (in.dragTimer) {
        killTimer(shell.boardWindow, in.dragTimer);
        in.dragTimer = 0;
    }
    // A move posted by the timer may still be queued; it finds the state idle and does nothing.
    in.dragState = DragState::idle;
    in.grabbedPiece = nullptr;
    updateWindow(shell.boardWindow);
    return true;
}

bool onRightDown(Game& game, const Message& m)
{
    ShellState& shell = game.shell;
    BoardInput& in = game.input;
    if (in.dragState != DragState::idle || shell.isPaused || shell.isPrinting)
        return false;
    in.dragState = DragState::panning;
    // The mouse is kept in client pixels, as onMouseMove compares it with the client position of
    // later moves.
    in.panMouse = {m.x, m.y};
    in.panScroll = {game.view.scrollX, game.view.scrollY};
    setCapture(shell.boardWindow);
    setCursor(in.panCursor != noCursor ? in.panCursor : standardCursor(StandardCursor::arrow));
    return true;
}

bool onRightUp(Game& game, const Message&)
{
    if (game.shell.isPrinting)
        return true;
    if (game.input.dragState != DragState::panning)
        return false;
    releaseCapture();
    game.input.dragState = DragState::idle;
    return true;
}

// Scrolls vertically only. boardWindowProc offers the message to onZoomWheel first, which takes
// the wheel with Control held.
bool onMouseWheel(Game& game, const Message& m)
{
    if ((m.keys & (MouseKeys::shift | MouseKeys::control)) || game.shell.isPaused || !game.view.vScrollShown)
        return false;
    const ScrollInfo v = scrollInfo(game.shell.boardWindow, ScrollBar::vertical);
    // A notch is 120 units and scrolls a tenth of the page; a positive value moves up. With page
    // 600, one notch gives 60 * 120 / 120, so w is −60. Multiplying before dividing lets a delta
    // of 30 still scroll 15.
    const int32_t step = static_cast<int16_t>(v.page / 10) * m.value;
    const int32_t w = -(step / 120);
    int32_t position = v.position;
    // Stops at the top: from position 40, a w of −60 gives 0.
    if (w < 0)
        position = position < -w ? 0 : position + w;
    else
        position = std::min(position + w, v.maximum - v.page);
    scrollTo(game.view, game.view.scrollX, position);
    // The bar is set from the view after scrollTo, so it shows the position the view really took.
    setScrollPosition(game.shell.boardWindow, ScrollBar::vertical, game.view.scrollY, true);
    updateBoard(game);
    return true;
}

bool onScroll(Game& game, const Message& m, ScrollBar bar)
{
    if (game.shell.isPaused)
        return true;
    const ScrollInfo s = scrollInfo(game.shell.boardWindow, bar);
    // A line is a tenth of the page, so a page of 300 scrolls by 30.
    const int32_t line = static_cast<int32_t>(static_cast<uint32_t>(s.page) / 10);
    int32_t position = s.position;
    switch (static_cast<ScrollRequest>(m.id)) {
    case ScrollRequest::lineUp: position = s.position < line ? 0 : s.position - line; break;
    case ScrollRequest::lineDown: position = std::min(s.position + line, s.maximum - s.page); break;
    case ScrollRequest::pageUp: position = std::max(s.position - s.page, 0); break;
    case ScrollRequest::pageDown: position = std::min(s.position + s.page, s.maximum - s.page + 1); break;
    // While the thumb is held, its present place is in trackPosition; position is still the last
    // one set.
    case ScrollRequest::thumbTrack: position = s.trackPosition; break;
    case ScrollRequest::top: position = 0; break;
    case ScrollRequest::bottom: position = s.maximum - s.page; break;
    default: break;
    }
    BoardView& view = game.view;
    // A hidden bar's maximum is 0, and the steps above would go a page
    // below it: that axis keeps its position (a board narrower than the
    // window stays centred). A shown bar's position stays inside its range.
    const bool horizontal = bar == ScrollBar::horizontal;
    if (!(horizontal ? view.hScrollShown : view.vScrollShown))
        position = horizontal ? view.scrollX : view.scrollY;
    else
        position = std::clamp(position, 0, std::max(0, scrollLimit(s)));
    if (horizontal) {
        scrollTo(view, position, view.scrollY);
        setScrollPosition(game.shell.boardWindow, bar, view.scrollX, true);
    } else {
        scrollTo(view, view.scrollX, position);
        setScrollPosition(game.shell.boardWindow, bar, view.scrollY, true);
    }
    updateBoard(game);
    return true;
}

// Returning true keeps the default procedure from choosing a cursor of its own.
bool onSetCursor(Game& game, const Message& m)
{
    const ShellState& shell = game.shell;
    const BoardInput& in = game.input;
    if (shell.isPrinting) {
        setCursor(standardCursor(StandardCursor::wait));
        return true;
    }
    const bool inClientArea = static_cast<HitTest>(m.id) == HitTest::client;
    if (in.dragState == DragState::idle && !shell.isPaused) {
        if (shell.isOriginalShown || !inClientArea)
            return false;
        const Point c = cursorInClient(game);
        if (rectContains(clientRect(shell.boardWindow), c.x, c.y)) {
            // The hover test is the same hitPiece a press uses, so the piece cursor shows just
            // where a press would grab something; dimmed pieces don't count.
            Piece* p = hitPiece(game, {c.x + game.view.scrollX, c.y + game.view.scrollY});
            setCursor(p && in.pieceCursor != noCursor ? in.pieceCursor : standardCursor(StandardCursor::arrow));
        }
    }
    if (shell.isOriginalShown || shell.isPaused)
        return false;
    if (in.dragState == DragState::idle && !inClientArea)
        return false;
    // During a gesture the cursor set at its start is kept, even outside the client area.
    return true;
}

// Ends a gesture by sending the window the matching button release, so the usual handler does the
// cleaning up. A dragged group is therefore dropped where it is, not put back. boardWindowProc
// deals with the carrying state before calling this.
bool onCancelMode(Game& game)
{
    const BoardInput& in = game.input;
    if (in.dragState == DragState::idle)
        return false;
    const Point c = cursorInClient(game);
    Message up;
    up.kind = in.dragState == DragState::panning ? MessageKind::rightUp : MessageKind::leftUp;
    up.x = c.x;
    up.y = c.y;
    sendMessage(game.shell.boardWindow, up);
    return true;
}

// Posts a mouse move at the cursor's present position. If the last move scrolled the view, that
// position is now another board point, so onMouseMove drags and scrolls on.
void onAutoscrollTimer(Game& game)
{
    const Point c = cursorInClient(game);
    Message move;
    move.kind = MessageKind::mouseMove;
    move.x = c.x;
    move.y = c.y;
    move.keys = MouseKeys::left;
    postMessage(game.shell.boardWindow, move);
}
