// shellRecords.h: what the original picture window and the print dialog leave behind for the rest of the run.
#pragma once

#include "platform/platform.h"

#include <string>

// Kept for the rest of the run: the open window, and where the user last
// left it (all zero until the window has been closed once).
struct OriginalPictureState {
    WindowId originalWindow = noWindow;
    Rect originalRect; // screen coordinates
};

// What the print dialog last said; kept for the rest of the run.
struct PrintSettings {
    bool printCaption = false;  // PrintControl::captionBox
    bool stretchToPage = false; // PrintControl::stretchBox, or the answer to the fit question
    std::string captionText;    // PrintControl::captionEdit, at most captionLimit characters
};
