// mainWindow.cpp: the main window's messages: layout, the size lock while paused, closing, minimising.
#include "shell/shell.h"

#include "play/boardWindow.h"
#include "platform/common/common.h"
#include "resources/archive.h"
#include "resources/resourceIds.h"
#include "shell/centring.h"
#include "shell/clock.h"
#include "shell/systemMenu.h"
#include "shell/textFormat.h"

namespace {

// Handles the main window's messages: mainWindowProc answers a message itself or breaks out of its
// switch to the default procedure. Size changes update the pause state and then place toolbar,
// board and status bar, while a drag during a pause is bent back to the locked size. Commands are
// tried as window commands first and go to the board after that. Save problems are written to
// standard error, and one of them is also posted back to this window, which opens a box when the
// message arrives.
constexpr int32_t minimumTrackSize = 200;

// The main window's own message: the player is to hear that the game
// cannot be saved, once the window is up and the join that failed is done.
constexpr int32_t cannotSaveNotice = 1;

// A path without a slash comes back whole, because rfind then gives npos and substr takes
// everything.
std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The program's name as the lines on standard error begin with it.
std::string programName()
{
    const std::string path = executablePath();
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    return path.substr(path.rfind('/') + 1);
}

void onSize(Game& game, const Message& m)
{
    ShellState& s = game.shell;
    if (static_cast<SizeType>(m.id) == SizeType::minimised) {
        // Minimising counts as a pause for the clock only.
        if (!s.wasMinimised) {
            // Only the first minimise message may store the old state. A second one would store
            // the 1 set below, and the game would stay paused after the window is restored.
            s.pausedBeforeMinimise = s.isPaused;
            s.isPaused = 1;
            s.wasMinimised = 1;
        }
    } else {
        if (s.wasMinimised) {
            s.wasMinimised = 0;
            // Starts the clock again from the time already played and the present tick, so the
            // minutes spent minimised are not counted.
            s.clockStart = {s.elapsedMs, tickCount()};
            s.isPaused = s.pausedBeforeMinimise;
        }
        // Tested after the old pause state is back, so a window restored into a real pause loses
        // its maximise box, and one paused only by minimising keeps it.
        if (static_cast<SizeType>(m.id) == SizeType::restored && s.isPaused) {
            setWindowStyle(s.mainWindow, windowStyle(s.mainWindow) & ~WindowStyle::maximiseBox);
            redrawFrame(s.mainWindow);
        }
    }
    layOutChildren(game);
}

// While paused the window keeps the size it had when the pause began: the
// dragged edge follows the opposite one.
void lockSize(const Game& game, const Message& m)
{
    // The rectangle is changed in place through the message. With a locked size of 800 × 600,
    // dragging the left edge while right is 1000 puts left back at 200; a corner corrects both
    // directions.
    Rect& r = *static_cast<Rect*>(m.data);
    const Rect& locked = game.shell.lockedRect;
    const int32_t w = locked.width();
    const int32_t h = locked.height();
    switch (static_cast<SizingEdge>(m.id)) {
    case SizingEdge::left: r.left = r.right - w; break;
    case SizingEdge::right: r.right = r.left + w; break;
    case SizingEdge::top: r.top = r.bottom - h; break;
    case SizingEdge::bottom: r.bottom = r.top + h; break;
    case SizingEdge::topLeft: r.left = r.right - w; r.top = r.bottom - h; break;
    case SizingEdge::topRight: r.right = r.left + w; r.top = r.bottom - h; break;
    case SizingEdge::bottomLeft: r.left = r.right - w; r.bottom = r.top + h; break;
    case SizingEdge::bottomRight: r.right = r.left + w; r.bottom = r.top + h; break;
    }
}

} // namespace

void layOutChildren(Game& game)
{
    const ShellState& s = game.shell;
    const Rect client = clientRect(s.mainWindow);
    // Stays 0 for a missing or hidden status bar, so the board gets the full height and the bar is
    // not moved. With a client of 800 × 600 and a bar 20 high, the board ends at 580 and the bar
    // fills 580 to 600.
    int32_t statusHeight = 0;
    if (s.statusBar != noWindow && isVisible(s.statusBar))
        statusHeight = windowRect(s.statusBar).height();
    if (s.toolbarWindow != noWindow) {
        // Just inside the board's client edge, where the board's image begins.
        const Rect t = windowRect(s.toolbarWindow);
        const int32_t edge = common::layoutPixels(2);
        moveWindow(s.toolbarWindow, {edge, edge, edge + t.width(), edge + t.height()}, true);
    }
    if (s.boardWindow != noWindow)
        moveWindow(s.boardWindow, {0, 0, client.width(), client.height() - statusHeight}, true);
    if (statusHeight)
        moveWindow(s.statusBar, {0, client.height() - statusHeight, client.width(), client.height()}, true);
}

void tellSaveProblem(Game& game, SaveProblem problem)
{
    const SaveFile& save = game.save;
    switch (problem) {
    case SaveProblem::cannotSave: {
        reportLine(programName() + ": the game cannot be saved in " + folderOf(save.savePath));
        // Posted, not shown here: the box opens when the message loop gets to it, after the caller
        // has returned.
        Message m;
        m.kind = MessageKind::user;
        m.id = cannotSaveNotice;
        postMessage(game.shell.mainWindow, m);
        break;
    }
    case SaveProblem::cannotSaveAtExit:
        reportLine(programName() + ": the game could not be saved in " + folderOf(save.savePath));
        break;
    case SaveProblem::refusedKept:
        reportLine(programName() + ": the saved game " + save.savePath + " could not be loaded; it is kept as " +
                   save.refusedPath);
        break;
    }
}

intptr_t mainWindowProc(WindowId window, const Message& m)
{
    Game& game = theGame();
    Shell& shell = theShell();
    switch (m.kind) {
    case MessageKind::destroy:
        postQuit(0);
        return 0;
    case MessageKind::size:
        onSize(game, m);
        return 0;
    case MessageKind::activate:
        // Passes the focus on to the board, so that keys go there. Deactivation, or activation
        // before the board exists, takes the default path.
        if (m.value && game.shell.boardWindow != noWindow) {
            setFocus(game.shell.boardWindow);
            return 0;
        }
        break;
    case MessageKind::close:
        if (game.shell.isPrinting)
            return 0; // a print job is running: closing would pull the picture away
        break;
    case MessageKind::getMinMaxInfo: {
        // The default goes first, so that it cannot overwrite the minimum set below, and the other
        // limits keep what it gave them.
        defaultWindowProc(window, m);
        auto* info = static_cast<MinMaxInfo*>(m.data);
        info->minTrackSize = {minimumTrackSize, minimumTrackSize};
        return 0;
    }
    case MessageKind::eraseBackground: {
        const auto* request = static_cast<const EraseRequest*>(m.data);
        if (request && request->window == game.shell.toolbarWindow)
            return paintToolbar(game, shell.toolbar, request->window);
        // The noWindow test keeps a request without a window from matching when popupMenuWindow
        // has no menu to name.
        if (request && request->window != noWindow && request->window == popupMenuWindow())
            return paintSystemMenu(game, shell, request->window);
        break;
    }
    case MessageKind::notify:
        if (onToolbarNotify(game, m))
            return 0;
        break;
    case MessageKind::ncPaint:
        paintFrame(game, shell);
        return 0;
    case MessageKind::ncActivate:
        // Stored before painting, since paintCaption gets no message to read the state from.
        game.shell.captionActive = m.value;
        paintCaption(game, shell);
        return 1;
    case MessageKind::systemMenu:
        openSystemMenu(game, shell, {m.x, m.y});
        return 0;
    case MessageKind::command: {
        if (runWindowCommand(game, m.id))
            return 0;
        Message forward = m;
        // A nonzero answer means that the board did not take the command, and only then does the
        // default procedure see it.
        if (sendMessage(game.shell.boardWindow, forward) != 0)
            return defaultWindowProc(window, m);
        return 0;
    }
    case MessageKind::sizing:
        if (!game.shell.isPaused)
            return 0;
        // Returning 1 tells the sender that the rectangle was changed; the 0 above leaves the drag
        // as it is.
        lockSize(game, m);
        return 1;
    case MessageKind::queryNewPalette:
    case MessageKind::paletteChanged:
        sendMessage(game.shell.boardWindow, m);
        return 0;
    case MessageKind::user:
        if (m.id == cannotSaveNotice) {
            const std::string folder = folderOf(game.save.savePath);
            messageBoxCentred(window, formatText(loadString(StringId::cannotSave), {std::string_view(folder)}),
                              MessageBoxButtons::ok);
            return 0;
        }
        break;
    default: break;
    }
    return defaultWindowProc(window, m);
}
