// jpegFixture.cpp: writes and reads JPEG bytes in memory through libjpeg.
#include "tests/model/jpegFixture.h"

#include "raster/bytes.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

// Compresses the picture one row at a time into memory. libjpeg's standard error handler ends the
// process on a fatal error, so there is no failure to return.
std::vector<uint8_t> makeJpeg(const JpegMaking& making)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The handler must be in place before the create call, which may already report an error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // A null buffer makes libjpeg allocate one and enlarge it as needed; it then belongs to the
    // caller.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(making.width);
    info.image_height = static_cast<JDIMENSION>(making.height);
    // Grey takes precedence when both grey and cmyk are set.
    info.input_components = making.grey ? 1 : making.cmyk ? 4 : 3;
    info.in_color_space = making.grey ? JCS_GRAYSCALE : making.cmyk ? JCS_CMYK : JCS_RGB;
    // Needs the input colour space, and resets quality, sampling, restarts and density, so every
    // setting of those must follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, making.quality, TRUE);
    if (making.progressive)
        jpeg_simple_progression(&info);
    info.restart_in_rows = making.restartRows;
    // The default for colour stores chroma at half size each way, by giving the first component
    // factors of 2. Factors of 1 put all components at full size.
    if (making.fullChroma && !making.grey)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    // The defaults leave this header out for CMYK, and it is what carries the density.
    info.write_JFIF_header = TRUE;
    info.density_unit = static_cast<UINT8>(making.densityUnit);
    info.X_density = static_cast<UINT16>(making.xDensity);
    info.Y_density = static_cast<UINT16>(making.yDensity);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(making.width) * static_cast<size_t>(info.input_components));
    for (int y = 0; y < making.height; ++y) {
        for (int x = 0; x < making.width; ++x) {
            const uint32_t c = making.colour(x, y);
            if (making.grey) {
                row[static_cast<size_t>(x)] = static_cast<uint8_t>(c);
            } else if (making.cmyk) {
                // Each ink is the complement of its colour, with no black: 0xFF0000 gives 0, 255,
                // 255, 0.
                row[4 * static_cast<size_t>(x)] = static_cast<uint8_t>(255 - (c >> 16 & 0xFF));
                row[4 * static_cast<size_t>(x) + 1] = static_cast<uint8_t>(255 - (c >> 8 & 0xFF));
                row[4 * static_cast<size_t>(x) + 2] = static_cast<uint8_t>(255 - (c & 0xFF));
                row[4 * static_cast<size_t>(x) + 3] = 0;
            } else {
                row[3 * static_cast<size_t>(x)] = static_cast<uint8_t>(c >> 16);
                row[3 * static_cast<size_t>(x) + 1] = static_cast<uint8_t>(c >> 8);
                row[3 * static_cast<size_t>(x) + 2] = static_cast<uint8_t>(c);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Flushes the last bytes and sets the final buffer and size, so the copy must come after it.
    jpeg_finish_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not release the output buffer.
    std::free(buffer);
    return bytes;
}

// Decodes with libjpeg itself, for comparison. With a colour count above 0 the samples are indices
// into colourMap, otherwise they are grey or RGB values.
ReferenceDecoding decodeReference(const std::vector<uint8_t>& jpeg, int quantiseColours, int scaleDenominator)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // Reading the header fills in default output settings, so the scale, colour space and palette
    // choices come after it.
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned int>(scaleDenominator);
    if (info.jpeg_color_space != JCS_GRAYSCALE)
        info.out_color_space = JCS_RGB;
    if (quantiseColours > 0) {
        info.quantize_colors = TRUE;
        info.desired_number_of_colors = quantiseColours;
        info.two_pass_quantize = TRUE;
        info.dither_mode = JDITHER_FS;
    }
    jpeg_start_decompress(&info);
    ReferenceDecoding d;
    // The output size is settled by the start call and rounds up: 100 pixels at 1/8 become 13.
    d.width = static_cast<int>(info.output_width);
    d.height = static_cast<int>(info.output_height);
    d.components = info.output_components;
    const size_t rowBytes = static_cast<size_t>(d.width) * static_cast<size_t>(d.components);
    d.samples.resize(rowBytes * static_cast<size_t>(d.height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {d.samples.data() + info.output_scanline * rowBytes};
        jpeg_read_scanlines(&info, rows, 1);
    }
    if (info.quantize_colors) {
        // The colour map lives in the decompressor's memory, so it is copied before finishing. A
        // grey map has a single row, which serves for all three channels.
        for (int i = 0; i < info.actual_number_of_colors; ++i) {
            const uint32_t r = info.colormap[0][i];
            const uint32_t g = info.out_color_components == 3 ? info.colormap[1][i] : r;
            const uint32_t b = info.out_color_components == 3 ? info.colormap[2][i] : r;
            d.colourMap.push_back(r << 16 | g << 8 | b);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return d;
}

// Changes only the size the frame header claims; the compressed data stays as it was. Without a
// frame marker the bytes come back unchanged.
std::vector<uint8_t> withFrameSize(std::vector<uint8_t> jpeg, int width, int height)
{
    // The encoder writes a baseline frame (C0) or a progressive one (C2).
    for (size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            // The marker takes two bytes, the segment length two and the precision one, so the
            // height starts at 5 and the width at 7.
            writeBe16(jpeg.data() + i + 5, static_cast<uint32_t>(height));
            writeBe16(jpeg.data() + i + 7, static_cast<uint32_t>(width));
            break;
        }
    return jpeg;
}

// Both throw for bytes beyond the end.
uint32_t littleEndian32(const std::vector<uint8_t>& b, size_t at)
{
    (void)b.at(at + 3);
    // The check on the last byte covers the three before it.
    return readLe32(b.data() + at);
}

uint32_t littleEndian16(const std::vector<uint8_t>& b, size_t at)
{
    (void)b.at(at + 1);
    return readLe16(b.data() + at);
}
