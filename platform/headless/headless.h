// headless.h: what tests use to drive the headless backend: its virtual clock, input, scripted popups and logs.
#pragma once

#include "platform/platform.h"

#include <functional>

// The headless backend keeps windows in a table and shows nothing. Time is
// virtual: it moves only through advance(), through runMessageLoop() and
// modal loops when nothing else is left to do, and tickCount() reports it.
// Message boxes and the dialogs take their answers from a script; a popup
// the script does not expect gets a safe default, so a test never hangs.
//
// Frame metrics (window rectangle minus client rectangle, outside in):
//   a window with a caption or a sizing frame: 4 px on every side
//     (frameWidth, frameHeight);
//   a caption: 19 px more at the top (captionHeight), 15 px for a tool
//     window (smallCaptionHeight);
//   clientEdge: 2 px on every side (edgeWidth, edgeHeight);
//   a shown vertical scroll bar: 17 px at the right (vScrollWidth), a shown
//     horizontal one 17 px at the bottom (hScrollHeight).
// Caption buttons are 18 × 18 (captionButtonWidth, captionButtonHeight) and
// drawn 16 × 14: the close button ends 2 px inside the caption's right end,
// 2 px below its top; maximise ends 2 px left of close, minimise touches it.
// Colours (RGB): button face 212, 208, 200; highlight 255, 255, 255; shadow
// 128, 128, 128; dark shadow 64, 64, 64; 3-D light 212, 208, 200; window
// 255, 255, 255; window text 0, 0, 0; active caption 10, 36, 106; inactive
// caption 128, 128, 128. The screen is 1920 × 1080 at 96 dpi; dialog base
// units are (6, 13).
namespace headless {

// Forgets every window (without sending messages), queued message, timer,
// script entry and log, removes the popup hook and restores the defaults:
// virtual time 0, screen 1920 × 1080, 8 GiB of free memory and 16 GiB of
// page file, no documents or settings folder, no open popup menu, the real temporary folder, no failing
// writes, no accelerators; the locks taken are released and signals act as
// the system's defaults again.
void reset();

// ---------------------------------------------------------------- time and the queue

// Delivers posted messages, then input, then paints, until none is left;
// the clock does not move, so no timer fires.
void runUntilIdle();
// Moves the virtual clock on by ms. Every timer and scheduled action that
// falls due on the way runs in time order, the clock standing at its due
// time, and each is followed by runUntilIdle(). Timers keep their phase: a
// 50 ms timer fires 20 times in 1000 ms.
void advance(uint32_t ms);
// Runs action when the virtual clock reaches now() + delayMs, from
// advance(), runMessageLoop() or a modal loop.
void schedule(uint32_t delayMs, std::function<void()> action);
// Milliseconds of virtual time since reset().
uint64_t now();
// tickCount() is origin + now(), wrapping at 2^32.
void setTickOrigin(uint32_t origin);
// The code of postQuit() until runMessageLoop() returns it.
std::optional<int32_t> quitCode();
// The accelerators used for keys while no runMessageLoop() runs (inside
// one, its own table is used); modal loops use none.
void setAccelerators(std::span<const Accelerator> accelerators);
// runMessageLoop() without a quit: nothing is queued and no timer or
// scheduled action is left (idle), or the virtual time limit passed.
inline constexpr int32_t loopIdleCode = -1000;
inline constexpr int32_t loopTimeLimitCode = -1001;
// Virtual time one runMessageLoop() may use; 1 hour unless set.
void setLoopTimeLimit(uint32_t ms);

// ---------------------------------------------------------------- input

// Input goes to the window under the point (or to the capture window), as
// a real system routes it: ncHitTest, setCursor (not under capture), then
// the mouse message, or the non-client one outside the client area. The
// setCursor message carries id = the hit-test code, from = the window under
// the cursor and value = the kind of the mouse message that follows; its
// default asks the parent first and then shows the arrow. A left press on
// the frame is followed as the system follows it: moving by the caption,
// sizing by the edges (getMinMaxInfo, then sizing), caption buttons acting
// on release over them, scroll arrows, pages and the thumb sending scroll
// requests. Each helper queues the input and then calls runUntilIdle().
enum class Button { left, right };
// client: client coordinates of window (negative or beyond its size reach
// its frame or other windows).
void mouseMove(WindowId window, Point client, uint32_t modifiers = 0);
void mouseDown(WindowId window, Point client, Button button = Button::left, uint32_t modifiers = 0);
void mouseUp(WindowId window, Point client, Button button = Button::left, uint32_t modifiers = 0);
void click(WindowId window, Point client, Button button = Button::left, uint32_t modifiers = 0);
// The same at a screen position.
void mouseMoveTo(Point screen, uint32_t modifiers = 0);
void mouseDownAt(Point screen, Button button = Button::left, uint32_t modifiers = 0);
void mouseUpAt(Point screen, Button button = Button::left, uint32_t modifiers = 0);
// delta: 120 a notch, positive away from the user; goes to the focus window.
void mouseWheel(int32_t delta, uint32_t modifiers = 0);
// A key pressed for the focus window (the active window when none has the
// focus), through the accelerators; Escape and Enter in a dialog close it
// or press its default button.
void keyDown(Key key, uint32_t modifiers = 0);
// The mouse buttons held (MouseKeys::left, MouseKeys::right).
uint32_t mouseButtons();

// Screen points of a window's parts, to press with the helpers above.
// part: caption, minimiseButton, maximiseButton, closeButton, or an edge
// or corner of the sizing frame.
Point windowPartPoint(WindowId window, HitTest part);
// part: lineUp and lineDown (the arrows), pageUp and pageDown (the track
// before and after the thumb), thumbTrack (the thumb's centre).
Point scrollBarPoint(WindowId window, ScrollBar bar, ScrollRequest part);

// The cursor last set with setCursor().
CursorId currentCursor();
// The text a toolbar's parent gave for the last tooltip shown.
std::string lastToolTip();

// ---------------------------------------------------------------- windows and images

std::vector<WindowId> allWindows(); // in creation order
std::vector<WindowId> childWindows(WindowId window);
WindowId activeWindow();
// The client rectangle in window coordinates (where presentSurface draws).
Rect clientAreaInWindow(WindowId window);
// The window's shown image with its visible children drawn over it, as a
// screen would show it; an empty surface for a window without an image.
Surface composedImage(WindowId window);
// The shown pixel (0x00RRGGBB) at a window coordinate, 0 outside.
uint32_t shownPixel(WindowId window, Point windowPoint);
// The rectangles presentSurface copied into window's client area (client
// coordinates) since the last call, in order, and forgets them. Inside
// paint a repaintsClient window's present is clipped to the rectangles
// that were invalidated, one entry for each.
std::vector<Rect> takePresentedRects(WindowId window);

// ---------------------------------------------------------------- scripted popups

enum class PopupKind { messageBox, dialog, saveFile, print, openFile };

// One thing the user does in a dialog, delayMs of virtual time after the
// previous step (or the dialog's start), while the dialog's loop runs.
struct DialogStep {
    enum class Kind { click, setCheck, setText, escape, call };
    Kind kind = Kind::click;
    uint32_t delayMs = 0;
    int32_t control = 0;  // click, setCheck, setText
    bool checked = false; // setCheck
    std::string text;     // setText: typed into an edit, cut at its limit
    std::function<void(WindowId dialog)> call; // call: a look inside the open dialog
};
DialogStep clickAfter(uint32_t delayMs, int32_t control);
DialogStep setCheckAfter(uint32_t delayMs, int32_t control, bool checked);
DialogStep typeAfter(uint32_t delayMs, int32_t control, std::string text);
DialogStep escapeAfter(uint32_t delayMs);
DialogStep callAfter(uint32_t delayMs, std::function<void(WindowId dialog)> call);

// An expected popup and its answer. Popups take the entries in order; a
// popup that does not match the first entry gets the safe default (message
// box: OK, or Cancel when it has one; dialog: closed as by Escape; file and
// print dialogs: cancelled) and leaves the entry in place.
struct ScriptEntry {
    PopupKind kind = PopupKind::messageBox;
    int32_t dialogId = 0;     // dialogs: the template's resource id; 0 matches any
    std::string textContains; // message boxes: part of the text; empty matches any
    uint32_t delayMs = 0;     // message boxes, file and print dialogs: time open before the answer
    DialogResult answer = DialogResult::ok;
    std::vector<DialogStep> steps;   // dialogs; when they end with the dialog open, Escape follows
    std::optional<std::string> path; // save and open file; empty: cancelled
    std::optional<PrinterPage> page; // print; empty: cancelled
};
void expect(ScriptEntry entry);
void expectMessageBox(DialogResult answer, std::string textContains = {});
void expectDialog(int32_t dialogId, std::vector<DialogStep> steps);
void expectSaveFile(std::optional<std::string> path);
void expectOpenFile(std::optional<std::string> path);
void expectPrint(std::optional<PrinterPage> page);
size_t scriptEntriesLeft();

struct PopupRecord {
    PopupKind kind = PopupKind::messageBox;
    WindowId window = noWindow;
    WindowId owner = noWindow;
    std::string text;    // message box text; dialog, file and print dialog title
    std::string caption; // message box caption
    MessageBoxButtons buttons = MessageBoxButtons::ok;
    int32_t dialogId = 0;
    Rect rect;            // screen, after the popup hook
    bool scripted = false; // answered by a script entry, not by the default
    int32_t result = 0;    // message box: the DialogResult; dialog: endDialog's result
    std::optional<std::string> path;
    std::optional<PrinterPage> page;
    SaveFileOptions saveOptions;
    OpenFileOptions openOptions;
    uint64_t openedAt = 0; // virtual time
    uint64_t closedAt = 0;
};
const std::vector<PopupRecord>& popupLog();

// Where a status bar's part lies, in the bar's client coordinates.
Rect statusPartRect(WindowId statusBar, int32_t part);

// ---------------------------------------------------------------- sound, printing, files, system

struct SoundRecord {
    SoundFormat format; // all zero when the sound was stopped
    std::vector<std::byte> samples; // empty: the sound was stopped
    uint64_t at = 0;
};
const std::vector<SoundRecord>& soundLog();

struct PrintedBlock {
    Rect srcRect;
    Rect pageRect;
};
struct PrintedText {
    FontSpec font;
    std::string text;
    Rect pageRect;
};
struct PrintedDocument {
    std::string name;
    PrinterPage page;
    std::vector<PrintedBlock> blocks;
    std::vector<PrintedText> texts;
    bool ended = false;
    // The page as printed: 32 bits per pixel, page size, white paper;
    // empty when page rendering is off.
    Surface image;
};
const std::vector<PrintedDocument>& printLog();
// The page a document is printed on when no print dialog chose one.
inline constexpr PrinterPage defaultPrinterPage{4800, 6600, 600, 600};
// Page images are large (4800 × 6600 is 127 MB); tests that only read the
// log may turn them off.
void setRenderPrintedPages(bool render);

void setScreenSize(Point size);
// pixelRatio() answers ratio (1 for one that is not a positive number);
// the metrics and the screen stay as they are.
void setPixelRatio(double ratio);
void setMemoryStatus(MemoryStatus status);
// The lines given to reportLine(), oldest first; nothing is written to the
// standard error stream.
const std::vector<std::string>& reportedLines();
// The windows a second start's request raised and activated, oldest first.
// Signals reach the routed window (routeProcessRequests) between messages.
const std::vector<WindowId>& raisedByRequest();
// documentsFolder() answers folder (nullopt: no documents folder).
void setDocumentsFolder(std::optional<std::string> folder);
// configFolder() answers folder; none until set.
void setConfigFolder(std::optional<std::string> folder);
// documentsFolder() looks the folder up as the real program does.
void useSystemDocumentsFolder();
void setTemporaryFolder(std::string folder);
// dataFolder() answers folder; until then (and for nullopt) it is empty.
void setDataFolder(std::optional<std::string> folder);
// executablePath() answers path instead of the running program's own.
void setExecutablePath(std::string path);
// The next n writeFileAtomically() or writeFile() calls fail without
// touching the file.
void failNextWrites(int n);
struct WriteRecord {
    std::string path;
    size_t bytes = 0;
    bool ok = false;
};
const std::vector<WriteRecord>& writeLog();

} // namespace headless
