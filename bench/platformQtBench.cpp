// platformQtBench.cpp: the Qt backend's frame presentation and print-block gathering against Qt doing the same alone.
#include "bench/benchRatio.h"
#include "platform/platform.h"
#include "platform/qt/printRaster.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t frameWidth = 1920;
constexpr int32_t frameHeight = 1080;

Surface frame()
{
    Surface s;
    createSurface(s, frameWidth, frameHeight, 32);
    for (int32_t y = 0; y < frameHeight; ++y)
        for (int32_t x = 0; x < frameWidth; ++x)
            *pixelAt(s, x, y) = static_cast<uint32_t>(x * 7 + y * 13);
    return s;
}

intptr_t boardProc(WindowId window, const Message& m)
{
    return defaultWindowProc(window, m);
}

// A whole board frame: copied into the window's shown image, flipped for Qt
// and painted by Qt into its backing store.
void presentFrame(benchmark::State& state)
{
    WindowSpec spec;
    spec.style = WindowStyle::popup | WindowStyle::visible;
    spec.rect = {0, 0, frameWidth, frameHeight};
    spec.proc = boardProc;
    const WindowId w = createWindow(spec);
    QApplication::processEvents();
    const Surface s = frame();
    for (auto _ : state) {
        presentSurface(w, s, surfaceRect(s), {0, 0});
        QApplication::processEvents();
        benchmark::ClobberMemory();
    }
    destroyWindow(w);
    QApplication::processEvents();
}
BENCHMARK(presentFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The same frame for a window that keeps no client pixels: invalidated,
// then painted by its procedure straight into Qt's backing store.
const Surface* paintedFrame = nullptr;

intptr_t selfPaintingProc(WindowId window, const Message& m)
{
    if (m.kind != MessageKind::paint || !paintedFrame)
        return defaultWindowProc(window, m);
    const Rect r = beginPaint(window);
    presentSurface(window, *paintedFrame, r, {r.left, r.top});
    endPaint(window);
    return 0;
}

void paintFrameWithoutClientPixels(benchmark::State& state)
{
    WindowSpec spec;
    spec.style = WindowStyle::popup | WindowStyle::visible | WindowStyle::repaintsClient;
    spec.rect = {0, 0, frameWidth, frameHeight};
    spec.proc = selfPaintingProc;
    const Surface s = frame();
    paintedFrame = &s;
    const WindowId w = createWindow(spec);
    QApplication::processEvents();
    for (auto _ : state) {
        invalidateRect(w, std::nullopt, false);
        QApplication::processEvents();
        benchmark::ClobberMemory();
    }
    destroyWindow(w);
    QApplication::processEvents();
    paintedFrame = nullptr;
}
BENCHMARK(paintFrameWithoutClientPixels)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The peer: Qt painting the same frame from a top-down image it already has.
void qtDrawFrame(benchmark::State& state)
{
    QImage source(frameWidth, frameHeight, QImage::Format_RGB32);
    source.fill(0x00336699);
    QImage target(frameWidth, frameHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&target);
        p.drawImage(0, 0, source);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(qtDrawFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void memcpyFrame(benchmark::State& state)
{
    const size_t bytes = size_t{frameWidth} * frameHeight * 4;
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(memcpyFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The print job of a 1920 × 1200 picture stretched to 4800 × 3000 pixels of
// an A4 page at 600 dots per inch: 92 160 blocks of 5 × 5 picture pixels,
// 12 × 12 page pixels each, then the gathered page handed over as one image.
constexpr int32_t pictureWidth = 1920;
constexpr int32_t pictureHeight = 1200;
constexpr int32_t block = 5;
constexpr int32_t paperBlock = 12;
constexpr int32_t pageWidth = 4960;
constexpr int32_t pageHeight = 7016;

Surface picture()
{
    Surface s;
    createSurface(s, pictureWidth, pictureHeight, 24);
    for (int32_t y = 0; y < pictureHeight; ++y) {
        uint8_t* row = surfaceRow(s, y);
        for (int32_t x = 0; x < pictureWidth * 3; ++x)
            row[x] = static_cast<uint8_t>(x + y);
    }
    return s;
}

void gatherPrintBlocks(benchmark::State& state)
{
    const Surface s = picture();
    qtBackend::PrintRaster raster;
    for (auto _ : state) {
        raster.reset(pageWidth, pageHeight);
        for (int32_t x = 0; x < pictureWidth; x += block)
            for (int32_t y = 0; y < pictureHeight; y += block) {
                const int32_t px = 80 + x / block * paperBlock;
                const int32_t py = 2008 + y / block * paperBlock;
                raster.stretch(s, {x, y, x + block, y + block}, {px, py, px + paperBlock, py + paperBlock});
            }
        const Rect b = raster.bounds();
        QImage image(b.width(), b.height(), QImage::Format_RGB32);
        raster.take(image.bits(), image.bytesPerLine());
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(gatherPrintBlocks)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The peer: the same blocks as Qt stretching copies into a page image.
void qtDrawPrintBlocks(benchmark::State& state)
{
    QImage source(pictureWidth, pictureHeight, QImage::Format_RGB888);
    source.fill(0x00808080);
    QImage page(pageWidth, pageHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (auto _ : state) {
        QPainter p(&page);
        for (int32_t x = 0; x < pictureWidth; x += block)
            for (int32_t y = 0; y < pictureHeight; y += block) {
                const int32_t px = 80 + x / block * paperBlock;
                const int32_t py = 2008 + y / block * paperBlock;
                p.drawImage(QRect(px, py, paperBlock, paperBlock), source, QRect(x, y, block, block));
            }
        p.end();
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(qtDrawPrintBlocks)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

constexpr Ratio ratios[] = {
    {"present_frame_vs_qt_draw", "presentFrame", "qtDrawFrame", "<=", 4},
    {"present_frame_vs_memcpy", "presentFrame", "memcpyFrame", "<=", 12},
    {"paint_frame_without_client_pixels_vs_qt_draw", "paintFrameWithoutClientPixels", "qtDrawFrame", "<=", 4},
    {"print_blocks_vs_qt_draw", "gatherPrintBlocks", "qtDrawPrintBlocks", "<=", 1.5},
};

} // namespace

int main(int argc, char** argv)
{
    // Benchmarks need no screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    initialisePlatform(argc, argv);
    return runWithRatios(argc, argv, ratios);
}
