// pictureBench.cpp: picture conversion, resampling and ring images against libjpeg-turbo, pixman, Qt and memset.
#include "bench/benchRatio.h"

#include "model/pictureConversion.h"
#include "raster/bytes.h"
#include "raster/numeric.h"
#include "raster/resample.h"
#include "raster/ringGradient.h"
#include "render/picture.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <pixman.h>

namespace {

const char* const carriedPicture = TILVERN_BENCH_PICTURE;

// A folder of its own under the temporary folder, as the puzzle's decoded
// picture lives there too.
const std::filesystem::path& scratchFolder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tilvern-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// The carried picture as the board view holds it: loaded from its decoded file.
const Picture& decodedPicture()
{
    static const Picture picture = [] {
        Picture p;
        p.pictureFilePath = (scratchFolder() / "picture.bmp").string();
        if (!convertPicture(carriedPicture, 0, false, p.pictureFilePath) || !loadPicture(p)) {
            std::fputs("cannot decode the carried picture\n", stderr);
            std::exit(1);
        }
        return p;
    }();
    return picture;
}

// The same pixels in 32 bits (x8r8g8b8), rows in the same order.
const std::vector<uint32_t>& picture32()
{
    static const std::vector<uint32_t> pixels = [] {
        const Surface s = pictureSurface(decodedPicture());
        std::vector<uint32_t> v(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x) {
                const uint8_t* p = s.pixels + y * s.rowBytes + 3 * x;
                v[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)] =
                    0xFF000000u | readLe24(p);
            }
        return v;
    }();
    return pixels;
}

// As start-up converts: into a fresh, empty file of the temporary folder.
// The previous iteration's file is removed outside the timing.
void convertCarriedPicture(benchmark::State& state)
{
    int n = 0;
    std::string target;
    for (auto _ : state) {
        state.PauseTiming();
        if (!target.empty())
            std::filesystem::remove(target);
        target = (scratchFolder() / ("converted-" + std::to_string(n++) + ".bmp")).string();
        std::fclose(std::fopen(target.c_str(), "wb"));
        state.ResumeTiming();
        if (!convertPicture(carriedPicture, 0, false, target))
            state.SkipWithError("conversion failed");
    }
}
BENCHMARK(convertCarriedPicture)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The peers: libjpeg-turbo decoding the same file into memory, nothing
// else: through the library's standard file source, and from the file read
// whole, as the converter reads it.
void decodeWithLibjpeg(benchmark::State& state)
{
    std::vector<uint8_t> image;
    for (auto _ : state) {
        FILE* file = std::fopen(carriedPicture, "rb");
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        const size_t rowBytes = static_cast<size_t>(info.output_width) * 3;
        image.resize(rowBytes * info.output_height);
        while (info.output_scanline < info.output_height) {
            JSAMPROW rows[1] = {image.data() + rowBytes * info.output_scanline};
            jpeg_read_scanlines(&info, rows, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(decodeWithLibjpeg)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void decodeFromMemory(benchmark::State& state)
{
    std::vector<uint8_t> image;
    std::vector<uint8_t> input;
    for (auto _ : state) {
        FILE* file = std::fopen(carriedPicture, "rb");
        std::fseek(file, 0, SEEK_END);
        input.resize(static_cast<size_t>(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        if (std::fread(input.data(), 1, input.size(), file) != input.size())
            state.SkipWithError("read");
        std::fclose(file);
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, input.data(), static_cast<unsigned long>(input.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        const size_t rowBytes = static_cast<size_t>(info.output_width) * 3;
        image.resize(rowBytes * info.output_height);
        while (info.output_scanline < info.output_height) {
            JSAMPROW rows[1] = {image.data() + rowBytes * info.output_scanline};
            jpeg_read_scanlines(&info, rows, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(decodeFromMemory)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

double zoomOf(const benchmark::State& state) { return static_cast<double>(state.range(0)) / 1000; }

// The board view's use: identity then scale, the rounded scaled size, the
// mode it chooses for the zoom (with the pre-shrink below 1).
void resampleBoardZoom(benchmark::State& state)
{
    const Surface source = pictureSurface(decodedPicture());
    const double zoom = zoomOf(state);
    Matrix3 transform = identityMatrix;
    scaleMatrix(transform, zoom, zoom);
    const Rect target{0, 0, roundNearest(source.width * zoom), roundNearest(source.height * zoom)};
    const ResampleMode mode = zoomResampleMode(zoom, zoom, source.width, source.height);
    for (auto _ : state) {
        Surface scaled = resampleImage(source, target, transform, mode);
        benchmark::DoNotOptimize(scaled.pixels);
    }
}
BENCHMARK(resampleBoardZoom)->MeasureProcessCPUTime()->Arg(675)->Arg(1500)->Arg(250)->Unit(benchmark::kMillisecond);

// The peer: pixman's bilinear filter over the 32-bit picture, into a new
// image each time as the resampler makes one.
void pixmanBilinear(benchmark::State& state)
{
    const Surface source = pictureSurface(decodedPicture());
    std::vector<uint32_t> pixels = picture32();
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, source.width, source.height, pixels.data(), source.width * 4);
    const double zoom = zoomOf(state);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(1 / zoom), pixman_double_to_fixed(1 / zoom));
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    const int width = roundNearest(source.width * zoom);
    const int height = roundNearest(source.height * zoom);
    for (auto _ : state) {
        pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, nullptr, width * 4);
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, width, height);
        benchmark::DoNotOptimize(pixman_image_get_data(dst));
        pixman_image_unref(dst);
    }
    pixman_image_unref(src);
}
BENCHMARK(pixmanBilinear)->MeasureProcessCPUTime()->Arg(675)->Arg(1500)->Unit(benchmark::kMillisecond);

// The same into one destination made once: the scaling alone.
void pixmanBilinearReused(benchmark::State& state)
{
    const Surface source = pictureSurface(decodedPicture());
    std::vector<uint32_t> pixels = picture32();
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, source.width, source.height, pixels.data(), source.width * 4);
    const double zoom = zoomOf(state);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(1 / zoom), pixman_double_to_fixed(1 / zoom));
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    const int width = roundNearest(source.width * zoom);
    const int height = roundNearest(source.height * zoom);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, nullptr, width * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, width, height);
        benchmark::DoNotOptimize(pixman_image_get_data(dst));
    }
    pixman_image_unref(dst);
    pixman_image_unref(src);
}
BENCHMARK(pixmanBilinearReused)->MeasureProcessCPUTime()->Arg(675)->Arg(1500)->Unit(benchmark::kMillisecond);

// The peer: Qt's smooth scaling (area averaging when reducing) of the
// 32-bit picture, on one thread.
void qtSmoothScale(benchmark::State& state)
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    const Surface source = pictureSurface(decodedPicture());
    std::vector<uint32_t> pixels = picture32();
    const QImage image(reinterpret_cast<const uchar*>(pixels.data()), source.width, source.height, source.width * 4,
                       QImage::Format_RGB32);
    const double zoom = zoomOf(state);
    const int width = roundNearest(source.width * zoom);
    const int height = roundNearest(source.height * zoom);
    for (auto _ : state) {
        QImage scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
    }
}
BENCHMARK(qtSmoothScale)->MeasureProcessCPUTime()->Arg(250)->Unit(benchmark::kMillisecond);

constexpr Rect frameRect{0, 0, 1920, 1080};

// Rings as the window frame paints them, over a screen-sized rectangle.
// Every byte takes a square root of its own, so a fill of the same bytes is
// a distant floor rather than a peer: the goal only guards against decay.
void ringGradientScreen(benchmark::State& state)
{
    RingOptions o;
    o.centreX = 960;
    o.centreY = 540;
    o.radiusX = 30;
    o.radiusY = 8;
    o.rect = frameRect;
    for (auto _ : state) {
        Surface s = ringGradient(o);
        benchmark::DoNotOptimize(s.pixels);
    }
}
BENCHMARK(ringGradientScreen)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void memsetScreen(benchmark::State& state)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(frameRect.width()) * static_cast<size_t>(frameRect.height()));
    int value = 0;
    for (auto _ : state) {
        std::memset(bytes.data(), ++value & 0xFF, bytes.size());
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(memsetScreen)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

constexpr Ratio ratios[] = {
    {"convert_vs_libjpeg_file_decode", "convertCarriedPicture", "decodeWithLibjpeg", "<=", 1.15},
    {"convert_vs_libjpeg_memory_decode", "convertCarriedPicture", "decodeFromMemory", "<=", 1.15},
    {"resample_0.675_vs_pixman_bilinear", "resampleBoardZoom/675", "pixmanBilinear/675", "<=", 1.3},
    {"resample_1.5_vs_pixman_bilinear", "resampleBoardZoom/1500", "pixmanBilinear/1500", "<=", 1.3},
    {"preshrink_0.25_vs_qt_smooth", "resampleBoardZoom/250", "qtSmoothScale/250", "<=", 1},
    {"rings_vs_memset", "ringGradientScreen", "memsetScreen", "<=", 100},
};

} // namespace

int main(int argc, char** argv)
{
    const int status = runWithRatios(argc, argv, ratios);
    std::error_code ignored;
    std::filesystem::remove_all(scratchFolder(), ignored);
    return status;
}
