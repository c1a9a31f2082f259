// boardInput.h: mouse, wheel and scroll-bar gestures on the board.
#pragma once

#include "model/puzzle.h"
#include "platform/platform.h"

#include <cstdint>
#include <utility>
#include <vector>

struct Game;

enum class DragState : int32_t { idle = 0, panning = 1, banding = 2, dragging = 3 };

struct BoardInput {
    DragState dragState = DragState::idle;
    Piece* grabbedPiece = nullptr;
    Point pressPoint; // view pixels of the left press
    Point lastPoint;  // view pixels last handled; the band's moving corner
    Point panScroll;  // scroll offset at the right press
    Point panMouse;   // client position at the right press
    Rect bandRect;    // the band as last drawn, view pixels; empty when none
    int32_t dragTimer = 0;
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

// Empties the rubber-band selection, lowering and repainting its groups.
void dropSelection(Game& game);
