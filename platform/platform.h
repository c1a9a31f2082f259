// platform.h: the interface of our own small window system, written for exactly what the puzzle uses.
#pragma once

// Windows have a procedure that receives messages and can post or send
// messages to other windows; timers, capture, cursors, scroll bars,
// invalidation and painting, dialogs from templates, message boxes, the file
// and print dialogs, sound, fonts and a few system queries complete it.
// Everything runs on the one user-interface thread.
//
// All coordinates are device pixels. A window has a window rectangle (screen
// coordinates) and a client rectangle inside it; messages carry client
// coordinates. Drawing is ours: a procedure draws into a Surface and asks the
// backend to show a rectangle of it in the window (presentSurface).
//
// Two backends implement this header, picked at link time: platform/qt (the
// real program) and platform/headless (tests: no screen, a virtual clock,
// scripted answers to dialogs; see platform/headless/headless.h).

#include "raster/rect.h"
#include "raster/surface.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------- start

// Called once by main() before anything else (the Qt backend makes its
// application object here); argc and argv may be consumed by the toolkit.
void initialisePlatform(int& argc, char** argv);
// The language of the toolkit's own texts (the buttons of message boxes, the
// file and print dialogs), named by the resources' language identifiers
// (1031 German … 3082 Spanish); any other, English among them, leaves them
// in English. Called at start-up, and again for another language.
void setInterfaceLanguage(int32_t language);

// ---------------------------------------------------------------- windows

using WindowId = uint32_t;
inline constexpr WindowId noWindow = 0;

enum class MessageKind : uint16_t {
    create,          // after the window exists, before it is shown
    destroy,         // the window is being destroyed (children first)
    size,            // id = SizeType, x, y = new client width, height
    paint,           // call beginPaint/endPaint; the update rectangle is validated
    timer,           // id = timer id
    command,         // id = command or control id, value = notification code, from = control
    mouseMove,       // x, y client position (may be negative under capture), keys = MouseKeys
    leftDown,        // as mouseMove
    leftUp,          // as mouseMove
    rightDown,       // as mouseMove
    rightUp,         // as mouseMove
    mouseWheel,      // value = delta (120 a notch, positive away from the user), keys; x, y screen
    hScroll,         // id = ScrollRequest, value = thumb position for thumbPosition/thumbTrack
    vScroll,         // as hScroll
    setCursor,       // id = HitTest under the cursor; return nonzero when the cursor was set
    cancelMode,      // capture or a gesture must end (a popup appears, focus lost)
    keyDown,         // id = Key, keys = modifiers
    close,           // a close request; the default destroys the window
    activate,        // value = 1 activated, 0 deactivated
    setFocus,        // the window received the keyboard focus
    sizing,          // id = SizingEdge, data = Rect* proposed window rectangle (screen); may change it; return 1
    getMinMaxInfo,   // data = MinMaxInfo*
    ncPaint,         // paint the frame: the procedure draws the window's non-client area
    ncActivate,      // value = 1 active, 0 inactive; return 1
    ncHitTest,       // x, y screen position; return a HitTest
    ncLeftDown,      // id = HitTest, x, y screen
    ncLeftUp,        // id = HitTest, x, y screen
    eraseBackground, // data = EraseRequest*: a control asks its parent to paint its background
    notify,          // data = Notification*
    queryNewPalette, // kept for completeness; no palette display exists here
    paletteChanged,  // from = the window that changed the palette
    initDialog,      // a dialog's controls exist; data = the parameter given to runModalDialog
    // The menu of a top-level window's frame is asked for: a left press on
    // the icon at the caption's left end (HitTest::systemMenu), a right click
    // on the caption, or Alt+Space; x, y = the screen point the menu is to
    // open at. The default does nothing: a window that has such a menu
    // builds it (openPopupMenu).
    systemMenu,
    user,            // first id free for a program's own messages
};

enum class SizeType : int32_t { restored = 0, minimised = 1, maximised = 2 };

enum class ScrollRequest : int32_t {
    lineUp = 0, lineDown = 1, pageUp = 2, pageDown = 3, thumbPosition = 4, thumbTrack = 5,
    top = 6, bottom = 7, endScroll = 8,
};

// Where a screen point lies in a window (ncHitTest); hScroll and vScroll are
// the window's own scroll bars. An own-frame window with a close box has its
// icon at the caption's left end, a square of the caption's height:
// systemMenu. A caption button the style greys (a minimise
// box without the maximise box) is still reported where it is drawn, and a
// press on it does nothing.
enum class HitTest : int32_t {
    nowhere = 0, client = 1, caption = 2, systemMenu = 3, hScroll = 6, vScroll = 7, minimiseButton = 8, maximiseButton = 9,
    left = 10, right = 11, top = 12, topLeft = 13, topRight = 14, bottom = 15, bottomLeft = 16,
    bottomRight = 17, border = 18, closeButton = 20,
};

enum class SizingEdge : int32_t {
    left = 1, right = 2, top = 3, topLeft = 4, topRight = 5, bottom = 6, bottomLeft = 7, bottomRight = 8,
};

// Mouse buttons and modifiers held with a mouse message.
namespace MouseKeys {
inline constexpr uint32_t left = 0x1;
inline constexpr uint32_t right = 0x2;
inline constexpr uint32_t shift = 0x4;
inline constexpr uint32_t control = 0x8;
inline constexpr uint32_t middle = 0x10;
} // namespace MouseKeys

// Virtual keys the program knows by number.
enum class Key : int32_t {
    none = 0, enter = 13, escape = 27, space = 32, up = 0x26, down = 0x28, key0 = '0', keyI = 'I', keyN = 'N', keyO = 'O',
    keyP = 'P', numpadMultiply = 0x6A, numpadAdd = 0x6B, numpadSubtract = 0x6D, f1 = 0x70,
    // The main keyboard's = key (+ where the layout has a key of its own for
    // it) and its - key.
    plus = 0xBB, minus = 0xBD, other = 0xFFFF,
    // Shift+Tab is Tab with Shift held.
    tab = 9, left = 0x25, right = 0x27,
    // Letters of the commands that help find pieces.
    keyE = 'E', keyG = 'G',
};
namespace KeyModifiers {
inline constexpr uint32_t shift = 0x4;
inline constexpr uint32_t control = 0x8;
inline constexpr uint32_t alt = 0x10;
} // namespace KeyModifiers

struct Message {
    MessageKind kind = MessageKind::user;
    int32_t id = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t value = 0;
    uint32_t keys = 0;
    WindowId from = noWindow;
    void* data = nullptr;
};

// Returns the message's result; unhandled messages go to defaultWindowProc.
using WindowProc = intptr_t (*)(WindowId window, const Message& message);

intptr_t defaultWindowProc(WindowId window, const Message& message);

struct MinMaxInfo {
    Point minTrackSize;
    Point maxTrackSize;
};

namespace WindowStyle {
inline constexpr uint32_t child = 1u << 0;
inline constexpr uint32_t popup = 1u << 1;
inline constexpr uint32_t caption = 1u << 2;     // a title bar (our own frame for top-level windows)
inline constexpr uint32_t systemMenu = 1u << 3;  // a close button
inline constexpr uint32_t sizingFrame = 1u << 4;
inline constexpr uint32_t minimiseBox = 1u << 5;
inline constexpr uint32_t maximiseBox = 1u << 6;
inline constexpr uint32_t visible = 1u << 7;
inline constexpr uint32_t hScroll = 1u << 8;
inline constexpr uint32_t vScroll = 1u << 9;
inline constexpr uint32_t clientEdge = 1u << 10; // a 2-pixel sunken edge inside the window rectangle
inline constexpr uint32_t toolWindow = 1u << 11; // a small caption
inline constexpr uint32_t topmost = 1u << 12;
inline constexpr uint32_t clipSiblings = 1u << 13;
inline constexpr uint32_t ownFrame = 1u << 14;   // the procedure paints the frame and caption (ncPaint)
// The procedure paints its whole update rectangle on every paint from
// pixels it keeps itself, and presents only while painting: the backend may
// then keep no image of the client area and ask for paint whenever it has to
// show part of it. Presents outside paint, or outside the update rectangle,
// are asked for again by a later paint. Fixed at creation.
inline constexpr uint32_t repaintsClient = 1u << 15;
// Shown without taking the activation or the keyboard focus, and without
// the window manager's frame or placement (popup menus).
inline constexpr uint32_t noActivate = 1u << 16;
inline constexpr uint32_t overlapped = caption | systemMenu | sizingFrame | minimiseBox | maximiseBox;
} // namespace WindowStyle

inline constexpr int32_t useDefault = INT32_MIN; // a position or size the system chooses

struct WindowSpec {
    WindowId parent = noWindow; // parent of a child, owner of a top-level window
    std::string title;          // UTF-8
    uint32_t style = 0;
    Rect rect{useDefault, useDefault, useDefault, useDefault}; // screen, or parent client for a child
    int32_t controlId = 0;
    WindowProc proc = nullptr; // null: defaultWindowProc
};

// Sends create before returning. Returns noWindow on failure.
WindowId createWindow(const WindowSpec& spec);
// Sends destroy to the window and its children (children first) and frees them.
void destroyWindow(WindowId window);
bool windowExists(WindowId window);
WindowId parentWindow(WindowId window);
int32_t controlId(WindowId window);

enum class ShowCommand : int32_t { hide = 0, normal = 1, minimised = 2, maximised = 3, restore = 9, showDefault = 10 };
void showWindow(WindowId window, ShowCommand command);
bool isVisible(WindowId window);
bool isMinimised(WindowId window);
bool isMaximised(WindowId window);

Rect windowRect(WindowId window);  // screen coordinates
Rect clientRect(WindowId window);  // (0, 0, width, height)
Point clientToScreen(WindowId window, Point p);
Point screenToClient(WindowId window, Point p);
// rect: screen for a top-level window, parent client coordinates for a child.
void moveWindow(WindowId window, const Rect& rect, bool repaint);

uint32_t windowStyle(WindowId window);
void setWindowStyle(WindowId window, uint32_t style); // the frame follows (maximise box, …)
void setWindowTitle(WindowId window, std::string_view title);
std::string windowTitle(WindowId window);

void enableWindow(WindowId window, bool enable); // a disabled window gets no input
bool isWindowEnabled(WindowId window);
void setFocus(WindowId window);
WindowId focusWindow();

// The 44-byte placement record of the saved game: the normal rectangle is in
// screen coordinates (workspace coordinates on the other platform).
struct WindowPlacement {
    uint32_t length = 44;
    uint32_t flags = 0;
    uint32_t showCommand = 1;
    Point minPosition{-1, -1};
    Point maxPosition{-1, -1};
    Rect normalPosition;
};
WindowPlacement windowPlacement(WindowId window);
void setWindowPlacement(WindowId window, const WindowPlacement& placement);

// ---------------------------------------------------------------- messages

intptr_t sendMessage(WindowId window, const Message& message); // calls the procedure now
void postMessage(WindowId window, const Message& message);      // queued
void postQuit(int32_t code);
// Runs until postQuit; keyDown messages that match an accelerator become
// command messages to the window the key was meant for. Returns the code.
struct Accelerator {
    Key key = Key::none;
    uint32_t modifiers = 0;
    int32_t command = 0;
};
int32_t runMessageLoop(std::span<const Accelerator> accelerators);
// A keyboard or mouse move (startWindowMove) or size by the bottom-right
// corner (startWindowSize) of a top-level window that is neither maximised
// nor minimised, as the window system allows: the window manager's own
// where there is one, else the window follows the mouse until a button is
// released or pressed. Sizing goes through getMinMaxInfo and sizing as a
// drag of the frame does. False when nothing started.
bool startWindowMove(WindowId window);
bool startWindowSize(WindowId window);
// Dispatches the messages already queued for window itself (not its
// children); close requests and quit are taken out and dropped when
// dropClose is set. Used between the blocks of a print job.
void dispatchPendingMessages(WindowId window, bool dropClose);

// ---------------------------------------------------------------- painting

// rect in client coordinates, or the whole client area when empty.
void invalidateRect(WindowId window, std::optional<Rect> rect, bool erase);
// Sends paint now when part of the window is invalid.
void updateWindow(WindowId window);
// Inside paint: the update rectangle (the bounding box of the invalid area);
// endPaint validates it.
Rect beginPaint(WindowId window);
void endPaint(WindowId window);
// Shows src's rectangle at dst of the client area (32- or 24-bit surfaces).
void presentSurface(WindowId window, const Surface& src, const Rect& srcRect, Point dst);
// The same for the non-client area: dst in window coordinates (0, 0 = the
// window rectangle's top-left corner).
void presentWindowSurface(WindowId window, const Surface& src, const Rect& srcRect, Point dst);
// The frame must be painted again (sends ncPaint).
void redrawFrame(WindowId window);
// The backend's own caption buttons (minimise, maximise, close) drawn into
// the window's non-client area within rect (window coordinates): what the
// default non-client paint does for the buttons of an own-frame window.
void drawCaptionButtons(WindowId window, const Rect& rect);
// The last image shown in a window, window-sized (non-client included):
// headless tests read it. The Qt backend puts it together from what it
// keeps when asked (sending paint to a repaintsClient window for its client
// area); it stays valid until the next call for that window.
const Surface* shownImage(WindowId window);

// XOR of a one-pixel rectangle outline straight onto the window's shown
// image (the rubber band); drawing it twice restores the image. rect in
// client coordinates. Over a repaintsClient window the Qt backend keeps the
// outlines drawn an odd number of times and XORs them over whatever is
// painted beneath, so an outline stays until it is drawn again.
void xorRectOutlineOnWindow(WindowId window, const Rect& rect);

// ---------------------------------------------------------------- input

void setCapture(WindowId window);
void releaseCapture();
WindowId captureWindow();
Point cursorPosition(); // screen coordinates

enum class StandardCursor : int32_t { arrow = 0, cross = 1, wait = 2 };
using CursorId = int32_t; // 0 … 2 the standard cursors, higher ids created ones
inline constexpr CursorId noCursor = -1;
// A monochrome cursor: width × height pixels, AND and XOR masks of 1 bit per
// pixel, rows top-down, each row padded to 32 bits; hot spot in pixels.
struct CursorImage {
    int32_t width = 32;
    int32_t height = 32;
    Point hotSpot{15, 15};
    std::vector<uint8_t> andMask;
    std::vector<uint8_t> xorMask;
};
CursorId createCursor(const CursorImage& image);
void destroyCursor(CursorId cursor);
void setCursor(CursorId cursor); // the shape shown now, until the next set-cursor
inline CursorId standardCursor(StandardCursor c) { return static_cast<CursorId>(c); }

// ---------------------------------------------------------------- timers and time

void setTimer(WindowId window, int32_t id, int32_t periodMs); // replaces a timer of that id
void killTimer(WindowId window, int32_t id);
uint32_t tickCount(); // milliseconds of a monotonic clock

// ---------------------------------------------------------------- scroll bars

enum class ScrollBar : int32_t { horizontal = 0, vertical = 1 };
struct ScrollInfo {
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t page = 0;
    int32_t position = 0;
    int32_t trackPosition = 0; // read only: the thumb while it is dragged
};
// A bar is shown exactly when its range holds more than a page
// (maximum − minimum + 1 > page); the client rectangle shrinks by its size
// while it is shown. A maximum below the minimum is raised to it, the page is
// cut to [0, the range] and the position clamped to
// [minimum, maximum − page + 1] (to [minimum, maximum] when page is 0).
// A new bar has the range 0 … 100 and page 0.
void setScrollInfo(WindowId window, ScrollBar bar, const ScrollInfo& info, bool redraw);
void setScrollPosition(WindowId window, ScrollBar bar, int32_t position, bool redraw);
ScrollInfo scrollInfo(WindowId window, ScrollBar bar);

// ---------------------------------------------------------------- system

enum class SystemMetric : int32_t {
    vScrollWidth, hScrollHeight, edgeWidth, edgeHeight, frameWidth, frameHeight, captionHeight,
    smallCaptionHeight, captionButtonWidth, captionButtonHeight, screenWidth, screenHeight,
};
int32_t systemMetric(SystemMetric metric);

enum class SystemColour : int32_t {
    buttonFace, buttonHighlight, buttonShadow, darkShadow, light3d, window, windowText,
    activeCaption, inactiveCaption, count,
};
uint32_t systemColour(SystemColour colour); // an RGB value, red in the low byte

Point screenSize();  // the screen the main window is on
Point logicalDpi();  // dots per inch in x and y (96 under the headless backend)
// Device pixels per pixel of the desktop's layout on that screen (1 unless
// the screen is scaled, also under the headless backend): what the program
// draws itself is drawn this much larger to keep its size on screen.
double pixelRatio();

struct MemoryStatus {
    uint64_t availablePhysical = 0;
    uint64_t availablePageFile = 0;
};
MemoryStatus memoryStatus();

// ---------------------------------------------------------------- files

std::string executablePath();                    // the running program, absolute
std::optional<std::string> documentsFolder();    // the user's documents folder, if one exists
// Where the user's settings for programs live: $XDG_CONFIG_HOME when it is
// an absolute path, else $HOME/.config; empty when neither can be told.
std::optional<std::string> configFolder();
std::string temporaryFolder();                   // $TMPDIR, else /tmp
// A new empty file with a unique name ("prefix" + random part), mode 0600.
std::optional<std::string> createTemporaryFile(std::string_view folder, std::string_view prefix);
// A regular file's bytes, at most its first maxBytes of them. Anything else
// (a folder, a FIFO, a device) gives nothing, and opening never blocks.
std::optional<std::vector<std::byte>> readFile(std::string_view path, size_t maxBytes = SIZE_MAX);
// Reads up to into.size() bytes of the regular file at path from byte offset
// on, into memory the caller owns, so that a large file is not copied once
// more; fewer come at the end of the file. Also gives the file's whole size,
// so a reader can check what a header claims before it allocates. Empty
// when the file cannot be opened or read, or is not a regular file (a pipe
// or a device could block or never end).
struct FilePart {
    uint64_t fileBytes = 0;
    size_t bytesRead = 0;
};
std::optional<FilePart> readFilePart(std::string_view path, uint64_t offset, std::span<std::byte> into);
// A file of a known size written in parts, in any order, at their places:
// it grows under a private temporary name beside path and takes path's name
// only when finished, so that until then path is as it was. A failed write
// makes the finish fail; a failed finish, or abandoning, removes the
// temporary file. Nothing is synced: for large files that no crash needs to
// find whole (the decoded picture).
struct PartedWrite {
    int handle = -1; // the backend's; -1 while none is open
    std::string path;
    std::string temporary;
    bool failed = false;
};
// False when the folder takes no new file.
bool beginPartedWrite(PartedWrite& write, std::string_view path, uint64_t size);
bool writeFilePart(PartedWrite& write, uint64_t offset, std::span<const std::byte> bytes);
// Renames the file over path. It takes the permissions of the file it
// replaces (a private scratch file stays private), or those of a plain new
// file. False, and path as it was, when any part failed.
bool finishPartedWrite(PartedWrite& write);
void abandonPartedWrite(PartedWrite& write); // no-op once finished or abandoned
// Writes a temporary file beside path, flushes and syncs it, and renames it
// over path: a failure leaves the old file as it was. Returns false on failure.
bool writeFileAtomically(std::string_view path, std::span<const std::byte> bytes);
// Writes bytes into the file at path, creating it or replacing what it held
// (an existing file keeps its permissions), without syncing: for scratch
// files that no crash needs to find whole. Returns false on failure.
bool writeFile(std::string_view path, std::span<const std::byte> bytes);
bool removeFile(std::string_view path);
bool createDirectory(std::string_view path); // an existing folder is no error
bool fileExists(std::string_view path);
bool renameFile(std::string_view from, std::string_view to); // replaces a file at to
// A name in path's folder: prefix + path's name + suffix, with the name cut
// short (and told apart by a hash of what was cut) so that it stays within
// the system's file-name limit with reserve bytes left for a random part.
std::string pathBeside(std::string_view path, std::string_view prefix, std::string_view suffix, size_t reserve = 0);
// Whether writeFileAtomically could replace path now, as far as can be told
// without writing it: the name fits, the folder takes new files and path is
// no folder. A folder without any write permission counts as read-only even
// for the superuser.
bool canReplaceFile(std::string_view path);
// Removes the temporary files that writeFileAtomically of path leaves
// behind when its process is killed. Only for a caller that holds path's
// lock, so that no live writer's file can be among them.
void removeLeftoverWrites(std::string_view path);
// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share; empty without either. It need not exist yet.
std::string dataFolder();
// The names (not paths) of the regular files in folder, in no set order;
// empty when the folder cannot be read.
std::optional<std::vector<std::string>> filesInFolder(std::string_view folder);
// When a regular file was last written, in seconds since 1970 (UTC); empty
// when it cannot be told.
std::optional<int64_t> fileModifiedTime(std::string_view path);

// Scratch files: a new empty file in folder named prefix + this process's
// id + "-" + a random part, mode 0600. Files written in its place keep 0600.
std::optional<std::string> createScratchFile(std::string_view folder, std::string_view prefix);
// Removes this user's scratch files in folder with prefix whose process has
// ended, and what was being written in their place (name + ".partial-…").
void removeLeftoverScratchFiles(std::string_view folder, std::string_view prefix);

// ---------------------------------------------------------------- pictures

// Why a picture was not taken. Checked in this order: the header first, so
// that neither a huge picture nor one that lies about its size is decoded.
enum class PictureError {
    none,
    unreadable, // no picture of a format the toolkit reads, or no size in its header
    tooLarge,   // a side beyond 16 383 pixels or more than 100 megapixels, as its header states
    truncated,  // the header was read, the picture itself does not decode whole
    count
};

struct PreparedPicture {
    PictureError error = PictureError::none;
    std::vector<std::byte> jpeg; // a colour JPEG; empty unless error is none
    // Of the picture as shown, after its orientation; for tooLarge the size
    // its header states.
    int32_t width = 0;
    int32_t height = 0;
    bool converted = false; // false: jpeg holds the given bytes as they were
};

// Any picture the toolkit reads (JPEG, PNG, WebP, BMP, TIFF, GIF: the first
// frame) as the colour JPEG a puzzle carries. The EXIF orientation is
// applied; a colour JPEG that needs no turn is kept byte for byte, anything
// else is encoded anew at quality pictureJpegQuality, transparency laid over
// white. Needs no window system and no display.
inline constexpr int pictureJpegQuality = 95;
PreparedPicture preparePicture(std::span<const std::byte> bytes);
// The same for a file; a file that is not regular, or cannot be read, is unreadable.
PreparedPicture preparePictureFile(std::string_view path);
// A small copy of a puzzle's JPEG for a dialog: at most box.x × box.y,
// its proportions kept, 32 bits; false (and surface left empty) when the
// picture cannot be read. The decoder shrinks while it reads, so even the
// largest picture needs little memory.
bool pictureThumbnail(std::span<const std::byte> jpeg, Point box, Surface& surface);

// ---------------------------------------------------------------- the process

// From now on the requests from outside reach window: a request to end the
// program (SIGTERM, SIGHUP, SIGINT) arrives as a close message as soon as
// the window takes input (a modal popup over it is closed first, as by its
// close box, and the request waits until it has gone), and a
// second start that finds the lock of this program's game taken
// (activateLockHolder) raises and activates the window. noWindow: the
// requests act as the system's defaults again.
void routeProcessRequests(WindowId window);

enum class LockResult { held, heldElsewhere, unavailable };
// Takes the lock file at path for this process, recording the process in
// it; the system releases the lock when the process ends, even by a crash.
// heldElsewhere: another process holds it; unavailable: the file cannot be
// made or locked. The file itself stays.
LockResult takeLock(std::string_view path);
void releaseLock(std::string_view path);
// Asks the process that holds the lock at path to raise and activate the
// window it routes requests to; false when no process holds it.
bool activateLockHolder(std::string_view path);

// One line of text on the standard error stream, for whoever runs the
// program from a terminal or reads its log.
void reportLine(std::string_view line);

// ---------------------------------------------------------------- toolbar and status bar

// A strip of buttons that draws nothing itself: to paint, it sends its parent
// eraseBackground with an EraseRequest, and the parent presents an image
// into the toolbar window. Pressing and releasing an enabled button posts
// command (id = the button's command, from = the toolbar) to the parent;
// hovering asks the parent for the tooltip with a Notification.
struct EraseRequest {
    WindowId window = noWindow; // the control to paint
};
enum class NotifyCode : int32_t { toolTipText = 1 };
struct Notification {
    NotifyCode code = NotifyCode::toolTipText;
    WindowId from = noWindow;
    int32_t id = 0;   // the button's command
    std::string text; // filled by the parent
};
struct ToolbarButton {
    int32_t command = 0;
    int32_t image = 0; // index into the strip of images
    bool enabled = true;
    bool checked = false;
    bool pressed = false; // held down with the mouse right now
};
// Buttons buttonSize apart from the toolbar's left edge, one per command.
WindowId createToolbar(WindowId parent, int32_t controlId, const Rect& rect, Point buttonSize,
                       std::span<const int32_t> commands);
int32_t toolbarButtonCount(WindowId toolbar);
std::optional<ToolbarButton> toolbarButton(WindowId toolbar, int32_t index);
void enableToolbarButton(WindowId toolbar, int32_t command, bool enable);
void checkToolbarButton(WindowId toolbar, int32_t command, bool checked);

// A bar of text parts along the bottom of its parent; its window rectangle
// gives its height. It starts with one part; setStatusText sets part 0.
WindowId createStatusBar(WindowId parent, int32_t controlId, bool visible);
void setStatusText(WindowId statusBar, std::string_view text);
std::string statusText(WindowId statusBar);
// Part 0 takes the width the others leave; parts 1 … widths.size() follow
// it at the bar's right, each as wide as given (device pixels, borders
// included). Texts of parts kept are kept.
void setStatusParts(WindowId statusBar, std::span<const int32_t> widths);
int32_t statusPartCount(WindowId statusBar);
void setStatusPartText(WindowId statusBar, int32_t part, std::string_view text);
std::string statusPartText(WindowId statusBar, int32_t part);
// The device pixels a part needs to show text whole in the bar's font,
// its borders and margins included.
int32_t statusPartWidth(WindowId statusBar, std::string_view text);

// ---------------------------------------------------------------- popup menus

// One line of a popup menu; command 0 makes a separator.
struct MenuItem {
    int32_t command = 0;
    std::string text;     // UTF-8, no mnemonic
    std::string shortcut; // shown at the right end ("Ctrl+N"); may be empty
    bool enabled = true;
    bool checked = false;
};
// An open menu as its owner paints it: rows are in the menu's client
// coordinates, one per item (a separator's row is the thin band it draws).
struct PopupMenuState {
    std::vector<MenuItem> items;
    std::vector<Rect> rows;
    int32_t highlighted = -1; // the item under the mouse or chosen by the keys; −1 none
    Point size;               // the menu window's, which is all client area
};
// Opens a menu of items for owner with its top-left corner at screen,
// moved as far as needed to stay on the screen; rows are at least width
// pixels wide (the owner measures its texts). A menu already open closes
// first. The menu never takes the activation: the keys typed meanwhile and
// the mouse go to it. Up and Down move the highlight over the enabled
// items (round the end), Enter or a click on an enabled item chooses,
// Escape, a press outside it or cancelMode closes it. Choosing closes the
// menu and then posts command (id = the item's command, from = the menu)
// to owner. The menu draws nothing itself: to paint it sends owner
// eraseBackground with an EraseRequest for the menu window, and owner
// presents the whole image into it after reading popupMenuState.
// Returns noWindow when nothing opened (no items, no owner).
WindowId openPopupMenu(WindowId owner, std::span<const MenuItem> items, Point screen, int32_t width);
void closePopupMenu();
WindowId popupMenuWindow(); // the open menu; noWindow when none
std::optional<PopupMenuState> popupMenuState(WindowId menu);

// ---------------------------------------------------------------- dialogs

enum class MessageBoxButtons : int32_t { ok, yesNoCancel, yesNo };
enum class DialogResult : int32_t { ok = 1, cancel = 2, yes = 6, no = 7 };
DialogResult messageBox(WindowId owner, std::string_view text, std::string_view caption, MessageBoxButtons buttons);

// Every popup (message box, dialog, file or print dialog) created while a
// hook is set is offered to it first with its proposed screen rectangle,
// which the hook may move; destroyed is called when any popup goes away.
struct PopupHook {
    void (*created)(WindowId popup, Rect& rect) = nullptr;
    void (*destroyed)(WindowId popup) = nullptr;
};
void setPopupHook(const PopupHook* hook); // null removes it

enum class ControlKind : int32_t { image, label, checkBox, pushButton, defaultPushButton, edit };
namespace ControlStyle {
inline constexpr uint32_t tabStop = 1u << 0;
inline constexpr uint32_t sunken = 1u << 1;      // image
inline constexpr uint32_t centreImage = 1u << 2; // image
inline constexpr uint32_t border = 1u << 3;      // edit
inline constexpr uint32_t autoScroll = 1u << 4;  // edit
inline constexpr uint32_t group = 1u << 5;
} // namespace ControlStyle

// A dialog laid out in dialog units (x in quarters and y in eighths of the UI
// font's average character size). A label 16 units high or more breaks its
// text between words.
struct DialogControl {
    int32_t id = -1;
    ControlKind kind = ControlKind::label;
    Rect rect; // dialog units: left, top, right = left + width, bottom = top + height
    std::string text; // UTF-8; "&" marks the mnemonic
    uint32_t style = 0;
};
struct DialogTemplate {
    int32_t resourceId = 0; // the template's resource id: names the dialog in logs and test scripts
    std::string title;
    Rect rect; // dialog units, as the controls
    std::vector<DialogControl> controls;
};

// The command an edit sends as the user changes its text (value); a text
// set by the program sends none.
inline constexpr int32_t editChangedNotification = 0x0300;
// Dialog procedures get initDialog, command (id = control id), timer,
// close (Escape and the close box) and destroy; return nonzero when handled.
using DialogProc = intptr_t (*)(WindowId dialog, const Message& message);
// Runs the dialog modally over owner (disabled meanwhile) until endDialog.
int32_t runModalDialog(WindowId owner, const DialogTemplate& dialog, DialogProc proc, void* parameter);
void endDialog(WindowId dialog, int32_t result);
WindowId dialogItem(WindowId dialog, int32_t id);
void checkDialogButton(WindowId dialog, int32_t id, bool checked);
bool isDialogButtonChecked(WindowId dialog, int32_t id);
void setDialogItemText(WindowId dialog, int32_t id, std::string_view text);
std::string dialogItemText(WindowId dialog, int32_t id);
void enableDialogItem(WindowId dialog, int32_t id, bool enable);
void setEditLimit(WindowId dialog, int32_t id, int32_t characters);
// The image a static image control shows; the control keeps a pointer to
// the surface, which must outlive it or be replaced. Invalidate the control
// after changing the pixels.
void setDialogItemImage(WindowId dialog, int32_t id, const Surface* image);
// Pixels of one dialog unit horizontally × 4 and vertically × 8.
Point dialogBaseUnits();

struct SaveFileOptions {
    std::string filterName;    // "JPEG files (*.jpg)"
    std::string filterPattern; // "*.jpg"
    std::string title;
    std::string initialName;   // a path or a name; the last chosen name
    std::string defaultExtension;
    bool confirmOverwrite = true;
};
std::optional<std::string> saveFileDialog(WindowId owner, const SaveFileOptions& options);

struct OpenFileOptions {
    std::string title;
    std::string filterName;                  // "Pictures"
    std::vector<std::string> filterPatterns; // "*.jpg", "*.png" …; none: every file
    std::string folder;                      // where it opens; empty: the documents folder
};
// An existing file the user picks; empty when the user cancels.
std::optional<std::string> openFileDialog(WindowId owner, const OpenFileOptions& options);

// ---------------------------------------------------------------- printing

struct PrinterPage {
    int32_t width = 0;  // printable area in device pixels
    int32_t height = 0;
    int32_t dpiX = 0;
    int32_t dpiY = 0;
};
// The print dialog; empty when the user cancels.
std::optional<PrinterPage> printDialog(WindowId owner);
bool startPrintDocument(std::string_view name); // a page follows
void printStretched(const Surface& src, const Rect& srcRect, const Rect& pageRect);
struct FontSpec;
// Height and width of a single line of text in the printer's pixels.
Point printTextExtent(const FontSpec& font, std::string_view text);
void printText(const FontSpec& font, std::string_view text, const Rect& pageRect); // one centred line
void endPrintDocument(); // ends the page and the document

// ---------------------------------------------------------------- sound

// Uncompressed PCM: one or two channels of 8-bit unsigned or 16-bit signed
// little-endian samples, interleaved a frame at a time.
struct SoundFormat {
    uint16_t channels = 0;
    uint32_t sampleRate = 0; // frames per second
    uint16_t bitsPerSample = 0;
    bool operator==(const SoundFormat&) const = default;
};

// Plays samples (whole frames of format, copied before the call returns)
// asynchronously, cutting off the sound playing; no samples stop it. The
// caller has parsed and checked them: a backend only plays. Without an audio
// device, or for a format the device does not take, nothing happens.
void playSound(const SoundFormat& format, std::span<const std::byte> samples);

// ---------------------------------------------------------------- fonts

struct FontSpec {
    int32_t height = 0; // negative: the em height; positive: the cell height, in pixels
    int32_t weight = 400;
    bool italic = false;
    std::string face; // "Arial", "Times New Roman", … resolved through fontconfig
    int32_t codePage = 1252; // the code page of the 8-bit codes asked for
};
using FontId = int32_t;
inline constexpr FontId noFont = 0;
FontId createFont(const FontSpec& spec);
void destroyFont(FontId font);
// The font's em square in design units; a font created with height −emSquare
// has units equal to its design units.
int32_t fontEmSquare(FontId font);

struct GlyphMetrics {
    uint32_t blackBoxX = 0;
    uint32_t blackBoxY = 0;
    int32_t originX = 0; // left side bearing
    int32_t originY = 0; // top of the black box above the baseline
    int16_t cellIncX = 0;
    int16_t cellIncY = 0;
};
// The outline of an 8-bit code in the TrueType native layout: contours of a
// 16-byte header (byte length, type 24, start point) followed by polyline (1)
// and quadratic B-spline (2) records of 16.16 points, y up. Empty when the
// font has no such glyph; an empty outline for a glyph without contours.
struct GlyphOutline {
    GlyphMetrics metrics;
    std::vector<std::byte> outline;
};
std::optional<GlyphOutline> glyphOutline(FontId font, uint8_t code);
