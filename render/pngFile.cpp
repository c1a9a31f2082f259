// pngFile.cpp: a small PNG writer (LZ77 with fixed Huffman codes) and reader (full inflate).
#include "render/pngFile.h"

#include "platform/platform.h"
#include "raster/bytes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// ---------------------------------------------------------------- checksums

const std::array<uint32_t, 256>& crcTable()
{
    // The table is built on the first call and then shared: a function-local static is initialised
    // exactly once, even when several threads arrive together.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            // Entry n is what eight single-bit steps make of the byte n, so crc32 can take a whole
            // byte per lookup. For n = 1 the first step gives 0xEDB88320, five shifts lead to
            // 0x076DC419, the next odd step to 0xEE0E612C and the last shift to 0x77073096.
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// The register is inverted on entry and again on return. The two cancel between calls, so passing
// the result for one piece as crc for the next gives the checksum of both pieces joined. With n =
// 0 the crc passed in comes back unchanged.
uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < n; ++i)
        crc = crcTable()[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// a is one plus the sum of the bytes, b the sum of all the values a has taken, both modulo 65521.
// Reducing once per batch instead of once per byte is what keeps the loop cheap. Empty data gives
// 1.
uint32_t adler32(const std::vector<uint8_t>& data)
{
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < data.size();) {
        // 5552 bytes is the most that can be summed before b could overflow.
        const size_t end = std::min(data.size(), i + 5552);
        for (; i < end; ++i) {
            a += data[i];
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

// PNG and zlib store their integers most significant byte first, unlike the lengths inside a
// deflate stream.
void put32be(std::vector<uint8_t>& out, uint32_t v)
{
    out.resize(out.size() + 4);
    writeBe32(out.data() + out.size() - 4, v);
}

// ---------------------------------------------------------------- deflate

// Base values and extra bits of the length codes 257 … 285 and the distance codes 0 … 29.
constexpr std::array<uint16_t, 29> lengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> distanceBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                                   193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> distanceExtra = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Collects bits in a 64-bit buffer and passes on whole bytes. Between calls fewer than 8 bits are
// pending, so the longest field used here, 13 bits, always fits. flush must come last, or the
// pending bits are lost.
struct BitWriter {
    std::vector<uint8_t>& out;
    uint64_t bits = 0;
    int count = 0;
    void put(uint32_t value, int n) // least significant bit first
    {
        // value must have no bits set above its lowest n, since they would spoil the fields that
        // follow. The block header shows the order: put(1, 1) then put(1, 2) leaves binary 011
        // pending, the first field lowest.
        bits |= static_cast<uint64_t>(value) << count;
        count += n;
        while (count >= 8) {
            out.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    // Huffman codes go most significant bit first.
    void putCode(uint32_t code, int n)
    {
        // Reversing the code lets put, which sends the lowest bit first, emit its highest bit
        // first. The five-bit code 13, 01101, becomes 10110.
        uint32_t reversed = 0;
        for (int k = 0; k < n; ++k)
            reversed |= ((code >> k) & 1) << (n - 1 - k);
        put(reversed, n);
    }
    void flush()
    {
        // The unused high bits of the last byte are zero.
        if (count > 0)
            out.push_back(static_cast<uint8_t>(bits));
        bits = 0;
        count = 0;
    }
};

// Writes a literal byte, the end mark 256 or a length code with the fixed code of deflate. The
// four ranges have 8, 9, 7 and 8 bits: symbol 65 becomes 0x71 in 8 bits, symbol 200 becomes 0x1C8
// in 9, and 256 becomes seven zero bits. inflateZlib rebuilds the same code from the lengths
// alone.
void putLiteral(BitWriter& w, uint32_t symbol)
{
    if (symbol < 144)
        w.putCode(0x30 + symbol, 8);
    else if (symbol < 256)
        w.putCode(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        w.putCode(symbol - 256, 7);
    else
        w.putCode(0xC0 + symbol - 280, 8);
}

// length must be 3 to 258 and distance 1 to 32768. Each is sent as the code with the largest base
// not above it, then the remainder in extra bits. Length 20 takes base 19, so code 269 and
// remainder 1 in 2 bits; distance 100 takes base 97, so code 13 and remainder 3 in 5 bits.
void putMatch(BitWriter& w, int length, int distance)
{
    // Searching down from the top gives length 258 its own code without extra bits, rather than
    // base 227 with a remainder of 31.
    int l = 28;
    while (lengthBase[static_cast<size_t>(l)] > length)
        --l;
    putLiteral(w, static_cast<uint32_t>(257 + l));
    w.put(static_cast<uint32_t>(length - lengthBase[static_cast<size_t>(l)]), lengthExtra[static_cast<size_t>(l)]);
    int d = 29;
    while (distanceBase[static_cast<size_t>(d)] > distance)
        --d;
    w.putCode(static_cast<uint32_t>(d), 5);
    w.put(static_cast<uint32_t>(distance - distanceBase[static_cast<size_t>(d)]), distanceExtra[static_cast<size_t>(d)]);
}

// One final block with the fixed codes; greedy matches through hash chains.
std::vector<uint8_t> deflateFixed(const std::vector<uint8_t>& data)
{
    // maxChain bounds the time spent on repetitive data, where one hash chain can hold thousands
    // of positions; a longer match further back is then missed, which costs size but not
    // correctness.
    constexpr int window = 32768, hashBits = 15, maxChain = 48, maxLength = 258;
    std::vector<uint8_t> out;
    BitWriter w{out};
    w.put(1, 1); // final block
    w.put(1, 2); // fixed Huffman codes
    // head holds the latest position for each hash, prev the position before it with the same
    // hash, −1 for none. prev is a ring indexed by position modulo window, so a slot stays valid
    // until the position one window later is inserted. Positions fit in 32 bits because maxPixels
    // holds the filtered image to at most 2^28 bytes.
    std::vector<int32_t> head(size_t{1} << hashBits, -1);
    std::vector<int32_t> prev(window, -1);
    const auto n = static_cast<int64_t>(data.size());
    const auto hashAt = [&](int64_t i) {
        // The hash covers three bytes, the shortest match deflate can express, so callers must
        // make sure that i + 2 is still inside the data. The multiplication wraps and its top 15
        // bits are kept.
        const uint32_t v = readLe24(data.data() + i);
        return (v * 2654435761u) >> (32 - hashBits);
    };
    const auto insert = [&](int64_t i) {
        if (i + 2 >= n)
            return;
        const uint32_t h = hashAt(i);
        prev[static_cast<size_t>(i % window)] = head[h];
        head[h] = static_cast<int32_t>(i);
    };
    int64_t i = 0;
    while (i < n) {
        int bestLength = 0, bestDistance = 0;
        if (i + 2 < n) {
            int32_t candidate = head[hashAt(i)];
            const int64_t limit = std::min<int64_t>(maxLength, n - i);
            // Chains run from the newest position to older ones, so the first candidate out of
            // reach ends the search. The distance limit of window − 1 also guarantees that the
            // candidate's slot in prev has not been reused yet.
            for (int chain = 0; candidate >= 0 && i - candidate <= window - 1 && chain < maxChain; ++chain) {
                int length = 0;
                // The comparison may run past i into the bytes being matched. Ten equal bytes thus
                // become one literal and a match of length 9 at distance 1, which the reader's
                // byte-by-byte copy unrolls.
                while (length < limit && data[static_cast<size_t>(candidate + length)] == data[static_cast<size_t>(i + length)])
                    ++length;
                // Only a strictly longer match replaces the best one, so among equal lengths the
                // nearest wins, with the smaller distance and never more extra bits.
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = static_cast<int>(i - candidate);
                    if (length == limit)
                        break;
                }
                const int32_t next = prev[static_cast<size_t>(candidate % window)];
                if (next >= candidate)
                    break;
                candidate = next;
            }
        }
        // Different byte triples can share a hash, so a candidate may match fewer than three
        // bytes; these go out as literals.
        if (bestLength >= 3) {
            putMatch(w, bestLength, bestDistance);
            // Every position inside the match is entered too, in ascending order, so that later
            // matches can start in its middle and chains keep running backwards.
            for (int k = 0; k < bestLength; ++k)
                insert(i + k);
            i += bestLength;
        } else {
            putLiteral(w, data[static_cast<size_t>(i)]);
            insert(i);
            ++i;
        }
    }
    // The end mark is needed even for empty data, which gives the two bytes 0x03 0x00.
    putLiteral(w, 256);
    w.flush();
    return out;
}

// ---------------------------------------------------------------- inflate

struct BitReader {
    // The input is borrowed and must outlive the reader.
    std::span<const uint8_t> in;
    size_t position = 0;
    uint32_t bits = 0;
    int count = 0;
    bool failed = false;
    uint32_t get(int n)
    {
        // Bytes are fetched only when needed, so fewer than 8 bits are left over after a
        // successful read. The stored-block branch of inflateZlib depends on this. When the input
        // runs out, failed is set and stays set; the 0 returned then means nothing, so callers may
        // do several reads and test failed once afterwards.
        while (count < n) {
            if (position >= in.size()) {
                failed = true;
                return 0;
            }
            bits |= static_cast<uint32_t>(in[position++]) << count;
            count += 8;
        }
        const uint32_t v = n == 0 ? 0 : bits & ((1u << n) - 1);
        bits = n >= 32 ? 0 : bits >> n;
        count -= n;
        return v;
    }
};

// A canonical Huffman code: how many codes of each length, and the symbols
// in code order.
struct Huffman {
    // counts[0] is the number of symbols without a code; decoding ignores it.
    std::array<uint16_t, 16> counts{};
    std::array<uint16_t, 320> symbols{};
};

// Turns code lengths, each at most 15, into the tables decodeSymbol uses. Lengths {2, 1, 3, 3}
// give one code of 1 bit, one of 2 and two of 3, and the symbol order 1, 0, 2, 3, which stands for
// the codes 0, 10, 110 and 111.
bool buildHuffman(Huffman& h, const uint8_t* lengths, int n)
{
    h.counts.fill(0);
    for (int i = 0; i < n; ++i)
        ++h.counts[lengths[i]];
    // left is the number of codes still free at the current length; it doubles with each added
    // bit. A code that leaves some free is accepted, as the fixed distance code with 30 of 32
    // needs; decodeSymbol refuses the unassigned patterns.
    int left = 1;
    for (int len = 1; len < 16; ++len) {
        left = (left << 1) - h.counts[static_cast<size_t>(len)];
        if (left < 0)
            return false; // over-subscribed
    }
    std::array<uint16_t, 16> offsets{};
    for (int len = 1; len < 15; ++len)
        offsets[static_cast<size_t>(len + 1)] = static_cast<uint16_t>(offsets[static_cast<size_t>(len)] + h.counts[static_cast<size_t>(len)]);
    // Going through the symbols in ascending order sorts those of equal length by value, as a
    // canonical code requires.
    for (int i = 0; i < n; ++i)
        if (lengths[i] != 0)
            h.symbols[offsets[lengths[i]]++] = static_cast<uint16_t>(i);
    return true;
}

// Reads one bit at a time. first is the first code of the current length and index the place of
// its symbol in symbols. With the lengths {2, 1, 3, 3} the bits 110 pass lengths 1 and 2, reach
// length 3 with code = 6, first = 6 and index = 2, and give symbols[2] = 2. Returns −1 when the
// input ends or 15 bits match no code.
int decodeSymbol(BitReader& r, const Huffman& h)
{
    int code = 0, first = 0, index = 0;
    for (int len = 1; len < 16; ++len) {
        code |= static_cast<int>(r.get(1));
        if (r.failed)
            return -1;
        const int count = h.counts[static_cast<size_t>(len)];
        if (code - count < first)
            return h.symbols[static_cast<size_t>(index + (code - first))];
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return -1;
}

// Decodes one block's symbols up to its end mark. out holds the output of all earlier blocks as
// well, so a distance may reach back across block borders. limit is tested before anything is
// appended, so out never grows beyond it.
bool inflateCodes(BitReader& r, std::vector<uint8_t>& out, const Huffman& lit, const Huffman& dist, size_t limit)
{
    for (;;) {
        const int symbol = decodeSymbol(r, lit);
        if (symbol < 0)
            return false;
        if (symbol < 256) {
            if (out.size() >= limit)
                return false;
            out.push_back(static_cast<uint8_t>(symbol));
            continue;
        }
        if (symbol == 256)
            return true;
        // The fixed code also has patterns for 286 and 287, which stand for no length and would
        // index past the tables.
        const int l = symbol - 257;
        if (l >= 29)
            return false;
        const size_t length = lengthBase[static_cast<size_t>(l)] + r.get(lengthExtra[static_cast<size_t>(l)]);
        const int d = decodeSymbol(r, dist);
        // This also catches a failed read of the length's extra bits, because failed is never
        // cleared.
        if (d < 0 || d >= 30 || r.failed)
            return false;
        const size_t distance = distanceBase[static_cast<size_t>(d)] + r.get(distanceExtra[static_cast<size_t>(d)]);
        if (r.failed || distance > out.size() || out.size() + length > limit)
            return false;
        // The source may overlap the bytes being written, so they are copied singly: distance 1
        // and length 9 repeat the last byte nine times. An index is used because push_back may
        // move the buffer.
        const size_t from = out.size() - distance;
        for (size_t k = 0; k < length; ++k)
            out.push_back(out[from + k]);
    }
}

// A zlib stream into at most limit bytes.
std::optional<std::vector<uint8_t>> inflateZlib(std::span<const uint8_t> in, size_t limit)
{
    // Two header bytes and a four-byte checksum are the least a zlib stream has. The method must
    // be deflate, the two bytes read as one number must be a multiple of 31 (0x7801 = 31 × 991),
    // and a preset dictionary is refused.
    if (in.size() < 6 || (in[0] & 0x0F) != 8 || readBe16(in.data()) % 31 != 0 || (in[1] & 0x20))
        return std::nullopt;
    BitReader r{in.subspan(2)};
    std::vector<uint8_t> out;
    bool last = false;
    while (!last) {
        last = r.get(1) != 0;
        const uint32_t type = r.get(2);
        if (r.failed)
            return std::nullopt;
        if (type == 0) {
            // A stored block starts at a byte border. The reader holds at most the rest of the
            // current byte here, so clearing it skips exactly the padding.
            r.bits = 0;
            r.count = 0;
            if (r.position + 4 > r.in.size())
                return std::nullopt;
            const uint32_t len = readLe16(r.in.data() + r.position);
            const uint32_t nlen = readLe16(r.in.data() + r.position + 2);
            r.position += 4;
            // The length is stored a second time with its bits inverted, which exposes a damaged
            // block before anything is copied.
            if ((len ^ 0xFFFF) != nlen || r.position + len > r.in.size() || out.size() + len > limit)
                return std::nullopt;
            out.insert(out.end(), r.in.begin() + static_cast<ptrdiff_t>(r.position),
                       r.in.begin() + static_cast<ptrdiff_t>(r.position + len));
            r.position += len;
        } else if (type == 1) {
            // Symbols 286 and 287 need their lengths although they are never valid: the 9-bit
            // codes start after all 8-bit ones, at (0x30 + 152) × 2 = 0x190, the value putLiteral
            // uses. Without the two they would start at 396 instead of 400.
            std::array<uint8_t, 288> lengths{};
            std::fill(lengths.begin(), lengths.begin() + 144, 8);
            std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
            std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
            std::fill(lengths.begin() + 280, lengths.end(), 8);
            std::array<uint8_t, 30> distances{};
            distances.fill(5);
            Huffman lit, dist;
            buildHuffman(lit, lengths.data(), 288);
            buildHuffman(dist, distances.data(), 30);
            if (!inflateCodes(r, out, lit, dist, limit))
                return std::nullopt;
        } else if (type == 2) {
            const int nlen = static_cast<int>(r.get(5)) + 257, ndist = static_cast<int>(r.get(5)) + 1,
                      ncode = static_cast<int>(r.get(4)) + 4;
            // The bit fields can express up to 288 and 32. Refusing more than 286 and 30 keeps the
            // sum within the 316 entries of lengths.
            if (r.failed || nlen > 286 || ndist > 30)
                return std::nullopt;
            constexpr std::array<uint8_t, 19> order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
            // Lengths that the block leaves out at the end of the order stay 0, meaning no code.
            std::array<uint8_t, 19> codeLengths{};
            for (int k = 0; k < ncode; ++k)
                codeLengths[order[static_cast<size_t>(k)]] = static_cast<uint8_t>(r.get(3));
            Huffman lengthCode;
            if (r.failed || !buildHuffman(lengthCode, codeLengths.data(), 19))
                return std::nullopt;
            // Literal and distance lengths form one sequence, so a repeat may run from the first
            // table into the second; they are separated only when the two codes are built.
            std::array<uint8_t, 316> lengths{};
            int k = 0;
            while (k < nlen + ndist) {
                const int symbol = decodeSymbol(r, lengthCode);
                if (symbol < 0)
                    return std::nullopt;
                if (symbol < 16) {
                    lengths[static_cast<size_t>(k++)] = static_cast<uint8_t>(symbol);
                    continue;
                }
                uint8_t value = 0;
                int repeat = 0;
                // 16 repeats the previous length 3 to 6 times and so cannot come first. 17 gives 3
                // to 10 zeros and 18 gives 11 to 138.
                if (symbol == 16) {
                    if (k == 0)
                        return std::nullopt;
                    value = lengths[static_cast<size_t>(k - 1)];
                    repeat = 3 + static_cast<int>(r.get(2));
                } else if (symbol == 17) {
                    repeat = 3 + static_cast<int>(r.get(3));
                } else {
                    repeat = 11 + static_cast<int>(r.get(7));
                }
                if (r.failed || k + repeat > nlen + ndist)
                    return std::nullopt;
                while (repeat-- > 0)
                    lengths[static_cast<size_t>(k++)] = value;
            }
            Huffman lit, dist;
            // Without a code for the end mark 256 the block could never finish properly.
            if (lengths[256] == 0 || !buildHuffman(lit, lengths.data(), nlen) || !buildHuffman(dist, lengths.data() + nlen, ndist) ||
                !inflateCodes(r, out, lit, dist, limit))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// ---------------------------------------------------------------- filters

uint8_t paeth(int a, int b, int c)
{
    // Chooses whichever of left, above and upper left is nearest to a + b − c. For 50, 60 and 50
    // the estimate is 60, so above is taken. Ties go to a, then b; writer and reader must settle
    // them alike, or rows decode wrongly.
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// About 67 million pixels, applied to both writing and reading. It keeps the buffer sizes, the
// chunk lengths and the positions in deflateFixed within 32 bits.
constexpr int64_t maxPixels = int64_t{1} << 26;

// type must point to at least four characters. The length counts the data alone, while the
// checksum covers type and data; start therefore lies after the length field.
void writeChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    put32be(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32be(out, crc32(out.data() + start, out.size() - start));
}

} // namespace

std::vector<uint8_t> encodePng(const Surface& image)
{
    // An empty result means that the image was refused; writePngFile relies on it.
    if (!image.pixels || (image.bitsPerPixel != 32 && image.bitsPerPixel != 24) || image.width <= 0 || image.height <= 0 ||
        static_cast<int64_t>(image.width) * image.height > maxPixels)
        return {};
    const int bpp = image.bitsPerPixel / 8;
    const auto rowLength = static_cast<size_t>(image.width) * 3;
    std::vector<uint8_t> raw;
    raw.reserve((rowLength + 1) * static_cast<size_t>(image.height));
    // Both rows hold unfiltered RGB bytes, since the filters predict from original values. The row
    // above the first one counts as zeros.
    std::vector<uint8_t> previous(rowLength, 0), current(rowLength);
    std::array<std::vector<uint8_t>, 5> filtered;
    for (std::vector<uint8_t>& f : filtered)
        f.resize(rowLength);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = surfaceRow(image, y);
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = row + static_cast<ptrdiff_t>(x) * bpp;
            // Surface pixels are stored blue, green, red; PNG wants red first. The fourth byte of
            // a 32-bit pixel is dropped.
            current[3 * static_cast<size_t>(x)] = p[2];
            current[3 * static_cast<size_t>(x) + 1] = p[1];
            current[3 * static_cast<size_t>(x) + 2] = p[0];
        }
        // Each filter tried, the one with the smallest sum of signed bytes kept.
        size_t best = 0;
        uint64_t bestCost = UINT64_MAX;
        for (size_t f = 0; f < 5; ++f) {
            uint64_t cost = 0;
            for (size_t i = 0; i < rowLength; ++i) {
                const int a = i >= 3 ? current[i - 3] : 0, b = previous[i], c = i >= 3 ? previous[i - 3] : 0;
                const int predictor = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : paeth(a, b, c);
                // The difference wraps modulo 256, and the reader's addition wraps back. A byte 5
                // predicted as 10 is stored as 251, which counts as −5 and costs 5.
                const auto v = static_cast<uint8_t>(current[i] - predictor);
                filtered[f][i] = v;
                cost += static_cast<uint64_t>(std::abs(static_cast<int8_t>(v)));
            }
            // On a tie the lower filter number stays, so an all-zero row below another keeps
            // filter 0.
            if (cost < bestCost) {
                bestCost = cost;
                best = f;
            }
        }
        raw.push_back(static_cast<uint8_t>(best));
        raw.insert(raw.end(), filtered[best].begin(), filtered[best].end());
        std::swap(previous, current);
    }

    std::vector<uint8_t> zlib = {0x78, 0x01};
    const std::vector<uint8_t> compressed = deflateFixed(raw);
    zlib.insert(zlib.end(), compressed.begin(), compressed.end());
    // The checksum covers the data before compression, filter bytes included.
    put32be(zlib, adler32(raw));

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32be(header, static_cast<uint32_t>(image.width));
    put32be(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, standard filters, no interlace
    writeChunk(out, "IHDR", header);
    writeChunk(out, "IDAT", zlib);
    writeChunk(out, "IEND", {});
    return out;
}

bool writePngFile(const std::string& path, const Surface& image)
{
    const std::vector<uint8_t> bytes = encodePng(image);
    return !bytes.empty() && writeFile(path, std::as_bytes(std::span(bytes)));
}

std::optional<Surface> decodePng(std::span<const uint8_t> bytes)
{
    constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0)
        return std::nullopt;
    size_t at = 8;
    int64_t width = 0, height = 0;
    int channels = 0;
    std::vector<uint8_t> idat;
    bool ended = false;
    while (!ended) {
        // Length, type and checksum take 12 bytes even in an empty chunk. This test also keeps the
        // subtraction below from wrapping, and it ends the loop when a file has no IEND.
        if (at + 12 > bytes.size())
            return std::nullopt;
        const uint32_t length = readBe32(bytes.data() + at);
        if (length > bytes.size() - at - 12)
            return std::nullopt;
        const uint8_t* type = bytes.data() + at + 4;
        const uint8_t* data = type + 4;
        // Checked for every chunk, including the types that are then passed over.
        if (crc32(type, length + 4) != readBe32(data + length))
            return std::nullopt;
        if (!std::memcmp(type, "IHDR", 4)) {
            // Accepted are 8 bits per channel, RGB or RGBA, without interlacing. The length is
            // tested first so that the header fields read after it lie inside the chunk.
            if (length != 13 || data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[10] || data[11] || data[12])
                return std::nullopt;
            width = readBe32(data);
            height = readBe32(data + 4);
            channels = data[9] == 2 ? 3 : 4;
        } else if (!std::memcmp(type, "IDAT", 4)) {
            // The compressed stream may be split anywhere over several IDAT chunks, so the pieces
            // are joined before inflating.
            idat.insert(idat.end(), data, data + length);
        } else if (!std::memcmp(type, "IEND", 4)) {
            ended = true;
        }
        at += 12 + length;
    }
    // Each side is bounded before the product is formed: two 32-bit sides
    // would overflow even 64 bits.
    if (channels == 0 || width <= 0 || height <= 0 || width > maxPixels || height > maxPixels ||
        width * height > maxPixels)
        return std::nullopt;
    const auto rowLength = static_cast<size_t>(width) * static_cast<size_t>(channels);
    // One filter byte precedes each row. The size serves as the inflater's limit and as the exact
    // length required, so a stream that yields too much or too little is refused.
    const size_t expected = (rowLength + 1) * static_cast<size_t>(height);
    const std::optional<std::vector<uint8_t>> raw = inflateZlib(idat, expected);
    if (!raw || raw->size() != expected)
        return std::nullopt;

    Surface image;
    if (!createSurface(image, static_cast<int32_t>(width), static_cast<int32_t>(height), 32))
        return std::nullopt;
    std::vector<uint8_t> previous(rowLength, 0), current(rowLength);
    // The filters look one whole pixel to the left, which is 3 or 4 bytes depending on the colour
    // type.
    const auto stride = static_cast<size_t>(channels);
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* in = raw->data() + static_cast<size_t>(y) * (rowLength + 1);
        const uint8_t filter = in[0];
        if (filter > 4)
            return std::nullopt;
        for (size_t i = 0; i < rowLength; ++i) {
            // The neighbours are bytes already restored, so rows and bytes must be processed in
            // order.
            const int a = i >= stride ? current[i - stride] : 0, b = previous[i], c = i >= stride ? previous[i - stride] : 0;
            const int predictor = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : paeth(a, b, c);
            current[i] = static_cast<uint8_t>(in[1 + i] + predictor);
        }
        uint32_t* out = pixelAt(image, 0, static_cast<int32_t>(y));
        for (int64_t x = 0; x < width; ++x) {
            const uint8_t* p = current.data() + static_cast<size_t>(x) * stride;
            // Red, green and blue become 0x00RRGGBB: the bytes 0x12, 0x34, 0x56 give 0x123456. An
            // alpha byte is left out.
            out[x] = readBe24(p);
        }
        std::swap(previous, current);
    }
    return image;
}

std::optional<Surface> readPngFile(const std::string& path)
{
    const std::optional<std::vector<std::byte>> bytes = readFile(path);
    if (!bytes)
        return std::nullopt;
    // The span only borrows the file's bytes, which live until the decoding has returned.
    return decodePng(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
}

uint32_t pngCrc32(const uint8_t* data, size_t n) { return crc32(data, n); }
