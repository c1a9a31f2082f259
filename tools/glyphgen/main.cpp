// main.cpp: writes glyph records of a font at its em square, the content of the glyph resources.
#include "platform/common/common.h"
#include "raster/bytes.h"
#include "shell/glyphText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The generator runs without a window system: the fonts of platform.h come
// straight from the shared FreeType code, as the headless backend takes them.
FontId createFont(const FontSpec& spec) { return common::createFont(spec); }
void destroyFont(FontId font) { common::destroyFont(font); }
int32_t fontEmSquare(FontId font) { return common::fontEmSquare(font); }
std::optional<GlyphOutline> glyphOutline(FontId font, uint8_t code) { return common::glyphOutline(font, code); }

namespace {

// Filled by main from the command line before any font work starts. The text stays UTF-8 here; the
// one-byte codes are a separate string made later, once the code page is known.
struct Options {
    FontSpec font;
    std::string text;
    std::string out;
    bool sortUnique = false;
    bool append = false;
};

// Takes only the reason, prints it above the full syntax and returns 2, so main can leave with
// return usage(...). Failures after the arguments are accepted return 1 instead.
int usage(const char* problem)
{
    std::fprintf(stderr,
                 "tilvern-glyphgen: %s\n"
                 "usage: tilvern-glyphgen --face NAME [--weight N] [--italic] [--code-page 1252|1251] --text UTF8\n"
                 "                        [--sort-unique] [--append] OUT\n"
                 "  Writes one glyph record per character of --text, in that order (with --sort-unique: each\n"
                 "  character once, in code order, spaces left out), from the font at its em square.\n",
                 problem);
    return 2;
}

// The whole string must be a decimal number: "12a" stops strtol before the end and "" leaves end
// at the start, so both give nullopt. A sign is accepted. Input too large for long comes back as
// the extreme long value, which the limit of 100000 either way rejects too, so the cast to int
// loses nothing.
std::optional<int> parseNumber(const char* text)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < -100000 || v > 100000)
        return std::nullopt;
    return static_cast<int>(v);
}

// Grows the buffer first and takes the pointer afterwards, because resize may move the storage.
void put32(std::vector<std::byte>& out, uint32_t v)
{
    out.resize(out.size() + 4);
    writeLe32(out.data() + out.size() - 4, v);
}

void put16(std::vector<std::byte>& out, uint16_t v)
{
    out.resize(out.size() + 2);
    writeLe16(out.data() + out.size() - 2, v);
}

// UTF-8 characters: every byte that does not continue a sequence starts one.
size_t characterCount(std::string_view utf8)
{
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        // Continuation bytes have the form 10xxxxxx. For the two bytes C3 A9, C3 masks to C0 and
        // counts, A9 masks to 80 and does not, giving one character.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    o.font.weight = 400;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i onto the value, so the loop does not read it again as an argument of its own.
        // Returns null when the option is the last argument.
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--face" || a == "--text" || a == "--weight" || a == "--code-page") {
            const char* v = value();
            if (!v)
                return usage(("missing value of " + a).c_str());
            if (a == "--face") {
                o.font.face = v;
            } else if (a == "--text") {
                o.text = v;
            } else {
                const std::optional<int> n = parseNumber(v);
                if (!n)
                    return usage(("bad number for " + a).c_str());
                (a == "--weight" ? o.font.weight : o.font.codePage) = *n;
            }
        } else if (a == "--italic") {
            o.font.italic = true;
        } else if (a == "--sort-unique") {
            o.sortUnique = true;
        } else if (a == "--append") {
            o.append = true;
        } else if (a.starts_with("--")) {
            return usage(("unknown option " + a).c_str());
        } else if (o.out.empty()) {
            o.out = a;
        } else {
            return usage("more than one output file");
        }
    }
    // An empty value counts as a missing one, since only the strings are tested.
    if (o.font.face.empty() || o.text.empty() || o.out.empty())
        return usage("--face, --text and OUT are required");
    if (o.font.codePage != 1252 && o.font.codePage != 1251)
        return usage("the code page is 1252 or 1251");

    std::string codes = toCodePage(o.text, o.font.codePage);
    // A code is one byte, so a length that differs from the character count is taken to mean that
    // some character had no code. Stopping here keeps the records in step with the text.
    if (codes.size() != characterCount(o.text)) {
        std::fprintf(stderr, "tilvern-glyphgen: --text has characters that code page %d lacks\n", o.font.codePage);
        return 1;
    }
    if (o.sortUnique) {
        // char may be signed, and then 0xE9 would compare as -23 and land before 'A'. Comparing as
        // unsigned gives true code order.
        std::sort(codes.begin(), codes.end(), [](char a, char b) {
            return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
        });
        // unique drops only neighbouring duplicates, so it depends on the sort above. "BAB A"
        // sorts to " AABB", shrinks to " AB" and ends as "AB" without the space.
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        std::erase(codes, ' ');
    }

    const FontId font = createEmSquareFont(o.font);
    if (font == noFont) {
        std::fprintf(stderr, "tilvern-glyphgen: no font for \"%s\"\n", o.font.face.c_str());
        return 1;
    }
    std::vector<std::byte> out;
    // The write at the end replaces the whole file, so appending means loading the old bytes first
    // and adding the new records behind them. When nothing can be read, out starts empty.
    if (o.append) {
        const std::optional<std::vector<std::byte>> existing = common::readFile(o.out);
        if (existing)
            out = *existing;
    }
    int status = 0;
    for (const char c : codes) {
        const auto code = static_cast<uint8_t>(c);
        const std::optional<GlyphOutline> g = glyphOutline(font, code);
        if (!g) {
            std::fprintf(stderr, "tilvern-glyphgen: the font has no glyph for code 0x%02X\n", code);
            // One missing glyph gives up the whole run: the nonzero status also skips the write
            // below, so an existing output file keeps its content.
            status = 1;
            break;
        }
        // A record is the code byte, five 32-bit fields and two 16-bit fields, 1 + 20 + 4 = 25
        // bytes, followed by the outline. The outline size comes first among the fields, so a
        // reader can find where the next record begins.
        out.push_back(static_cast<std::byte>(code));
        put32(out, static_cast<uint32_t>(g->outline.size()));
        put32(out, g->metrics.blackBoxX);
        put32(out, g->metrics.blackBoxY);
        // The casts keep the bit pattern of a negative origin: -2 is stored as 0xFFFFFFFE, and a
        // reader must turn it back into a signed value.
        put32(out, static_cast<uint32_t>(g->metrics.originX));
        put32(out, static_cast<uint32_t>(g->metrics.originY));
        put16(out, static_cast<uint16_t>(g->metrics.cellIncX));
        put16(out, static_cast<uint16_t>(g->metrics.cellIncY));
        out.insert(out.end(), g->outline.begin(), g->outline.end());
    }
    // Reached on success and on a missing glyph alike. The outlines are already copied into out,
    // so the write does not need the font.
    destroyFont(font);
    if (status == 0 && !common::writeFileAtomically(o.out, out)) {
        std::fprintf(stderr, "tilvern-glyphgen: cannot write %s\n", o.out.c_str());
        status = 1;
    }
    return status;
}
