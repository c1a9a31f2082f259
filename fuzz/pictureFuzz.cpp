// pictureFuzz.cpp: libFuzzer target of the decoded-picture reader: the input is the BMP file on disk.
#include "fuzz/fuzzSupport.h"
#include "render/picture.h"

#include <cstring>
#include <sys/stat.h>

namespace {

// A loaded picture: its size as the header says, rows that the file really
// held, and the spare rows before the first and after the last one zeroed.
void checkLoaded(const Picture& picture, size_t fileBytes)
{
    const PictureInfo& info = picture.pictureInfo;
    fuzzCheck(info.width >= 1 && info.height >= 1 && info.bitsPerPixel == 24, "a loaded picture of no size");
    fuzzCheck(info.rowBytes == ((3 * info.width + 3) & ~3), "a row length that is not the padded width");
    fuzzCheck(int64_t{info.rowBytes} * info.height <= static_cast<int64_t>(fileBytes), "more rows than the file held");
    const uint8_t* before = picture.picturePixels.get();
    const uint8_t* after = before + static_cast<ptrdiff_t>(info.rowBytes) * (info.height + 1);
    uint32_t any = 0;
    for (int32_t i = 0; i < info.rowBytes; ++i)
        any |= before[i] | after[i];
    fuzzCheck(any == 0, "a spare row is not zero");
    const Surface s = pictureSurface(picture);
    fuzzCheck(s.width == info.width && s.height == info.height && s.bitsPerPixel == 24 && s.rowBytes == info.rowBytes &&
                  s.pixels == picture.picturePixels.get() + info.rowBytes,
              "the picture's surface differs from the picture");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Picture picture;
    picture.pictureFilePath = scratchPath("picture.bmp");
    fuzzCheck(writeScratchFile(picture.pictureFilePath, {data, size}), "the scratch folder refuses a file");
    if (!loadPicture(picture)) {
        fuzzCheck(!picture.picturePixels, "a failed load left pixels");
        return 0;
    }
    checkLoaded(picture, size);
    // The palette's histogram and sort of 32 768 bins take the same path for
    // every picture and cost a hundred runs of all the rest, so one loaded
    // picture in 1024 gets one. The first always does: a saved crash replays
    // alone.
    static uint32_t loaded = 0;
    if (loaded++ % 1024 == 0) {
        buildPalette(picture, 8);
        fuzzCheck(picture.palette.has_value(), "no palette for an 8-bit screen");
    }
    // A second load is a no-op while the pixels are there, and a load after
    // freeing reads the same rows.
    const size_t bytes = static_cast<size_t>(picture.pictureInfo.rowBytes) * static_cast<size_t>(picture.pictureInfo.height);
    std::unique_ptr<uint8_t[]> first(new uint8_t[bytes]);
    std::memcpy(first.get(), pictureSurface(picture).pixels, bytes);
    fuzzCheck(loadPicture(picture), "a loaded picture does not stay loaded");
    freePicture(picture);
    fuzzCheck(!picture.picturePixels && !pictureSurface(picture).pixels, "freed pixels still there");
    fuzzCheck(loadPicture(picture) && std::memcmp(first.get(), pictureSurface(picture).pixels, bytes) == 0,
              "a second load reads other rows");
    return 0;
}
