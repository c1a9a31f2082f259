// glyphResourcesTest.cpp: the shipped glyph resources hold every victory word of their language, as the generator makes them.
#include "resources/resourceIds.h"
#include "shell/glyphText.h"
#include "tests/shell/shellSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Exactly this language's glyph resource, or null.
const ResourceEntry* glyphResource(LanguageId language)
{
    // findResource may answer with an entry of another language, hence the check on e->language
    // below: a resource this language lacks must show as null and not pass for its own.
    const ResourceEntry* e = findResource(builtArchive(), ResourceType::glyphs, GlyphsId::victoryWords, language);
    return e && e->language == language ? e : nullptr;
}

// The victory words the language itself carries (StringId::firstVictoryWord, secondVictoryWord, lastVictoryWord).
std::vector<std::string> victoryWords(LanguageId language)
{
    std::vector<std::string> words;
    for (const uint32_t id : {32789u, 32790u, 32792u}) {
        // A word found only under another language is left out, so the result holds just what this
        // language carries and may be short or empty.
        const ResourceEntry* e = findResource(builtArchive(), ResourceType::string, id, language);
        if (e && e->language == language)
            words.emplace_back(reinterpret_cast<const char*>(e->data.data()), e->data.size());
    }
    return words;
}

// Reads four bytes, lowest first: 01 00 02 00 gives 0x00020001. The caller must make sure that at
// + 4 lies within b, as nothing is checked here.
uint32_t word(const std::vector<std::byte>& b, size_t at)
{
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = (v << 8) | static_cast<uint32_t>(b[at + static_cast<size_t>(k)]);
    return v;
}

// Whether every start and record point of a well-formed outline has a zero fraction.
bool inWholeUnits(const std::vector<std::byte>& outline)
{
    size_t at = 0;
    while (at + 16 <= outline.size()) {
        const size_t end = at + word(outline, at);
        // The length counts the contour's own 16-byte header, so an end below at + 16 is refused;
        // a length of zero would otherwise keep the loop on the same contour. Coordinates are
        // 16.16 with the fraction in the low half: 1.5 is 0x00018000.
        if (end > outline.size() || end < at + 16 || (word(outline, at + 8) & 0xFFFF) || (word(outline, at + 12) & 0xFFFF))
            return false;
        for (size_t r = at + 16; r < end;) {
            // A record opens with its type in the low half and its point count in the high half.
            // Each point is two 4-byte coordinates, hence the 2 * count steps below.
            const size_t count = word(outline, r) >> 16;
            r += 4;
            for (size_t i = 0; i < 2 * count; ++i, r += 4)
                if (r + 4 > end || (word(outline, r) & 0xFFFF))
                    return false;
        }
        at = end;
    }
    // Left-over bytes too few for another header fail the outline; an empty outline passes.
    return at == outline.size();
}

// Makes the language current for lookups without a font and for languageCodePage, so it has to run
// before either.
void installBuiltArchive(LanguageId language) { installResources(builtArchive(), language); }

TEST(GlyphResources, EnglishHoldsNOUWYInThatOrder)
{
    const ResourceEntry* e = glyphResource(englishLanguage);
    ASSERT_TRUE(e);
    const std::vector<GlyphRecord> records = glyphRecords(e->data);
    std::string codes;
    for (const GlyphRecord& r : records)
        codes.push_back(static_cast<char>(r.code));
    EXPECT_EQ(codes, "NOUWY");
    ASSERT_EQ(records.size(), 5u);
    // The last record must end exactly where the resource does: 25 bytes of head plus its outline,
    // with nothing behind it.
    EXPECT_EQ(records.back().offset + 25 + records.back().outline.size(), e->data.size());

    // Y lies behind four records.
    installBuiltArchive(englishLanguage);
    GlyphMetrics m;
    std::vector<PathElement> path;
    EXPECT_EQ(loadGlyphPath(noFont, 'Y', m, path), static_cast<int32_t>(outlineToPath(records[4].outline).size()));
    EXPECT_GT(path.size(), 0u);
    EXPECT_EQ(m.originX, records[4].metrics.originX);
    EXPECT_EQ(m.blackBoxX, records[4].metrics.blackBoxX);
    EXPECT_EQ(m.cellIncX, records[4].metrics.cellIncX);
}

TEST(GlyphResources, EveryLanguageCoversItsVictoryWords)
{
    for (const Language& language : languages) {
        SCOPED_TRACE(language.name);
        ASSERT_TRUE(glyphResource(language.id));
        const std::vector<std::string> words = victoryWords(language.id);
        ASSERT_FALSE(words.empty());
        installBuiltArchive(language.id);
        EXPECT_EQ(languageCodePage(), language.codePage);
        // Inside this loop word is the UTF-8 string and hides the function word above.
        for (const std::string& word : words) {
            SCOPED_TRACE(word);
            const std::string codes = toCodePage(word, languageCodePage());
            // Nothing of the word is lost to the code page.
            size_t characters = 0;
            // Skipping the UTF-8 continuation bytes (10xxxxxx) counts characters, and the code
            // page spends one byte on each, so a two-byte letter such as É counts as one on both
            // sides.
            for (const char c : word)
                characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            EXPECT_EQ(codes.size(), characters);
            for (const char c : codes) {
                GlyphMetrics m;
                std::vector<PathElement> path;
                // Above 0 rules out both a missing code (-1) and a glyph without contours (0), so
                // a victory word with a space in it would fail here.
                EXPECT_GT(loadGlyphPath(noFont, static_cast<uint8_t>(c), m, path), 0)
                    << "code 0x" << std::hex << (static_cast<unsigned>(c) & 0xFF);
                EXPECT_GT(m.cellIncX, 0);
            }
        }
    }
}

TEST(GlyphResources, RussianIsInCodePage1251)
{
    const ResourceEntry* e = glyphResource(1049);
    ASSERT_TRUE(e);
    std::string codes;
    for (const GlyphRecord& r : glyphRecords(e->data))
        codes.push_back(static_cast<char>(r.code));
    // К Р Т У Ы
    EXPECT_EQ(codes, "\xCA\xD0\xD2\xD3\xDB");
}

TEST(GlyphResources, PortugueseHasMoreRecordsAndTheFirstOfACodeWins)
{
    const ResourceEntry* e = glyphResource(1046);
    ASSERT_TRUE(e);
    const std::vector<GlyphRecord> records = glyphRecords(e->data);
    EXPECT_GT(records.size(), 52u);
    std::vector<const GlyphRecord*> vs;
    for (const GlyphRecord& r : records)
        if (r.code == 'V')
            vs.push_back(&r);
    ASSERT_GE(vs.size(), 2u);
    const std::vector<PathElement> first = outlineToPath(vs.front()->outline);
    const std::vector<PathElement> last = outlineToPath(vs.back()->outline);
    // The later duplicate is deliberately another shape.
    ASSERT_NE(vs.front()->metrics.blackBoxX, vs.back()->metrics.blackBoxX);

    installBuiltArchive(1046);
    GlyphMetrics m;
    std::vector<PathElement> path;
    // An assertion rather than an expectation, because the loop below indexes first by the size of
    // path.
    ASSERT_EQ(loadGlyphPath(noFont, 'V', m, path), static_cast<int32_t>(first.size()));
    EXPECT_EQ(m.blackBoxX, vs.front()->metrics.blackBoxX);
    for (size_t i = 0; i < path.size(); ++i)
        EXPECT_EQ(path[i].p0, first[i].p0);
}

// The records are what scripts/make-glyphs writes: Liberation Sans Bold at
// its em square (the Portuguese duplicate "V" from the regular face), every
// coordinate a whole design unit.
TEST(GlyphResources, RecordsAreTheBoldFaceInDesignUnits)
{
    for (const Language& language : languages) {
        SCOPED_TRACE(language.name);
        const ResourceEntry* e = glyphResource(language.id);
        ASSERT_TRUE(e);
        // Both fonts are made anew for each language, since the code page decides which character
        // a record's code names.
        const FontId bold = createEmSquareFont(FontSpec{0, 700, false, "Liberation Sans", language.codePage});
        const FontId regular = createEmSquareFont(FontSpec{0, 400, false, "Liberation Sans", language.codePage});
        ASSERT_NE(bold, noFont);
        ASSERT_NE(regular, noFont);
        const std::vector<GlyphRecord> records = glyphRecords(e->data);
        for (size_t i = 0; i < records.size(); ++i) {
            const GlyphRecord& r = records[i];
            SCOPED_TRACE(static_cast<int>(r.code));
            // Only the last Portuguese record is held to the regular face. A record appended after
            // it would take its place here, and the duplicate would then be compared with the bold
            // outline and fail.
            const bool duplicate = language.id == 1046 && i + 1 == records.size();
            const std::optional<GlyphOutline> g = glyphOutline(duplicate ? regular : bold, r.code);
            ASSERT_TRUE(g);
            EXPECT_EQ(r.outline, g->outline);
            EXPECT_EQ(r.metrics.originY, g->metrics.originY);
            EXPECT_EQ(r.metrics.cellIncX, g->metrics.cellIncX);
            EXPECT_TRUE(inWholeUnits(r.outline));
        }
        destroyFont(bold);
        destroyFont(regular);
    }
}

} // namespace
