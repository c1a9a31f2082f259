// prefetch.h: asks for a piece's pixels ahead of drawing it; only the board view's own files use it.
#pragma once

#include "render/boardView.h"

// Starts loading the rows of the back buffer and of the zoomed picture that
// drawPiece will touch for a damaged piece, so that their memory latency
// overlaps the drawing of the piece before it. Changes nothing.
void prefetchPiece(const BoardView& view, const Piece& piece);
