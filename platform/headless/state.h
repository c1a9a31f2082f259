// state.h: the headless backend's tables and the helpers its files share.
#pragma once

#include "platform/common/common.h"
#include "platform/headless/headless.h"
#include "raster/rectSet.h"

#include <deque>
#include <map>
#include <memory>

namespace headless::detail {

enum class WindowKind { plain, dialog, control, toolbar, statusBar };

struct Window {
    WindowId id = noWindow;
    WindowId parent = noWindow;
    WindowKind kind = WindowKind::plain;
    uint32_t style = 0;
    // Screen coordinates for a top-level window, parent client coordinates
    // for a child; while minimised or maximised, normalRect keeps the
    // rectangle a restore returns to.
    Rect rect;
    Rect normalRect;
    std::string title;
    WindowProc proc = nullptr;
    int32_t controlId = 0;
    bool visible = false;
    bool enabled = true;
    bool minimised = false;
    bool maximised = false;
    bool maximisedBeforeMinimise = false;
    bool destroying = false;
    // Overlapped windows get their first size message when first shown.
    bool sizeSent = false;
    Point lastClientSize{-1, -1};

    ScrollInfo scroll[2];

    // Invalid area in client coordinates (its bounding box) and the frame.
    std::optional<Rect> invalid;
    // The invalid area as the rectangles it was made of (client
    // coordinates), meaningful while invalid is set; beginPaint moves them
    // to paintParts, where a repaintsClient window's presents are clipped,
    // as a window system clips a paint to its update region.
    RectSet invalidParts;
    RectSet paintParts;
    std::vector<Rect> presented; // see headless::takePresentedRects
    bool frameInvalid = false;
    bool inPaint = false;
    bool paintBegun = false;

    Surface image; // window-sized, what presentSurface has shown

    // Dialogs.
    DialogProc dialogProc = nullptr;
    void* dialogParameter = nullptr;
    bool dialogEnded = false;
    int32_t dialogResult = 0;
    int32_t dialogResourceId = 0;

    // Dialog controls.
    ControlKind controlKind = ControlKind::label;
    uint32_t controlStyle = 0;
    bool checked = false;
    int32_t editLimit = 0; // 0: no limit
    const Surface* controlImage = nullptr;
    bool buttonDown = false;

    // Toolbars.
    std::optional<common::Toolbar> toolbar;
    // A status bar's parts after the first (whose text is the title).
    std::vector<int32_t> statusWidths;
    std::vector<std::string> statusTexts;
    int32_t hotButton = -1; // the button whose tooltip was asked for last
};

struct Posted {
    WindowId window = noWindow;
    Message message;
};

struct RawInput {
    enum class Kind { move, down, up, wheel, key };
    Kind kind = Kind::move;
    Point screen;
    Button button = Button::left;
    uint32_t modifiers = 0;
    int32_t wheelDelta = 0;
    Key key = Key::none;
};

struct Timer {
    WindowId window = noWindow;
    int32_t id = 0;
    int32_t period = 0;
    uint64_t due = 0;
    uint64_t order = 0;
};

struct Scheduled {
    uint64_t due = 0;
    uint64_t order = 0;
    WindowId popup = noWindow; // a dialog's step, dropped when the dialog ends
    std::function<void()> action;
};

// A press on the frame that the system follows until the button goes up:
// moving, sizing, a caption button or a scroll bar.
struct Gesture {
    enum class Kind { none, move, size, captionButton, scrollArrow, scrollPage, scrollThumb };
    Kind kind = Kind::none;
    WindowId window = noWindow;
    HitTest part = HitTest::nowhere;
    Point start;     // screen position of the press
    Rect startRect;  // the window rectangle then (screen)
    ScrollBar bar = ScrollBar::vertical;
    ScrollRequest request = ScrollRequest::endScroll;
    int32_t thumbStartPosition = 0;
};

struct Backend {
    std::map<WindowId, std::unique_ptr<Window>> windows;
    WindowId nextWindow = 1;
    std::vector<WindowId> zOrder; // top-level windows, front first

    std::deque<Posted> posted;
    std::deque<RawInput> input;
    std::optional<int32_t> quit;

    uint64_t now = 0;
    uint32_t tickOrigin = 0;
    std::vector<Timer> timers;
    std::vector<Scheduled> scheduled;
    uint64_t order = 0;
    uint64_t loopTimeLimit = 3'600'000;

    std::vector<Accelerator> testAccelerators;
    const std::vector<Accelerator>* accelerators = nullptr; // the table in force
    int modalDepth = 0;

    WindowId capture = noWindow;
    WindowId focus = noWindow;
    WindowId active = noWindow;
    CursorId cursor = 0;
    std::map<CursorId, CursorImage> cursors;
    CursorId nextCursor = 3;
    Point cursorPosition{960, 540};
    uint32_t mouseButtons = 0;
    Gesture gesture;
    common::CaptionPress captionPress; // the last press on a caption, for double clicks
    std::string toolTip;
    WindowId hover = noWindow; // the window the mouse was last over

    Point screen{1920, 1080};
    double pixelRatio = 1;
    MemoryStatus memory{8ull << 30, 16ull << 30};
    bool systemDocuments = false;
    std::optional<std::string> documents;
    std::optional<std::string> config;
    std::optional<std::string> temporary;
    std::optional<std::string> data; // empty: no data folder, so no test touches the real one
    std::optional<std::string> executable;
    int failWrites = 0;
    std::vector<WriteRecord> writes;
    std::vector<std::string> locks;    // held through takeLock, released by reset()
    std::vector<std::string> reported; // reportLine
    WindowId routed = noWindow;        // routeProcessRequests
    bool pendingClose = false;         // a close request waiting for the window to take input
    WindowId popupAskedToClose = noWindow; // the popup closed for it, once
    std::vector<WindowId> raised;      // windows raised by a second start's request

    const PopupHook* hook = nullptr;
    std::deque<ScriptEntry> script;
    std::vector<PopupRecord> popups;
    std::vector<SoundRecord> sounds;
    std::vector<PrintedDocument> prints;
    std::optional<PrinterPage> printer;
    bool renderPages = true;
    bool documentOpen = false;
};

Backend& backend();
Window* findWindow(WindowId id);
bool isTopLevel(const Window& w);

// Frame metrics and geometry (windows.cpp).
using Insets = common::FrameInsets;
// The frame, caption and client edge, without the scroll bars.
Insets frameInsets(const Window& w);
// The client area in window coordinates.
Rect clientArea(const Window& w);
Rect windowScreenRect(const Window& w);
Point clientOrigin(const Window& w); // screen position of client (0, 0)
void notifyClientSize(WindowId window);
void invalidateFrame(WindowId window);
// The caption band in window coordinates (empty without a caption).
Rect captionRect(const Window& w);
Rect captionButtonRect(const Window& w, HitTest button);
// A scroll bar's rectangle in window coordinates (empty when hidden).
Rect scrollBarRect(const Window& w, ScrollBar bar);
Rect scrollThumbRect(const Window& w, ScrollBar bar);
void sendScroll(WindowId window, ScrollBar bar, ScrollRequest request, int32_t value);
HitTest defaultHitTest(const Window& w, Point screen);
void activateWindow(WindowId window);
WindowId topLevelOf(WindowId window);
bool isWithin(WindowId window, WindowId ancestor);
// Input reaches a window only when it and all its parents are enabled.
bool effectivelyEnabled(WindowId window);
// Keeps a top-level window's size within what its getMinMaxInfo allows,
// holding the right or bottom edge where a left or top edge was dragged.
Rect clampToTrackSize(WindowId window, Rect r, bool keepRight, bool keepBottom);
void bringToFront(WindowId window);
// The topmost visible, enabled window under a screen point (children
// included), or noWindow.
WindowId windowFromPoint(Point screen);
// Destroys without messages (reset()).
void forgetAllWindows();
// init runs on the new record before the hook and the create message.
WindowId createWindowOfKind(const WindowSpec& spec, WindowKind kind, const std::function<void(Window&)>& init = {});

// The message engine (messages.cpp).
intptr_t dispatch(WindowId window, const Message& message);
// Dispatches a message taken from the queue: a key matching an accelerator
// becomes its command.
void deliverQueued(WindowId window, const Message& message);
// One step of the queue: a posted message, an input event or a paint.
bool processOne();
// Runs the queue and the clock until done() holds; false when the loop
// had to give up (idle with nothing scheduled, or past its time limit).
enum class LoopEnd { done, quit, idle, timeLimit };
LoopEnd runLoop(const std::function<bool()>& done, bool stopAtQuit);
void dropMessagesFor(WindowId window);

// Painting (painting.cpp).
bool deliverOnePaint();
void ensureImage(Window& w);
void drawDefaultFrame(WindowId window);
void paintControl(WindowId window);

// Input (input.cpp).
void processInput(const RawInput& input);
bool gestureActive();

// Timers (timers.cpp).
void killTimersOf(WindowId window);
// The earliest timer or scheduled action due at or before limit; runs it
// with the clock moved to its due time. False when there is none.
bool fireNextDue(uint64_t limit);
uint64_t nextDue(); // UINT64_MAX when nothing is due ever
void scheduleFor(WindowId popup, uint64_t due, std::function<void()> action);
void dropScheduledFor(WindowId popup);

// Dialogs and controls (dialogs.cpp, controls.cpp).
intptr_t controlProc(WindowId window, const Message& message);
intptr_t toolbarProc(WindowId window, const Message& message);
intptr_t statusBarProc(WindowId window, const Message& message);
// A status bar's parts in its client coordinates, from the left.
std::vector<Rect> statusPartRects(const Window& bar);
void clickControl(WindowId control);
// Sends cancelMode where a gesture might run, before a popup takes over.
void cancelModes();
// Fills a window's image with the plain face of a dialog or control.
void fillFace(Window& w, const Rect& clientRect);

// Colours as pixels (0x00RRGGBB).
uint32_t colourPixel(SystemColour colour);

} // namespace headless::detail
