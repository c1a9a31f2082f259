// systemMenu.cpp: the menu of the main window's frame, drawn in the caption's colours, and the window commands it runs.
#include "shell/systemMenu.h"

#include "play/game.h"
#include "platform/common/common.h"
#include "raster/numeric.h"
#include "resources/archive.h"
#include "resources/resourceIds.h"
#include "shell/glyphText.h"
#include "shell/shell.h"
#include "shell/textFormat.h"

#include <algorithm>

namespace {

// The rows' text: a font of this many layout pixels, a gutter for the
// check mark as wide as a row is high, and room between the text and its
// key. The rows grow with the screen's pixel ratio, so do these.
constexpr double layoutTextPixels = 13.0;
constexpr int32_t layoutKeyGap = 24;
constexpr int32_t layoutRightPadding = 10;

int32_t devicePixels(double layout) { return roundNearest(layout * pixelRatio()); }

uint32_t pen(SystemColour c) { return pixelFromRgb(systemColour(c)); }

// The text may take one number (a %d field), given as argument.
MenuItem item(int32_t command, uint32_t text, bool enabled, bool checked = false, long long argument = 0)
{
    MenuItem m;
    m.command = command;
    m.text = formatText(loadString(text), {argument});
    // The key, when the text names one, goes to the right end of the row.
    if (const size_t tab = m.text.find('\t'); tab != std::string::npos) {
        m.shortcut = m.text.substr(tab + 1);
        m.text.resize(tab);
    }
    m.enabled = enabled;
    m.checked = checked;
    return m;
}

FontId menuFont(Shell& shell)
{
    if (shell.menuFont == noFont) {
        FontSpec spec;
        spec.height = -devicePixels(layoutTextPixels);
        spec.face = "Arial";
        spec.codePage = languageCodePage();
        shell.menuFont = createEmSquareFont(spec);
    }
    return shell.menuFont;
}

double textPixels() { return devicePixels(layoutTextPixels); }

double textScale(FontId font)
{
    const int32_t em = font != noFont ? fontEmSquare(font) : 0;
    return em > 0 ? textPixels() / em : 0.0;
}

// One line of text with its baseline at baseline, its left end at x (or
// its right end, rightAligned), in the colour given.
void drawText(Surface& target, FontId font, const std::string& utf8, int32_t x, int32_t baseline, uint32_t pixel,
              bool rightAligned)
{
    const double s = textScale(font);
    if (s <= 0.0 || utf8.empty())
        return;
    const std::string text = toCodePage(utf8, languageCodePage());
    const OutlineTextExtent e = measureOutlineText(font, text, s, s);
    if (e.width <= 0)
        return;
    const int32_t height = e.ascent + roundNearest(textPixels() * 0.3);
    Surface line;
    Surface colour;
    if (!createSurface(line, e.width + 2, height, 32) || !createSurface(colour, e.width + 2, height, 24))
        return;
    const int32_t left = rightAligned ? x - line.width : x;
    const int32_t top = baseline - e.ascent;
    const Rect area{left, top, left + line.width, top + line.height};
    Rect clipped;
    rectIntersect(clipped, area, surfaceRect(target));
    if (rectIsEmpty(clipped))
        return;
    copyRect(line, clipped.left - left, clipped.top - top, target, clipped);
    fillRect(colour, surfaceRect(colour), pixel);
    drawOutlineText(font, line, colour, text, 0, s, s);
    copyRect(target, clipped.left, clipped.top, line, offsetRect(clipped, -left, -top));
}

int32_t textWidth(FontId font, const std::string& utf8)
{
    const double s = textScale(font);
    if (s <= 0.0 || utf8.empty())
        return 0;
    return measureOutlineText(font, toCodePage(utf8, languageCodePage()), s, s).width + 2;
}

void checkMark(Surface& s, const Rect& row, uint32_t pixel)
{
    // A tick two layout pixels thick, centred in the gutter.
    const int32_t cx = row.left + row.height() / 2;
    const int32_t cy = row.top + row.height() / 2;
    const auto at = [](int32_t layout) { return devicePixels(layout); };
    for (int32_t d = 0; d < at(2); ++d) {
        drawLine(s, cx - at(4), cy - at(1) + d, cx - at(1), cy + at(2) + d, pixel);
        drawLine(s, cx - at(1), cy + at(2) + d, cx + at(5), cy - at(4) + d, pixel);
    }
}

} // namespace

MenuContext menuContext(const Game& game)
{
    const ShellState& s = game.shell;
    MenuContext c;
    c.style = windowStyle(s.mainWindow);
    c.maximised = isMaximised(s.mainWindow);
    c.minimised = isMinimised(s.mainWindow);
    c.paused = s.isPaused != 0;
    c.printing = s.isPrinting != 0;
    c.timeLimit = game.puzzle.spec.showStatusBar != 0;
    c.statusBarShown = s.statusBar != noWindow && isVisible(s.statusBar);
    c.soundOn = s.soundOn != 0;
    c.edgePiecesOnly = game.view.edgesOnly;
    c.newPuzzle = game.hooks.newPuzzle != nullptr;
    c.puzzles = game.hooks.puzzles != nullptr;
    c.startAgain = game.hooks.startAgain != nullptr;
    c.guide = game.hooks.guide != nullptr && game.hooks.guideLevel != nullptr;
    c.guideOn = game.view.guide.level > 0;
    c.guidePercent = game.shell.guidePercent;
    return c;
}

std::vector<MenuItem> systemMenuItems(const MenuContext& c)
{
    const bool normal = !c.maximised && !c.minimised;
    // Replacing or restarting the game, or changing the board's size, would
    // pull the board from under a pause effect or a print job.
    const bool free = !c.paused && !c.printing;
    return {
        item(CommandId::restoreWindow, StringId::menuRestore, c.maximised || c.minimised),
        item(CommandId::moveWindow, StringId::menuMove, !c.maximised),
        item(CommandId::sizeWindow, StringId::menuSize, (c.style & WindowStyle::sizingFrame) && normal),
        item(CommandId::minimiseWindow, StringId::menuMinimise, (c.style & WindowStyle::minimiseBox) && !c.minimised),
        item(CommandId::maximiseWindow, StringId::menuMaximise, (c.style & WindowStyle::maximiseBox) && !c.maximised),
        item(CommandId::closeWindow, StringId::menuClose, !c.printing),
        MenuItem{},
        item(CommandId::newPuzzle, StringId::menuNewPuzzle, c.newPuzzle && free),
        item(CommandId::puzzles, StringId::menuPuzzles, c.puzzles && free),
        item(CommandId::startAgain, StringId::menuStartAgain, c.startAgain && free),
        item(CommandId::showStatusBar, StringId::menuShowStatusBar, !c.timeLimit && free, c.timeLimit || c.statusBarShown),
        item(CommandId::sound, StringId::menuSound, true, c.soundOn),
        MenuItem{},
        item(CommandId::gatherEdgePieces, StringId::menuGatherEdgePieces, free),
        item(CommandId::edgePiecesOnly, StringId::menuEdgePiecesOnly, free, c.edgePiecesOnly),
        item(CommandId::gatherIntoView, StringId::menuGatherIntoView, free),
        item(CommandId::guide, StringId::menuGuide, c.guide && free, c.guideOn),
        item(CommandId::guideLevel, StringId::menuGuideLevel, c.guide && free, false, c.guidePercent),
        item(CommandId::keyboardPlay, StringId::keyboardPlay, free),
        MenuItem{},
        item(CommandId::about, StringId::menuAbout, !c.printing),
    };
}

void openSystemMenu(Game& game, Shell& shell, Point screen)
{
    const std::vector<MenuItem> items = systemMenuItems(menuContext(game));
    const FontId font = menuFont(shell);
    const int32_t gutter = common::menuRowHeight();
    int32_t width = 0;
    for (const MenuItem& m : items) {
        int32_t w = gutter + textWidth(font, m.text) + devicePixels(layoutRightPadding);
        if (!m.shortcut.empty())
            w += devicePixels(layoutKeyGap) + textWidth(font, m.shortcut);
        width = std::max(width, w);
    }
    openPopupMenu(game.shell.mainWindow, items, screen, width);
}

intptr_t paintSystemMenu(Game&, Shell& shell, WindowId menu)
{
    const std::optional<PopupMenuState> state = popupMenuState(menu);
    if (!state || state->size.x <= 0 || state->size.y <= 0)
        return 0;
    Surface image;
    if (!createSurface(image, state->size.x, state->size.y, 32))
        return 0;
    fillRect(image, surfaceRect(image), pen(SystemColour::buttonFace));
    // Raised, as the frame around the board.
    const int32_t one = devicePixels(1), two = devicePixels(2);
    common::fillRing(image, surfaceRect(image), 0, one, pen(SystemColour::light3d), pen(SystemColour::darkShadow));
    common::fillRing(image, surfaceRect(image), one, two, pen(SystemColour::buttonHighlight), pen(SystemColour::buttonShadow));

    const FontId font = menuFont(shell);
    // Capital letters stand about 0.72 of the font's pixels high: centred in the row.
    const int32_t capitals = roundNearest(textPixels() * 0.72);
    for (size_t i = 0; i < state->items.size() && i < state->rows.size(); ++i) {
        const MenuItem& m = state->items[i];
        const Rect& row = state->rows[i];
        if (m.command == 0) {
            // An etched line of two layout pixels across the middle.
            const int32_t y = row.top + devicePixels(common::menuSeparatorHeight / 2 - 1);
            const Rect line{row.left + one, y, row.right - one, y + one};
            fillRect(image, line, pen(SystemColour::buttonShadow));
            fillRect(image, offsetRect(line, 0, one), pen(SystemColour::buttonHighlight));
            continue;
        }
        const bool lit = static_cast<int32_t>(i) == state->highlighted;
        if (lit) {
            Surface band;
            if (createSurface(band, row.width(), row.height(), 32)) {
                shadeCaption(band, pen(SystemColour::activeCaption));
                copyRect(image, row.left, row.top, band, surfaceRect(band));
            }
        }
        const int32_t baseline = row.top + (row.height() + capitals) / 2;
        const int32_t textLeft = row.left + row.height();
        const int32_t keyRight = row.right - devicePixels(layoutRightPadding);
        const uint32_t ink = lit ? 0xFFFFFF : pen(SystemColour::windowText);
        if (!m.enabled) {
            // Greyed text is etched: a light copy one pixel down and right.
            drawText(image, font, m.text, textLeft + one, baseline + one, pen(SystemColour::buttonHighlight), false);
            drawText(image, font, m.shortcut, keyRight + one, baseline + one, pen(SystemColour::buttonHighlight), true);
        }
        const uint32_t pixel = m.enabled ? ink : pen(SystemColour::buttonShadow);
        drawText(image, font, m.text, textLeft, baseline, pixel, false);
        drawText(image, font, m.shortcut, keyRight, baseline, pixel, true);
        if (m.checked)
            checkMark(image, row, pixel);
    }
    presentSurface(menu, image, surfaceRect(image), {0, 0});
    return 1;
}

bool runWindowCommand(Game& game, int32_t id)
{
    const std::vector<MenuItem> items = systemMenuItems(menuContext(game));
    const auto it = std::find_if(items.begin(), items.end(), [id](const MenuItem& m) { return m.command == id; });
    const WindowId main = game.shell.mainWindow;
    switch (id) {
    case CommandId::restoreWindow:
    case CommandId::moveWindow:
    case CommandId::sizeWindow:
    case CommandId::minimiseWindow:
    case CommandId::maximiseWindow:
    case CommandId::closeWindow: break;
    default: return false;
    }
    // A command posted by a menu opened before the window's state changed
    // is checked against what the menu would offer now.
    if (it == items.end() || !it->enabled)
        return true;
    switch (id) {
    case CommandId::restoreWindow: showWindow(main, ShowCommand::restore); break;
    case CommandId::moveWindow: startWindowMove(main); break;
    case CommandId::sizeWindow: startWindowSize(main); break;
    case CommandId::minimiseWindow: showWindow(main, ShowCommand::minimised); break;
    case CommandId::maximiseWindow: showWindow(main, ShowCommand::maximised); break;
    case CommandId::closeWindow: {
        Message close;
        close.kind = MessageKind::close;
        postMessage(main, close);
        break;
    }
    default: break;
    }
    return true;
}
