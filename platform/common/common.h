// common.h: the parts of the platform that do not depend on a window system, shared by both backends.
#pragma once

#include "platform/platform.h"

#include <array>
#include <sys/stat.h>

// Each backend defines the functions of platform.h; those that are the same
// everywhere (files, paths, memory, the clock, fonts) call these. The
// headless backend wraps some of them to fail on purpose or to use a virtual
// clock.
namespace common {

std::string executablePath();
std::optional<std::string> documentsFolder();
std::optional<std::string> configFolder();
std::string temporaryFolder();
std::string dataFolder();
std::optional<std::vector<std::string>> filesInFolder(std::string_view folder);
std::optional<int64_t> fileModifiedTime(std::string_view path);
std::optional<std::string> createTemporaryFile(std::string_view folder, std::string_view prefix);
std::optional<std::vector<std::byte>> readFile(std::string_view path, size_t maxBytes = SIZE_MAX);
std::optional<FilePart> readFilePart(std::string_view path, uint64_t offset, std::span<std::byte> into);
bool writeFileAtomically(std::string_view path, std::span<const std::byte> bytes);
bool beginPartedWrite(PartedWrite& write, std::string_view path, uint64_t size);
bool writeFilePart(PartedWrite& write, uint64_t offset, std::span<const std::byte> bytes);
bool finishPartedWrite(PartedWrite& write);
void abandonPartedWrite(PartedWrite& write);
bool writeFile(std::string_view path, std::span<const std::byte> bytes);
bool removeFile(std::string_view path);
bool createDirectory(std::string_view path);
bool fileExists(std::string_view path);
bool renameFile(std::string_view from, std::string_view to);
std::string pathBeside(std::string_view path, std::string_view prefix, std::string_view suffix, size_t reserve);
bool canReplaceFile(std::string_view path);
void removeLeftoverWrites(std::string_view path);
std::optional<std::string> createScratchFile(std::string_view folder, std::string_view prefix);
void removeLeftoverScratchFiles(std::string_view folder, std::string_view prefix);
// The one way files are opened for reading: a regular file only, never
// blocking in the open (a FIFO would wait there for a writer). The open
// descriptor, with the file's status; -1 for anything else.
int openRegularFile(const std::string& path, struct stat& status);

// process.cpp: the signals a backend turns into requests. Handlers write a
// byte to a pipe (a self-pipe, safe in a signal handler); a backend watches
// its read end in its event loop, or polls requestsPending() between
// messages, and takes what arrived with takeProcessRequests().
void installRequestHandlers();
void restoreRequestHandlers(); // the system's defaults again; pending requests are dropped
int requestPipe();             // the read end, -1 while no handlers are installed
bool requestsPending();
struct ProcessRequests {
    bool close = false;    // SIGTERM, SIGHUP or SIGINT
    bool activate = false; // a second start asks to be shown this program's window
};
ProcessRequests takeProcessRequests();
LockResult takeLock(std::string_view path);
void releaseLock(std::string_view path);
bool activateLockHolder(std::string_view path);
void reportLine(std::string_view line);

MemoryStatus memoryStatus();
uint32_t monotonicMilliseconds();

FontId createFont(const FontSpec& spec);
void destroyFont(FontId font);
int32_t fontEmSquare(FontId font);
std::optional<GlyphOutline> glyphOutline(FontId font, uint8_t code);

// The Unicode character of an 8-bit code in code page 1252 (Western) or 1251
// (Cyrillic); other code pages are read as 1252. Empty for the codes the code
// page leaves undefined.
std::optional<char32_t> unicodeFromCodePage(int32_t codePage, uint8_t code);

// A line of UTF-8 text in a font at its pixel size, for printing without a
// window system: the extent is (advance width, cell height), and drawing
// centres the line in rect and blends pixel (0x00RRGGBB) by coverage into a
// 32- or 24-bit surface, clipped to it.
Point textExtent(FontId font, std::string_view text);
void drawTextLine(FontId font, std::string_view text, Surface& target, const Rect& rect, uint32_t pixel);

// Two presses on a window's caption make a double click when the second
// comes within intervalMs of the first and within distance pixels of it on
// each axis. Each backend keeps one record of the last press; a double click
// clears it, so a third press starts anew.
struct CaptionPress {
    WindowId window = noWindow;
    uint32_t tick = 0;
    Point at;
};
bool isCaptionDoubleClick(CaptionPress& last, WindowId window, Point screen, uint32_t tick, uint32_t intervalMs,
                          int32_t distance);

// statusBar.cpp: the size grip at the right end of a status bar. It sizes
// the window the bar sits in, by the same path as that window's
// bottom-right frame corner, while that window can be sized at all (it has
// a sizing frame and is not maximised); otherwise the bar has no grip.
// Rectangles and points are in the bar's client coordinates.
bool sizeGripActive(uint32_t parentStyle, bool parentMaximised);
// The last gripWidth columns of the bar (the whole bar when narrower), its full height.
Rect sizeGripRect(Point barSize, int32_t gripWidth);
// The bar's answer to the hit test at a point of its client area.
HitTest statusBarHitTest(Point barSize, Point client, int32_t gripWidth, bool gripActive);
// Three diagonal ridges in the grip's bottom-right corner, each a light
// line above two shadow lines, layout pixels wide at the ratio given; pixel
// values as the surface holds them.
void drawSizeGrip(Surface& target, const Rect& grip, uint32_t lightPixel, uint32_t shadowPixel, double ratio = 1);

// ---------------------------------------------------------------- what both backends answer alike

// scrollBars.cpp. A new bar has the range 0 … 100 and shows until told otherwise.
inline constexpr ScrollInfo newScrollBar{0, 100, 0, 0, 0};
// The settings a bar keeps when asked for these: the maximum at least the
// minimum, the page within [0, the range], the position within what the
// page leaves. The track position follows the position unless the thumb is
// held, when it stays with the thumb (track).
ScrollInfo settledScrollInfo(const ScrollInfo& asked, bool thumbHeld, int32_t track);
// The range holds more than a page.
bool scrollBarShown(const ScrollInfo& s);

// frame.cpp. The frame, caption and client edge a style gives a window, without the scroll bars.
struct FrameInsets {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
FrameInsets frameInsets(uint32_t style);
// The caption band in window coordinates; empty without a caption.
Rect captionBand(uint32_t style, int32_t windowWidth);
// A caption button's rectangle in window coordinates; empty when the style has none.
Rect captionButtonRect(uint32_t style, int32_t windowWidth, HitTest button);
// A button the style shows but leaves out (a minimise box without its
// maximise box) is drawn greyed and does nothing.
bool captionButtonEnabled(uint32_t style, HitTest button);
// What the default non-client hit test needs to know of a window.
struct FrameLayout {
    Rect window; // screen coordinates
    uint32_t style = 0;
    bool maximisedOrMinimised = false; // then no edge sizes it
    Rect client;          // window coordinates
    Rect hScrollBar;      // window coordinates, empty while hidden
    Rect vScrollBar;
};
HitTest defaultHitTest(const FrameLayout& frame, Point screen);

// painting.cpp. The pixels a rectangle outline covers, thickness pixels
// wide (a layout pixel unless given), as up to four rectangles that never
// overlap, so XORing each once flips every pixel once; and that XOR onto a
// 32-bit surface within clip.
std::array<Rect, 4> outlineEdges(const Rect& r, int32_t thickness);
std::array<Rect, 4> outlineEdges(const Rect& r);
void xorOutline(Surface& dst, const Rect& r, const Rect& clip, uint32_t pixel);
// Where a line lies that the unscaled frame draws layout pixels in from an
// edge: that many layout pixels in device pixels at the screen's ratio
// (unchanged at ratio 1). Consecutive lines are the bands between these
// edges, so that they neither overlap nor leave gaps at fractional ratios.
int32_t layoutPixels(int32_t layout);
int32_t layoutPixels(int32_t layout, double ratio);
// A ring of a raised or sunken border: the band between the rectangles
// inset by from and by to (device pixels) from outer. The top and left
// sides take the first colour, the bottom and right the second; the
// bottom-left corner belongs to the bottom, the top-right one to the right
// side (frames) or, with topRightToTop, to the top (client edges), the way
// the one-pixel pens of the unscaled border meet.
struct RingBand {
    Rect rect;
    bool second = false; // the bottom-right colour
};
std::array<RingBand, 4> ringBands(const Rect& outer, int32_t from, int32_t to, bool topRightToTop = false);
void fillRing(Surface& dst, const Rect& outer, int32_t from, int32_t to, uint32_t first, uint32_t second,
              bool topRightToTop = false);

// toolbar.cpp. The toolbar's buttons and the press being followed; each
// backend keeps one per toolbar window and finds it with toolbarState.
struct Toolbar {
    Point buttonSize;
    std::vector<ToolbarButton> buttons;
    int32_t tracked = -1; // the button a left press began on, while the button is held
};
Toolbar* toolbarState(WindowId toolbar); // defined by each backend; null for other windows
inline constexpr uint32_t toolbarStyle = WindowStyle::child | WindowStyle::visible | WindowStyle::clipSiblings;
// Empty when the button size is not positive.
std::optional<Toolbar> makeToolbar(Point buttonSize, std::span<const int32_t> commands);
int32_t toolbarButtonAt(const Toolbar& t, Point client); // −1 off the buttons
// Paint, the press, its tracking, release and cancel; empty for the messages
// a toolbar leaves to its backend.
std::optional<intptr_t> toolbarMessage(WindowId toolbar, const Message& message);
// The parent's tooltip text for button index ("" when it gives none).
std::string toolbarToolTip(WindowId toolbar, int32_t index);
// popupMenu.cpp. A menu's rows: separators menuSeparatorHeight layout
// pixels high, items menuRowHeight() device pixels, all inside a border of
// menuBorder layout pixels on every side.
inline constexpr int32_t menuBorder = 3;
inline constexpr int32_t menuSeparatorHeight = 7;
int32_t menuRowHeight();
PopupMenuState layoutMenu(std::span<const MenuItem> items, int32_t width);
// The enabled item whose row holds the client point; −1 elsewhere.
int32_t menuItemAt(const PopupMenuState& menu, Point client);
// The enabled item step (1 or −1) on from index from, round the end; from
// −1 starts before the first (Down) or after the last (Up). −1 when none.
int32_t nextMenuItem(std::span<const MenuItem> items, int32_t from, int32_t step);
// Where a menu of size asked at at lies so that it stays on the screen.
Point menuPosition(Point at, Point size, Point screen);
WindowId openPopupMenu(WindowId owner, std::span<const MenuItem> items, Point screen, int32_t width);
void closePopupMenu();
WindowId popupMenuWindow();
std::optional<PopupMenuState> popupMenuState(WindowId menu);
// A backend's reset: the open menu is forgotten without a message.
void forgetPopupMenu();
// A key typed while a menu is open goes to the menu (and nowhere else):
// true when it did.
bool popupMenuKey(Key key, uint32_t modifiers);
// The icon of an own-frame caption, which opens its window's menu
// (HitTest::systemMenu); empty for other styles. Window coordinates.
Rect systemMenuIconRect(uint32_t style, int32_t windowWidth);
// Whether a mouse button on a frame part opens the window's menu: a left
// press on the icon, a right release on the caption or the icon.
bool opensSystemMenu(HitTest part, bool rightButton, bool press);
// Sends systemMenu to window's top-level window when its style has a menu.
void askForSystemMenu(WindowId window, Point screen);
// Alt+Space for target: its top-level window's menu is asked for, below the
// caption's left end. True when the key was taken.
bool systemMenuKey(WindowId target, Key key, uint32_t modifiers);

// toolbar.cpp also defines platform.h's toolbarButtonCount, toolbarButton,
// enableToolbarButton and checkToolbarButton for both backends.

} // namespace common
