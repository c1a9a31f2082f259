// pictureConversion.cpp: drives the libjpeg decoder and keeps every failure inside the call.
#include "model/pictureConversion.h"

#include "model/bmpFile.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// The largest decoded picture accepted: far beyond any puzzle picture, and
// small enough that a forged header cannot make us allocate without bound.
constexpr uint64_t maxPixelBytes = uint64_t{1} << 30;

struct ErrorTrap {
    jpeg_error_mgr manager; // first, so the library's pointer converts back
    std::jmp_buf jump;
};

[[noreturn]] void leaveDecoding(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

// The library only warns about damaged data and carries on with grey
// padding; a picture made up in part would be worse than none, so every
// warning ends the decoding. Two warnings concern metadata only.
void judgeMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return; // trace messages
    const int code = info->err->msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM)
        return;
    leaveDecoding(info);
}

void discardMessage(j_common_ptr) {}

// Everything the decoding touches lives here, outside the frame that calls
// setjmp, so a jump back leaves nothing in an indeterminate state and skips
// no destructor.
struct Decoding {
    jpeg_decompress_struct info{};
    ErrorTrap trap{};
    bool created = false;
    FILE* file = nullptr;
    Surface image;
    BmpPalette palette{};
    BmpResolution resolution;
};

bool allocateImage(Surface& image, int32_t width, int32_t height, int bitsPerPixel)
{
    const uint64_t rowBytes = ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bitsPerPixel / 8)) + 3) & ~uint64_t{3};
    if (width <= 0 || height <= 0 || rowBytes * static_cast<uint64_t>(height) > maxPixelBytes)
        return false;
    // Not zeroed: every byte is written by the decoder or as row padding.
    image.storage.reset(new (std::nothrow) uint8_t[rowBytes * static_cast<uint64_t>(height)]);
    if (!image.storage)
        return false;
    image.width = width;
    image.height = height;
    image.rowBytes = static_cast<int32_t>(rowBytes);
    image.bitsPerPixel = static_cast<uint16_t>(bitsPerPixel);
    image.pixels = image.storage.get();
    return true;
}

// Only trivially destructible locals below: a decoding error jumps back here.
bool decode(Decoding& d, const char* jpegPath, int colourCount, bool quantise)
{
    if (setjmp(d.trap.jump))
        return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    d.file = std::fopen(jpegPath, "rb");
    if (!d.file)
        return false;
    jpeg_stdio_src(&d.info, d.file);
    jpeg_read_header(&d.info, TRUE);

    const bool grey = d.info.jpeg_color_space == JCS_GRAYSCALE;
    d.info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
#ifdef JCS_EXTENSIONS
    // Decoding straight into the file's blue, green, red order saves a pass.
    if (!grey && !quantise)
        d.info.out_color_space = JCS_EXT_BGR;
#endif
    if (quantise) {
        d.info.quantize_colors = TRUE;
        d.info.desired_number_of_colors = colourCount;
        d.info.two_pass_quantize = TRUE;
        d.info.dither_mode = JDITHER_FS;
    }
    jpeg_start_decompress(&d.info);

    const int components = d.info.output_components;
    const bool indexed = d.info.quantize_colors || components == 1;
    if (components != 1 && components != 3)
        return false;
    if (d.info.output_width > 0x7FFFFFFF || d.info.output_height > 0x7FFFFFFF)
        return false;
    const int32_t width = static_cast<int32_t>(d.info.output_width);
    const int32_t height = static_cast<int32_t>(d.info.output_height);
    if (!allocateImage(d.image, width, height, indexed ? 8 : 24))
        return false;

    // The file stores the bottom row first: scanline y goes to memory row
    // height − 1 − y, and the whole picture is held until the last one.
    const size_t dataBytes = static_cast<size_t>(width) * (indexed ? 1u : 3u);
    while (d.info.output_scanline < d.info.output_height) {
        uint8_t* row = d.image.pixels + static_cast<ptrdiff_t>(height - 1 - static_cast<int32_t>(d.info.output_scanline)) * d.image.rowBytes;
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&d.info, rows, 1) != 1)
            return false;
        std::memset(row + dataBytes, 0, static_cast<size_t>(d.image.rowBytes) - dataBytes);
#ifndef JCS_EXTENSIONS
        if (!indexed)
            for (size_t x = 0; x < dataBytes; x += 3)
                std::swap(row[x], row[x + 2]);
#endif
    }

    if (d.info.quantize_colors) {
        // The colour map has one row per output colour component (one for grey).
        const int colours = d.info.actual_number_of_colors;
        const bool colourMap = d.info.out_color_components == 3;
        for (int i = 0; i < colours && i < bmpPaletteEntries; ++i) {
            const uint32_t r = d.info.colormap[0][i];
            const uint32_t g = colourMap ? d.info.colormap[1][i] : r;
            const uint32_t b = colourMap ? d.info.colormap[2][i] : r;
            d.palette[static_cast<size_t>(i)] = (r << 16) | (g << 8) | b;
        }
    } else if (indexed) {
        d.palette = greyPalette();
    }
    // Only a density in dots per centimetre converts to pixels per metre.
    if (d.info.density_unit == 2)
        d.resolution = {100 * d.info.X_density, 100 * d.info.Y_density};

    jpeg_finish_decompress(&d.info);
    return true;
}

} // namespace

bool convertPicture(const std::string& jpegPath, int colourCount, bool quantise, const std::string& bmpPath)
{
    Decoding d;
    d.info.err = jpeg_std_error(&d.trap.manager);
    d.trap.manager.error_exit = leaveDecoding;
    d.trap.manager.emit_message = judgeMessage;
    d.trap.manager.output_message = discardMessage;
    const bool decoded = decode(d, jpegPath.c_str(), colourCount, quantise);
    if (d.created)
        jpeg_destroy_decompress(&d.info);
    if (d.file)
        std::fclose(d.file);
    if (!decoded)
        return false;
    return writeBmpFile(bmpPath, d.image, d.image.bitsPerPixel == 8 ? &d.palette : nullptr, d.resolution);
}
