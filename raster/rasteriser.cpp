// rasteriser.cpp: flattens a path into a chain of sub-pixel steps and scans it into coverage spans and outline dots.
#include "raster/rasteriser.h"

#include "raster/numeric.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(std::endian::native == std::endian::little, "span lists are stored little-endian");

namespace {

enum : uint16_t {
    vertexSkip = 1,      // no outline dot here
    vertexSeparator = 2, // ends a subpath's stretch of the chain
    vertexCopy = 4,      // the copy of a subpath's first or last vertex beside a separator
};

// One point of the flattened outline. Consecutive vertices lie in the same
// or in edge-adjacent pixels, which is what lets the scan below work pixel by
// pixel without ever intersecting a long edge with a scanline. Coordinates
// stay within ±rasterCoordinateLimit, so the cells fit 16 bits.
struct Vertex {
    double x;
    double y;
    int32_t cellX; // floorInt(x)
    int16_t cellY;
    uint16_t flags;
};
static_assert(sizeof(Vertex) == 24);
static_assert(offsetof(Vertex, y) == 8 && offsetof(Vertex, cellX) == 16 && offsetof(Vertex, cellY) == 20 && offsetof(Vertex, flags) == 22);

// A maximal stretch of vertices in one pixel row whose x moves one way,
// ready for its row's scan: first is the vertex with the smaller x, which
// the row's runs are sorted by. It is oriented as it is closed, while its
// vertices are at hand. Sixteen bytes, so that the sort moves each in one
// load and one store: a move read back in other widths than it was
// written stalls.
struct SortedRun {
    double x;
    int32_t first;
    int32_t last;
};
static_assert(sizeof(SortedRun) == 16);

struct ActiveRun {
    int32_t cursor;
    int32_t dir;
    int32_t stop;
};

// A piece of outline in a pixel where several meet, lower y first, with
// what every sub-scanline needs of it worked out once.
struct Segment {
    double x0, y0, x1, y1;
    double slope; // (x1 − x0) ÷ (y1 − y0)
    double minX, maxX;
    int32_t key;
    bool vertical;
};

// A crossing of sub-scanline `line` at x.
struct HitRecord {
    int line;
    double x;
};

struct Tangent {
    double dx;
    double dy;
};

enum CrossingCode : int { inPixel = 0, top = 1, right = 2, bottom = 4, left = 8 };

struct Crossing {
    int code;
    double x;
    double y;
};

// A growable array whose push is one compare and one store; the vertex
// chain and the fill entries are pushed once per step and per pixel.
template <class T>
class Buffer {
public:
    explicit Buffer(size_t reserve) : store_(reserve) { clear(); }
    void clear()
    {
        end_ = store_.data();
        limit_ = end_ + store_.size();
    }
    size_t size() const { return static_cast<size_t>(end_ - store_.data()); }
    bool empty() const { return end_ == store_.data(); }
    T* data() { return store_.data(); }
    const T* data() const { return store_.data(); }
    T& operator[](size_t i) { return store_[i]; }
    T& back() { return end_[-1]; }
    // For writers that keep their own cursor: the end, the end of the room,
    // and growing the room while keeping what is stored.
    T* end() { return end_; }
    T* limit() { return limit_; }
    void setEnd(T* end) { end_ = end; }
    void reserveMore(size_t n)
    {
        const size_t size = this->size();
        if (store_.size() - size < n)
            store_.resize(std::max(size + n, 2 * store_.size()));
        end_ = store_.data() + size;
        limit_ = store_.data() + store_.size();
    }
    // Room for one more at the end, or null when the array would grow
    // beyond maxSize.
    T* pushSlot(size_t maxSize)
    {
        if (end_ == limit_ && !grow(maxSize)) [[unlikely]]
            return nullptr;
        return end_++;
    }
    // False, and nothing stored, when the array would grow beyond maxSize.
    bool push(const T& v, size_t maxSize = std::numeric_limits<size_t>::max())
    {
        if (end_ == limit_ && !grow(maxSize)) [[unlikely]]
            return false;
        *end_++ = v;
        return true;
    }

private:
    bool grow(size_t maxSize)
    {
        const size_t n = size();
        if (n >= maxSize)
            return false;
        store_.resize(std::min(maxSize, std::max<size_t>(1024, 2 * store_.size())));
        end_ = store_.data() + n;
        limit_ = store_.data() + store_.size();
        return true;
    }

    std::vector<T> store_;
    T* end_ = nullptr;
    T* limit_ = nullptr;
};

// The module's working storage, reused by every call so that steady use
// allocates nothing. Every table grows on demand; the sizes reserved here
// are those the shipped paths need.
struct Storage {
    Buffer<Vertex> vertices{8192};
    std::vector<Tangent> tangents;
    std::vector<uint32_t> dotColours;
    std::vector<SortedRun> rowRuns;
    std::vector<int32_t> runRows; // the pixel row of each of rowRuns
    std::vector<int32_t> rowStart;
    std::vector<SortedRun> runs;
    std::vector<ActiveRun> active;
    std::vector<size_t> present;
    std::vector<Segment> segments;
    std::vector<double> crossings;
    std::vector<HitRecord> hits;
    Buffer<SpanEntry> fill{5000};
    std::vector<uint8_t> bytes;
    uint32_t size = 0;

    Storage()
    {
        tangents.reserve(5000);
        dotColours.reserve(5000);
        rowRuns.reserve(8192);
        runRows.reserve(8192);
        rowStart.reserve(513);
        runs.reserve(8192);
        active.reserve(16);
        present.reserve(16);
        segments.reserve(100);
        crossings.reserve(200);
        hits.reserve(256);
        bytes.reserve(32772);
    }
};

Storage& storage()
{
    static Storage s;
    return s;
}

constexpr int sign3(double d) { return (d > 0) - (d < 0); }

// Colour of a dot from the outline's direction (y down): a tangent pointing
// up and to the right is lit fully, down and to the left not at all.
inline uint32_t mixDotColour(double w, uint32_t colourA, uint32_t colourB)
{
    if (!(w >= 0)) // a curve with a standing point has no direction
        w = w < 0 ? 0 : 0.5;
    if (w > 1)
        w = 1;
    uint32_t pixel = 0;
    for (int k = 0; k < 3; ++k) {
        const double a = static_cast<double>((colourA >> (8 * k)) & 0xFF);
        const double b = static_cast<double>((colourB >> (8 * k)) & 0xFF);
        const int32_t byte = std::clamp(floorInt(w * a + (1 - w) * b), 0, 255);
        // COLORREF byte k (red first) goes to pixel byte 2 − k (red highest).
        pixel |= static_cast<uint32_t>(byte) << (8 * (2 - k));
    }
    return pixel;
}

// All dot colours at once: the square roots and divisions of neighbouring
// dots are independent, two to a register where the processor allows.
void computeDotColours(Storage& s, uint32_t colourA, uint32_t colourB)
{
    const size_t n = s.tangents.size();
    s.dotColours.resize(n);
    const Tangent* t = s.tangents.data();
    uint32_t* out = s.dotColours.data();
    size_t i = 0;
#if defined(__SSE2__)
    const __m128d one = _mm_set1_pd(1), half = _mm_set1_pd(0.5), two = _mm_set1_pd(2);
    // The colours' bytes as doubles, and the rounding constants.
    __m128d a[3], b[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = _mm_set1_pd(static_cast<double>((colourA >> (8 * k)) & 0xFF));
        b[k] = _mm_set1_pd(static_cast<double>((colourB >> (8 * k)) & 0xFF));
    }
    const __m128d bias = _mm_set1_pd(floorBias), magic = _mm_set1_pd(6755399441055744.0);
    const __m128i byteMask = _mm_set1_epi64x(0xFF);
    for (; i + 2 <= n; i += 2) {
        const __m128d dx = _mm_set_pd(t[i + 1].dx, t[i].dx), dy = _mm_set_pd(t[i + 1].dy, t[i].dy);
        const __m128d length = _mm_sqrt_pd(_mm_mul_pd(two, _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy))));
        __m128d w = _mm_mul_pd(_mm_sub_pd(one, _mm_div_pd(_mm_sub_pd(dy, dx), length)), half);
        // As mixDotColour: no direction gives a half weight, and the weight
        // stays within 0 … 1.
        const __m128d undefined = _mm_cmpunord_pd(w, w);
        w = _mm_or_pd(_mm_and_pd(undefined, half), _mm_andnot_pd(undefined, w));
        w = _mm_andnot_pd(_mm_cmplt_pd(w, _mm_setzero_pd()), w);
        const __m128d above = _mm_cmpgt_pd(w, one);
        w = _mm_or_pd(_mm_and_pd(above, one), _mm_andnot_pd(above, w));
        const __m128d rest = _mm_sub_pd(one, w);
        // With w in 0 … 1 each mix lies within its two bytes, up to a few
        // units in the last place, so floorInt gives a byte and the clamp
        // of mixDotColour never acts: the low byte of each rounded lane is
        // the result.
        const auto channel = [&](int k) {
            const __m128d mixed = _mm_add_pd(_mm_mul_pd(w, a[k]), _mm_mul_pd(rest, b[k]));
            return _mm_and_si128(_mm_castpd_si128(_mm_add_pd(_mm_sub_pd(mixed, bias), magic)), byteMask);
        };
        // COLORREF byte k (red first) goes to pixel byte 2 − k (red highest).
        const __m128i pixels =
            _mm_or_si128(_mm_or_si128(_mm_slli_epi64(channel(0), 16), _mm_slli_epi64(channel(1), 8)), channel(2));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_shuffle_epi32(pixels, 0x08));
    }
#endif
    for (; i < n; ++i) {
        const double dx = t[i].dx, dy = t[i].dy;
        out[i] = mixDotColour((1 - (dy - dx) / std::sqrt(2 * (dx * dx + dy * dy))) * 0.5, colourA, colourB);
    }
}

// Writes a vertex as one 16-byte and one 8-byte store, the widths its
// readers load it with, so that a read soon after is served straight from
// the stores.
inline void storeVertex(Vertex* v, double x, double y, int32_t cellX, int32_t cellY, uint16_t flags)
{
#if defined(__SSE2__)
    _mm_storeu_pd(&v->x, _mm_set_pd(y, x));
#else
    v->x = x;
    v->y = y;
#endif
    const uint64_t rest = uint64_t{static_cast<uint32_t>(cellX)} | uint64_t{static_cast<uint16_t>(cellY)} << 32 |
                          uint64_t{flags} << 48;
    std::memcpy(reinterpret_cast<uint8_t*>(v) + offsetof(Vertex, cellX), &rest, 8);
}

struct Cubic {
    double ax, ay, bx, by, cx, cy, x0, y0;

    double xAt(double t) const { return ((ax * t + bx) * t + cx) * t + x0; }
    double yAt(double t) const { return ((ay * t + by) * t + cy) * t + y0; }
    double dxAt(double t) const { return (3 * ax * t + 2 * bx) * t + cx; }
    double dyAt(double t) const { return (3 * ay * t + 2 * by) * t + cy; }
};

// B. Path to vertex chain.
class ChainBuilder {
public:
    ChainBuilder(Storage& s, bool withOutline) : s_(s), withOutline_(withOutline)
    {
        s_.vertices.clear();
        s_.rowRuns.clear();
        s_.runRows.clear();
        s_.tangents.clear();
        // Slot 0 is reserved: the first Close copies the first vertex into it.
        placeholder();
    }

    bool failed() const { return failed_; }
    bool atSubpathStart() const { return atSubpathStart_; }
    int32_t outlineEnd() const { return outlineEnd_; }
    int32_t count() const { return static_cast<int32_t>(s_.vertices.size()); }

    void curve(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3)
    {
        if (x0 == x3 && y0 == y3)
            return;
        Cubic b;
        b.ax = 3 * x1 - x0 - 3 * x2 + x3;
        b.ay = 3 * y1 - y0 - 3 * y2 + y3;
        b.bx = 3 * x0 - 6 * x1 + 3 * x2;
        b.by = 3 * y0 - 6 * y1 + 3 * y2;
        b.cx = 3 * x1 - 3 * x0;
        b.cy = 3 * y1 - 3 * y0;
        b.x0 = x0;
        b.y0 = y0;
        double dt = 1 / (0.75 * (std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)) +
                                 std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)) +
                                 std::sqrt((x3 - x2) * (x3 - x2) + (y3 - y2) * (y3 - y2))));
        if (atSubpathStart_) {
            startSubpath(x0, y0);
            if (withOutline_)
                s_.tangents.push_back({b.dxAt(0), b.dyAt(0)});
        }

        // Chords of 0.96 … 0.99 pixel: the step doubles until it overshoots,
        // then bisects between the last short and the last long step.
        double prevX = prevX_, prevY = prevY_;
        double t0 = 0;
#if defined(__SSE2__)
        // x and y side by side: the same products and sums, lane by lane.
        const __m128d pa = _mm_set_pd(b.ay, b.ax), pb = _mm_set_pd(b.by, b.bx), pc = _mm_set_pd(b.cy, b.cx),
                      p0 = _mm_set_pd(b.y0, b.x0);
#endif
        while (!failed_) {
            double factor = 2, lo = 0, hi = 0;
            int iterations = 0;
            double t, qx, qy;
            for (;;) {
                t = std::min(t0 + dt, 1.0);
#if defined(__SSE2__)
                const __m128d tt = _mm_set1_pd(t);
                const __m128d q = _mm_add_pd(
                    _mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(pa, tt), pb), tt), pc), tt), p0);
                qx = _mm_cvtsd_f64(q);
                qy = _mm_cvtsd_f64(_mm_unpackhi_pd(q, q));
                const __m128d e = _mm_sub_pd(q, _mm_set_pd(prevY, prevX));
                const __m128d e2 = _mm_mul_pd(e, e);
                const double d2 = _mm_cvtsd_f64(_mm_add_sd(e2, _mm_unpackhi_pd(e2, e2)));
#else
                qx = b.xAt(t);
                qy = b.yAt(t);
                const double ex = qx - prevX, ey = qy - prevY;
                const double d2 = ex * ex + ey * ey;
#endif
                if ((0.9216 <= d2 && d2 <= 0.9801) || iterations > 16)
                    break;
                if (d2 < 0.9216) {
                    // At the curve's end a growing step lands on t = 1 again
                    // and again until the iterations run out: stop at once.
                    if (t >= 1 && (factor == 2 || hi >= dt))
                        break;
                    lo = dt;
                    dt = (dt + hi) * factor;
                } else {
                    hi = dt;
                    factor = 0.5;
                    dt = (dt + lo) * 0.5;
                }
                ++iterations;
            }
            if (t >= 1)
                break;
            appendEdge(qx, qy, false);
            if (withOutline_)
                s_.tangents.push_back({b.dxAt(t), b.dyAt(t)});
            prevX = qx;
            prevY = qy;
            t0 = t;
        }
        prevX_ = prevX;
        prevY_ = prevY;
        if (!withOutline_) {
            appendEdge(x3, y3, true);
            prevX_ = x3;
            prevY_ = y3;
        }
        // Otherwise the next element continues from the last sample, which
        // keeps the dots evenly spaced across element joints.
        curveSeen_ = true;
        endTangent_ = {b.dxAt(1), b.dyAt(1)};
        atSubpathStart_ = false;
    }

    void line(double x0, double y0, double x1, double y1)
    {
        const double lx = x1 - x0, ly = y1 - y0;
        const double length = std::sqrt(lx * lx + ly * ly);
        if (length == 0)
            return;
        if (atSubpathStart_)
            startSubpath(x0, y0);
        if (withOutline_ && outlineEnd_ == 0) {
            // The dots end at the first line; its start gets the last curve's colour.
            s_.tangents.push_back(curveSeen_ ? endTangent_ : Tangent{lx, ly});
            outlineEnd_ = count() + 1;
        }
        // Steps of at most 0.99 pixel.
        double n = length * 1.0101010101010102;
        const double stepX = lx / n, stepY = ly / n;
        double curX = x0, curY = y0;
        while (n > 0 && !failed_) {
            appendEdge(curX, curY, false);
            curX = curX + stepX;
            curY = curY + stepY;
            n = n - 1;
        }
        appendEdge(x1, y1, false);
        prevX_ = x1;
        prevY_ = y1;
        atSubpathStart_ = false;
    }

    // A subpath in the chain reads: copy of its first vertex, its vertices,
    // copy of its last vertex, separator. The copies give the scan a vertex
    // before the first and after the last without wrapping around.
    void close()
    {
        if (atSubpathStart_)
            return;
        if (withOutline_ && outlineEnd_ == 0) {
            s_.tangents.push_back(curveSeen_ ? endTangent_ : Tangent{1, 0});
            outlineEnd_ = count() + 1;
        }
        // With outline dots a curve leaves its end point out, so a subpath
        // that ends in a curve stops up to a pixel short of its start; an
        // open subpath stops anywhere. Either would leave the fill of whole
        // rows inverted: join the last vertex back to the first. A subpath
        // that already returns to its start is left exactly as it is.
        const Vertex first = s_.vertices[static_cast<size_t>(subpathStart_) + 1];
        if (s_.vertices.back().x != first.x || s_.vertices.back().y != first.y)
            appendEdge(first.x, first.y, true);
        if (failed_)
            return;
        closeRun(count() - 1);
        Vertex last = s_.vertices.back();
        last.flags = vertexSkip | vertexCopy;
        push(last);
        last.flags = vertexSkip | vertexSeparator;
        push(last);
        placeholder();
        if (failed_)
            return;
        Vertex& start = s_.vertices[static_cast<size_t>(subpathStart_)];
        start = first;
        start.flags = subpathStart_ == 0 ? vertexSkip : vertexSkip | vertexCopy;
        subpathStart_ = count() - 1;
        atSubpathStart_ = true;
    }

private:
    void startSubpath(double x, double y)
    {
        openRun_ = true;
        append(x, y, 0);
        prevX_ = x;
        prevY_ = y;
    }

    void placeholder() { push({0, 0, 0, 0, vertexSkip}); }

    // Copies, separators and placeholders: no part of any run.
    void push(const Vertex& v)
    {
        if (!s_.vertices.push(v, static_cast<size_t>(rasterVertexLimit)))
            failed_ = true;
    }

    // C. Vertex chain to runs, as the chain grows: a run is a maximal
    // stretch of consecutive vertices in one pixel row whose x keeps moving
    // in the direction of its first step; one step with no x movement is
    // tolerated, a reversal is not. A subpath's first vertex always opens a
    // run (the copy before it stands in its place, so its first step is 0),
    // and a Close ends the run at the subpath's last vertex.
    [[gnu::always_inline]] void pushRegular(double x, double y, int32_t cellX, int32_t cellY, uint16_t flags)
    {
        const int32_t index = count();
        Vertex* slot = s_.vertices.pushSlot(static_cast<size_t>(rasterVertexLimit));
        if (!slot) [[unlikely]] {
            failed_ = true;
            return;
        }
        storeVertex(slot, x, y, cellX, cellY, flags);
        const int32_t cy = static_cast<int16_t>(cellY);
        if (openRun_) {
            openRun_ = false;
            startRun(index, cy, 0);
        } else {
            const int step = sign3(x - lastX_);
            counter_ += std::abs(step - s0_);
            if (cy != runRow_ || counter_ >= 2) {
                closeRun(index - 1);
                startRun(index, cy, step);
            }
        }
        lastX_ = x;
    }

    void closeRun(int32_t last)
    {
        const Vertex* v = s_.vertices.data();
        const int32_t first = runStart_;
        // The vertex with the smaller x comes first.
        const bool reversed = v[last].x < v[first].x;
        const int32_t low = reversed ? last : first, high = reversed ? first : last;
        s_.rowRuns.push_back({v[low].x, low, high});
        s_.runRows.push_back(runRow_);
    }

    void startRun(int32_t index, int32_t row, int step)
    {
        runStart_ = index;
        runRow_ = row;
        counter_ = 0;
        s0_ = step;
        minY_ = std::min(minY_, row);
        maxY_ = std::max(maxY_, row);
    }

    void append(double x, double y, uint16_t flags)
    {
        pushRegular(x, y, floorInt(x), floorInt(y), flags);
    }

    // Appends the end b of the segment from the chain's last vertex a to b,
    // with a corner point first when the segment passes diagonally between
    // pixels, so that consecutive vertices always share a pixel edge. The
    // last vertex is the previous point snapped to the grid, so it serves
    // as a directly.
    [[gnu::always_inline]] void appendEdge(double bx, double by, bool skipEnd)
    {
        if (failed_)
            return;
        const Vertex a = s_.vertices.back();
        int32_t cbx, cby;
#if defined(__SSE2__)
        {
            // floorTo256th and floorInt of x and y side by side, the same
            // additions lane by lane.
            const __m128d magic44 = _mm_set1_pd(26388279066624.0), magic52 = _mm_set1_pd(6755399441055744.0);
            const __m128d snapped = _mm_sub_pd(
                _mm_add_pd(_mm_sub_pd(_mm_set_pd(by, bx), _mm_set1_pd(0.0019531249963620212)), magic44), magic44);
            const __m128i cells =
                _mm_castpd_si128(_mm_add_pd(_mm_sub_pd(snapped, _mm_set1_pd(floorBias)), magic52));
            bx = _mm_cvtsd_f64(snapped);
            by = _mm_cvtsd_f64(_mm_unpackhi_pd(snapped, snapped));
            cbx = _mm_cvtsi128_si32(cells);
            cby = _mm_cvtsi128_si32(_mm_shuffle_epi32(cells, 2));
        }
#else
        bx = floorTo256th(bx);
        by = floorTo256th(by);
        cbx = floorInt(bx);
        cby = floorInt(by);
#endif
        const int32_t jumpX = absInt(cbx - a.cellX), jumpY = absInt(cby - a.cellY);
        if (jumpX + jumpY > 1) [[unlikely]] {
            if (jumpX > 1 || jumpY > 1) {
                appendJump(a, bx, by, skipEnd);
                return;
            }
            const double m = (by - a.y) / (bx - a.x);
            const double xm = std::max(a.cellX, cbx), ym = std::max<int32_t>(a.cellY, cby);
            const double ya = a.y + m * (xm - a.x); // meets the vertical grid line x = xm
            const double xb = a.x + (ym - a.y) / m; // meets the horizontal line y = ym
            append((xb + xm) / 2, (ya + ym) / 2, vertexSkip);
        }
        pushRegular(bx, by, cbx, cby, static_cast<uint16_t>(skipEnd ? vertexSkip : 0));
    }

    // Only a path whose elements do not join up (or a degenerate curve)
    // jumps more than a pixel: the jump is split into sub-pixel pieces.
    [[gnu::noinline]] void appendJump(const Vertex& a, double bx, double by, bool skipEnd)
    {
        const double span = std::max(std::abs(bx - a.x), std::abs(by - a.y));
        const int pieces = static_cast<int>(span / 0.99) + 1;
        for (int i = 1; i < pieces && !failed_; ++i) {
            const double f = static_cast<double>(i) / pieces;
            appendEdge(a.x + (bx - a.x) * f, a.y + (by - a.y) * f, true);
        }
        appendEdge(bx, by, skipEnd);
    }

    Storage& s_;
    bool withOutline_;
    bool atSubpathStart_ = true;
    bool failed_ = false;
    int32_t subpathStart_ = 0;
    int32_t outlineEnd_ = 0;
    double prevX_ = 0, prevY_ = 0; // the last point appended, before snapping
    bool curveSeen_ = false;
    Tangent endTangent_{};
    // The run being built.
    bool openRun_ = false;
    int32_t runStart_ = 0, runRow_ = 0, counter_ = 0;
    int s0_ = 0;
    double lastX_ = 0;

public:
    int32_t minY_ = std::numeric_limits<int32_t>::max();
    int32_t maxY_ = std::numeric_limits<int32_t>::min();
};

bool coordinateOk(double v) { return v >= -rasterCoordinateLimit && v <= rasterCoordinateLimit; }

// Reads the path into the chain; false when the path is refused.
bool buildChain(ChainBuilder& chain, const PathElement* path, int count)
{
    for (int i = 0; i < count && !chain.failed(); ++i) {
        const PathElement& e = path[i];
        switch (e.kind) {
        case PathKind::curve: {
            if (i + 1 >= count)
                break; // a curve needs the next element's start as its end
            const PathPoint& end = path[i + 1].p0;
            const double c[8] = {e.p0.x, e.p0.y, e.p1.x, e.p1.y, e.p2.x, e.p2.y, end.x, end.y};
            for (double v : c)
                if (!coordinateOk(v))
                    return false;
            chain.curve(floorTo256th(c[0]), floorTo256th(c[1]), floorTo256th(c[2]), floorTo256th(c[3]),
                        floorTo256th(c[4]), floorTo256th(c[5]), floorTo256th(c[6]), floorTo256th(c[7]));
            break;
        }
        case PathKind::line:
            if (!coordinateOk(e.p0.x) || !coordinateOk(e.p0.y) || !coordinateOk(e.p1.x) || !coordinateOk(e.p1.y))
                return false;
            chain.line(floorTo256th(e.p0.x), floorTo256th(e.p0.y), floorTo256th(e.p1.x), floorTo256th(e.p1.y));
            break;
        case PathKind::close:
            chain.close();
            break;
        default:
            return false;
        }
    }
    // A last subpath left open is closed as if a Close followed, so the scan
    // always finds its copy slots and separator.
    if (!chain.failed() && !chain.atSubpathStart())
        chain.close();
    return !chain.failed();
}

// The runs bucketed by pixel row and sorted by x.
struct RowTable {
    int32_t minY = 0;
    int32_t maxY = -1;
};

RowTable buildRuns(Storage& s, int32_t minY, int32_t maxY)
{
    RowTable table;
    if (s.rowRuns.empty() || maxY < minY)
        return table;
    table.minY = minY;
    table.maxY = maxY;

    // Bucket by row, keeping chain order within a row.
    const size_t rows = static_cast<size_t>(maxY - minY) + 1;
    s.rowStart.assign(rows + 1, 0);
    int32_t* start = s.rowStart.data();
    const int32_t* rowOf = s.runRows.data();
    const size_t count = s.rowRuns.size();
    for (size_t i = 0; i < count; ++i)
        ++start[rowOf[i] - minY + 1];
    for (size_t r = 0; r < rows; ++r)
        start[r + 1] += start[r];
    s.runs.resize(s.rowRuns.size());
    SortedRun* runs = s.runs.data();
    for (size_t i = 0; i < count; ++i)
        runs[start[rowOf[i] - minY]++] = s.rowRuns[i];
    // The cursors now hold each row's end, which is the next row's start.
    for (size_t r = rows; r > 0; --r)
        start[r] = start[r - 1];
    start[0] = 0;
    // Insertion sort by x, strict so that equal x keep their order.
    for (size_t r = 0; r < rows; ++r) {
        SortedRun* rowRuns = runs + start[r];
        const int32_t n = start[r + 1] - start[r];
        for (int32_t i = 1; i < n; ++i) {
#if defined(__SSE2__)
            // Every move one 16-byte load and store, the key's too.
            const __m128i key = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowRuns + i));
            const double kx = _mm_cvtsd_f64(_mm_castsi128_pd(key));
            int32_t j = i - 1;
            while (j >= 0 && rowRuns[j].x > kx) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(rowRuns + j + 1),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowRuns + j)));
                --j;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rowRuns + j + 1), key);
#else
            const SortedRun key = rowRuns[i];
            const double kx = key.x;
            int32_t j = i - 1;
            while (j >= 0 && rowRuns[j].x > kx) {
                rowRuns[j + 1] = rowRuns[j];
                --j;
            }
            rowRuns[j + 1] = key;
#endif
        }
    }
    return table;
}

// Pixel (x, y) with its edges as doubles, worked out once per pixel.
struct PixelFrame {
    int32_t x, y;
    double left, right, top, bottom;
};

inline PixelFrame frameOf(int32_t x, int32_t y)
{
    return {x, y, static_cast<double>(x), static_cast<double>(x) + 1, static_cast<double>(y), static_cast<double>(y) + 1};
}

// Which side the segment from inside vertex p to vertex q leaves the pixel
// by, with what finding the crossing point needs. Both candidate sides are
// worked out and one is selected: which side a segment leaves by follows no
// pattern a branch predictor could learn.
struct Exit {
    int code;
    bool across; // by the top or bottom
    double dx, dy, xEdge, yEdge, t1, t2;
};

inline Exit exitOf(const Vertex& p, const Vertex& q, const PixelFrame& f)
{
    Exit e;
    e.dy = q.y - p.y;
    const bool down = e.dy >= 0;
    e.yEdge = down ? f.bottom : f.top;
    e.dx = q.x - p.x;
    const bool leftwards = e.dx < 0;
    e.xEdge = leftwards ? f.left : f.right;
    e.t1 = (e.xEdge - p.x) * e.dy;
    e.t2 = (e.yEdge - p.y) * e.dx;
    // The top or bottom side is met first, or together with the left or right.
    e.across = leftwards ? ((e.t1 - e.t2 >= 0) != down || e.t1 == e.t2) : ((e.t1 - e.t2 < 0) != down);
    e.code = e.across ? (down ? bottom : top) : (leftwards ? left : right);
    return e;
}

// Where the segment from inside vertex p to vertex q leaves the pixel.
inline Crossing crossingOf(const Vertex& p, const Vertex& q, const PixelFrame& f)
{
    const Exit e = exitOf(p, q, f);
    // One quotient serves either side: t2 ÷ dy along the top or bottom,
    // t1 ÷ dx up the left or right.
    const double step = (e.across ? e.t2 : e.t1) / (e.across ? e.dy : e.dx);
    Crossing c;
    c.code = e.code;
    c.x = e.across ? p.x + step : e.xEdge;
    c.y = e.across ? e.yEdge : p.y + step;
    if (q.cellX == f.x && q.cellY == f.y) [[unlikely]] {
        c.code = inPixel;
        c.x = p.x;
        c.y = p.y;
    }
    return c;
}

// The side alone of crossingOf, for pixels that need no crossing point.
inline int crossingCode(const Vertex& p, const Vertex& q, const PixelFrame& f)
{
    if (q.cellX == f.x && q.cellY == f.y)
        return inPixel;
    return exitOf(p, q, f).code;
}

constexpr bool onTop(int code) { return code == inPixel || code == top; }

inline int subScanline(double y, int32_t r)
{
    return std::clamp(roundNearest((y - static_cast<double>(r)) * 16), 0, 16);
}

// D. The row scan. Its state travels in one local record so that the
// common path (one piece of outline per pixel) keeps it in registers.
struct RowState {
    bool insideTop = false;
    bool insideBottom = false;
    bool maskPending = false;
    uint32_t mask = 0; // bit i: sub-scanline i is inside at the current left pixel edge
    // What the last single-run pixel's right edge mask is made of, which
    // only a following pixel of several runs reads.
    bool pendingOldTop = false, pendingERight = false, pendingFRight = false;
    double pendingEY = 0, pendingFY = 0;
    SpanEntry* out = nullptr;
    SpanEntry* outLimit = nullptr;
};

class RowScanner {
public:
    explicit RowScanner(Storage& s) : s_(s), v_(s.vertices.data()) {}

    void scan(const RowTable& table)
    {
        s_.fill.clear();
        RowState st;
        st.out = s_.fill.end();
        st.outLimit = s_.fill.limit();
        for (int32_t r = table.minY; r <= table.maxY; ++r) {
            const size_t index = static_cast<size_t>(r - table.minY);
            const int32_t begin = s_.rowStart[index], end = s_.rowStart[index + 1];
            if (begin < end)
                scanRow(st, r, s_.runs.data() + begin, end - begin);
        }
        s_.fill.setEnd(st.out);
    }

private:
    void grow(RowState& st)
    {
        s_.fill.setEnd(st.out);
        s_.fill.reserveMore(1024);
        st.out = s_.fill.end();
        st.outLimit = s_.fill.limit();
    }

    void emit(RowState& st, int32_t x, int32_t y, uint16_t value)
    {
        if (st.out == st.outLimit) [[unlikely]]
            grow(st);
        *st.out++ = {static_cast<int16_t>(x), static_cast<int16_t>(y), value};
    }

    void emitRun(RowState& st, int32_t x, int32_t y, int32_t length)
    {
        while (length > 0) {
            const int32_t n = std::min(length, 0x7FFF);
            emit(st, x, y, static_cast<uint16_t>(spanRunBit | n));
            x += n;
            length -= n;
        }
    }

    void emitCoverage(RowState& st, int32_t x, int32_t y, double coverage)
    {
        emit(st, x, y, static_cast<uint16_t>(std::clamp(roundNearest(coverage * 255), 0, 255)));
    }

    static void setMask(RowState& st, uint32_t mask)
    {
        st.mask = mask;
        st.maskPending = false;
    }

    // One pixel row, left to right.
    void scanRow(RowState& st, int32_t r, const SortedRun* runs, int32_t count)
    {
        st.insideTop = false;
        st.insideBottom = false;
        setMask(st, 0);
        if (s_.active.size() < static_cast<size_t>(count))
            s_.active.resize(static_cast<size_t>(count));
        ActiveRun* active = s_.active.data();
        size_t live = 0;
        int32_t j = 0;
        const Vertex* v = v_;
        int32_t x = v[runs[0].first].cellX;
        for (;;) {
            while (j < count && v[runs[j].first].cellX <= x) {
                const SortedRun& run = runs[j++];
                const int32_t dir = run.last >= run.first ? 1 : -1;
                active[live++] = {run.first, dir, run.last + dir};
            }
            if (live == 0) {
                if (j >= count)
                    break;
                const int32_t next = v[runs[j].first].cellX;
                if (st.insideTop)
                    emitRun(st, x, r, next - x);
                setMask(st, st.insideTop ? 0xFFFF : 0);
                x = next;
                continue;
            }
            if (live == 1) {
                // The common case: one piece of outline, walked pixel by pixel.
                ActiveRun& a = active[0];
                if (v_[a.cursor].cellX <= x)
                    singleRun(st, a, x, r);
                else
                    gapPixel(st, x, r);
                ++x;
                live = a.cursor != a.stop;
                continue;
            }
            // Runs with a vertex in this pixel; for a well-formed chain every
            // active run has one.
            std::vector<size_t>& present = s_.present;
            present.clear();
            for (size_t k = 0; k < live; ++k)
                if (v_[active[k].cursor].cellX <= x)
                    present.push_back(k);
            if (present.empty())
                gapPixel(st, x, r);
            else if (present.size() == 1)
                singleRun(st, active[present[0]], x, r);
            else
                multiRun(st, active, x, r);
            ++x;
            size_t kept = 0;
            for (size_t k = 0; k < live; ++k)
                if (active[k].cursor != active[k].stop)
                    active[kept++] = active[k];
            live = kept;
        }
    }

    // A pixel that active runs pass without a vertex in it, which only a
    // damaged chain has: it keeps the state it is entered with.
    void gapPixel(RowState& st, int32_t x, int32_t r)
    {
        if (st.insideTop)
            emitRun(st, x, r, 1);
        setMask(st, st.insideTop ? 0xFFFF : 0);
    }

    // Exact area of the one piece of outline crossing pixel (x, r).
    [[gnu::always_inline]] void singleRun(RowState& st, ActiveRun& a, int32_t x, int32_t r)
    {
        const Vertex* v = v_;
        const PixelFrame frame = frameOf(x, r);
        const Crossing e = crossingOf(v[a.cursor], v[a.cursor - a.dir], frame);
        const double base = frame.bottom;
        double area = 0;
        double px = e.x, py = e.y;
        int32_t cursor = a.cursor, last = cursor;
        const int32_t dir = a.dir, stop = a.stop;
        do {
            const Vertex& q = v[cursor];
            area += (q.x - px) * ((base - py) + (base - q.y)) / 2;
            px = q.x;
            py = q.y;
            last = cursor;
            cursor += dir;
        } while (cursor != stop && v[cursor].cellX <= x);
        a.cursor = cursor;
        const Crossing f = crossingOf(v[last], v[last + dir], frame);
        area += (f.x - px) * ((base - py) + (base - f.y)) / 2;

        const bool eTop = onTop(e.code), fTop = onTop(f.code);
        if (eTop)
            area += e.x - frame.left;
        if (fTop)
            area -= f.x - frame.left;
        if (fTop && !eTop)
            area += 1;
        const bool flip = (eTop && !fTop) != st.insideTop;
        const double coverage = flip ? 1 - std::abs(area) : std::abs(area);
        if (e.code != inPixel || f.code != inPixel)
            emitCoverage(st, x, r, coverage);

        // The mask at the right edge is read only by a following pixel of
        // several runs; keep what it is made of and work it out then.
        st.pendingOldTop = st.insideTop;
        st.insideTop = st.insideTop != (eTop != fTop);
        st.insideBottom = st.insideBottom != ((e.code == bottom) != (f.code == bottom));
        st.pendingERight = e.code == right;
        st.pendingFRight = f.code == right;
        st.pendingEY = e.y;
        st.pendingFY = f.y;
        st.maskPending = true;
    }

    // The mask that a single-run pixel of row r leaves at its right edge.
    static uint32_t pendingMask(const RowState& st, int32_t r)
    {
        if (!st.pendingERight && !st.pendingFRight)
            return st.insideTop && st.insideBottom ? 0xFFFF : 0;
        if (st.pendingERight != st.pendingFRight) {
            const int k = subScanline(st.pendingERight ? st.pendingEY : st.pendingFY, r);
            if (st.insideTop && !st.insideBottom)
                return (1u << k) - 1;
            if (st.insideBottom && !st.insideTop)
                return (0xFFFFu << k) & 0xFFFF;
            return st.insideTop ? 0xFFFF : 0;
        }
        int kLow = subScanline(st.pendingEY, r), kHigh = subScanline(st.pendingFY, r);
        if (kLow > kHigh)
            std::swap(kLow, kHigh);
        const uint32_t between = ((1u << kHigh) - 1) & ~((1u << kLow) - 1);
        return st.pendingOldTop ? ~between & 0xFFFF : between;
    }

    // Two or more pieces of outline meet in pixel (x, r): 16 sub-scanlines.
    [[gnu::noinline]] void multiRun(RowState& st, ActiveRun* active, int32_t x, int32_t r)
    {
        if (st.maskPending)
            setMask(st, pendingMask(st, r));
        s_.segments.clear();
        const PixelFrame frame = frameOf(x, r);
        for (size_t k : s_.present) {
            ActiveRun& a = active[k];
            const int e = crossingCode(v_[a.cursor], v_[a.cursor - a.dir], frame);
            const Vertex& start = v_[a.cursor - a.dir];
            prevX_ = start.x;
            prevY_ = start.y;
            int32_t last = a.cursor;
            while (a.cursor != a.stop && v_[a.cursor].cellX <= x) {
                addCoverageSegment(v_[a.cursor].x, v_[a.cursor].y, 2 * a.cursor - a.dir);
                last = a.cursor;
                a.cursor += a.dir;
            }
            const int32_t next = last + a.dir;
            addCoverageSegment(v_[next].x, v_[next].y, 2 * next - a.dir);
            const int f = crossingCode(v_[last], v_[next], frame);
            if (onTop(e) != onTop(f))
                st.insideTop = !st.insideTop;
            if ((e == bottom) != (f == bottom))
                st.insideBottom = !st.insideBottom;
        }
        emitCoverage(st, x, r, multiEdgeCoverage(st, x, r));
    }

    // A segment shared by two runs has the same key in both and is stored once.
    void addCoverageSegment(double x, double y, int32_t key)
    {
        bool known = false;
        for (const Segment& g : s_.segments)
            if (g.key == key) {
                known = true;
                break;
            }
        if (!known) {
            Segment g;
            if (prevY_ >= y)
                g = {x, y, prevX_, prevY_, 0, 0, 0, key, false};
            else
                g = {prevX_, prevY_, x, y, 0, 0, 0, key, false};
            // Only segments with y0 ≠ y1 are ever intersected; the quotient is
            // the one every sub-scanline would compute.
            g.slope = g.y0 != g.y1 ? (g.x1 - g.x0) / (g.y1 - g.y0) : 0;
            g.minX = std::min(g.x0, g.x1);
            g.maxX = std::max(g.x0, g.x1);
            g.vertical = g.x0 == g.x1;
            s_.segments.push_back(g);
        }
        prevX_ = x;
        prevY_ = y;
    }

    // Gives emit(sub-scanline, x) for each crossing of a segment with the
    // sixteen sub-scanlines of row inside [left, rightEdge), segment by
    // segment; emit returning false ends the walk.
    template <typename Emit>
    void forEachCrossing(double left, double rightEdge, double row, Emit&& emit)
    {
        // Sub-scanline i lies at row + 1/32 + i/16, a sum that is exact, so
        // stepping by 1/16 meets the same heights. floorInt may come out
        // one above floor, which the step of margin either way absorbs.
        const double firstLine = row + 1.0 / 32;
        for (const Segment& g : s_.segments) {
            if (g.y0 == g.y1)
                continue;
            const int from = std::max(0, floorInt((g.y0 - row) * 16 - 0.5) - 1);
            const int to = std::min(15, floorInt((g.y1 - row) * 16 - 0.5) + 1);
            double ys = firstLine + from / 16.0;
            for (int i = from; i <= to; ++i, ys += 1.0 / 16) {
                if (!(g.y0 <= ys && ys <= g.y1))
                    continue;
                const double xc = g.x0 + g.slope * (ys - g.y0);
                const bool along = g.minX <= xc && xc < g.maxX;
                const bool vertical = g.vertical && xc >= g.x0;
                if (!(along || vertical) || !(left <= xc && xc < rightEdge))
                    continue;
                if (!emit(i, xc))
                    return;
            }
        }
    }

    // The crossings of each sub-scanline go straight into a short sorted
    // list of their own; a pixel with more than fit takes the general way.
    double multiEdgeCoverage(RowState& st, int32_t x, int32_t r)
    {
        constexpr uint32_t perLine = 8;
        const double left = static_cast<double>(x), rightEdge = left + 1;
        const double row = static_cast<double>(r);
        double lines[16][perLine];
        uint32_t counts[16] = {};
        bool overflow = false;
        forEachCrossing(left, rightEdge, row, [&](int i, double xc) {
            uint32_t k = counts[i]++;
            if (k >= perLine) [[unlikely]] {
                overflow = true;
                return false;
            }
            double* c = lines[i];
            while (k > 0 && c[k - 1] > xc) {
                c[k] = c[k - 1];
                --k;
            }
            c[k] = xc;
            return true;
        });
        if (overflow) [[unlikely]]
            return multiEdgeCoverageAnyCount(st, x, r);
        // Every crossing lies at or right of the pixel's left edge, so no
        // difference below is negative and adding a zero leaves the sum as
        // it was: the sum is that of the crossings inside, in their order.
        double sum = 0;
        uint32_t mask = st.mask;
        for (int i = 0; i < 16; ++i) {
            const uint32_t bit = 1u << i;
            double prev = left;
            const double* c = lines[i];
            for (uint32_t k = 0; k < counts[i]; ++k) {
                sum += (mask & bit) ? c[k] - prev : 0.0;
                mask ^= bit;
                prev = c[k];
            }
            sum += (mask & bit) ? rightEdge - prev : 0.0;
        }
        st.mask = mask;
        return sum / 16;
    }

    [[gnu::noinline]] double multiEdgeCoverageAnyCount(RowState& st, int32_t x, int32_t r)
    {
        const double left = static_cast<double>(x), rightEdge = left + 1;
        const double row = static_cast<double>(r);
        // Each segment goes to the sub-scanlines its y range can reach (a
        // step either way to be safe); the exact test below decides.
        std::vector<HitRecord>& hits = s_.hits;
        std::vector<double>& xs = s_.crossings;
        uint32_t counts[16] = {};
        hits.clear();
        forEachCrossing(left, rightEdge, row, [&](int i, double xc) {
            hits.push_back({i, xc});
            ++counts[i];
            return true;
        });
        double sum = 0;
        double line[64];
        for (int i = 0; i < 16; ++i) {
            const uint32_t bit = 1u << i;
            double prev = left;
            if (counts[i]) {
                // This sub-scanline's crossings, left to right.
                double* c = counts[i] <= 64 ? line : (xs.resize(counts[i]), xs.data());
                uint32_t n = 0;
                for (const HitRecord& h : hits)
                    if (h.line == i) {
                        uint32_t k = n++;
                        while (k > 0 && c[k - 1] > h.x) {
                            c[k] = c[k - 1];
                            --k;
                        }
                        c[k] = h.x;
                    }
                for (uint32_t k = 0; k < n; ++k) {
                    if (st.mask & bit)
                        sum += c[k] - prev;
                    st.mask ^= bit;
                    prev = c[k];
                }
            }
            if (st.mask & bit)
                sum += rightEdge - prev;
        }
        return sum / 16;
    }

    Storage& s_;
    const Vertex* v_;
    double prevX_ = 0, prevY_ = 0;
};

void putHeader(uint8_t* at, int32_t count, SpanKind kind, uint32_t colours)
{
    const int32_t k = static_cast<int32_t>(kind);
    std::memcpy(at, &count, 4);
    std::memcpy(at + 4, &k, 4);
    std::memcpy(at + 8, &colours, 4);
}

// One bilinear splat of a dot centred on (x, y): its four entries, written
// straight out as three 8-byte words so that no entry is built in memory
// and read back.
inline void putDot(uint8_t* at, double x, double y)
{
    uint64_t c, d, w00, w10, w01, w11;
#if defined(__SSE2__)
    const __m128d magic = _mm_set1_pd(6755399441055744.0);
    const __m128d p = _mm_sub_pd(_mm_set_pd(y, x), _mm_set1_pd(0.5));
    // floorInt of both, and the same integers back as doubles.
    const __m128d rounded = _mm_add_pd(_mm_sub_pd(p, _mm_set1_pd(floorBias)), magic);
    const __m128d f = _mm_sub_pd(p, _mm_sub_pd(rounded, magic));
    const __m128d g = _mm_sub_pd(_mm_set1_pd(1), f);
    // (1 − fx, fx) times 1 − fy and times fy: the four weights, each then
    // rounded as roundNearest(w × 255).
    const __m128d across = _mm_unpacklo_pd(g, f);
    const __m128d top = _mm_mul_pd(across, _mm_unpackhi_pd(g, g));
    const __m128d bottom = _mm_mul_pd(across, _mm_unpackhi_pd(f, f));
    const __m128d scale = _mm_set1_pd(255);
    const __m128i wTop = _mm_castpd_si128(_mm_add_pd(_mm_mul_pd(top, scale), magic));
    const __m128i wBottom = _mm_castpd_si128(_mm_add_pd(_mm_mul_pd(bottom, scale), magic));
    const __m128i cells = _mm_castpd_si128(rounded);
    c = static_cast<uint32_t>(_mm_cvtsi128_si32(cells));
    d = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(cells, 2)));
    w00 = static_cast<uint32_t>(_mm_cvtsi128_si32(wTop));
    w10 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(wTop, 2)));
    w01 = static_cast<uint32_t>(_mm_cvtsi128_si32(wBottom));
    w11 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(wBottom, 2)));
#else
    const double px = x - 0.5, py = y - 0.5;
    const int32_t ci = floorInt(px), di = floorInt(py);
    const double fx = px - ci, fy = py - di;
    c = static_cast<uint32_t>(ci);
    d = static_cast<uint32_t>(di);
    w00 = static_cast<uint32_t>(roundNearest((1 - fx) * (1 - fy) * 255));
    w10 = static_cast<uint32_t>(roundNearest(fx * (1 - fy) * 255));
    w01 = static_cast<uint32_t>(roundNearest((1 - fx) * fy * 255));
    w11 = static_cast<uint32_t>(roundNearest(fx * fy * 255));
#endif
    // The weights lie in 0 … 255; the cells keep their low 16 bits.
    c &= 0xFFFF;
    d &= 0xFFFF;
    const uint64_t c1 = (c + 1) & 0xFFFF, d1 = (d + 1) & 0xFFFF;
    // Three separate stores: gathered into one array, the compiler builds
    // it on the stack and reads it back in one piece, which stalls.
    const uint64_t first = c | d << 16 | w00 << 32 | c1 << 48, second = d | w10 << 16 | c << 32 | d1 << 48,
                   third = w01 | c1 << 16 | d1 << 32 | w11 << 48;
    std::memcpy(at, &first, 8);
    std::memcpy(at + 8, &second, 8);
    std::memcpy(at + 16, &third, 8);
}

// F. The list: fill block, outline block (one bilinear splat per dot),
// end header, the dots' colours. Returns its size, 0 when it would not fit
// the 32-bit size.
uint32_t assemble(Storage& s, int32_t outlineEnd, bool withOutline, uint32_t colourA, uint32_t colourB)
{
    // Dots for the vertices 1 … outlineEnd − 1 that are not skipped; a path
    // that ends its outline range before any curve may have fewer colours.
    size_t dots = 0;
    if (withOutline && outlineEnd != 0) {
        const int32_t end = std::min(outlineEnd, static_cast<int32_t>(s.vertices.size()));
        for (int32_t i = 1; i < end; ++i)
            dots += !(s.vertices[static_cast<size_t>(i)].flags & vertexSkip);
        dots = std::min(dots, s.tangents.size());
    }
    const size_t fillBytes = spanHeaderBytes + spanEntryBytes * s.fill.size();
    const size_t dotBytes = dots ? spanHeaderBytes + spanEntryBytes * 4 * dots : 0;
    const size_t tableOffset = fillBytes + dotBytes + spanHeaderBytes;
    const size_t total = tableOffset + 4 * dots;
    if (total > std::numeric_limits<uint32_t>::max())
        return 0;
    s.bytes.resize(total);
    uint8_t* out = s.bytes.data();
    putHeader(out, static_cast<int32_t>(s.fill.size()), SpanKind::fill, 0);
    std::memcpy(out + spanHeaderBytes, s.fill.data(), spanEntryBytes * s.fill.size());
    uint8_t* at = out + fillBytes;
    if (dots) {
        putHeader(at, static_cast<int32_t>(4 * dots), SpanKind::outline, static_cast<uint32_t>(tableOffset));
        at += spanHeaderBytes;
        for (int32_t i = 1, dot = 0; static_cast<size_t>(dot) < dots; ++i) {
            const Vertex& v = s.vertices[static_cast<size_t>(i)];
            if (v.flags & vertexSkip)
                continue;
            putDot(at, v.x, v.y);
            at += 4 * spanEntryBytes;
            ++dot;
        }
    }
    putHeader(at, 0, SpanKind::fill, 0);
    if (dots) {
        s.tangents.resize(dots);
        computeDotColours(s, colourA, colourB);
        std::memcpy(out + tableOffset, s.dotColours.data(), 4 * dots);
    }
    return static_cast<uint32_t>(total);
}

} // namespace

uint32_t rasterisePath(const PathElement* path, int count, uint32_t colourA, uint32_t colourB, bool withOutline)
{
    setFpuPrecision(2);
    Storage& s = storage();
    s.size = 0;
    if (!path || count <= 0)
        return 0;
    ChainBuilder chain(s, withOutline);
    if (!buildChain(chain, path, count) || chain.count() < 3)
        return 0;
    const RowTable table = buildRuns(s, chain.minY_, chain.maxY_);
    if (table.maxY < table.minY)
        return 0;
    RowScanner scanner(s);
    scanner.scan(table);
    if (s.fill.empty())
        return 0;
    s.size = assemble(s, chain.outlineEnd(), withOutline, colourA, colourB);
    return s.size;
}

bool flattenPath(const PathElement* path, int count, bool withOutline, std::vector<PathPoint>& points,
                 std::vector<int32_t>& ends)
{
    setFpuPrecision(2);
    Storage& s = storage();
    s.size = 0;
    points.clear();
    ends.clear();
    if (!path || count <= 0)
        return true;
    ChainBuilder chain(s, withOutline);
    if (!buildChain(chain, path, count))
        return false;
    // Each subpath reads: the copy of its first point, its points, the copy
    // of its last, a separator; the slot after a separator is the next copy.
    const Vertex* v = s.vertices.data();
    for (int32_t i = 1; i < chain.count(); ++i) {
        if (v[i].flags & vertexSeparator) {
            ends.push_back(static_cast<int32_t>(points.size()));
            ++i;
        } else if (!(v[i].flags & vertexCopy)) {
            points.push_back({v[i].x, v[i].y});
        }
    }
    return true;
}

SpanListView rasterisedList()
{
    const Storage& s = storage();
    return {s.size ? s.bytes.data() : nullptr, s.size};
}

SpanList storeRasterisedList()
{
    const SpanListView v = rasterisedList();
    return SpanList{std::vector<uint8_t>(v.bytes, v.bytes + v.size)};
}

SpanListView viewOf(const SpanList& list)
{
    return {list.bytes.empty() ? nullptr : list.bytes.data(), static_cast<uint32_t>(list.bytes.size())};
}

void freeSpanList(SpanList& list)
{
    std::vector<uint8_t>().swap(list.bytes);
}

bool nextSpanBlock(SpanListView list, uint32_t& offset, SpanBlock& block)
{
    if (!list.bytes || offset > list.size || list.size - offset < spanHeaderBytes)
        return false;
    int32_t count, kind;
    uint32_t colours;
    std::memcpy(&count, list.bytes + offset, 4);
    std::memcpy(&kind, list.bytes + offset + 4, 4);
    std::memcpy(&colours, list.bytes + offset + 8, 4);
    if (count <= 0)
        return false;
    const uint64_t entriesEnd = uint64_t{offset} + spanHeaderBytes + uint64_t{spanEntryBytes} * static_cast<uint32_t>(count);
    if (entriesEnd > list.size)
        return false;
    block.kind = kind == static_cast<int32_t>(SpanKind::outline) ? SpanKind::outline : SpanKind::fill;
    block.count = count;
    block.entries = list.bytes + offset + spanHeaderBytes;
    block.colours = nullptr;
    if (block.kind == SpanKind::outline) {
        const uint64_t tableEnd = uint64_t{colours} + 4 * ((static_cast<uint64_t>(count) + 3) / 4);
        if (colours == 0 || tableEnd > list.size)
            return false;
        block.colours = list.bytes + colours;
    } else if (kind != static_cast<int32_t>(SpanKind::fill)) {
        return false;
    }
    offset = static_cast<uint32_t>(entriesEnd);
    return true;
}

SpanEntry spanEntryAt(const SpanBlock& block, int32_t index)
{
    SpanEntry e;
    std::memcpy(&e, block.entries + static_cast<size_t>(index) * spanEntryBytes, spanEntryBytes);
    return e;
}

uint32_t spanDotColour(const SpanBlock& block, int32_t index)
{
    uint32_t c;
    std::memcpy(&c, block.colours + (static_cast<size_t>(index) >> 2) * 4, 4);
    return c;
}
