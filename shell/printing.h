// printing.h: printing the whole picture on one page, at its natural size or stretched, under a caption.
#pragma once

#include "platform/platform.h"
#include "resources/resourceIds.h"
#include "shell/shellRecords.h"

#include <vector>

struct Game;

inline constexpr int32_t captionLimit = 60;

// CommandId::print: the print dialog, the printer, the fit question, the page.
// The board window sets isPrinting around it.
void printPicture(Game& game);

// Where the picture goes on a page: f × e page pixels (fractional) from
// (x, y); the caption, when printed, fills (0, 0, page width, captionHeight).
struct PageLayout {
    double f = 0;
    double e = 0;
    int32_t x = 0;
    int32_t y = 0;
};
// captionHeight is 0 when no caption is printed.
PageLayout pageLayout(Point picture, const PrinterPage& page, int32_t captionHeight, bool stretch);
// Whether the picture at its natural size (96 pixels an inch) fits the page
// below the caption.
bool pictureFitsPage(Point picture, const PrinterPage& page, int32_t captionHeight);
// The caption's font: Times New Roman, 26/96 inch high at the page's resolution.
FontSpec captionFont(const PrinterPage& page);

// One stretched copy of a block of picture pixels onto the page.
struct PrintBlock {
    Rect picture; // picture pixels, rows counted from the top
    Rect page;    // page pixels
};
// The picture cut into blocks of 5 × 5 pixels (narrower in the last column
// and row), column by column, laid edge to edge over the layout's
// rectangle: block edges fall on whole page pixels of the running position,
// so the blocks add up to the layout's size.
std::vector<PrintBlock> pictureBlocks(Point picture, const PageLayout& layout);

// Prints the page with the settings given, on the printer the print dialog
// chose: the picture from the decoded-picture file and the caption. False
// when nothing was printed (no picture, no document).
bool printPage(Game& game, const PrinterPage& page, const PrintSettings& settings);
