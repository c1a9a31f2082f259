/*
 * Follows resources from script text to an archive, through its byte form and back, and into a
 * program image. The archive tests share the small script in sample(), so the counts, sizes and
 * texts they expect change with its lines. The image tests use this running program as their ELF
 * file and so need Linux's /proc. Installed resources outlive a test, so the test that installs
 * some must empty them again. The script tests compare whole error messages, including the script
 * line, and the last test compiles the program's real script.
 */
#include "model/puzzleSpec.h"
#include "resources/programImage.h"
#include "resources/script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// A literal passed here becomes a std::string first and so ends at its first zero byte.
std::vector<std::byte> bytesOf(const std::string& s)
{
    std::vector<std::byte> b;
    for (char c : s)
        b.push_back(static_cast<std::byte>(c));
    return b;
}

// Six entries: three strings, a toolbar, a puzzle spec and the glyphs. The raw literal leaves
// \xC3\xB6 as written, so decoding the escapes is up to the script compiler. The indented line
// belongs to the toolbar above it.
ResourceArchive sample()
{
    const ScriptResult r = compileScriptText(R"(# a comment
string 103 en text "Tilvern Solver"
string 103 de text "Tilvern-L\xC3\xB6ser"   # trailing comment
string 32790 en text "YOU"
toolbar 129 neutral halves 1 16 15 6
  32771 32772   # continued
puzzlespec 1 neutral words 32 0x001E0030 0 1800 0 1 1 0x4FCF3D22
glyphs 1 fr hex 41 00 ff
)",
                                             ".");
    EXPECT_EQ(r.error, "");
    return r.archive;
}

} // namespace

TEST(Archive, ScriptFormsAndRoundTrip)
{
    const ResourceArchive a = sample();
    ASSERT_EQ(a.entries.size(), 6u);
    // The lookups below return pointers into this parsed archive, so it has to outlive them.
    const std::optional<ResourceArchive> back = parseArchive(serialiseArchive(a));
    ASSERT_TRUE(back);
    // The script marks the toolbar neutral, yet a request for German must find it. Six halves make
    // 12 bytes, and the fifth, 32771, starts at byte 8.
    const ResourceEntry* toolbar = findResource(*back, ResourceType::toolbar, 129, 1031);
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->data.size(), 12u);
    EXPECT_EQ(toolbar->data[8], std::byte{0x03}); // 32771 = 0x8003, little-endian
    const ResourceEntry* spec = findResource(*back, ResourceType::puzzleSpec, 1, 1033);
    ASSERT_TRUE(spec);
    const std::optional<PuzzleSpec> s = parsePuzzleSpec(spec->data);
    ASSERT_TRUE(s);
    // Both sizes come from the one word 0x001E0030: the low half 0x30 is 48 columns, the high half
    // 0x1E is 30 rows.
    EXPECT_EQ(s->columns, 48);
    EXPECT_EQ(s->rows, 30);
    EXPECT_EQ(s->seed, 0x4FCF3D22u);
    // Writing the parsed spec again must give the same 32 bytes, so no field may be lost or
    // normalised on the way.
    const std::array<std::byte, 32> round = puzzleSpecToBytes(*s);
    EXPECT_TRUE(std::equal(round.begin(), round.end(), spec->data.begin()));
}

TEST(Archive, LanguageFallback)
{
    const ResourceArchive a = sample();
    // A missing entry becomes a marker, which keeps it apart from an entry with an empty text. The
    // stored text has no closing zero, so its length comes from the data size.
    const auto text = [&](ResourceType t, uint32_t id, LanguageId l) {
        const ResourceEntry* e = findResource(a, t, id, l);
        return e ? std::string(reinterpret_cast<const char*>(e->data.data()), e->data.size()) : std::string("<none>");
    };
    EXPECT_EQ(text(ResourceType::string, 103, 1031), "Tilvern-L\xC3\xB6ser");
    EXPECT_EQ(text(ResourceType::string, 103, 1049), "Tilvern Solver"); // no Russian: English
    // The entry lookup works on each id alone, so German gets the English text here. loadString is
    // stricter, as the next test shows.
    EXPECT_EQ(text(ResourceType::string, 32790, 1031), "YOU");
    EXPECT_EQ(text(ResourceType::string, 32789, 1033), "<none>");
    EXPECT_EQ(text(ResourceType::glyphs, 1, 1033), "<none>"); // only French, no fallback to it
}

TEST(Archive, StringsOfALanguageNeverBorrowFromAnother)
{
    // German has texts but no 32790: the victory must see it missing.
    installResources(sample(), 1031);
    EXPECT_EQ(loadString(103), "Tilvern-L\xC3\xB6ser");
    EXPECT_EQ(loadString(32790), "");
    // A language without any texts reads the English ones.
    installResources(sample(), 1049);
    EXPECT_EQ(loadString(32790), "YOU");
    // Installed resources are global; an empty archive keeps these texts from reaching later
    // tests.
    installResources({}, 1033);
}

TEST(Archive, MalformedArchivesAreRefused)
{
    const std::vector<std::byte> good = serialiseArchive(sample());
    EXPECT_TRUE(parseArchive(good));
    // The cuts start with an empty input and never reach the full length, which the check above
    // has shown to parse.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        const std::span<const std::byte> part(good.data(), cut);
        const std::optional<ResourceArchive> a = parseArchive(part);
        // A cut inside the data is caught by the entry bounds.
        EXPECT_FALSE(a) << cut;
    }
    std::vector<std::byte> badCount = good;
    // The entry count is little-endian at bytes 8 to 11. Setting its lowest and highest bytes
    // turns 6 into 0x7F0000FF, far more entries than the data could hold.
    badCount[8] = std::byte{0xFF};
    badCount[11] = std::byte{0x7F};
    EXPECT_FALSE(parseArchive(badCount));
    std::vector<std::byte> badOffset = good;
    // The header takes 12 bytes and the offset stands 10 bytes into an entry. Its byte 3 counts in
    // steps of 2^24, so 0x40 there puts the offset at 2^30 or more.
    badOffset[12 + 10 + 3] = std::byte{0x40}; // first entry's offset far beyond the end
    EXPECT_FALSE(parseArchive(badOffset));
    EXPECT_FALSE(parseArchive(bytesOf("TLVX")));
}

TEST(Archive, AttachAndFindAgain)
{
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape. The bytes start like an ELF file but have no usable header, so this covers an
    // image that cannot take a section.
    const std::vector<std::byte> exe = bytesOf("\x7f" "ELF pretend program");
    const std::vector<std::byte> archive = serialiseArchive(sample());
    const std::vector<std::byte> once = attachArchive(exe, archive);
    const std::optional<uint64_t> at = findArchiveOffset(once);
    ASSERT_TRUE(at);
    // The archive follows directly after the program, with no padding between them.
    EXPECT_EQ(*at, exe.size());
    // Attaching again replaces the archive instead of stacking a second one.
    const std::vector<std::byte> twice = attachArchive(once, archive);
    EXPECT_EQ(twice, once);
    EXPECT_FALSE(findArchiveOffset(exe));
}

namespace {

std::vector<std::byte> ownImage()
{
    std::ifstream in("/proc/self/exe", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> b(chars.size());
    std::memcpy(b.data(), chars.data(), chars.size());
    return b;
}

// Reads a little-endian number of up to eight bytes: 03 80 gives 0x8003. at() throws on a position
// past the end, so a wrong table offset ends the test instead of reading stray memory.
uint64_t le(const std::vector<std::byte>& b, size_t at, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint64_t>(b.at(at + static_cast<size_t>(i))) << (8 * i);
    return v;
}

bool sameBytes(std::optional<std::span<const std::byte>> found, const std::vector<std::byte>& expected)
{
    // The form of equal with four iterators also compares the lengths, so a found section that is
    // merely a prefix does not pass.
    return found && std::equal(found->begin(), found->end(), expected.begin(), expected.end());
}

} // namespace

TEST(Archive, SectionOfAnElfProgramIsReplacedNotRepeated)
{
    // This test program is an ELF program like any other.
    const std::vector<std::byte> image = ownImage();
    // Everything below relies on a program that carries no archive section yet.
    ASSERT_FALSE(elfSection(image, archiveSectionName));
    const std::vector<std::byte> archive = serialiseArchive(sample());
    const std::vector<std::byte> small = serialiseArchive({});
    const std::vector<std::byte> once = attachArchive(image, archive);
    EXPECT_TRUE(sameBytes(elfSection(once, archiveSectionName), archive));
    ASSERT_TRUE(findArchiveOffset(once));
    // The trailer is the last thing in the file and the archive stands right before it.
    EXPECT_EQ(*findArchiveOffset(once), once.size() - archiveTrailerBytes - archive.size());
    EXPECT_EQ(attachArchive(once, archive), once);

    const std::vector<std::byte> other = attachArchive(once, small);
    EXPECT_TRUE(sameBytes(elfSection(other, archiveSectionName), small));
    // The old archive must be gone: the length changes by exactly the difference between the two
    // archives.
    EXPECT_EQ(other.size(), once.size() - archive.size() + small.size());

    // Without the trailer the section still holds the archive.
    const std::vector<std::byte> cut(once.begin(), once.end() - archiveTrailerBytes);
    EXPECT_TRUE(sameBytes(carriedArchiveBytes(cut), archive));
}

TEST(Archive, DamagedSectionTablesHoldNoArchive)
{
    const std::vector<std::byte> once = attachArchive(ownImage(), serialiseArchive(sample()));
    // Fields of the 64-bit ELF header: the section table's offset is at 40, the section count at
    // 60 and the index of the names section at 62. A table entry takes 64 bytes, and the new
    // section is the last entry.
    const size_t table = static_cast<size_t>(le(once, 40, 8));
    const size_t ours = table + (static_cast<size_t>(le(once, 60, 2)) - 1) * 64;
    const size_t names = table + static_cast<size_t>(le(once, 62, 2)) * 64;
    struct Case {
        const char* name;
        size_t at;
        int bytes;
        uint64_t value;
    };
    // Within an entry the name is at 0, the type at 4, the offset at 24 and the size at 32; type 8
    // means no bytes in the file. The wrapping values check sums: 2^64 - 9 plus one entry of 64
    // bytes would come out as 55 and seem to fit.
    const Case cases[] = {
        {"table past the end", 40, 8, once.size()},
        {"table offset wraps", 40, 8, ~uint64_t{0} - 8},
        {"too many sections", 60, 2, 0xFFFF},
        {"no sections", 60, 2, 0},
        {"names index past the table", 62, 2, 0xFFF0},
        {"32-bit class", 4, 1, 1},
        {"section past the end", ours + 24, 8, once.size()},
        {"section size wraps", ours + 32, 8, ~uint64_t{0}},
        {"name past the names", ours, 4, 0xFFFFFF},
        {"names past the end", names + 32, 8, once.size()},
        {"section without bytes", ours + 4, 4, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::byte> damaged(once.begin(), once.end() - archiveTrailerBytes);
        // Writes the value little-endian over just the field's own width, so the fields beside it
        // stay intact.
        for (int i = 0; i < c.bytes; ++i)
            damaged[c.at + static_cast<size_t>(i)] = static_cast<std::byte>((c.value >> (8 * i)) & 0xFF);
        EXPECT_FALSE(elfSection(damaged, archiveSectionName));
        // Writing a new section either refuses the image or yields one that holds it.
        if (const std::optional<ImageWithSection> again = withElfSection(damaged, archiveSectionName, serialiseArchive({}))) {
            EXPECT_TRUE(sameBytes(elfSection(again->image, archiveSectionName), serialiseArchive({})));
        }
    }
}

TEST(Archive, ScriptErrorsNameTheLine)
{
    struct Case {
        const char* name;
        const char* script;
        const char* error;
    };
    constexpr Case cases[] = {
        {"unknown type", "strung 1 en text \"x\"\n", "s:1: unknown type strung"},
        {"unknown language", "string 1 xx text \"x\"\n", "s:1: unknown language xx"},
        {"unterminated", "\n\nstring 1 en text \"x\n", "s:3: unterminated text"},
        {"duplicate", "string 1 en text \"a\"\nstring 1 en text \"b\"\n", "s:2: duplicate resource string 1 en"},
        {"number too wide", "toolbar 1 neutral halves 70000\n", "s:1: number out of range 70000"},
        {"missing file", "picture 1 neutral file no-such-file.jpg\n", "s:1: cannot read ./no-such-file.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compileScriptText(c.script, ".", "s").error, c.error);
    }
}

TEST(Archive, NamesAddNothingAndBecomeTheHeader)
{
    // Kept apart from the names statements so that the same resources can be compiled with and
    // without them; both archives must be equal byte for byte.
    const std::string resources = "string 7 en text \"a\"\nstring 7 de text \"b\"\n"
                                  "dialog 3 en dialog \"T\" 0 0 9 9\n control 1001 label 0 0 1 1 \"a\"\n"
                                  " control 2 pushButton 0 0 1 1 \"OK\"\n";
    // The names come before the resources they refer to, so ids can be checked only once the whole
    // script is read. In the control group, 3 is the dialog's id, which the header turns into
    // DialogId::about.
    const ScriptResult r = compileScriptText("names string StringId title 7\n" + resources +
                                                 "names dialog DialogId about 3\n"
                                                 "names control AboutControl 3\n text 1001 ok 2\n"
                                                 "names command CommandId quit -1\n",
                                             ".", "s");
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(serialiseArchive(r.archive), serialiseArchive(compileScriptText(resources, ".").archive));
    // The text is compared exactly, blank lines included. Resource ids are written as uint32_t,
    // control and command ids as int32_t, which is what allows the command -1.
    EXPECT_EQ(idNamesHeader(r.names, "ids.h", "s.txt"),
              "// ids.h: the names of the resource ids, generated by tilvern-rescomp from s.txt.\n"
              "// Edit the script's names statements, not this file.\n#pragma once\n\n#include <cstdint>\n\n"
              "// Ids of string resources.\nnamespace StringId {\ninline constexpr uint32_t title = 7;\n"
              "} // namespace StringId\n\n"
              "// Ids of dialog resources.\nnamespace DialogId {\ninline constexpr uint32_t about = 3;\n"
              "} // namespace DialogId\n\n"
              "// Controls of DialogId::about.\nnamespace AboutControl {\ninline constexpr int32_t text = 1001;\n"
              "inline constexpr int32_t ok = 2;\n} // namespace AboutControl\n\n"
              "// Commands.\nnamespace CommandId {\ninline constexpr int32_t quit = -1;\n} // namespace CommandId\n");
}

TEST(Archive, NameErrorsNameTheLine)
{
    struct Case {
        const char* name;
        const char* script;
        const char* error;
    };
    constexpr Case cases[] = {
        {"unknown kind", "names timer TimerId a 1\n", "s:1: unknown id kind timer"},
        {"group not UpperCamel", "names command commandId a 1\n", "s:1: bad group name commandId"},
        {"name not lowerCamel", "names command CommandId Quit 1\n", "s:1: bad id name Quit"},
        {"name not a word", "names command CommandId a-b 1\n", "s:1: bad id name a-b"},
        {"a name without an id", "names command CommandId a 1 b\n", "s:1: expected NAME ID pairs"},
        {"duplicate group", "names command A a 1\nnames control A b 2\n", "s:2: duplicate group A"},
        {"duplicate name", "names command A a 1\n a 2\n", "s:1: duplicate name A::a"},
        {"duplicate id", "names command A a 1 b 1\n", "s:1: duplicate id 1 in A"},
        {"command beyond int32", "names command A a 0x80000000\n", "s:1: bad id 0x80000000"},
        {"negative resource id", "names string A a -1\n", "s:1: bad id -1"},
        {"no such resource", "string 7 en text \"a\"\n\nnames string A a 7 b 8\n", "s:3: no string 8 for A::b"},
        {"resource of another type", "bitmap 7 neutral hex 00\nnames string A a 7\n", "s:2: no string 7 for A::a"},
        {"no such control", "names control A 3 a 4\ndialog 3 en dialog \"T\" 0 0 9 9\n control 5 label 0 0 1 1 \"a\"\n",
         "s:1: no control 4 in dialog 3 for A::a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compileScriptText(c.script, ".", "s").error, c.error);
    }
}

TEST(Archive, LanguageFromLocale)
{
    struct Case {
        const char* locale;
        LanguageId id;
    };
    // Only the language part counts; country, encoding and modifier are dropped. It must match as
    // a whole word, so "den" is not taken for "de". Languages without an entry, such as sv, and
    // the C and POSIX locales give English, 1033.
    constexpr Case cases[] = {{"de_DE.UTF-8", 1031}, {"fr_FR", 1036}, {"pt_BR.UTF-8", 1046}, {"ru", 1049},
                              {"es_ES.UTF-8", 3082}, {"C", 1033},     {"POSIX", 1033},       {"sv_SE", 1033},
                              {"nl_NL@euro", 1043},  {"it_IT", 1040}, {"den", 1033}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(languageFromLocaleName(c.locale), c.id);
    }
}

TEST(Archive, TheBuiltArchiveCarriesThePuzzle)
{
    // Compiles from the source tree, so the test does not depend on the folder it is run from.
    const ScriptResult r = compileScript(TILVERN_SOURCE_DIR "/resources/resources.txt");
    ASSERT_EQ(r.error, "");
    const ResourceEntry* picture = findResource(r.archive, ResourceType::picture, 1, 1033);
    ASSERT_TRUE(picture);
    // The exact size of the picture file; a new picture needs a new number here.
    EXPECT_EQ(picture->data.size(), 698205u);
    const ResourceEntry* spec = findResource(r.archive, ResourceType::puzzleSpec, 1, 1033);
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->data.size(), 32u);
}
