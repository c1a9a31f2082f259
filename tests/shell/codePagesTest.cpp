// codePagesTest.cpp: UTF-8 texts become the 8-bit codes of the glyph queries, in the code page of the user's language.
#include "platform/common/common.h"
#include "shell/glyphText.h"
#include "tests/shell/shellSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the conversion from UTF-8 to 8-bit codes from two sides. A table pins chosen results,
// including malformed input, where bytes that form no character vanish and the text after them
// survives. A sweep then turns each defined code into Unicode, through utf8Of into UTF-8, and back
// through toCodePage. The last test ties the code page to the installed language.
TEST(ToCodePage, KnownCharacters)
{
    struct Case {
        const char* name;
        const char* utf8;
        int32_t codePage;
        std::string expected;
    };
    // "B" stands in a literal of its own because a hex escape takes every hex digit after it, so
    // \xA2B would be read as one escape.
    const Case cases[] = {
        {"ASCII as it is", "WON 42!", 1252, "WON 42!"},
        {"e acute in 1252", "\xC3\xA9", 1252, "\xE9"},
        {"Cyrillic Te in 1251", "\xD0\xA2", 1251, "\xD2"},
        {"the euro sign in 1252", "\xE2\x82\xAC", 1252, "\x80"},
        {"the euro sign in 1251", "\xE2\x82\xAC", 1251, "\x88"},
        {"a Spanish word", "GAN\xC3\x93", 1252, "GAN\xD3"},
        {"a Russian word", "\xD0\x9A\xD0\xA0\xD0\xA3\xD0\xA2", 1251, "\xCA\xD0\xD3\xD2"},
        {"Cyrillic is not in 1252", "A\xD0\xA2" "B", 1252, "AB"},
        {"e acute is not in 1251", "\xC3\xA9x", 1251, "x"},
        {"a character beyond both", "\xF0\x9F\x98\x80!", 1252, "!"},
        {"a cut sequence at the end", "A\xC3", 1252, "A"},
        {"a cut sequence before ASCII", "\xE2\x82Z", 1252, "Z"},
        {"a stray continuation byte", "\x80Z", 1252, "Z"},
        {"an overlong form", "\xC0\x80Z", 1252, "Z"},
        {"an encoded surrogate", "\xED\xA0\x80Z", 1252, "Z"},
        {"an invalid lead byte", "\xFFZ", 1252, "Z"},
        {"an empty text", "", 1252, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toCodePage(c.utf8, c.codePage), c.expected);
    }
}

std::string utf8Of(char32_t u)
{
    std::string s;
    if (u < 0x80) {
        s.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (u >> 6)));
        s.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        // Three bytes are the longest form needed, as both code pages stay below U+10000. The euro
        // sign, U+20AC, gives E2 82 AC.
        s.push_back(static_cast<char>(0xE0 | (u >> 12)));
        s.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
    return s;
}

TEST(ToCodePage, EveryDefinedCodeRoundTrips)
{
    for (const int32_t codePage : {1252, 1251}) {
        int defined = 0;
        for (int code = 1; code <= 0xFF; ++code) {
            const std::optional<char32_t> u = common::unicodeFromCodePage(codePage, static_cast<uint8_t>(code));
            if (!u)
                continue;
            ++defined;
            SCOPED_TRACE(std::to_string(codePage) + " code " + std::to_string(code));
            EXPECT_EQ(toCodePage(utf8Of(*u), codePage), std::string(1, static_cast<char>(code)));
        }
        // Of the 255 codes tried, 1252 leaves five undefined and 1251 one. Without this count, a
        // lookup that found nothing would pass.
        EXPECT_EQ(defined, codePage == 1252 ? 250 : 254);
    }
}

TEST(LanguageCodePage, RussianUses1251)
{
    for (const Language& language : languages) {
        SCOPED_TRACE(language.name);
        // Must come first: languageCodePage takes no argument and answers for the installed
        // language, here with an empty archive.
        installResources(ResourceArchive{}, language.id);
        EXPECT_EQ(languageCodePage(), language.codePage);
    }
}

} // namespace
