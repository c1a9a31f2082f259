// centring.h: popups centred over a window, and the message boxes that open so.
#pragma once

#include "platform/platform.h"

#include <string_view>

// A message box with the display name as caption, centred over owner.
DialogResult messageBoxCentred(WindowId owner, std::string_view text, MessageBoxButtons buttons);
// Centres the next popup that opens over reference, kept on the screen.
void centreNextPopup(WindowId reference);
// Where a popup of rect's size goes when centred over reference: the right
// and bottom screen edges win over the left and top ones.
Rect centredOver(const Rect& reference, const Rect& popup, Point screen);
