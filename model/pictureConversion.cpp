// pictureConversion.cpp: drives the libjpeg decoder and keeps every failure inside the call.
#include "model/pictureConversion.h"

#include "model/bmpFile.h"
#include "platform/platform.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// Rows decoded before they go to the file together: a few hundred
// kilobytes, which stay in the cache between decoder and file and keep the
// number of writes small.
constexpr int32_t batchRows = 64;
// Far beyond what any puzzle picture needs.
constexpr long maxDecoderMemory = 1L << 30;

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
    BmpWriter writer;
    std::vector<uint8_t> input;
    std::vector<uint8_t> batch;
    SurfaceStorage block; // the whole picture, when it is kept
    int32_t width = 0;
    int32_t height = 0;
    JSAMPROW rows[batchRows] = {};
};

// Only trivially destructible locals below: a decoding error jumps back here.
bool decode(Decoding& d, const char* jpegPath, int colourCount, bool quantise, const char* bmpPath, bool keep)
{
    if (setjmp(d.trap.jump))
        return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    // A forged header must not make the decoder allocate without bound (a
    // progressive picture keeps all its coefficients).
    d.info.mem->max_memory_to_use = maxDecoderMemory;
    // The whole file in one read, straight into the decoder's input: the
    // standard file source would fetch it in 4 KiB pieces.
    const std::optional<FilePart> found = readFilePart(jpegPath, 0, {});
    if (!found || found->fileBytes > static_cast<uint64_t>(maxDecoderMemory))
        return false;
    d.input.resize(static_cast<size_t>(found->fileBytes));
    const std::optional<FilePart> loaded = readFilePart(jpegPath, 0, std::as_writable_bytes(std::span(d.input)));
    if (!loaded || loaded->bytesRead != d.input.size())
        return false;
    jpeg_mem_src(&d.info, d.input.data(), static_cast<unsigned long>(d.input.size()));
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
    // With two-pass quantisation this reads the whole picture once to choose
    // the colour map.
    jpeg_start_decompress(&d.info);

    const int components = d.info.output_components;
    const bool indexed = d.info.quantize_colors || components == 1;
    if ((components != 1 && components != 3) || d.info.output_width > 0x7FFFFFFF || d.info.output_height > 0x7FFFFFFF)
        return false;
    const int32_t width = static_cast<int32_t>(d.info.output_width);
    const int32_t height = static_cast<int32_t>(d.info.output_height);

    BmpPalette palette{};
    if (d.info.quantize_colors) {
        // The colour map has one row per output colour component (one for grey).
        const int colours = d.info.actual_number_of_colors;
        const bool colourMap = d.info.out_color_components == 3;
        for (int i = 0; i < colours && i < bmpPaletteEntries; ++i) {
            const uint32_t r = d.info.colormap[0][i];
            const uint32_t g = colourMap ? d.info.colormap[1][i] : r;
            const uint32_t b = colourMap ? d.info.colormap[2][i] : r;
            palette[static_cast<size_t>(i)] = (r << 16) | (g << 8) | b;
        }
    } else if (indexed) {
        palette = greyPalette();
    }
    // Only a density in dots per centimetre converts to pixels per metre.
    BmpResolution resolution;
    if (d.info.density_unit == 2)
        resolution = {100 * d.info.X_density, 100 * d.info.Y_density};
    if (!beginBmpFile(d.writer, bmpPath, width, height, indexed ? 8 : 24, indexed ? &palette : nullptr, resolution))
        return false;

    // The file holds the bottom row first. Scanlines come from the top, so
    // each batch is filled from its end and goes to the file in one write,
    // at the place of the lowest row it holds. A kept picture is decoded
    // straight into its block, each batch where its rows belong.
    // Padding bytes stay zero: the decoder writes only the pixels of a row.
    const size_t rowLength = static_cast<size_t>(d.writer.rowLength);
    uint8_t* whole = nullptr;
    d.width = width;
    d.height = height;
    if (keep && !indexed) {
        const size_t bytes = rowLength * (static_cast<size_t>(height) + 2);
        d.block = allocateSurfaceMemory(bytes, false);
        if (d.block) {
            whole = d.block.get();
            // The spare rows and every row's padding are zero.
            std::memset(whole, 0, rowLength);
            std::memset(whole + bytes - rowLength, 0, rowLength);
            const size_t pixels = 3 * static_cast<size_t>(width);
            if (rowLength > pixels)
                for (int32_t row = 0; row < height; ++row)
                    std::memset(whole + (static_cast<size_t>(row) + 1) * rowLength + pixels, 0, rowLength - pixels);
        }
    }
    if (!whole)
        d.batch.assign(rowLength * batchRows, 0);
    for (int32_t top = 0; top < height; top += batchRows) {
        const int32_t count = std::min(batchRows, height - top);
        const int32_t fileRow = height - top - count;
        uint8_t* batch = whole ? whole + (static_cast<size_t>(fileRow) + 1) * rowLength : d.batch.data();
        for (int32_t i = 0; i < count; ++i)
            d.rows[i] = batch + static_cast<size_t>(count - 1 - i) * rowLength;
        for (int32_t done = 0; done < count;) {
            const JDIMENSION read = jpeg_read_scanlines(&d.info, d.rows + done, static_cast<JDIMENSION>(count - done));
            if (read == 0)
                return false;
            done += static_cast<int32_t>(read);
        }
#ifndef JCS_EXTENSIONS
        if (!indexed)
            for (int32_t i = 0; i < count; ++i)
                for (size_t x = 0; x < 3 * static_cast<size_t>(width); x += 3)
                    std::swap(d.rows[i][x], d.rows[i][x + 2]);
#endif
        if (!writeBmpRows(d.writer, fileRow, count, batch))
            return false;
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

} // namespace

bool convertPicture(const std::string& jpegPath, int colourCount, bool quantise, const std::string& bmpPath,
                    DecodedRows* kept)
{
    Decoding d;
    d.info.err = jpeg_std_error(&d.trap.manager);
    d.trap.manager.error_exit = leaveDecoding;
    d.trap.manager.emit_message = judgeMessage;
    d.trap.manager.output_message = discardMessage;
    const bool decoded = decode(d, jpegPath.c_str(), colourCount, quantise, bmpPath.c_str(), kept != nullptr);
    if (d.created)
        jpeg_destroy_decompress(&d.info);
    // A failed decoding leaves the half-written file to the writer, which
    // removes it.
    if (!decoded || !finishBmpFile(d.writer))
        return false;
    if (kept && d.block)
        *kept = {d.width, d.height, std::move(d.block)};
    return true;
}
