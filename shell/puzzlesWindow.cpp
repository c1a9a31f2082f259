// puzzlesWindow.cpp: the carried puzzle and the library's, to open, rename, delete or add to.
#include "shell/puzzlesWindow.h"

#include "model/carriedPuzzle.h"
#include "model/library.h"
#include "model/puzzleFile.h"
#include "model/savedGame.h"
#include "play/game.h"
#include "play/savedGameFile.h"
#include "resources/archive.h"
#include "resources/formats.h"
#include "resources/resourceIds.h"
#include "shell/centring.h"
#include "shell/shell.h"
#include "shell/switching.h"
#include "shell/textFormat.h"

#include <ctime>

namespace {

// Shows a modal list of the carried puzzle and the library's, five rows to a page, and hands back
// the path picked with Open. puzzlesCommand saves the game, then runPuzzlesWindow fills a Puzzles
// state on its own stack and points current at it. puzzlesProc turns each button press into a
// change of that state, and show redraws the page from it. Adding, renaming and deleting change
// the library first and then rebuild the rows through list, so no reference to a row may be kept
// across that call. The switch to another puzzle waits until the window has closed.
constexpr int32_t rowsShown = 5;
// This table and the three below run in parallel: index i in each is a control of the same visible
// row, so their order must match.
constexpr int32_t thumbnailControls[rowsShown] = {PuzzlesControl::thumbnail1, PuzzlesControl::thumbnail2,
                                                  PuzzlesControl::thumbnail3, PuzzlesControl::thumbnail4,
                                                  PuzzlesControl::thumbnail5};
constexpr int32_t rowControls[rowsShown] = {PuzzlesControl::row1, PuzzlesControl::row2, PuzzlesControl::row3,
                                            PuzzlesControl::row4, PuzzlesControl::row5};
constexpr int32_t detailControls[rowsShown] = {PuzzlesControl::details1, PuzzlesControl::details2, PuzzlesControl::details3,
                                               PuzzlesControl::details4, PuzzlesControl::details5};
constexpr int32_t playedControls[rowsShown] = {PuzzlesControl::played1, PuzzlesControl::played2, PuzzlesControl::played3,
                                               PuzzlesControl::played4, PuzzlesControl::played5};

struct Row {
    LibraryEntry entry; // path empty: the carried puzzle
    Surface thumbnail;
    // Set before the picture is loaded, so one that fails is not tried again at every redraw. list
    // makes new rows, which try afresh.
    bool thumbnailTried = false;
};

struct Puzzles {
    std::string playing; // the puzzle file in play; empty: the carried one
    std::vector<Row> rows;
    // Index into rows, not into the page. Row 0 always exists because list puts the carried puzzle
    // there.
    int32_t selected = 0;
    // Stays a multiple of rowsShown: list rounds it down to one and the page buttons move it by
    // whole pages.
    int32_t first = 0;  // the first row shown
    Point thumbnailSize;
    std::optional<std::string> chosen; // set on Open: the puzzle to start ("" the carried one)
};
// The dialog procedure finds its state here, as runModalDialog is given no pointer to it. Null
// except while the window runs, so two such windows cannot be open at once.
Puzzles* current = nullptr;

Row carriedRow()
{
    // entry.path is left empty on purpose: the other functions recognise the carried puzzle by
    // that.
    Row r;
    const CarriedPuzzle carried = checkCarriedPuzzle(loadResource(ResourceType::puzzleSpec, PuzzleSpecId::carried),
                                                     loadResource(ResourceType::picture, PictureId::carried));
    LibraryEntry& e = r.entry;
    e.name = loadString(StringId::carriedPuzzleName);
    e.spec = carried.spec;
    // Needed before the saved game is read, since the largest size accepted for that file depends
    // on it.
    e.pieces = static_cast<int32_t>(e.spec.columns) * static_cast<int32_t>(e.spec.rows);
    if (const std::optional<std::string> documents = documentsFolder()) {
        const SavedGameSlot slot = savedGameSlot(*documents, executablePath(), e.spec);
        if (slot.exists) {
            e.savedGamePath = slot.path;
            if (const std::optional<std::vector<std::byte>> game = readFile(slot.path, savedGameLargestFile(e.pieces)))
                e.played = savedProgress(*game, e.spec);
            // Taken from the file itself, so a saved game that yields no progress still gets its
            // time.
            e.lastPlayed = fileModifiedTime(slot.path);
        }
    }
    return r;
}

// Rebuilds every row and selects the one whose path equals select. That string must not live
// inside p.rows, which is cleared first.
void list(Puzzles& p, const std::string& select)
{
    p.rows.clear();
    p.rows.push_back(carriedRow());
    for (LibraryEntry& e : listLibrary(libraryFolder(), documentsFolder()).puzzles) {
        Row r;
        r.entry = std::move(e);
        p.rows.push_back(std::move(r));
    }
    // Row 0 remains selected when no path matches, for instance when the file has gone. An empty
    // select finds the carried row, whose path is empty.
    p.selected = 0;
    for (size_t i = 0; i < p.rows.size(); ++i)
        if (p.rows[i].entry.path == select)
            p.selected = static_cast<int32_t>(i);
    // Opens the page holding the selection: row 7 gives 7 / 5 * 5 = 5, so rows 5 to 9 are shown.
    p.first = p.selected / rowsShown * rowsShown;
}

// "&" in a name is shown, not taken as a mnemonic.
std::string shownName(const std::string& name)
{
    std::string out;
    for (char c : name) {
        out.push_back(c);
        // "A & B" becomes "A && B", which the control draws with a single "&".
        if (c == '&')
            out.push_back('&');
    }
    return out;
}

std::string detailsLine(const LibraryEntry& e)
{
    const long long pieces = e.pieces;
    if (!e.played)
        return formatText(loadString(StringId::puzzleNotPlayed), {pieces});
    const long long seconds = e.played->playedMs / 1000;
    // The cast cuts off the fraction, and 0.29 * 100 is slightly below 29 in floating point; the
    // small addition keeps it from showing as 28. For the time, 3725 seconds give 1, 2 and 5.
    return formatText(loadString(StringId::puzzleSummary),
                      {pieces, static_cast<long long>(e.played->progress * 100 + 1e-9), seconds / 3600, seconds / 60 % 60,
                       seconds % 60});
}

std::string playedLine(const LibraryEntry& e)
{
    if (!e.lastPlayed)
        return {};
    const std::time_t t = static_cast<std::time_t>(*e.lastPlayed);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return {};
    // Room for any year an int can hold: ten digits and the twelve characters after them still fit
    // with the terminating zero.
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
    return formatText(loadString(StringId::puzzleLastPlayed), {std::string_view(when)});
}

// Loads the picture the first time its row is shown, so pages never visited cost nothing. The
// pointer leads into the row and dies with it at the next list; null means there is no picture.
const Surface* thumbnailOf(Row& r, Point size)
{
    if (!r.thumbnailTried) {
        r.thumbnailTried = true;
        if (r.entry.path.empty())
            pictureThumbnail(loadResource(ResourceType::picture, PictureId::carried), size, r.thumbnail);
        else
            pictureThumbnail(libraryPicture(r.entry), size, r.thumbnail);
    }
    return r.thumbnail.width ? &r.thumbnail : nullptr;
}

void show(WindowId dialog, Puzzles& p)
{
    using namespace PuzzlesControl;
    const int32_t count = static_cast<int32_t>(p.rows.size());
    for (int32_t i = 0; i < rowsShown; ++i) {
        const int32_t index = p.first + i;
        const bool here = index < count;
        // A last page may be part full: with 7 puzzles and first at 5, two rows are shown and
        // three hidden.
        for (int32_t id : {thumbnailControls[i], rowControls[i], detailControls[i], playedControls[i]})
            showWindow(dialogItem(dialog, id), here ? ShowCommand::normal : ShowCommand::hide);
        if (!here) {
            // Leaves no control holding the picture of the row it showed before.
            setDialogItemImage(dialog, thumbnailControls[i], nullptr);
            continue;
        }
        Row& r = p.rows[static_cast<size_t>(index)];
        setDialogItemText(dialog, rowControls[i], shownName(r.entry.name));
        checkDialogButton(dialog, rowControls[i], index == p.selected);
        setDialogItemText(dialog, detailControls[i], detailsLine(r.entry));
        setDialogItemText(dialog, playedControls[i], playedLine(r.entry));
        setDialogItemImage(dialog, thumbnailControls[i], thumbnailOf(r, p.thumbnailSize));
    }
    enableDialogItem(dialog, previousPage, p.first > 0);
    enableDialogItem(dialog, nextPage, p.first + rowsShown < count);
    // Counted from 1 for the reader: first at 5 of 7 puzzles gives 6, 7 and 7.
    setDialogItemText(dialog, page,
                      formatText(loadString(StringId::puzzlesPage),
                                 {static_cast<long long>(p.first + 1),
                                  static_cast<long long>(std::min(p.first + rowsShown, count)), static_cast<long long>(count)}));
    const LibraryEntry& chosen = p.rows[static_cast<size_t>(p.selected)].entry;
    // The carried puzzle and the one in play keep their names and files.
    const bool changeable = !chosen.path.empty() && chosen.path != p.playing;
    // The plain name, not shownName: renameChosen reads this text back and compares it with the
    // entry, so a doubled "&" would look like a new name.
    setDialogItemText(dialog, name, chosen.name);
    enableDialogItem(dialog, name, changeable);
    enableDialogItem(dialog, PuzzlesControl::renameButton, changeable);
    enableDialogItem(dialog, PuzzlesControl::deleteButton, changeable);
}

void tell(WindowId dialog, uint32_t text) { messageBoxCentred(dialog, loadString(text), MessageBoxButtons::ok); }

void renameChosen(WindowId dialog, Puzzles& p)
{
    // A copy, because list destroys the rows while entry.path is still needed to find the
    // selection again.
    const LibraryEntry entry = p.rows[static_cast<size_t>(p.selected)].entry;
    const std::string newName = dialogItemText(dialog, PuzzlesControl::name);
    if (newName == entry.name)
        return;
    if (!validPuzzleName(newName)) {
        tell(dialog, StringId::badPuzzleName);
        return;
    }
    const AddedPuzzle renamed = renamePuzzle(entry, newName, documentsFolder());
    if (renamed.error != LibraryError::none)
        tell(dialog, StringId::cannotRenamePuzzle);
    // Runs after a failure too, so the rows match the library as it now is; the old path then
    // keeps its selection.
    list(p, renamed.error == LibraryError::none ? renamed.path : entry.path);
    show(dialog, p);
}

void deleteChosen(WindowId dialog, Puzzles& p)
{
    const LibraryEntry entry = p.rows[static_cast<size_t>(p.selected)].entry;
    const std::string question = formatText(loadString(StringId::deletePuzzleQuestion), {std::string_view(entry.name)});
    // Anything but yes, cancelling included, leaves the puzzle alone.
    if (messageBoxCentred(dialog, question, MessageBoxButtons::yesNoCancel) != DialogResult::yes)
        return;
    if (deletePuzzle(entry) != LibraryError::none)
        tell(dialog, StringId::cannotDeletePuzzle);
    // The deleted path can no longer be selected, so the selection returns to the puzzle in play.
    list(p, p.playing);
    show(dialog, p);
}

void addFile(WindowId dialog, Puzzles& p)
{
    OpenFileOptions options;
    options.title = loadString(StringId::addPuzzleFileTitle);
    options.filterName = loadString(StringId::puzzleFilesFilter);
    std::string pattern = "*";
    pattern.append(puzzleFileExtension);
    options.filterPatterns = {pattern};
    const std::optional<std::string> path = openFileDialog(dialog, options);
    if (!path)
        return;
    // One byte over the limit is asked for, so that a file that is too long can be told from one
    // of exactly the largest size.
    const std::optional<std::vector<std::byte>> bytes = readFile(*path, maxPuzzleFileBytes + 1);
    // Oversized or unread files are not parsed. The default PuzzleFile only fills the gap, which
    // is why the next test checks the bytes again besides its error.
    const PuzzleFile file = bytes && bytes->size() <= maxPuzzleFileBytes ? readPuzzleFile(*bytes) : PuzzleFile{};
    if (!bytes || bytes->size() > maxPuzzleFileBytes || file.error != PuzzleFileError::none) {
        messageBoxCentred(dialog, formatText(loadString(StringId::notPuzzleFile), {std::string_view(*path)}),
                          MessageBoxButtons::ok);
        return;
    }
    const AddedPuzzle added = addPuzzle(libraryFolder(), file.name, file.carried.spec, file.picture);
    if (added.error != LibraryError::none) {
        tell(dialog, StringId::cannotAddPuzzle);
        return;
    }
    list(p, added.path);
    show(dialog, p);
}

// An index outside the rows keeps the old selection, but the page is redrawn all the same.
void select(WindowId dialog, Puzzles& p, int32_t index)
{
    if (index >= 0 && index < static_cast<int32_t>(p.rows.size()))
        p.selected = index;
    show(dialog, p);
}

// Returns 1 for a message it has dealt with and 0 for the rest.
intptr_t puzzlesProc(WindowId dialog, const Message& m)
{
    Puzzles* p = current;
    if (!p)
        return 0;
    using namespace PuzzlesControl;
    switch (m.kind) {
    case MessageKind::initDialog:
        setEditLimit(dialog, name, static_cast<int32_t>(maxPuzzleNameBytes));
        show(dialog, *p);
        return 1;
    case MessageKind::command:
        for (int32_t i = 0; i < rowsShown; ++i)
            if (m.id == rowControls[i]) {
                // The control gives the place on the page, first the page's start: the third row
                // with first at 5 is index 7.
                select(dialog, *p, p->first + i);
                return 1;
            }
        switch (m.id) {
        case previousPage:
            p->first = std::max(0, p->first - rowsShown);
            // Paging also moves the selection to the top row, so the checked row is always on the
            // page shown.
            select(dialog, *p, p->first);
            return 1;
        case nextPage:
            if (p->first + rowsShown < static_cast<int32_t>(p->rows.size()))
                p->first += rowsShown;
            select(dialog, *p, p->first);
            return 1;
        case PuzzlesControl::renameButton: renameChosen(dialog, *p); return 1;
        case PuzzlesControl::deleteButton: deleteChosen(dialog, *p); return 1;
        case PuzzlesControl::addButton: addFile(dialog, *p); return 1;
        case PuzzlesControl::openButton:
            // Set by Open alone; closing the window any other way leaves chosen without a value.
            p->chosen = p->rows[static_cast<size_t>(p->selected)].entry.path;
            endDialog(dialog, static_cast<int32_t>(DialogResult::ok));
            return 1;
        case PuzzlesControl::closeButton: endDialog(dialog, static_cast<int32_t>(DialogResult::cancel)); return 1;
        default: return 0;
        }
    case MessageKind::close: endDialog(dialog, static_cast<int32_t>(DialogResult::cancel)); return 1;
    default: return 0;
    }
}

Point thumbnailPixels(const DialogTemplate& t)
{
    const Point base = dialogBaseUnits();
    for (const DialogControl& c : t.controls)
        if (c.id == PuzzlesControl::thumbnail1)
            return {c.rect.width() * base.x / 4 - 2, c.rect.height() * base.y / 8 - 2}; // inside the sunken edge
    return {};
}

} // namespace

std::optional<std::string> runPuzzlesWindow(WindowId owner, const std::string& playing)
{
    std::optional<DialogTemplate> t = parseDialog(loadResource(ResourceType::dialog, DialogId::puzzles));
    if (!t)
        return std::nullopt;
    t->resourceId = DialogId::puzzles;
    Puzzles p;
    p.playing = playing;
    p.thumbnailSize = thumbnailPixels(*t);
    // The rows and the thumbnail size must be ready before the dialog runs, as its first message
    // already calls show.
    list(p, playing);
    current = &p;
    centreNextPopup(owner);
    runModalDialog(owner, *t, puzzlesProc, nullptr);
    // p is about to go out of scope, so the procedure must not reach it any more.
    current = nullptr;
    return p.chosen;
}

void puzzlesCommand(Game& game)
{
    Shell& shell = theShell();
    // The list shows the game in play as it stands now.
    saveGame(game);
    const std::optional<std::string> chosen = runPuzzlesWindow(game.shell.mainWindow, shell.puzzleFilePath);
    // Opening the puzzle already in play changes nothing, so its game simply goes on.
    if (chosen && *chosen != shell.puzzleFilePath)
        switchPuzzle(game, shell, *chosen);
}
