// boardInput.h: mouse, wheel and scroll-bar gestures on the board.
#pragma once

#include "model/puzzle.h"
#include "platform/platform.h"

#include <cstdint>
#include <utility>
#include <vector>

struct BoardView;
struct Game;

// carrying: a group held by the keyboard (play/keyboardPlay.h).
enum class DragState : int32_t { idle = 0, panning = 1, banding = 2, dragging = 3, carrying = 4 };

struct BoardInput {
    DragState dragState = DragState::idle;
    Piece* grabbedPiece = nullptr;
    Point pressPoint; // view pixels of the left press
    Point lastPoint;  // view pixels last handled; the band's moving corner
    Point panScroll;  // scroll offset at the right press
    Point panMouse;   // client position at the right press
    Rect bandRect;    // the band as last drawn, view pixels; empty when none
    int32_t dragTimer = 0;
    // The keyboard cursor's piece; −1 while it is not shown: until the
    // player first presses Tab, and again after a mouse press.
    int32_t cursorPiece = -1;
    double carryX = 0; // a carried group's offset from where it was picked up, board pixels
    double carryY = 0;
    Piece* carriedBehind = nullptr; // what lay behind the carried group before it was lifted; null: nothing
    CursorId panCursor = noCursor;   // CursorGroupId::pan
    CursorId pieceCursor = noCursor; // CursorGroupId::piece
    // Scratch of hitPiece: the pieces under the point with their ranks.
    std::vector<std::pair<int64_t, Piece*>> underPoint;
};

inline constexpr int32_t autoscrollTimer = 1;

// The front-most piece whose outline holds the view point, or null.
Piece* hitPiece(Game& game, Point viewPoint);

// The message handlers of the board window; each returns true when the
// message was handled (false: it goes on to the default procedure).
bool onLeftDown(Game& game, const Message& m);
bool onMouseMove(Game& game, const Message& m);
bool onLeftUp(Game& game, const Message& m);
bool onRightDown(Game& game, const Message& m);
bool onRightUp(Game& game, const Message& m);
bool onMouseWheel(Game& game, const Message& m);
bool onScroll(Game& game, const Message& m, ScrollBar bar);
bool onSetCursor(Game& game, const Message& m);
bool onCancelMode(Game& game);
void onAutoscrollTimer(Game& game);

// Clamps an offset from (dragX, dragY) so that the piece's cell and knobs
// stay 1.9 board pixels inside the board.
void clampDragOffset(const Puzzle& puzzle, const Piece& p, double& dx, double& dy);
// Moves grabbed's group to (dragX, dragY) + (dx, dy), refreshed and
// repainted where it was and where it is now.
void placeGroup(BoardView& view, Piece& grabbed, double dx, double dy);

// Empties the rubber-band selection, lowering and repainting its groups.
void dropSelection(Game& game);
