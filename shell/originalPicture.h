// originalPicture.h: the small topmost window that shows the whole picture, kept in its aspect ratio.
#pragma once

#include "platform/platform.h"
#include "shell/shellRecords.h"

struct Game;

// CommandId::originalPicture: opens the window, or closes it when it is open. Nothing
// happens while the game is paused or when the puzzle does not allow it.
void toggleOriginalPicture(Game& game);

intptr_t originalPictureProc(WindowId window, const Message& message);

// What the window's frame adds to its client area: twice the sizing frame
// across, and twice the frame plus the small caption down.
Point originalFrameSize();
// The first client size: the picture's, halved until the window fits the
// screen across and then down.
Point originalClientSize(Point picture, Point screen, Point frame);
// Where the picture is drawn in a client area of that size: as large as
// fits with its aspect ratio kept, centred across or down.
Rect fittedPictureRect(Point client, Point picture);
// The sizing rule: the dragged edge or corner moves so that the client area
// keeps the picture's aspect ratio. rect is the proposed window rectangle.
void keepPictureAspect(Rect& rect, SizingEdge edge, Point picture, Point frame);
