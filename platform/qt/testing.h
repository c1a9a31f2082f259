// testing.h: lets the Qt backend's tests drive it through real Qt events, without Qt types in the tests.
#pragma once

#include "platform/platform.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Everything here goes through Qt the way the window system's input does
// (QTest's window-level events, real key presses, real button clicks), so
// the tests cover the backend's own event translation.
namespace qtTesting {

enum class Mouse { press, move, release, doubleClick };
enum class Button { none, left, right };

// A mouse event at a screen point (device pixels), delivered to the
// top-level window that holds window, as the window system delivers it
// (implicit grabs, mouse capture and all).
void mouse(WindowId window, Mouse action, Button button, Point screen, uint32_t keyModifiers = 0);
void wheel(WindowId window, Point screen, int32_t delta, uint32_t keyModifiers = 0);
// A key press and release into the top-level window that holds window.
void key(WindowId window, Key key, uint32_t keyModifiers = 0, bool keypad = false);
// The same for a key of another keyboard layout: the layout's character
// (a Unicode code point, as Qt names such keys) on the key that sends the
// X keycode keycode.
void keyOfLayout(WindowId window, uint32_t character, uint32_t keycode, uint32_t keyModifiers = 0);
// Runs Qt's pending events; with a time, keeps running them that long.
void processEvents(int milliseconds = 0);

double devicePixelRatio(WindowId window);
// Resizes a top-level window the way the window manager does, behind the
// program's back (its window rectangle, screen coordinates), with the mouse
// held at pointer meanwhile (screen, device pixels), or else at the middle
// of the window.
void resizeAsWindowManager(WindowId window, const Rect& rect, std::optional<Point> pointer = std::nullopt);

bool scrollBarShown(WindowId window, ScrollBar bar);
Rect scrollBarRect(WindowId window, ScrollBar bar); // screen coordinates
enum class BarAction { lineUp, lineDown, pageUp, pageDown };
void scrollBarAction(WindowId window, ScrollBar bar, BarAction action);
// Presses the thumb, drags it through the positions and releases it.
void dragScrollThumb(WindowId window, ScrollBar bar, std::span<const int32_t> positions);
int32_t scrollBarValue(WindowId window, ScrollBar bar); // where the bar shows its thumb

WindowId activeModalPopup();
bool clickMessageBoxButton(WindowId popup, DialogResult button);
std::string messageBoxText(WindowId popup);
// The texts of every button in a popup (a message box, the file or print
// dialog), mnemonic marks included, in the order Qt keeps them.
std::vector<std::string> popupButtonTexts(WindowId popup);
bool pressKeyInPopup(WindowId popup, Key key);
bool closePopupWithCloseBox(WindowId popup);
bool clickDialogItem(WindowId dialog, int32_t id);
bool typeIntoDialogItem(WindowId dialog, int32_t id, std::string_view text);
bool acceptFileDialog(WindowId popup, std::string_view name);
// Whether the text a dialog's label, check box or button shows fits the
// control as the style draws it (a label of several lines as it breaks);
// false for any other control.
bool dialogItemTextFits(WindowId dialog, int32_t id);

// How many images the presents into windows that repaint their client area
// have drawn into Qt so far: the work of a present, whatever its region.
int presentDrawCalls();

// What Qt draws for a window or control at a client point (0x00RRGGBB).
uint32_t renderedPixel(WindowId window, Point client);
// The same drawn into an image with an alpha channel, as a compositor's
// buffer under Wayland is (0xAARRGGBB, alpha not multiplied in).
uint32_t renderedPixelWithAlpha(WindowId window, Point client);

// What the top-level window's backing store holds at a point of the window
// (window coordinates, device pixels), 0x00RRGGBB, as the screen is sent it;
// 0xFFFFFFFF where it holds nothing.
uint32_t storedPixel(WindowId topLevel, Point at);

bool showToolbarTip(WindowId toolbar, Point client);
std::string toolTipText();

// The cursor shape shown over window: a standard cursor's id, or the id
// given by createCursor when it is a created one; noCursor when unknown.
CursorId cursorShown(WindowId window);

// The top-level window the window system is told window belongs to (its
// transient parent: kept above it and placed with it), or noWindow.
WindowId ownerShownWith(WindowId window);
// Whether window is a popup of the window it belongs to, which even a
// Wayland compositor puts where the program says, beside that window.
bool isPopupOfOwner(WindowId window);
// How often a move or resize of a window was asked of the window manager
// or compositor so far.
int systemMovesAsked();
int systemResizesAsked();

int soundsStarted();
bool audioOutputAvailable();

} // namespace qtTesting
