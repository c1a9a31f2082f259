// printing.cpp: the print dialog, the fit question and the page of picture blocks under the caption.
#include "shell/printing.h"

#include "play/game.h"
#include "resources/archive.h"
#include "resources/formats.h"
#include "shell/centring.h"
#include "shell/shell.h"

#include <algorithm>
#include <cmath>

namespace {

// Prints the picture in two stages. printPicture gathers the choices: its own dialog, the printer
// dialog and, for an unstretched picture too large for the page, a question. printPage then loads
// a separate copy of the picture, measures the caption, and sends the blocks and the caption to
// the printer. Between them, pageLayout works out a fractional size and a whole-pixel origin,
// which pictureBlocks turns into page rectangles. The choices travel in theShell().printSettings,
// which the dialog procedure fills before the dialog ends.
constexpr int32_t blockPixels = 5;       // picture pixels along a block's side
constexpr double naturalDpi = 96.0;      // the picture's pixels an inch at its natural size
constexpr double captionInches = 0.2708333333333333; // 26/96 inch

// The dialog is gone once it ends, so its controls are read back before.
void readBackSettings(WindowId dialog, PrintSettings& settings)
{
    settings.printCaption = isDialogButtonChecked(dialog, PrintControl::captionBox);
    settings.stretchToPage = isDialogButtonChecked(dialog, PrintControl::stretchBox);
    settings.captionText = dialogItemText(dialog, PrintControl::captionEdit);
}

// A dialog larger than the screen gets a negative corner and overhangs both sides about equally.
void centreOnScreen(WindowId dialog)
{
    const Rect r = windowRect(dialog);
    const Point screen = screenSize();
    const int32_t left = (screen.x - r.width()) / 2;
    const int32_t top = (screen.y - r.height()) / 2;
    moveWindow(dialog, {left, top, left + r.width(), top + r.height()}, true);
}

intptr_t printDialogProc(WindowId dialog, const Message& m)
{
    PrintSettings& settings = theShell().printSettings;
    switch (m.kind) {
    case MessageKind::initDialog:
        // Every opening starts the same way, whatever was chosen last time.
        setDialogItemText(dialog, PrintControl::captionEdit, "");
        setEditLimit(dialog, PrintControl::captionEdit, captionLimit);
        // The box starts ticked over an empty text, and an empty text prints no caption, so
        // pressing OK at once prints the picture alone.
        checkDialogButton(dialog, PrintControl::captionBox, true);
        enableDialogItem(dialog, PrintControl::captionEdit, true);
        checkDialogButton(dialog, PrintControl::stretchBox, false);
        centreOnScreen(dialog);
        return 1;
    case MessageKind::command:
        switch (m.id) {
        case PrintControl::captionBox:
            enableDialogItem(dialog, PrintControl::captionEdit,
                             isDialogButtonChecked(dialog, PrintControl::captionBox));
            return 1;
        case static_cast<int32_t>(DialogResult::ok):
        case static_cast<int32_t>(DialogResult::cancel):
            readBackSettings(dialog, settings);
            // The command's id doubles as the dialog's result, which printPicture compares with
            // DialogResult::ok. Cancel has read the controls back too, but the next opening resets
            // them.
            endDialog(dialog, m.id);
            return 1;
        default: return 0;
        }
    case MessageKind::close:
        readBackSettings(dialog, settings);
        endDialog(dialog, static_cast<int32_t>(DialogResult::cancel));
        return 1;
    default: return 0;
    }
}

// trunc(v) as a page coordinate; absurd layouts stay within 32 bits.
int32_t pageCoordinate(double v)
{
    // The tests are negated so that a NaN ends here instead of reaching the cast, which is
    // undefined for NaN and for values outside 32 bits.
    if (!(v > -2147483648.0))
        return INT32_MIN;
    if (!(v < 2147483647.0))
        return INT32_MAX;
    return static_cast<int32_t>(std::trunc(v));
}

// The picture's edge after n pixels along an axis of length size drawn over
// extent page pixels.
int32_t blockEdge(double extent, int32_t n, int32_t size)
{
    // Each edge is worked out from the start of the axis, so truncation errors do not add up. With
    // extent 100 and size 30, the edges at 5, 10 and 15 are 16, 33 and 50: blocks 16, 17 and 17
    // wide.
    return pageCoordinate(extent * n / size);
}

} // namespace

FontSpec captionFont(const PrinterPage& page)
{
    FontSpec font;
    // Truncated: at 600 dots an inch the height is 162.
    font.height = static_cast<int32_t>(page.dpiY * captionInches);
    font.weight = 400;
    font.face = "Times New Roman";
    return font;
}

// The caption takes away height but no width, and a picture exactly as large as the space still
// fits.
bool pictureFitsPage(Point picture, const PrinterPage& page, int32_t captionHeight)
{
    // The same natural size as the page layout uses, so a picture that is
    // said to fit is never cut.
    return page.width >= picture.x * page.dpiX / naturalDpi &&
           page.height - captionHeight >= picture.y * page.dpiY / naturalDpi;
}

PageLayout pageLayout(Point picture, const PrinterPage& page, int32_t captionHeight, bool stretch)
{
    PageLayout layout;
    const double pw = page.width;
    const double ph = static_cast<double>(page.height) - captionHeight;
    // An empty picture, or a caption that leaves no room, gives the all-zero layout; this also
    // keeps zero out of the divisions below.
    if (picture.x <= 0 || picture.y <= 0 || !(pw > 0) || !(ph > 0))
        return layout;
    const double w = picture.x;
    const double h = picture.y;
    // A width of 960 at 600 dots an inch becomes 960 * 600 / 96 = 6000 page pixels.
    double f = w * page.dpiX / naturalDpi;
    double e = h * page.dpiY / naturalDpi;
    if (stretch) {
        // The picture's longer side fills the page first, and the two checks below shrink it if
        // the other side overflows. A 400 × 300 picture on 1000 × 600 starts as 1000 × 750 and
        // ends as 800 × 600.
        if (w > h) {
            f = pw;
            e = h * pw / w;
        } else {
            e = ph;
            f = w * ph / h;
        }
        if (f > pw) {
            f = pw;
            e = h * pw / w;
        }
        if (e > ph) {
            e = ph;
            f = w * ph / h;
        }
    }
    layout.f = f;
    layout.e = e;
    // A picture larger than the space starts at its left or top edge and runs off the far side,
    // rather than getting a negative origin.
    layout.x = f < pw ? pageCoordinate((pw - f) / 2) : 0;
    // Centred in the space below the caption, then moved down by the caption's height.
    layout.y = (e < ph ? pageCoordinate((ph - e) / 2) : 0) + captionHeight;
    return layout;
}

std::vector<PrintBlock> pictureBlocks(Point picture, const PageLayout& layout)
{
    std::vector<PrintBlock> blocks;
    if (picture.x <= 0 || picture.y <= 0)
        return blocks;
    // Rounded up: 12 pixels need 3 columns, the last 2 pixels wide.
    const int32_t columns = (picture.x + blockPixels - 1) / blockPixels;
    const int32_t rows = (picture.y + blockPixels - 1) / blockPixels;
    blocks.reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (int32_t px = 0; px < picture.x; px += blockPixels) {
        const int32_t px1 = std::min(px + blockPixels, picture.x);
        const int32_t left = layout.x + blockEdge(layout.f, px, picture.x);
        // The same formula gives the next column's left edge, so neighbouring blocks neither
        // overlap nor leave a gap.
        const int32_t right = layout.x + blockEdge(layout.f, px1, picture.x);
        for (int32_t py = 0; py < picture.y; py += blockPixels) {
            const int32_t py1 = std::min(py + blockPixels, picture.y);
            const int32_t top = layout.y + blockEdge(layout.e, py, picture.y);
            const int32_t bottom = layout.y + blockEdge(layout.e, py1, picture.y);
            blocks.push_back({{px, py, px1, py1}, {left, top, right, bottom}});
        }
    }
    return blocks;
}

bool printPage(Game& game, const PrinterPage& page, const PrintSettings& settings)
{
    // A picture of its own: the board view's stays as it is.
    Picture picture;
    picture.pictureFilePath = game.view.picture.pictureFilePath;
    if (!loadPicture(picture))
        return false;
    const Point size{picture.pictureInfo.width, picture.pictureInfo.height};
    // Set after the picture has loaded, so the early return above has no cursor to restore.
    setCursor(standardCursor(StandardCursor::wait));
    bool printed = false;
    if (startPrintDocument(loadString(StringId::displayName))) {
        const bool caption = settings.printCaption && !settings.captionText.empty();
        const FontSpec font = captionFont(page);
        // Zero without a caption, which leaves the whole page to the picture; a negative
        // measurement would move the picture up off the page.
        const int32_t captionHeight = caption ? std::max(printTextExtent(font, settings.captionText).y, 0) : 0;
        const PageLayout layout = pageLayout(size, page, captionHeight, settings.stretchToPage);
        const Surface source = pictureSurface(picture);
        for (const PrintBlock& block : pictureBlocks(size, layout)) {
            printStretched(source, block.picture, block.page);
            // The main window's own frame stays responsive; closing it waits.
            dispatchPendingMessages(game.shell.mainWindow, true);
        }
        if (caption)
            printText(font, settings.captionText, {0, 0, page.width, captionHeight});
        endPrintDocument();
        printed = true;
    }
    // The source surface was taken from this picture, so it is released after the last block.
    freePicture(picture);
    setCursor(standardCursor(StandardCursor::arrow));
    return printed;
}

void printPicture(Game& game)
{
    const WindowId main = game.shell.mainWindow;
    // A reference, so what the dialog procedure stores is seen here once the dialog ends.
    PrintSettings& settings = theShell().printSettings;
    // Russian has no dialog of its own; the loader falls back to English's.
    std::optional<DialogTemplate> dialog = parseDialog(loadResource(ResourceType::dialog, DialogId::print));
    if (!dialog)
        return;
    dialog->resourceId = DialogId::print;
    if (runModalDialog(main, *dialog, printDialogProc, &settings) != static_cast<int32_t>(DialogResult::ok))
        return;
    // Asked before the fit question, which needs the page's size and resolution.
    const std::optional<PrinterPage> page = printDialog(main);
    if (!page)
        return;
    if (!settings.stretchToPage) {
        const PictureInfo& info = game.view.picture.pictureInfo;
        const bool caption = settings.printCaption && !settings.captionText.empty();
        // Measured as in printPage, so the question and the layout allow for the same caption
        // height.
        const int32_t captionHeight = caption ? std::max(printTextExtent(captionFont(*page), settings.captionText).y, 0) : 0;
        if (!pictureFitsPage({info.width, info.height}, *page, captionHeight)) {
            switch (messageBoxCentred(main, loadString(StringId::fitToPageQuestion), MessageBoxButtons::yesNoCancel)) {
            // Changes the stored setting for the printPage call below; the dialog clears it at its
            // next opening.
            case DialogResult::yes: settings.stretchToPage = true; break;
            case DialogResult::no: settings.stretchToPage = false; break;
            default: return;
            }
        }
    }
    printPage(game, *page, settings);
}
