// compositing.h: one piece redrawn inside its pending repaint, with the interiors of joined pieces batched into spans.
#pragma once

#include "raster/rect.h"

#include <cstdint>
#include <vector>

struct BoardView;
struct Piece;

// What a compose works with and nothing after it reads: the spans being
// batched and the order of the damaged pieces. The board view keeps one only
// so that its lists keep their room from one compose to the next.
struct ComposeScratch {
    // Pairs (x, width), one per column at most, with x counted from spanX,
    // the buffer column where the first batched cell starts; spanDestRow
    // points at that cell's top-left pixel in the back buffer and
    // spanSourceRow at its picture pixel, so that both stay inside their images.
    std::vector<int32_t> spanList;
    int32_t spanCount = 0; // integers of spanList in use
    int32_t spanRow = -1;  // the puzzle row of the batched cells, -1 with none
    uint8_t* spanDestRow = nullptr;
    const uint8_t* spanSourceRow = nullptr;
    int32_t spanX = 0; // buffer corner of the first batched cell
    int32_t spanY = 0;
    // By piece index: the piece's interior went into the spans. Cleared at
    // the start of each compose for the pieces in spanMarked, so that no
    // piece carries the flag into the next one.
    std::vector<uint8_t> spanDrawn;
    std::vector<int32_t> spanMarked;

    // The damaged pieces in drawing order.
    struct RankedPiece {
        int64_t rank;
        Piece* piece;
        bool hidden = false; // everything it would draw is copied over by pieces in front
    };
    std::vector<RankedPiece> order;
    std::vector<Piece*> places; // by place from the front, while ordering many
    // Rectangles (zoomed-board space) that pieces in front redraw with
    // nothing but their picture, gathered from the front while ranking.
    std::vector<Rect> cover;
};

// The rows of narrow cells by socket sides, for the current cell metrics.
void prepareInteriorRows(BoardView& view);
// Redraws the piece inside its pending repaint and empties it.
void drawPiece(BoardView& view, ComposeScratch& scratch, Piece& piece);
// Copies and empties the batched spans.
void flushSpans(BoardView& view, ComposeScratch& scratch);
