// startupSteps.cpp: what the start-up benchmarks share.
#include "bench/startupSteps.h"

#include "model/cut.h"
#include "play/game.h"
#include "model/pictureConversion.h"
#include "model/scatter.h"

#include <cstdio>
#include <utility>

#include <jpeglib.h>

// Runs start-up's picture, cut, layout and compose steps in order, each building on the one
// before, and supplies the plain JPEG decode used as the yardstick. The converted file stays on
// disk after firstFrameSteps returns its path.
std::string firstFrameSteps(Game& game, const std::string& folder)
{
    const std::string jpegPath = folder + "/picture.jpg";
    const std::string bmpPath = folder + "/picture.bmp";
    writeFile(jpegPath, loadResource(ResourceType::picture, 1));
    DecodedRows rows;
    convertPicture(jpegPath, 0, false, bmpPath, &rows);
    removeFile(jpegPath);
    game.view.picture.pictureFilePath = bmpPath;
    adoptPicture(game.view.picture, rows.width, rows.height, std::move(rows.block));
    loadPicture(game.view);
    const PictureInfo& info = game.view.picture.pictureInfo;
    // The cut takes its size from the loaded picture, so it must follow loadPicture, and the
    // scatter needs the pieces it makes.
    cutPuzzle(game.puzzle, game.puzzle.spec, info.width, info.height);
    scatterPieces(game.puzzle);
    setZoom(game.view, 1.0);
    resizeView(game.view, 1920, 1080);
    compose(game.view);
    return bmpPath;
}

void decodeJpeg(std::span<const std::byte> jpeg, std::vector<unsigned char>& row)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // Set before the decompressor is created, since creation can already report errors. The
    // standard handler ends the process on a fatal one.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // The output size is known only after jpeg_start_decompress. A row 1920 pixels wide with 3
    // components takes 5760 bytes.
    row.resize(static_cast<size_t>(info.output_width) * static_cast<size_t>(info.output_components));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}
