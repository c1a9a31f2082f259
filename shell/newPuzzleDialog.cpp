// newPuzzleDialog.cpp: a puzzle of the player's own picture: the picture, then its name, pieces, layout and time limit.
#include "shell/newPuzzleDialog.h"

#include "model/library.h"
#include "model/puzzleFile.h"
#include "model/puzzleLimits.h"
#include "play/game.h"
#include "resources/archive.h"
#include "resources/formats.h"
#include "resources/resourceIds.h"
#include "shell/centring.h"
#include "shell/shell.h"
#include "shell/switching.h"
#include "shell/textFormat.h"

#include <algorithm>
#include <charconv>
#include <random>

namespace {

// Lets the player turn a picture file into a puzzle file in the library. runNewPuzzleDialog
// prepares the picture and thumbnail, and lends its local NewPuzzle to newPuzzleProc through
// current for as long as the modal dialog runs. Changed input leads to update, which reads the
// controls afresh, redraws the preview and lets OK be pressed only when nothing is wrong. accept
// checks once more, writes the file and leaves its path in addedPath, and newPuzzleCommand then
// switches the game to it.
constexpr int32_t presets[] = {100, 300, 500, 1000, 2000};
// Matched to presets by index, so both arrays need the same length and order.
constexpr int32_t presetControls[] = {NewPuzzleControl::preset100, NewPuzzleControl::preset300, NewPuzzleControl::preset500,
                                      NewPuzzleControl::preset1000, NewPuzzleControl::preset2000};
constexpr int32_t firstPieces = 500;
constexpr int32_t firstMinutes = 30;
// Rounded down to whole minutes, so an accepted number of minutes times 60 cannot exceed
// maxTimeLimitSeconds.
constexpr int32_t maxMinutes = static_cast<int32_t>(maxTimeLimitSeconds / 60);
// What a game of a w × h picture holds at once, in bytes for each pixel:
// the decoded rows, the zoomed copy at 1:1 and the JPEG being decoded.
constexpr uint64_t bytesPerPicturePixel = 3 + 3 + 3;
constexpr uint32_t gridLinePixel = 0x00FFFFFF;

// The state of one open dialog. The picture and thumbnail are set before it opens; update renews
// grid and preview, and addedPath stays empty unless accept succeeds.
struct NewPuzzle {
    std::string picturePath;
    PreparedPicture picture;
    Surface thumbnail; // the picture at the preview's size, without the grid
    Surface preview;   // the thumbnail cut into the chosen grid
    // The room the preview control has, to which the thumbnail is made.
    Point previewSize;
    // Keeps the last grid found: a bad piece count leaves it and the preview as they were.
    Grid grid;
    std::string addedPath; // set once the puzzle file is written
};
// Points at a local of runNewPuzzleDialog, and is null whenever no dialog is running.
NewPuzzle* current = nullptr;

std::optional<int32_t> wholeNumber(const std::string& text)
{
    int32_t n = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no spaces and takes no plus sign, and the test of last refuses trailing
    // text, so "", " 12", "+12" and "12a" all give nothing, as does a number too large for 32
    // bits. "-5" does pass, so callers check the range.
    const auto [last, error] = std::from_chars(text.data(), end, n);
    if (error != std::errc() || last != end)
        return std::nullopt;
    return n;
}

// The file name without its folder and extension: the name a puzzle of it is first given.
std::string pictureName(const std::string& path)
{
    std::string name = path.substr(path.rfind('/') + 1);
    // Only the last extension goes: "lake.old.jpg" becomes "lake.old". A dot at the very start is
    // kept, as cutting there would leave an empty name.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

bool enoughMemory(const PreparedPicture& p)
{
    const MemoryStatus m = memoryStatus();
    // Widened before multiplying, because the product can pass 32 bits: 20000 × 20000 pixels at 9
    // bytes each need 3,600,000,000 bytes.
    const uint64_t need = static_cast<uint64_t>(p.width) * static_cast<uint64_t>(p.height) * bytesPerPicturePixel;
    return need <= m.availablePhysical + m.availablePageFile;
}

// Why the picture itself cannot be a puzzle; empty when it can.
std::string pictureProblem(const PreparedPicture& p)
{
    // Errors from preparing the picture come before the memory test, which is of use only for a
    // picture that could be read.
    switch (p.error) {
    case PictureError::none: break;
    case PictureError::tooLarge:
        return formatText(loadString(StringId::pictureTooLargeLine),
                          {static_cast<long long>(p.width), static_cast<long long>(p.height)});
    case PictureError::truncated: return loadString(StringId::pictureTruncated);
    default: return loadString(StringId::pictureUnreadable);
    }
    if (!enoughMemory(p))
        return loadString(StringId::pictureNeedsMemory);
    return {};
}

void drawPreview(NewPuzzle& n)
{
    // The thumbnail is empty when the picture failed or the preview has no room. The grid test
    // guards the divisions below.
    if (n.thumbnail.width == 0 || n.grid.columns < 1 || n.grid.rows < 1)
        return;
    const Surface& t = n.thumbnail;
    // Made at the first call and used again afterwards, since the thumbnail keeps its size while
    // the dialog is open.
    if (n.preview.width != t.width || n.preview.height != t.height)
        createSurface(n.preview, t.width, t.height, 32);
    if (n.preview.width == 0)
        return;
    // Begins from the clean thumbnail each time, which wipes out the lines of the grid drawn
    // before.
    for (int32_t y = 0; y < t.height; ++y)
        std::copy_n(surfaceRow(t, y), static_cast<size_t>(t.width) * 4, surfaceRow(n.preview, y));
    // A grid too fine to show as lines shows as none: the picture alone.
    if (t.width / n.grid.columns >= 3)
        for (int32_t c = 1; c < n.grid.columns; ++c) {
            // Multiplying before dividing keeps rounding errors from adding up: 7 columns over 200
            // pixels give lines at 28, 57, 85, 114, 142 and 171. Starting at 1 leaves the outer
            // edge without a line.
            const int32_t x = static_cast<int32_t>(int64_t{c} * t.width / n.grid.columns);
            fillRect(n.preview, {x, 0, x + 1, t.height}, gridLinePixel);
        }
    if (t.height / n.grid.rows >= 3)
        for (int32_t r = 1; r < n.grid.rows; ++r) {
            // Rows are judged apart from columns: 60 rows in 150 pixels leave 2 for each and are
            // not drawn, though the columns may be.
            const int32_t y = static_cast<int32_t>(int64_t{r} * t.height / n.grid.rows);
            fillRect(n.preview, {0, y, t.width, y + 1}, gridLinePixel);
        }
}

// Reads the controls again: the grid line, the preview, the problem line and
// OK follow. True when the puzzle can be made.
bool update(WindowId dialog, NewPuzzle& n)
{
    using namespace NewPuzzleControl;
    const bool limited = isDialogButtonChecked(dialog, timeLimitBox);
    enableDialogItem(dialog, timeLimit, limited);
    // There is one problem line, so the first fault found wins: picture, piece count, cell size,
    // name, then time limit. Each later test runs only while problem is empty.
    std::string problem = pictureProblem(n.picture);
    std::string gridLine;
    // The control's name must be qualified here, because the new variable already hides it within
    // its own initialiser.
    const std::optional<int32_t> pieces = wholeNumber(dialogItemText(dialog, NewPuzzleControl::pieces));
    if (problem.empty()) {
        if (!pieces || *pieces < 1 || *pieces > maxPieces) {
            problem = formatText(loadString(StringId::badPieceCount), {static_cast<long long>(maxPieces)});
        } else {
            const int32_t w = n.picture.width, h = n.picture.height;
            n.grid = gridForPieces(w, h, *pieces);
            // Tells the pieces the grid really has, columns times rows, rather than the number
            // typed. The cell size is rounded down: 1000 pixels over 30 columns show as 33.
            gridLine = formatText(loadString(StringId::newPuzzleGrid),
                                  {static_cast<long long>(n.grid.columns), static_cast<long long>(n.grid.rows),
                                   static_cast<long long>(n.grid.columns) * n.grid.rows,
                                   static_cast<long long>(w / n.grid.columns), static_cast<long long>(h / n.grid.rows)});
            // Cells that are too small block OK, but the grid line and the preview still appear,
            // so the player can see what the number led to.
            if (checkPuzzleShape(n.grid.columns, n.grid.rows, w, h) != PuzzleShapeError::none)
                problem = formatText(loadString(StringId::pictureTooSmallLine),
                                     {static_cast<long long>(minCellPixels), static_cast<long long>(minCellPixels)});
            drawPreview(n);
        }
    }
    if (problem.empty() && !validPuzzleName(dialogItemText(dialog, name)))
        problem = loadString(StringId::badPuzzleName);
    // The minutes are read only with the box ticked; bad text in the disabled field does not hold
    // up OK.
    if (problem.empty() && limited) {
        const std::optional<int32_t> minutes = wholeNumber(dialogItemText(dialog, timeLimit));
        if (!minutes || *minutes < 1 || *minutes > maxMinutes)
            problem = formatText(loadString(StringId::badTimeLimit), {static_cast<long long>(maxMinutes)});
    }
    setDialogItemText(dialog, grid, gridLine);
    setDialogItemText(dialog, NewPuzzleControl::problem, problem);
    // Null until a preview has been made, as with an unreadable picture.
    setDialogItemImage(dialog, preview, n.preview.width ? &n.preview : nullptr);
    enableDialogItem(dialog, ok, problem.empty());
    return problem.empty();
}

// Relies on update having just returned true, as accept sees to: the grid then fits the picture
// and the minutes are in range, so the fallback of 1 minute does not come into play.
PuzzleSpec specOf(WindowId dialog, const NewPuzzle& n)
{
    using namespace NewPuzzleControl;
    PuzzleSpec spec;
    spec.specSize = static_cast<uint32_t>(puzzleSpecBytes);
    spec.columns = static_cast<uint16_t>(n.grid.columns);
    spec.rows = static_cast<uint16_t>(n.grid.rows);
    // As tilvern-make gives them: a board with room around the picture, and the original picture at hand.
    spec.extendBoard = 1;
    spec.allowOriginalPicture = 1;
    spec.randomScatter = isDialogButtonChecked(dialog, randomLayout) ? 1 : 0;
    if (isDialogButtonChecked(dialog, timeLimitBox)) {
        // A time limit brings the status bar with it. 30 minutes are stored as 1800 seconds.
        spec.showStatusBar = 1;
        spec.timeLimitSeconds = static_cast<uint32_t>(wholeNumber(dialogItemText(dialog, timeLimit)).value_or(1)) * 60;
    } else {
        spec.timeLimitSeconds = defaultTimeLimitSeconds;
    }
    // Drawn anew for each puzzle, so the same picture and settings do not repeat a fixed seed.
    spec.seed = std::random_device{}();
    return spec;
}

void accept(WindowId dialog, NewPuzzle& n)
{
    // Checks the controls as they stand now and renews n.grid, which specOf reads next.
    if (!update(dialog, n))
        return;
    const AddedPuzzle added = addPuzzle(libraryFolder(), dialogItemText(dialog, NewPuzzleControl::name), specOf(dialog, n),
                                        n.picture.jpeg);
    // The dialog stays open with its input. The message lasts until the next update writes the
    // problem line again.
    if (added.error != LibraryError::none) {
        // Nothing was written; the player may change the name or try again.
        setDialogItemText(dialog, NewPuzzleControl::problem, loadString(StringId::cannotWritePuzzle));
        return;
    }
    // Must be set before the dialog ends with OK, because runNewPuzzleDialog returns it for that
    // result.
    n.addedPath = added.path;
    endDialog(dialog, static_cast<int32_t>(DialogResult::ok));
}

intptr_t newPuzzleProc(WindowId dialog, const Message& m)
{
    NewPuzzle* n = current;
    if (!n)
        return 0;
    using namespace NewPuzzleControl;
    switch (m.kind) {
    case MessageKind::initDialog: {
        setEditLimit(dialog, name, static_cast<int32_t>(maxPuzzleNameBytes));
        setDialogItemText(dialog, name, pictureName(n->picturePath));
        // Five characters here and four for the minutes also keep the numbers well inside 32 bits.
        setEditLimit(dialog, pieces, 5);
        setDialogItemText(dialog, pieces, std::to_string(firstPieces));
        setEditLimit(dialog, timeLimit, 4);
        setDialogItemText(dialog, timeLimit, std::to_string(firstMinutes));
        checkDialogButton(dialog, randomLayout, false);
        checkDialogButton(dialog, timeLimitBox, false);
        // Sets the grid, preview and OK button before the player touches anything, and shows at
        // once what is wrong with a picture that cannot be used.
        update(dialog, *n);
        return 1;
    }
    case MessageKind::command:
        // A preset only fills in the piece field; update then reads it just as it reads a typed
        // number.
        for (size_t i = 0; i < std::size(presets); ++i)
            if (m.id == presetControls[i]) {
                setDialogItemText(dialog, pieces, std::to_string(presets[i]));
                update(dialog, *n);
                return 1;
            }
        switch (m.id) {
        case NewPuzzleControl::name:
        case NewPuzzleControl::pieces:
        case NewPuzzleControl::timeLimit:
            // Other notifications from these fields count as handled but change nothing.
            if (m.value == editChangedNotification)
                update(dialog, *n);
            return 1;
        case randomLayout:
        case timeLimitBox: update(dialog, *n); return 1;
        case ok: accept(dialog, *n); return 1;
        case cancel: endDialog(dialog, static_cast<int32_t>(DialogResult::cancel)); return 1;
        default: return 0;
        }
    case MessageKind::close: endDialog(dialog, static_cast<int32_t>(DialogResult::cancel)); return 1;
    default: return 0;
    }
}

// The preview's size in pixels, from its rectangle in the template.
Point previewPixels(const DialogTemplate& t)
{
    const Point base = dialogBaseUnits();
    for (const DialogControl& c : t.controls)
        if (c.id == NewPuzzleControl::preview)
            return {c.rect.width() * base.x / 4 - 2, c.rect.height() * base.y / 8 - 2}; // inside the sunken edge
    // A template without the control gives 0 × 0, and the caller then makes no thumbnail.
    return {};
}

} // namespace

std::string runNewPuzzleDialog(WindowId owner, const std::string& picturePath)
{
    std::optional<DialogTemplate> t = parseDialog(loadResource(ResourceType::dialog, DialogId::newPuzzle));
    if (!t)
        return {};
    t->resourceId = DialogId::newPuzzle;
    NewPuzzle n;
    n.picturePath = picturePath;
    n.picture = preparePictureFile(picturePath);
    n.previewSize = previewPixels(*t);
    // A picture that failed gets no thumbnail, but the dialog still opens to tell the player why.
    if (n.picture.error == PictureError::none && n.previewSize.x > 0 && n.previewSize.y > 0)
        pictureThumbnail(n.picture.jpeg, n.previewSize, n.thumbnail);
    // Needed before runModalDialog, as the init message already reads it, and cleared afterwards
    // because n ends with this function.
    current = &n;
    centreNextPopup(owner);
    const int32_t result = runModalDialog(owner, *t, newPuzzleProc, nullptr);
    current = nullptr;
    return result == static_cast<int32_t>(DialogResult::ok) ? n.addedPath : std::string();
}

void newPuzzleCommand(Game& game)
{
    OpenFileOptions options;
    options.title = loadString(StringId::newPuzzlePictureTitle);
    options.filterName = loadString(StringId::pictureFilter);
    for (const char* extension : {"jpg", "jpeg", "png", "webp", "bmp", "tif", "tiff", "gif"}) {
        const std::string e = extension;
        std::string upper = e;
        // Works for the letters a to z only; an extension with a digit in it would be garbled.
        for (char& c : upper)
            c = static_cast<char>(c - 'a' + 'A');
        options.filterPatterns.push_back("*." + e);
        options.filterPatterns.push_back("*." + upper);
    }
    const WindowId main = game.shell.mainWindow;
    const std::optional<std::string> picture = openFileDialog(main, options);
    if (!picture)
        return;
    const std::string made = runNewPuzzleDialog(main, *picture);
    if (!made.empty())
        switchPuzzle(game, theShell(), made);
}
