// cmdPicture.cpp: picture conversion, the board view's resampling and ring images, as files.
#include "tools/tool/args.h"
#include "tools/tool/commands.h"

#include "model/bmpFile.h"
#include "model/carriedPuzzle.h"
#include "model/pictureConversion.h"
#include "model/puzzleFile.h"
#include "platform/platform.h"
#include "raster/numeric.h"
#include "raster/resample.h"
#include "raster/ringGradient.h"
#include "render/picture.h"
#include "render/pngFile.h"
#include "resources/archive.h"
#include "resources/resourceIds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Output images the tool is willing to allocate: far beyond any board.
constexpr int64_t maxOutputPixels = int64_t{1} << 28;
// Needed besides the pixel limit, and the pixel limit besides it: 65536 x 65536 would be 2^32
// pixels, while 16384 x 16384 is exactly the 2^28 allowed. This one stops images that are thin but
// extremely long.
constexpr int32_t maxOutputSide = 1 << 16;

// For failures of the work itself, as opposed to bad arguments, which throw UsageError. It returns
// the exit status, so a command can report and leave in one statement.
int fail(const char* command, const std::string& message)
{
    std::fprintf(stderr, "tilvern-tool %s: %s\n", command, message.c_str());
    return 1;
}

// Refuses too many arguments as well as too few. Commands index args.positional without further
// checks, so this has to run first.
void requirePositional(const Args& args, size_t count, const char* what)
{
    if (args.positional.size() != count)
        throw UsageError{std::string("expected ") + what};
}

} // namespace

int runConvert(int argc, char** argv)
{
    const Args args = parseArgs(argc, argv, 0, {"--quantise"});
    requirePositional(args, 2, "IN.jpg and OUT.bmp");
    // Two-pass quantisation works with 8 … 256 colours.
    const std::optional<long long> colours = integerOption(args, "--quantise", 8, 256);
    // The presence of --quantise switches quantisation on. Without it the colour count is passed
    // as 0 together with a false flag.
    if (!convertPicture(args.positional[0], static_cast<int>(colours.value_or(0)), colours.has_value(), args.positional[1]))
        return fail("convert", "cannot convert " + args.positional[0] + " to " + args.positional[1]);
    return 0;
}

int runResample(int argc, char** argv)
{
    const Args args = parseArgs(argc, argv, 0, {"--scale", "--mode"});
    requirePositional(args, 2, "IN.bmp and OUT.bmp");
    if (!hasOption(args, "--scale"))
        throw UsageError{"--scale is required"};
    const std::string& scaleText = args.options.at("--scale");
    // The comma decides how many numbers are expected: "0.5" scales both axes alike, "0.5,0.25"
    // gives each axis its own factor.
    const std::vector<double> scale = parseReals(scaleText, scaleText.find(',') == std::string::npos ? 1 : 2);
    const double sx = scale[0];
    const double sy = scale.size() > 1 ? scale[1] : sx;
    // Written as a negated comparison so that NaN is refused too; sx <= 0 would be false for NaN
    // and let it through.
    if (!(sx > 0) || !(sy > 0))
        throw UsageError{"scale factors must be positive"};
    const std::optional<long long> mode = integerOption(args, "--mode", 0, 2);

    Picture picture;
    picture.pictureFilePath = args.positional[0];
    if (!loadPicture(picture))
        return fail("resample", args.positional[0] + " is not a readable 24-bit BMP picture");
    const Surface source = pictureSurface(picture);
    // The size is checked as a double before anything is rounded to int32_t. A picture 1000 pixels
    // wide at scale 1e9 would be 1e12 wide, far outside that type.
    const double width = std::round(source.width * sx);
    const double height = std::round(source.height * sy);
    if (width > maxOutputSide || height > maxOutputSide || width * height > static_cast<double>(maxOutputPixels))
        throw UsageError{"the scaled picture would be too large"};
    // The board view's target: the rounded scaled size at the origin.
    const Rect target{0, 0, roundNearest(source.width * sx), roundNearest(source.height * sy)};
    // A small scale can round a side to nothing: 100 pixels at 0.001 is 0.1, which becomes 0. This
    // command reports that, whereas runThumbnail keeps at least one pixel.
    if (rectIsEmpty(target))
        return fail("resample", "the scaled picture would be empty");
    Matrix3 transform = identityMatrix;
    scaleMatrix(transform, sx, sy);
    // A given --mode is cast straight to the enumeration, so the 0 … 2 range accepted above has to
    // stay in step with ResampleMode. Otherwise the mode follows from the scale and the source
    // size.
    const ResampleMode chosen = mode ? static_cast<ResampleMode>(*mode) : zoomResampleMode(sx, sy, source.width, source.height);
    const Surface scaled = resampleImage(source, target, transform, chosen);
    if (!scaled.pixels)
        return fail("resample", "the picture cannot be resampled at this scale");
    if (!writeBmpFile(args.positional[1], scaled))
        return fail("resample", "cannot write " + args.positional[1]);
    return 0;
}

namespace {

// The picture a puzzle file holds, or the one a program carries; checked
// as the game checks it, so nothing larger than a puzzle may be is decoded.
std::optional<std::vector<std::byte>> puzzlePicture(const std::string& path)
{
    // The path alone selects the reader. Whatever is not recognised as a puzzle file is tried as a
    // program with an appended archive.
    if (isPuzzleFilePath(path)) {
        const std::optional<std::vector<std::byte>> bytes = readFile(path, maxPuzzleFileBytes);
        if (!bytes)
            return std::nullopt;
        // Not const, so that the picture can be moved out below; std::move on a const object would
        // copy it.
        PuzzleFile file = readPuzzleFile(*bytes);
        if (file.error != PuzzleFileError::none)
            return std::nullopt;
        return std::move(file.picture);
    }
    const std::optional<ResourceArchive> archive = readAppendedArchive(path);
    if (!archive)
        return std::nullopt;
    // Both pointers refer to entries inside archive, which ends with this function. The result
    // therefore has to own its bytes rather than refer to the entry.
    const ResourceEntry* spec = findResource(*archive, ResourceType::puzzleSpec, PuzzleSpecId::carried, neutralLanguage);
    const ResourceEntry* picture = findResource(*archive, ResourceType::picture, PictureId::carried, neutralLanguage);
    if (!spec || !picture || checkCarriedPuzzle(spec->data, picture->data).error != CarriedError::none)
        return std::nullopt;
    return picture->data;
}

} // namespace

int runThumbnail(int argc, char** argv)
{
    const Args args = parseArgs(argc, argv, 0, {});
    requirePositional(args, 3, "IN, OUT.png and SIZE");
    const std::string& in = args.positional[0];
    const std::string& out = args.positional[1];
    // A file manager asks for 128, 256, 512 or 1024.
    long long size = 0;
    // stoll stops at the first character that is not part of the number, so the used length is
    // compared with the whole text: "256px" uses 3 of 5 characters and becomes 0. Text without a
    // number and numbers out of range throw and become 0 as well, which leaves the range check
    // below to report all of them.
    try {
        size_t used = 0;
        size = std::stoll(args.positional[2], &used);
        if (used != args.positional[2].size())
            size = 0;
    } catch (const std::exception&) {
        size = 0;
    }
    if (size < 1 || size > 4096)
        throw UsageError{"SIZE must be a whole number of pixels from 1 to 4096"};

    const std::optional<std::vector<std::byte>> jpeg = puzzlePicture(in);
    if (!jpeg)
        return fail("thumbnail", in + " is neither a puzzle file nor a program carrying a puzzle");
    // The picture is decoded as the game decodes it, through scratch files
    // of its own that go again whatever happens.
    const std::string folder = temporaryFolder();
    const std::optional<std::string> jpegPath = createTemporaryFile(folder, "jss");
    const std::optional<std::string> bmpPath = createTemporaryFile(folder, "jss");
    Picture picture;
    bool loaded = false;
    // The order matters: each step runs only if the one before it succeeded. A failure just leaves
    // loaded false, so control still reaches the removals below before the error is reported.
    if (jpegPath && bmpPath && writeFile(*jpegPath, *jpeg) && convertPicture(*jpegPath, 0, false, *bmpPath)) {
        picture.pictureFilePath = *bmpPath;
        loaded = loadPicture(picture);
    }
    // Each file is removed on its own condition, because one may have been created when the other
    // was not. Afterwards pictureFilePath names a file that is gone, so the rest works from the
    // loaded pixels only.
    if (jpegPath)
        removeFile(*jpegPath);
    if (bmpPath)
        removeFile(*bmpPath);
    if (!loaded)
        return fail("thumbnail", "the picture of " + in + " cannot be read");
    const Surface source = pictureSurface(picture);
    // Within SIZE × SIZE, its proportions kept; never enlarged.
    const double scale = std::min({1.0, static_cast<double>(size) / source.width, static_cast<double>(size) / source.height});
    // Very flat pictures would lose a side: 2000 x 2 with SIZE 128 scales by 0.064, and 2 rows
    // become 0.128, which rounds to 0. The minimum of 1 keeps the target from being empty.
    const Rect target{0, 0, std::max(1, roundNearest(source.width * scale)), std::max(1, roundNearest(source.height * scale))};
    Matrix3 transform = identityMatrix;
    scaleMatrix(transform, scale, scale);
    const Surface small = resampleImage(source, target, transform, zoomResampleMode(scale, scale, source.width, source.height));
    if (!small.pixels)
        return fail("thumbnail", "the picture of " + in + " cannot be scaled");
    if (!writePngFile(out, small))
        return fail("thumbnail", "cannot write " + out);
    return 0;
}

int runRings(int argc, char** argv)
{
    const Args args = parseArgs(argc, argv, 0,
                                {"--rect", "--centre", "--radii", "--angle", "--ring-width", "--shape", "--phase", "--range"});
    requirePositional(args, 1, "OUT.bmp");
    for (const char* required : {"--rect", "--centre", "--radii"})
        if (!hasOption(args, required))
            throw UsageError{"--rect, --centre and --radii are required"};
    const std::vector<long long> rect = parseIntegers(args.options.at("--rect"), 4);
    for (const long long v : rect)
        if (v < -(1LL << 30) || v > (1LL << 30))
            throw UsageError{"--rect coordinates must lie within ±2^30"};
    RingOptions o;
    o.rect = {static_cast<int32_t>(rect[0]), static_cast<int32_t>(rect[1]), static_cast<int32_t>(rect[2]),
              static_cast<int32_t>(rect[3])};
    if (rectIsEmpty(o.rect))
        throw UsageError{"--rect must not be empty"};
    // The area is computed in 64 bits, because two sides at the limit give 2^32, which int32_t
    // cannot hold.
    if (o.rect.width() > maxOutputSide || o.rect.height() > maxOutputSide ||
        static_cast<int64_t>(o.rect.width()) * o.rect.height() > maxOutputPixels)
        throw UsageError{"--rect is too large"};
    const std::vector<double> centre = parseReals(args.options.at("--centre"), 2);
    const std::vector<double> radii = parseReals(args.options.at("--radii"), 2);
    o.centreX = centre[0];
    o.centreY = centre[1];
    o.radiusX = radii[0];
    o.radiusY = radii[1];
    // Options left out fall back to no rotation, a ring width of 1, shape 1 and phase 0.
    o.angle = realOption(args, "--angle").value_or(0);
    o.ringWidth = realOption(args, "--ring-width").value_or(1);
    o.shape = static_cast<RampShape>(integerOption(args, "--shape", 0, 1).value_or(1));
    o.phase = realOption(args, "--phase").value_or(0);
    // Without --range, from and to keep the values RingOptions starts with. The check on 0 … 255
    // comes before the casts, which would otherwise wrap 256 to 0. The two values may come in
    // either order.
    if (hasOption(args, "--range")) {
        const std::vector<long long> range = parseIntegers(args.options.at("--range"), 2);
        for (const long long v : range)
            if (v < 0 || v > 255)
                throw UsageError{"--range values must lie in 0 … 255"};
        o.from = static_cast<uint8_t>(range[0]);
        o.to = static_cast<uint8_t>(range[1]);
    }
    const Surface image = ringGradient(o);
    if (!image.pixels)
        return fail("rings", "cannot make an image of this size");
    // The range ends are single bytes, and the grey palette is what makes the file show the
    // image's values as shades.
    const BmpPalette grey = greyPalette();
    if (!writeBmpFile(args.positional[0], image, &grey))
        return fail("rings", "cannot write " + args.positional[0]);
    return 0;
}
