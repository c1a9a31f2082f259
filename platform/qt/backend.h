// backend.h: the Qt backend's own records and helpers, shared by its files and seen by no other layer.
#pragma once

#include "platform/common/common.h"
#include "raster/rectSet.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QScrollBar>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QEventLoop;
class QPainter;

namespace qtBackend {

// What a window is made of decides who paints it and how input reaches it:
// plain windows and toolbars show their Surface, the status bar, dialog
// controls and popups are drawn by Qt itself.
enum class WindowKind { plain, toolbar, statusBar, dialog, dialogControl, popup };

using Margins = common::FrameInsets;

struct BarState {
    ScrollInfo info;
    bool shown = false;
    bool dragging = false; // the thumb is held: trackPosition follows it
    QPointer<QScrollBar> widget;
};

struct DialogState {
    DialogProc proc = nullptr;
    void* parameter = nullptr;
    int32_t result = 0;
    bool ended = false;
    QEventLoop* loop = nullptr;
};

// One piece of a window's shown image: a top-down image (Qt's own row
// order, so paintEvent draws it as it stands) over a rectangle of window
// coordinates.
struct ShownPart {
    Rect area;
    QImage image; // Format_RGB32, pixels 0x00RRGGBB; null until it is needed
};

// What a window shows, in window coordinates: the frame margins as four
// strips, and the inner part (the client area with the scroll bars) as one
// more. The inner part gets pixels only once something other than one
// colour is drawn there: the client area of a main window lies under its
// children and would otherwise hold a window-sized image nobody sees.
struct ShownImage {
    Point size;                     // the window's; 0 × 0 while there is no image
    std::array<ShownPart, 4> frame; // top, bottom, left, right
    ShownPart inner;
    uint32_t innerFill = 0;         // the colour of the inner part while it has no pixels
    bool innerKept = true;          // false for repaintsClient windows: never any pixels
    Surface snapshot;               // the whole image, built when a test asks for it
};

struct Window {
    WindowId id = noWindow;
    WindowId parent = noWindow; // parent of a child, owner of a top-level window
    WindowKind kind = WindowKind::plain;
    uint32_t style = 0;
    int32_t controlId = 0;
    WindowProc proc = nullptr;
    std::string title;
    bool enabled = true;
    bool destroying = false;

    // top covers the window rectangle (for a virtual frame only the client
    // area); client holds the children and receives client-area input.
    QPointer<QWidget> top;
    QPointer<QWidget> client;
    // Non-client margins in device pixels. With a virtual frame the window
    // manager draws the frame, and the margins are the nominal ones of our
    // metrics, so that window rectangles add up the way callers compute them.
    Margins nc;
    bool virtualFrame = false;
    // Window rectangle in device pixels: screen coordinates for a top-level
    // window, parent client coordinates for a child. Kept here rather than
    // recomputed from Qt so fractional device pixel ratios do not drift.
    Rect rect;
    // The rectangle of a top-level window the last time it was neither
    // minimised nor maximised: the placement's normal position.
    Rect normalRect;

    ShownImage shown;

    // Set while a repaintsClient window paints into a paint event (or a
    // snapshot): its presents go straight to the painter.
    struct DirectTarget {
        QPainter* painter = nullptr;
        double ratio = 1;  // device pixels per painter unit
        Point origin;      // the window point at the painter's (0, 0), device pixels
        QRegion region;    // what the painter may change, painter units
        // The painter's own pixels when a present can be copied straight
        // into them (see directImage), and where the painter's (0, 0) lies
        // there; null otherwise. copied gathers what presents put there.
        QImage* image = nullptr;
        QPoint offset;
        QRegion copied; // pixels of image
    } direct;
    // The rubber bands of a repaintsClient window (client coordinates), XORed
    // over every paint.
    std::vector<Rect> outlines;
    // What Qt asked such a window to paint while it was painting already:
    // asked for again once that paint (or the paint event around it) ends.
    QRegion owed;

    std::optional<Rect> invalid; // client coordinates
    // The rectangles invalid was made of, and those of the paint under way:
    // a paint outside Qt's paint event owes Qt only those, not the
    // rectangle around them.
    RectSet invalidParts;
    RectSet paintParts;
    bool inPaint = false;
    bool paintBegun = false; // beginPaint was called during the paint message being sent
    Rect paintRect;
    bool frameDirty = false; // an ncPaint is owed
    // What we asked Qt to repaint (widget coordinates, logical): a paint
    // event for anything else is an exposure and invalidates.
    QRegion requested;
    bool flushing = false;   // inside the paint event that pulls our paint messages
    QRegion flushRegion;     // what those messages presented meanwhile

    BarState bars[2];
    std::unique_ptr<common::Toolbar> toolbar;
    std::unique_ptr<DialogState> dialog;
    const Surface* image = nullptr; // the picture of an image control
    QPointer<QWidget> control;      // the Qt control inside: the status bar's text, a dialog item

    bool created = false; // create was sent: size messages may follow
    bool sizeSent = false;
    SizeType sentType = SizeType::restored;
    Point sentSize;
    std::optional<SizingEdge> systemResizeEdge; // the window manager resizes this window now
    std::optional<SizingEdge> managerCorner;    // the corner its own frame's resize moved last, until the mouse is ours
};

// ---------------------------------------------------------------- registry (registry.cpp)

Window* findWindow(WindowId id);
Window& addWindow(WindowKind kind);
void removeWindow(WindowId id);
std::vector<WindowId> childrenOf(WindowId id);   // in creation order
std::vector<WindowId> allWindows();              // in creation order
// The window a widget belongs to, walking up its parents; noWindow for foreign widgets.
WindowId windowOfWidget(const QObject* object);
void tagWidget(QWidget* widget, WindowId id);
bool isTopLevel(const Window& w);
Window* topLevelOf(WindowId id);
// A window that gets input: it and every ancestor enabled.
bool acceptsInput(WindowId id);

// Under Wayland the compositor places every top-level window and tells no
// client where any is: Qt reports each at (0, 0), so a window's screen
// coordinates are its own, and only a popup can be put beside its parent.
bool onWayland();
// How often the window manager or compositor has been asked to run a move
// or a resize of a window (whether it could or not): for the tests.
extern int systemMovesAsked;
extern int systemResizesAsked;

// ---------------------------------------------------------------- device pixels (registry.cpp)

double pixelRatio(const Window& w);
double pixelRatioOf(const QWidget* widget);
int32_t toDevice(double logical, double ratio);
int toLogical(int32_t device, double ratio);
QRect toLogical(const Rect& r, double ratio);
Rect toDevice(const QRect& r, double ratio);
Point toDevicePoint(QPointF p, double ratio);

// ---------------------------------------------------------------- geometry (windows.cpp)

Margins clientMargins(const Window& w); // frame plus the scroll bars shown
Rect clientRectOf(const Window& w);     // window coordinates
Point screenOrigin(const Window& w);    // the window rectangle's top-left corner on screen
// Places the widgets for w.rect and reacts to the change: shown image, exposed
// area, size message. fromQt: the rectangle came from Qt, do not set it back.
void applyGeometry(Window& w, const Rect& rect, bool fromQt);
void layoutInside(Window& w);
void sendSizeIfChanged(Window& w, bool force);
// Qt moved or resized a top-level widget or a child: adopt its geometry.
void adoptQtGeometry(Window& w);
void destroyWindowTree(WindowId id);
WindowId createWindowOfKind(const WindowSpec& spec, WindowKind kind);
Point widgetOrigin(const Window& w); // where the widget starts in window coordinates

// ---------------------------------------------------------------- messages (messages.cpp)

intptr_t deliver(WindowId id, const Message& m); // the procedure, or the default
// A keyDown that matches the running loop's accelerators becomes a command to target.
bool translateAccelerator(WindowId target, Key key, uint32_t modifiers);
void registerLoop(QEventLoop* loop);
void unregisterLoop(QEventLoop* loop);
bool quitRequested();
void enterModal();
void leaveModal();
// Dispatches Qt events now and then so a long job keeps the frame responsive.
void keepResponsive();

// ---------------------------------------------------------------- painting (painting.cpp)

bool ensureShownImage(Window& w);       // window-sized, preserving what it held
bool hasShownImage(const Window& w);
void markShown(Window& w, const Rect& windowArea); // schedule repaint of window coordinates
void paintShownImage(Window& w, QWidget* widget, const QRegion& region);
// Our pixels carry no alpha (0x00RRGGBB), and Qt copies 32-bit RGB images
// as they are: into a backing store with an alpha channel (a compositor's
// buffer under Wayland) they would come out transparent. Makes what the
// painter drew within region opaque there, its colours kept; nothing where
// the backing store has no alpha (X11).
void keepOpaque(QPainter& p, const QRegion& region);
// The images drawn so far into Qt's painter by presents into windows that keep no client pixels.
extern int presentDraws;
// Asks Qt to repaint part of the window (window coordinates).
void requestRepaint(Window& w, const Rect& windowArea);
void sendNcPaint(Window& w);
// Drawing on the shown image in window coordinates, clipped to it; none of
// these schedules a repaint (markShown does). Pixels are 0x00RRGGBB.
void copyToShown(Window& w, const Surface& src, const Rect& srcRect, Point dst, const Rect& clip);
void fillShown(Window& w, const Rect& area, uint32_t pixel);
// The shown pixels of a window area, top-down; face colour where the image does not reach.
QImage readShown(const Window& w, const Rect& area);
// Pixels of the shown image from a top-down ARGB/RGB32 image placed at (x, y) in window coordinates.
void blitImageToShown(Window& w, const QImage& image, Point at, const Rect& clip);

// ---------------------------------------------------------------- input (widgets.cpp, capture.cpp)

void handleMouseEvent(QWidget* receiver, QEvent* event);
void handleWheelEvent(QWidget* receiver, QEvent* event);
bool handleKeyEvent(QWidget* receiver, QEvent* event);
void sendCancelMode();            // to the capture window, which then loses capture
void noteCursorWidget(QWidget* widget);
void setQtCursorShape(Qt::CursorShape shape);
CursorId currentCursorId(); // the id last given to setCursor (noCursor for a frame's resize shapes)
void forgetWindowInput(WindowId id); // capture, cursor and drags of a window that goes away
Key keyFromQt(int qtKey, bool keypad);
uint32_t mouseKeysFromQt(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

// ---------------------------------------------------------------- non-client (nonClient.cpp)

HitTest defaultHitTest(const Window& w, Point screen);
// Mouse moves and releases while a move, resize or caption button drag runs; true when taken.
bool ncDragMouse(QEvent::Type type, Point globalDevice);
bool ncDragActive();
void ncCancelDrag(WindowId id);
void startNcLeftDown(Window& w, HitTest hit, Point screen);
// A move or size by the bottom-right corner begun with no button held (from a menu).
bool startDragWithoutPress(Window& w, bool size);
void drawDefaultFrame(Window& w);
// A resize the window manager made (before: the rectangle until then): offered to sizing.
void userResized(Window& w, const Rect& before);
Rect captionButtonRect(const Window& w, HitTest button); // window coordinates; empty when absent
MinMaxInfo minMaxOf(Window& w);                         // asks the procedure (getMinMaxInfo)
void applyQtLimits(Window& w, const MinMaxInfo& info);

// ---------------------------------------------------------------- scroll bars (scrollBars.cpp)

void createScrollBars(Window& w);
int32_t scrollBarExtent(const Window& w, ScrollBar bar);

// ---------------------------------------------------------------- timers (timers.cpp)

void killWindowTimers(WindowId id);

// ---------------------------------------------------------------- controls (controls.cpp)

intptr_t toolbarProc(WindowId window, const Message& message);
intptr_t statusBarProc(WindowId window, const Message& message);
bool showToolbarTip(Window& w, QPoint logicalPos, QPoint globalLogical);

// ---------------------------------------------------------------- dialogs (dialogs.cpp)

// What a dialog does with a message its procedure left alone.
intptr_t dialogDefault(WindowId dialog, const Message& m);

// ---------------------------------------------------------------- popups (popups.cpp)

// Offers a popup that is about to be shown to the hook and moves it to the answer.
void offerPopupToHook(Window& popup);
void popupGone(WindowId popup);
QWidget* ownerWidget(WindowId owner);
// Registers a Qt-made popup (message box, file or print dialog) as a window.
WindowId registerPopup(QWidget* widget, WindowId owner);

} // namespace qtBackend
