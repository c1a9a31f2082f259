// boardView.h: the one view of the board: zoom, scroll position, back buffer, effect images and the repaint lists it keeps.
#pragma once

#include "model/puzzle.h"
#include "platform/platform.h"
#include "raster/knobMasks.h"
#include "raster/rectSet.h"
#include "raster/surface.h"
#include "render/compositing.h"
#include "render/damage.h"
#include "render/effects.h"
#include "render/guide.h"
#include "render/maskProgram.h"
#include "render/picture.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Three coordinate spaces: board space (picture pixels, doubles: piece
// positions, the board size, the view centre); zoomed-board space (integer
// view pixels, a board coordinate times the zoom rounded half to even: piece
// bounds and all damage); buffer space (client pixels of the board window =
// zoomed-board space − scroll position).
struct BoardView {
    Puzzle* puzzle = nullptr;   // the puzzle shown; set once at start-up
    WindowId window = noWindow; // the board window
    WindowId toolbar = noWindow; // floats over the board and shows it through itself

    Picture picture; // pictureFilePath, pictureInfo, picturePixels, palette

    Surface back;         // the composed view, 32 bits, client-sized
    // The back buffer holds nothing worth keeping: the whole view is to be
    // composed again (nothing was composed yet, or a new zoom is coming).
    bool backStale = true;
    Surface effect;       // effect output: what the window shows while effectActive
    Surface effectSource; // pause relief source; exists only while the pause effect runs
    int32_t scrollX = 0;  // zoomed-board point at the buffer's top-left; negative when centred
    int32_t scrollY = 0;
    double centreX = 0; // board point at the centre of the view, kept across zoom changes
    double centreY = 0;
    int32_t hScrollShown = 1;
    int32_t vScrollShown = 1;
    int32_t busy = 0; // nesting of resizeView

    Surface scaled;  // the zoomed picture, 24 bits, with a spare row before and after
    Surface scratch; // one piece at a time in mask mode, 32 bits
    Surface overlay; // victory text: a height map of one byte per pixel

    // What the GDI brushes and pens were: pixel values (0x00RRGGBB).
    uint32_t facePixel = 0;  // button face: the window outside the board
    uint32_t boardPixel = 0; // RGB(0, 128, 128)
    uint32_t highlightPixel = 0, facePenPixel = 0, shadowPixel = 0, darkShadowPixel = 0, lightPixel = 0;

    int32_t effectActive = 0;
    int32_t effectLevel = 0;
    EffectKind effectKind = EffectKind::none;
    std::string overlayText;

    int32_t zoomedBoardWidth = 0;
    int32_t zoomedBoardHeight = 0;
    // Device pixels per pixel of the screen's layout: a zoom z is shown at
    // z × pixelRatio, so the board keeps its size on a scaled screen and is
    // drawn at every device pixel. zoomX, zoomY, scroll positions and all
    // view pixels are device pixels.
    double pixelRatio = 1;
    double zoomX = 1;
    double zoomY = 1;

    GuidePicture guide; // off unless the player asks for it

    // Buffer rectangles whose background was painted but whose window
    // invalidation waits for flushPending: a moved group's old and new
    // places stay apart, and however many runs and rims come, the window is
    // handed a handful of rectangles.
    RectSet pending;
    GroupShift groupShift; // a dragged group's pixels moved instead of drawn
    // Buffer pixels that hold boardFilledPixel and nothing drawn since: a
    // group's repaint after its move fills only what the one before the move
    // left out. Emptied by everything else that draws into the back buffer.
    Rect boardFilled;
    uint32_t boardFilledPixel = 0;
    static constexpr int32_t effectRectCapacity = 256;
    std::array<Rect, effectRectCapacity> effectRects{};
    std::array<uint8_t, effectRectCapacity> effectRedraw{};
    int32_t effectRectCount = 0;

    KnobMasks masks; // the cell metrics, knob masks and edge shades of the zoom
    // Where the straight rim of a knobbed side meets the knob, per side and
    // form (side × 2 + form), relative to the cell's corner: the end of the
    // line from the side's first corner, and the start of the line to its last.
    std::array<std::array<Point, 2>, 8> knobLineEnds{};
    // The sixteen masks again, arranged for drawing whole knobs in batches.
    std::array<MaskProgram, 16> maskPrograms;
    // For cells of at most 16 pixels across, per set of socket sides (bit
    // s: side s): the cell's rows with the columns outside the sockets'
    // room as bits, so that a tiny piece copies its picture a row a step.
    // Empty for wider cells.
    std::array<std::vector<uint16_t>, 16> interiorRows;

    // Set by the board input, read by compositing.
    int32_t draggedGroup = -1;   // drawn in the highlighted colour set
    int32_t cursorGroup = -1;    // the keyboard cursor's group, drawn as a selected one
    int32_t selectionActive = 0; // mask mode: damage collected as pixel masks

    // Only edge pieces for play: the pieces of a group without an edge
    // piece are drawn dimmed and take no click. dimmed says so by piece
    // index; it is empty while edgesOnly is off.
    bool edgesOnly = false;
    std::vector<uint8_t> dimmed;
    // The zoomed picture halfway to the board's colour, for dimmed pieces:
    // made when first drawn from, dropped with the zoomed picture.
    Surface dimmedScaled;

    // Every piece's bounds again, by index and packed: a changed rectangle
    // and a mouse position find their pieces in it without reading the
    // whole piece array. Written with the bounds by refreshPiece below.
    std::vector<Rect> pieceBounds;
    DamageTable damage;           // pending repaint of every piece
    ComposeScratch composeScratch; // of compose alone
};

// Colours from the platform's system colours; called once before use.
void initialiseBoardView(BoardView& view, Puzzle& puzzle);

PieceScale pieceScale(const BoardView& view);
// The piece's refresh (model/puzzle.h) at scale, the view's pieceScale,
// with what the view keeps of it: the packed bounds, and pending damage
// dropped. Every piece that is moved on the board is refreshed through this one.
void refreshPiece(BoardView& view, Piece& piece, bool own, const PieceScale& scale);

// Turns the edge pieces' view on or off and works out which pieces it
// dims; the caller repaints.
void setEdgesOnly(BoardView& view, bool on);
// Works the dimmed pieces out again, after a join or a new layout.
void updateDimmed(BoardView& view);
inline bool pieceDimmed(const BoardView& view, size_t index) { return index < view.dimmed.size() && view.dimmed[index]; }

// Loads the decoded picture; the first successful load fixes the board size.
bool loadPicture(BoardView& view);
void freePicture(BoardView& view);

// z is the zoom the player asks for; the view shows it at z × pixelRatio.
void setZoom(BoardView& view, double z);
// The zoomed picture is the one image that grows with the zoom (by its
// square); every other surface is window- or cell-sized. Zooming in stops
// where it would pass this budget, so that a puzzle of any size keeps a
// zoom step to a fraction of a second and the program's memory bounded:
// while it resamples, a zoom step holds the new picture, the one it
// replaces (2.25 times smaller) and the picture it is made from, under
// 280 MiB besides the last. The carried puzzle's largest zoomed picture
// (cells of 202 pixels) takes 168 MiB.
inline constexpr int64_t zoomedPictureBudget = int64_t{192} << 20;
// Bytes of the zoomed picture that setZoom would make for z, spare rows
// included; 0 without a puzzle or for a z it does not take.
int64_t zoomedPictureBytes(const BoardView& view, double z);
// Also false when the zoomed picture would pass zoomedPictureBudget.
// The cell limits hold for z, so a scaled screen zooms over the same sizes
// on screen; the memory limits for z × pixelRatio.
bool canZoomIn(const BoardView& view, double z);
bool canZoomOut(const BoardView& view, double z);
// A scroll position of the view in pixels of the screen's layout, as a saved
// game keeps it, and back.
int32_t layoutScroll(const BoardView& view, int32_t scroll);
int32_t deviceScroll(const BoardView& view, int32_t scroll);
void updateScrollBars(BoardView& view, bool jump);
void scrollTo(BoardView& view, int32_t x, int32_t y);
// Moves a w × h block of a 32-bit surface, both corners top-down; overlapping blocks are fine.
// Blocks reaching outside the surface are clipped to it.
void moveBlock(Surface& surface, int32_t dstX, int32_t dstY, int32_t w, int32_t h, int32_t srcX, int32_t srcY);
void resizeView(BoardView& view, int32_t w, int32_t h);
Rect viewRect(const BoardView& view);
Rect visibleBoardRect(const BoardView& view);

// Something other than a board fill drew into the back buffer.
inline void forgetBoardFilled(BoardView& view) { view.boardFilled = {}; }

// The board effect's level (0 … 255) for the kind in effectKind: the first
// nonzero level makes the effect images (the pause relief of the back
// buffer, or the back buffer seen through the lens of the height map in
// overlay, which the caller has built by then), level 0 releases them
// (and the height map); the view is invalidated without redraw so that the
// next compose mixes the new frame. Timers and texts are the caller's.
void setEffectLevel(BoardView& view, int32_t level);
