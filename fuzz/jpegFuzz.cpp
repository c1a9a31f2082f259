// jpegFuzz.cpp: libFuzzer target of the picture conversion: JPEG file in, decoded-picture BMP out, read back.
#include "fuzz/fuzzSupport.h"
#include "model/jpegInfo.h"
#include "model/pictureConversion.h"
#include "raster/bytes.h"
#include "render/picture.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr uint8_t previous[] = {'n', 'o', 't', ' ', 'y', 'e', 't'};

std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return readLe32(b.data() + at); }

// One conversion: either a whole BMP of the size the JPEG's frame header
// gives, or the old file untouched; no temporary file left behind either way.
void convertOnce(const std::string& jpeg, const std::optional<JpegSize>& size, int colours, bool quantise)
{
    const std::string bmp = scratchPath("picture.bmp");
    fuzzCheck(writeScratchFile(bmp, previous), "the scratch folder refuses a file");
    const bool converted = convertPicture(jpeg, colours, quantise, bmp);
    fuzzCheck(scratchStrayFiles({"input.jpg", "picture.bmp"}) == 0, "a conversion left a temporary file");
    const std::vector<uint8_t> out = readAll(bmp);
    if (!converted) {
        fuzzCheck(out == std::vector<uint8_t>(std::begin(previous), std::end(previous)), "a failed conversion changed the file");
        return;
    }
    fuzzCheck(out.size() >= 54 && out[0] == 'B' && out[1] == 'M' && le32(out, 2) == out.size(), "a BMP that is not whole");
    // tilvern-make plans the grid from the frame header alone, so where that
    // reader gives a size, the decoder must make a picture of it. It may
    // refuse more than the decoder does (a marker length below 2, which the
    // decoder steps over), since a refusal is a clear result.
    fuzzCheck(!size || (static_cast<uint32_t>(size->width) == le32(out, 18) &&
                        static_cast<uint32_t>(size->height) == le32(out, 22)),
              "a BMP of another size than the JPEG's frame");
    const uint32_t bits = readLe16(out.data() + 28);
    fuzzCheck(bits == 24 || bits == 8, "a BMP of an unexpected depth");
    fuzzCheck(!quantise || bits == 8, "a quantised picture that is not 8 bits");
    // tilvern-make also refuses a frame of other than three components:
    // exactly those do not decode to the 24-bit file the puzzle reads.
    fuzzCheck(quantise || !size || (bits == 24) == (size->components == 3),
              "a frame's components that do not give its depth");
    Picture picture;
    picture.pictureFilePath = bmp;
    // The reader takes the 24-bit files only; those it must take.
    fuzzCheck(loadPicture(picture) == (bits == 24), "the converted picture does not load");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string jpeg = scratchPath("input.jpg");
    fuzzCheck(writeScratchFile(jpeg, {data, size}), "the scratch folder refuses a file");
    const std::optional<JpegSize> frame = jpegSize(asBytes(data, size));
    convertOnce(jpeg, frame, 256, false);
    // Quantised too, with a colour count the input chooses (8 … 256).
    const int colours = 8 + (size > 0 ? data[size - 1] % 249 : 0);
    convertOnce(jpeg, frame, colours, true);
    return 0;
}
