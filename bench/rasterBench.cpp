// rasterBench.cpp: the rasteriser against FreeType's smooth rasteriser, and mask building and span drawing against memcpy.
#include "bench/benchRatio.h"

#include "raster/blend.h"
#include "raster/knobMasks.h"
#include "raster/knobOutline.h"
#include "raster/rasteriser.h"
#include "raster/surface.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// ---- The shapes ----

KnobPath knobTab()
{
    // The top tab of a 40-pixel cell, as the masks build it.
    return buildKnobPath(15, 0.5, 10, 9.5, 0, 0);
}

void addPolygon(std::vector<PathElement>& path, const std::vector<PathPoint>& points)
{
    for (size_t i = 0; i < points.size(); ++i)
        path.push_back({PathKind::line, points[i], points[(i + 1) % points.size()], {}});
    path.push_back({PathKind::close, points[0], {}, {}});
}

void addEllipse(std::vector<PathElement>& path, double cx, double cy, double rx, double ry)
{
    const double k = 0.5522847498307936;
    const PathPoint l{cx - rx, cy}, t{cx, cy - ry}, r{cx + rx, cy}, b{cx, cy + ry};
    path.push_back({PathKind::curve, l, {l.x, cy - k * ry}, {cx - k * rx, t.y}});
    path.push_back({PathKind::curve, t, {cx + k * rx, t.y}, {r.x, cy - k * ry}});
    path.push_back({PathKind::curve, r, {r.x, cy + k * ry}, {cx + k * rx, b.y}});
    path.push_back({PathKind::curve, b, {cx - k * rx, b.y}, {l.x, cy + k * ry}});
    path.push_back({PathKind::close, l, {}, {}});
}

// "WON" in a 400 × 250 box: straight letters and a ring of curves, the
// size of a victory word.
void buildWord(std::vector<PathElement>& path)
{
    path.clear();
    addPolygon(path, {{0.3, 0.3},
                      {30.3, 0.3},
                      {45.7, 170.2},
                      {62.1, 55.4},
                      {80.6, 55.4},
                      {96.2, 170.2},
                      {111.9, 0.3},
                      {140.4, 0.3},
                      {108.8, 249.6},
                      {82.3, 249.6},
                      {71.4, 120.8},
                      {60.5, 249.6},
                      {33.1, 249.6}});
    addEllipse(path, 211.3, 125.1, 61.2, 124.7);
    addEllipse(path, 211.3, 125.1, 30.6, 86.3);
    addPolygon(path, {{284.7, 0.3},
                      {314.2, 0.3},
                      {370.1, 178.5},
                      {370.1, 0.3},
                      {399.6, 0.3},
                      {399.6, 249.6},
                      {370.4, 249.6},
                      {314.2, 71.9},
                      {314.2, 249.6},
                      {284.7, 249.6}});
}

// ---- FreeType's side: the same outline in 26.6 units, y up ----

struct FtOutline {
    // The outline FreeType reads, over the arrays as they are now.
    void pointAtItsArrays()
    {
        outline.n_points = static_cast<short>(points.size());
        outline.n_contours = static_cast<short>(contours.size());
        outline.points = points.data();
        outline.tags = tags.data();
        outline.contours = contours.data();
        outline.flags = FT_OUTLINE_EVEN_ODD_FILL;
    }
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;
    FT_Outline outline{};
};

FT_Pos to26(double v) { return static_cast<FT_Pos>(v * 64 + (v >= 0 ? 0.5 : -0.5)); }

// Converts a path placed in a bitmap of the given height (view y down).
void buildFtOutline(FtOutline& o, const PathElement* path, int count, double height)
{
    o.points.clear();
    o.tags.clear();
    o.contours.clear();
    const auto add = [&](PathPoint p, char tag) {
        o.points.push_back({to26(p.x), to26(height - p.y)});
        o.tags.push_back(tag);
    };
    size_t contourStart = 0;
    bool open = false;
    for (int i = 0; i < count; ++i) {
        const PathElement& e = path[i];
        if (e.kind == PathKind::close) {
            if (open) {
                // FreeType closes each contour itself: drop a repeated start point.
                if (o.points.size() - contourStart > 1 && o.tags.back() == FT_CURVE_TAG_ON &&
                    o.points.back().x == o.points[contourStart].x && o.points.back().y == o.points[contourStart].y) {
                    o.points.pop_back();
                    o.tags.pop_back();
                }
                o.contours.push_back(static_cast<short>(o.points.size() - 1));
            }
            open = false;
            contourStart = o.points.size();
            continue;
        }
        if (!open) {
            add(e.p0, FT_CURVE_TAG_ON);
            open = true;
        }
        if (e.kind == PathKind::line) {
            add(e.p1, FT_CURVE_TAG_ON);
        } else {
            add(e.p1, FT_CURVE_TAG_CUBIC);
            add(e.p2, FT_CURVE_TAG_CUBIC);
            if (path[i + 1].kind != PathKind::close)
                add(path[i + 1].p0, FT_CURVE_TAG_ON);
        }
    }
    o.pointAtItsArrays();
}

struct FtRender {
    FT_Library library = nullptr;
    std::vector<unsigned char> buffer;
    FT_Bitmap bitmap{};

    FtRender(int width, int height)
    {
        FT_Init_FreeType(&library);
        buffer.resize(static_cast<size_t>(width * height));
        bitmap.rows = static_cast<unsigned>(height);
        bitmap.width = static_cast<unsigned>(width);
        bitmap.pitch = width;
        bitmap.buffer = buffer.data();
        bitmap.num_grays = 256;
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    }
    ~FtRender() { FT_Done_FreeType(library); }

    // The bitmap starts clear, as a fresh span list starts empty.
    void render(FtOutline& o)
    {
        std::memset(buffer.data(), 0, buffer.size());
        FT_Outline_Get_Bitmap(library, &o.outline, &bitmap);
    }
};

// ---- Rasterising ----

void rasteriseKnob(benchmark::State& state)
{
    for (auto _ : state) {
        const KnobPath path = knobTab();
        benchmark::DoNotOptimize(rasterisePath(path.elements.data(), path.count, 0xFFFFFF, 0x1E1E1E, true));
    }
}
BENCHMARK(rasteriseKnob)->MeasureProcessCPUTime();

void freetypeKnob(benchmark::State& state)
{
    FtRender ft(12, 12);
    FtOutline o;
    for (auto _ : state) {
        const KnobPath path = knobTab();
        // The tab spans x 15 … 25 and y −9.2 … 0.5: placed in a 12 × 12 bitmap.
        PathElement moved[12];
        for (int i = 0; i < path.count; ++i) {
            moved[i] = path.elements[static_cast<size_t>(i)];
            for (PathPoint* p : {&moved[i].p0, &moved[i].p1, &moved[i].p2})
                *p = {p->x - 14, p->y + 10.5};
        }
        buildFtOutline(o, moved, path.count, 12);
        ft.render(o);
        benchmark::DoNotOptimize(ft.buffer.data());
    }
}
BENCHMARK(freetypeKnob)->MeasureProcessCPUTime();

// The flattening alone, the first part of the floor below.
void flattenKnob(benchmark::State& state)
{
    std::vector<PathPoint> points;
    std::vector<int32_t> ends;
    for (auto _ : state) {
        const KnobPath path = knobTab();
        benchmark::DoNotOptimize(flattenPath(path.elements.data(), path.count, true, points, ends));
    }
}
BENCHMARK(flattenKnob)->MeasureProcessCPUTime();

// What the defined flattening leaves for the knob at best: our flattening,
// then FreeType's accumulation of the chords it gives, as straight lines.
void knobFloor(benchmark::State& state)
{
    FtRender ft(12, 12);
    FtOutline o;
    std::vector<PathPoint> points;
    std::vector<int32_t> ends;
    for (auto _ : state) {
        const KnobPath path = knobTab();
        flattenPath(path.elements.data(), path.count, true, points, ends);
        o.points.clear();
        o.tags.clear();
        o.contours.clear();
        for (const PathPoint& p : points) {
            o.points.push_back({to26(p.x - 14), to26(12 - (p.y + 10.5))});
            o.tags.push_back(FT_CURVE_TAG_ON);
        }
        for (const int32_t end : ends)
            if (end > 0)
                o.contours.push_back(static_cast<short>(end - 1));
        o.pointAtItsArrays();
        ft.render(o);
        benchmark::DoNotOptimize(ft.buffer.data());
    }
    state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(knobFloor)->MeasureProcessCPUTime();

void rasteriseWord(benchmark::State& state)
{
    std::vector<PathElement> path;
    for (auto _ : state) {
        buildWord(path);
        benchmark::DoNotOptimize(rasterisePath(path.data(), static_cast<int>(path.size()), 0, 0, false));
    }
}
BENCHMARK(rasteriseWord)->MeasureProcessCPUTime();

void freetypeWord(benchmark::State& state)
{
    FtRender ft(401, 251);
    FtOutline o;
    std::vector<PathElement> path;
    for (auto _ : state) {
        buildWord(path);
        buildFtOutline(o, path.data(), static_cast<int>(path.size()), 251);
        ft.render(o);
        benchmark::DoNotOptimize(ft.buffer.data());
    }
}
BENCHMARK(freetypeWord)->MeasureProcessCPUTime();

// ---- Knob masks ----

void knobMasksAtZoom(benchmark::State& state, double zoom)
{
    KnobMasks masks;
    for (auto _ : state) {
        buildKnobMasks(masks, zoom, zoom, 40, 40);
        benchmark::DoNotOptimize(masks.masks[0].bytes.data());
    }
}
void knobMasksZoom1(benchmark::State& state) { knobMasksAtZoom(state, 1); }
void knobMasksLargest(benchmark::State& state) { knobMasksAtZoom(state, 6.25); } // cells of 250 pixels
BENCHMARK(knobMasksZoom1)->MeasureProcessCPUTime();
BENCHMARK(knobMasksLargest)->MeasureProcessCPUTime();

// A back buffer of a full-HD window, copied once: what one repaint costs at least.
void copyBackBuffer(benchmark::State& state)
{
    const size_t bytes = size_t{1920} * 1080 * 4;
    std::vector<uint8_t> from(bytes, 7), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(copyBackBuffer)->MeasureProcessCPUTime();

// ---- Drawing ----

struct Canvas {
    Surface dest;
    Surface picture;
    Canvas(int w, int h)
    {
        createSurface(dest, w, h, 32);
        createSurface(picture, w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 3 * w; ++x)
                surfaceRow(picture, y)[x] = static_cast<uint8_t>(x * 7 + y);
    }
};

// The top tab mask of a 250-pixel cell drawn onto a picture.
void drawKnobMask(benchmark::State& state)
{
    KnobMasks masks;
    buildKnobMasks(masks, 6.25, 6.25, 40, 40);
    Canvas c(400, 400);
    const SpanListView mask = viewOf(masks.masks[static_cast<size_t>(knobMaskIndex(0, 0, KnobForm::tab))]);
    for (auto _ : state) {
        drawSpanList(c.dest, &c.picture, 50, 100, 50, 100, mask, surfaceRect(c.dest));
        benchmark::DoNotOptimize(c.dest.pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(drawKnobMask)->MeasureProcessCPUTime();

// The peer: a block copy of the same mask's box, row by row.
void copyKnobBox(benchmark::State& state)
{
    Canvas c(400, 400);
    const CellMetrics m = cellMetricsFor(6.25, 6.25, 40, 40);
    const int w = m.cellPixelWidth - 2 * m.knobInsetX, h = m.tabPixelHeight;
    for (auto _ : state) {
        for (int y = 0; y < h; ++y)
            std::memcpy(pixelAt(c.dest, 50 + m.knobInsetX, 100 - h + y), surfaceRow(c.picture, y) + 3 * 50,
                        static_cast<size_t>(w) * 4);
        benchmark::DoNotOptimize(c.dest.pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(copyKnobBox)->MeasureProcessCPUTime();

constexpr int millionPixels = 1000 * 1000;

void blendMillionPixels(benchmark::State& state)
{
    std::vector<uint32_t> dest(millionPixels, 0x00336699);
    std::vector<uint8_t> source(3 * millionPixels + 1);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 13);
    for (auto _ : state) {
        for (int i = 0; i < millionPixels; ++i)
            blendPixel(&dest[static_cast<size_t>(i)], &source[3 * static_cast<size_t>(i)], i & 0xFF);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(blendMillionPixels)->MeasureProcessCPUTime();

void copyMillionPixels(benchmark::State& state)
{
    std::vector<uint32_t> from(millionPixels, 1), to(millionPixels);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), 4 * size_t{millionPixels});
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(copyMillionPixels)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    const Ratio ratios[] = {
        {"raster_knob_vs_freetype", "rasteriseKnob", "freetypeKnob", "<=", 1.0},
        // The least the knob can cost with its flattening fixed as it is.
        {"raster_knob_floor_vs_freetype", "knobFloor", "freetypeKnob", "<=", 1.0},
        {"raster_word_vs_freetype", "rasteriseWord", "freetypeWord", "<=", 0.6},
        // A zoom change rebuilds the masks once; it should cost less than
        // one full repaint of a full-HD back buffer.
        {"knob_masks_zoom1_vs_backbuffer_memcpy", "knobMasksZoom1", "copyBackBuffer", "<=", 0.5},
        {"knob_masks_largest_vs_backbuffer_memcpy", "knobMasksLargest", "copyBackBuffer", "<=", 1},
        // Mostly outline dots, four blends each, against a plain block copy of the box.
        {"draw_knob_mask_vs_memcpy", "drawKnobMask", "copyKnobBox", "<=", 30},
        // One call and one packed blend per pixel against copying the bytes.
        {"blend_million_pixels_vs_memcpy", "blendMillionPixels", "copyMillionPixels", "<=", 10},
    };
    return runWithRatios(argc, argv, ratios);
}
