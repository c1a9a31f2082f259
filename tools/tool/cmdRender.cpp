// cmdRender.cpp: the board as the player would see it, rendered without a window into an image file.
#include "tools/tool/args.h"
#include "tools/tool/commands.h"

#include "model/bmpFile.h"
#include "model/cut.h"
#include "model/pictureConversion.h"
#include "model/savedGame.h"
#include "model/scatter.h"
#include "platform/platform.h"
#include "raster/numeric.h"
#include "render/boardView.h"
#include "render/pngFile.h"
#include "resources/archive.h"
#include "resources/resourceIds.h"
#include "shell/sequences.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "tilvern-tool render: %s\n", message.c_str());
    return 1;
}

// Temporary files of one run, removed however the run ends.
struct TemporaryFiles {
    // Add a path as soon as its file exists, or an early return in between would leave the file
    // behind. Do not copy this object: the copy's destructor would remove the same files while the
    // first still needs them.
    std::vector<std::string> paths;
    ~TemporaryFiles()
    {
        for (const std::string& p : paths)
            removeFile(p);
    }
};

// The selection holds whole groups, each from its back-most member to its front-most.
void selectGroup(Puzzle& puzzle, Piece& piece)
{
    Piece* back = backOfGroup(piece);
    // The last piece in the selection has no selectNext, so a piece is already selected if it has
    // a successor or is the tail. Without the tail test, naming a lone piece twice would link it
    // to itself, and walking the selection would never end.
    if (back->selectNext || back == puzzle.selectionTail)
        return;
    // Walks towards the front and stops at the first piece of another group, which relies on a
    // group's members being adjacent in the z order.
    for (Piece* p = back; p && p->group == piece.group; p = p->zPrev) {
        if (puzzle.selectionTail)
            puzzle.selectionTail->selectNext = p;
        else
            puzzle.selectionHead = p;
        puzzle.selectionTail = p;
    }
}

bool writeImage(const std::string& path, const Surface& image)
{
    // The length is tested first, because end() - 4 on a shorter path would point before its
    // start. Only the path's characters are lowered, so ".BMP" matches; the cast is needed because
    // tolower is undefined for negative char values.
    const bool bmp = path.size() >= 4 && std::equal(path.end() - 4, path.end(), ".bmp", [](char a, char b) {
                         return std::tolower(static_cast<unsigned char>(a)) == b;
                     });
    if (!bmp)
        return writePngFile(path, image);
    // The copy makes the BMP 24 bits deep whatever the depth of the composed surface.
    Surface rgb;
    if (!createSurface(rgb, image.width, image.height, 24))
        return false;
    copyRect(rgb, 0, 0, image, surfaceRect(image));
    return writeBmpFile(path, rgb);
}

} // namespace

int runRender(int argc, char** argv)
{
    const Args args =
        parseArgs(argc, argv, 0, {"--view", "--zoom", "--scroll", "--effect", "--level", "--selected", "--dragged", "--save"});
    if (args.positional.size() != 1)
        throw UsageError{"the output file OUT.png is required"};
    int32_t viewW = 1280, viewH = 800;
    if (hasOption(args, "--view")) {
        const std::vector<long long> v = parseIntegers(args.options.at("--view"), 2);
        if (v[0] < 1 || v[1] < 1 || v[0] > 16384 || v[1] > 16384)
            throw UsageError{"--view sizes must lie in 1 … 16384"};
        viewW = static_cast<int32_t>(v[0]);
        viewH = static_cast<int32_t>(v[1]);
    }
    const std::optional<double> zoomOption = realOption(args, "--zoom");
    // The negated form refuses NaN as well, for which both comparisons are false.
    if (zoomOption && !(*zoomOption > 0 && *zoomOption <= 8))
        throw UsageError{"--zoom must lie in (0, 8]"};
    // Stays empty without --scroll, so that an explicit 0,0 can be told from no request at all.
    std::optional<Point> scrollOption;
    if (hasOption(args, "--scroll")) {
        const std::vector<long long> s = parseIntegers(args.options.at("--scroll"), 2);
        for (const long long v : s)
            if (v < -(1LL << 24) || v > (1LL << 24))
                throw UsageError{"--scroll positions must lie within ±2^24"};
        scrollOption = Point{static_cast<int32_t>(s[0]), static_cast<int32_t>(s[1])};
    }
    EffectKind effectKind = EffectKind::none;
    if (hasOption(args, "--effect")) {
        const std::string& e = args.options.at("--effect");
        if (e == "pause")
            effectKind = EffectKind::pauseRelief;
        else if (e == "victory")
            effectKind = EffectKind::victoryText;
        else
            throw UsageError{"--effect is pause or victory"};
        if (!hasOption(args, "--level"))
            throw UsageError{"--effect needs --level"};
    }
    const int32_t level = static_cast<int32_t>(integerOption(args, "--level", 0, 255).value_or(255));

    // Start-up without a window: the carried JPEG becomes the decoded picture.
    const EmbeddedPuzzle embedded = embeddedPuzzle();
    const std::span<const std::byte> jpeg = loadResource(ResourceType::picture, PictureId::carried);
    TemporaryFiles temporary;
    const std::optional<std::string> jpegPath = createTemporaryFile(temporaryFolder(), "jss");
    if (!jpegPath)
        return fail("cannot make a temporary file");
    temporary.paths.push_back(*jpegPath);
    const std::optional<std::string> bmpPath = createTemporaryFile(temporaryFolder(), "jss");
    if (!bmpPath)
        return fail("cannot make a temporary file");
    temporary.paths.push_back(*bmpPath);
    if (!writeFileAtomically(*jpegPath, jpeg) || !convertPicture(*jpegPath, 0, false, *bmpPath))
        return fail("cannot decode the carried picture");

    Puzzle puzzle;
    puzzle.spec = embedded.spec;
    BoardView view;
    // compose later receives only the view, although the pieces are cut and placed after this
    // call. The view therefore keeps hold of puzzle, which must stay in place as long as the view
    // is used.
    initialiseBoardView(view, puzzle);
    view.picture.pictureFilePath = *bmpPath;
    if (!loadPicture(view))
        return fail("cannot read the decoded picture");
    // Uses the size of the decoded picture, so the picture has to be loaded before the cut.
    if (!cutPuzzle(puzzle, embedded.spec, view.picture.pictureInfo.width, view.picture.pictureInfo.height))
        return fail("the carried puzzle cannot be cut");

    double zoom = 1.0;
    std::optional<Point> savedScroll;
    if (hasOption(args, "--save")) {
        const std::string& path = args.options.at("--save");
        // The largest size accepted depends on the piece count, which is another reason why the
        // cut comes first.
        const std::optional<std::vector<std::byte>> file = readFile(path, savedGameLargestFile(puzzle.pieceCount));
        if (!file)
            return fail(path + ": valid no (cannot be read)");
        // The game's own check: what it refuses is not drawn either.
        LoadedGame game;
        // The check fills game and reports an error separately from applying it, so a refused file
        // never reaches applySavedGame.
        const LoadError error = checkSavedGame(*file, savedGameTarget(puzzle), game);
        if (error != LoadError::none)
            return fail(path + ": valid no (" + loadErrorName(error) + ")");
        applySavedGame(puzzle, game);
        zoom = game.state.requestedZoom;
        savedScroll = Point{game.state.scrollX, game.state.scrollY};
    } else {
        scatterPieces(puzzle);
    }
    // An explicit --zoom wins over the zoom from the saved game, which in turn replaces the
    // default of 1.
    if (zoomOption)
        zoom = *zoomOption;
    setZoom(view, zoom);
    // The picture is released only after the zoom has been set. A setZoom added further down would
    // find it gone.
    freePicture(view);

    // Comes after the zoom and before scrolling, because the scroll limits below depend on both
    // the zoomed board and the size of the view.
    resizeView(view, viewW, viewH);
    if (scrollOption) {
        scrollTo(view, scrollOption->x, scrollOption->y);
    } else if (savedScroll) {
        // As the game restores it: an axis on which the board is centred
        // keeps its centred position, the other stays within the board.
        const auto restored = [](int32_t saved, int32_t board, int32_t shown, int32_t centred) {
            // With a board of 2000 and a view of 1280, a saved 900 is brought down to 720. A board
            // of 1000 fits, so its centred position is kept. Since the clamp is reached only when
            // board > shown, its upper bound is above 0.
            return board <= shown ? centred : std::clamp(saved, 0, board - shown);
        };
        scrollTo(view, restored(savedScroll->x, view.zoomedBoardWidth, view.back.width, view.scrollX),
                 restored(savedScroll->y, view.zoomedBoardHeight, view.back.height, view.scrollY));
    }

    if (hasOption(args, "--selected")) {
        // The lambda splits the text at commas and is called on the spot; the loop keeps the
        // returned vector alive until it ends. "4,17" gives "4" and "17", and text without a comma
        // gives one part.
        for (const std::string& item : [&] {
                 std::vector<std::string> parts;
                 std::string text = args.options.at("--selected");
                 size_t start = 0;
                 for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
                     parts.push_back(text.substr(start, comma - start));
                 parts.push_back(text.substr(start));
                 return parts;
             }()) {
            const long long i = parseInteger(item);
            if (i < 0 || i >= puzzle.pieceCount)
                throw UsageError{"--selected pieces are 0 … " + std::to_string(puzzle.pieceCount - 1)};
            // Selects the piece's whole group, so naming two pieces of one group adds it only
            // once.
            selectGroup(puzzle, puzzle.pieces[static_cast<size_t>(i)]);
        }
        view.selectionActive = 1;
    }
    if (const std::optional<long long> dragged = integerOption(args, "--dragged", 0, puzzle.pieceCount - 1))
        view.draggedGroup = puzzle.pieces[static_cast<size_t>(*dragged)].group;

    // Composes the plain board first. With an effect, its kind, text and level are then set in
    // that order, and a second compose brings it into the view.
    compose(view);
    if (effectKind != EffectKind::none) {
        // As the sequences draw it: the victory lens shows the first word of
        // the language, laid out for this view.
        setEffectKind(view, effectKind);
        if (effectKind == EffectKind::victoryText)
            setEffectText(view, firstVictoryWord(view.back.width, view.back.height));
        setViewEffectLevel(view, level);
        compose(view);
    }
    // The effect has a surface of its own, so the file is taken from there while an effect is
    // active and from the plain board otherwise.
    const Surface& image = view.effectActive ? view.effect : view.back;
    if (!writeImage(args.positional[0], image))
        return fail("cannot write " + args.positional[0]);
    return 0;
}
