// stringsTest.cpp: the string tables of the eight languages as the built archive holds them.
#include "tests/resources/builtArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

namespace {

// Every id of the English table.
const std::set<uint32_t> englishIds = {
    StringId::displayName,
    StringId::className,
    StringId::zoomIn,
    StringId::zoomOut,
    StringId::zoomOne,
    StringId::pause,
    StringId::originalPicture,
    StringId::continueTip,
    StringId::returnToPuzzleTip,
    StringId::timeLeft,
    StringId::timeUp,
    StringId::hoursPart,
    StringId::minutesPart,
    StringId::secondsPart,
    StringId::congratulation,
    StringId::secondVictoryWord,
    StringId::originalPictureTitle,
    StringId::lastVictoryWord,
    StringId::jpegFilter,
    StringId::saveImageTitle,
    StringId::fitToPageQuestion,
    StringId::print,
    StringId::needsMmx,
    StringId::noDescription,
    StringId::noPicture,
    StringId::noGrid,
    StringId::tooManyPieces,
    StringId::pictureTooLarge,
    StringId::cellsTooSmall,
    StringId::cannotSave,
    StringId::cannotReadPuzzleFile,
    StringId::notPuzzleFile,
    StringId::startAgainQuestion,
    StringId::progressPart,
    StringId::timePlayedPart,
    StringId::menuRestore,
    StringId::menuMove,
    StringId::menuSize,
    StringId::menuMinimise,
    StringId::menuMaximise,
    StringId::menuClose,
    StringId::menuNewPuzzle,
    StringId::menuPuzzles,
    StringId::menuStartAgain,
    StringId::menuShowStatusBar,
    StringId::menuSound,
    StringId::menuAbout,
    StringId::menuGuide,
    StringId::menuGuideLevel,
    StringId::aboutVersion,
    StringId::aboutPicture,
    StringId::pictureCredit,
    StringId::aboutLicence,
    StringId::aboutOk,
    StringId::newPuzzlePictureTitle,
    StringId::pictureFilter,
    StringId::newPuzzleGrid,
    StringId::pictureUnreadable,
    StringId::pictureTruncated,
    StringId::pictureTooLargeLine,
    StringId::pictureTooSmallLine,
    StringId::pictureNeedsMemory,
    StringId::badPieceCount,
    StringId::badPuzzleName,
    StringId::badTimeLimit,
    StringId::cannotWritePuzzle,
    StringId::carriedPuzzleName,
    StringId::puzzleSummary,
    StringId::puzzleNotPlayed,
    StringId::puzzleLastPlayed,
    StringId::deletePuzzleQuestion,
    StringId::addPuzzleFileTitle,
    StringId::puzzleFilesFilter,
    StringId::puzzlesPage,
    StringId::cannotAddPuzzle,
    StringId::cannotRenamePuzzle,
    StringId::cannotDeletePuzzle,
    StringId::keyboardPlay,
    StringId::previousPiece,
    StringId::menuGatherEdgePieces,
    StringId::menuEdgePiecesOnly,
    StringId::menuGatherIntoView,
};

// Gives the ids a language's own table must hold, as a difference from the English set. French and
// Dutch have one id more (a first victory word), German and Spanish one fewer (no second victory
// word), and any other name gets the English set unchanged. A language that gains or loses a
// string needs its case here, because both the id test and the well-formedness test take their
// expectations from this function.
std::set<uint32_t> idsOf(const char* language)
{
    std::set<uint32_t> ids = englishIds;
    // Copied into a std::string so that the comparisons below look at the characters; comparing
    // the const char* directly with a literal would compare addresses.
    const std::string l = language;
    if (l == "fr" || l == "nl")
        ids.insert(StringId::firstVictoryWord);
    if (l == "de" || l == "es")
        ids.erase(StringId::secondVictoryWord);
    return ids;
}

// Looks a string up in exactly the given language. An absent string becomes the marker
// "<missing>", so a comparison with an expected text fails with a readable message. The marker is
// itself non-empty, valid UTF-8 and has no conversions, so absence as such is left to
// EveryLanguageHasExactlyItsIds.
std::string text(uint32_t id, LanguageId language) { return exactString(id, language).value_or("<missing>"); }

// The printf conversions of a format, in order ("%%" is no conversion).
std::vector<std::string> conversions(const std::string& format)
{
    // For "%02d:%02d:%02d left" the scan starts at the first percent, passes "0" and "2", stops at
    // "d" and stores "%02d"; two more rounds give three entries in all. The text between them is
    // dropped.
    std::vector<std::string> out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        size_t j = i + 1;
        // Moving i onto the second percent lets the loop's own increment step past the pair.
        // Otherwise that second percent would be taken as the start of a new conversion.
        if (j < format.size() && format[j] == '%') {
            i = j;
            continue;
        }
        // Passes flags, width, precision and length modifiers; the first other character ends the
        // conversion. A space is a flag too, so a bare percent in running text such as "50% of" is
        // reported as "% o" and shows up in the checks that expect no conversions.
        while (j < format.size() && std::string_view("-+ #0123456789.hlLqjzt").find(format[j]) != std::string_view::npos)
            ++j;
        // A percent at the very end leaves j at the end of the string. substr cuts the count to
        // what is there, so "50%" still yields the entry "%".
        out.push_back(format.substr(i, j + 1 - i));
        i = j;
    }
    return out;
}

// Walks the text one encoded character at a time: the lead byte tells how many continuation bytes
// must follow, and each of them is checked before moving on. An empty string counts as valid.
bool validUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and spoil the
        // shifts and comparisons below.
        const unsigned c = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the number of bytes after it: 0x41 gives 0, 0xC3
        // gives 1 (0xC3 >> 5 is 6), 0xE2 gives 2, 0xF0 gives 3. The value 4 marks a byte that
        // cannot start a character, such as a stray continuation byte 0x89.
        const size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
        // 0xC0 and 0xC1 could only encode values below 0x80, which must be written as one byte.
        // The length test keeps the loop below inside the string: a lone 0xC3 at the end needs two
        // bytes and finds one.
        if (extra == 4 || c == 0xC0 || c == 0xC1 || i + extra + 1 > s.size())
            return false;
        // A continuation byte has 10 as its top two bits, so 0x89 & 0xC0 is 0x80 and passes, while
        // an ASCII letter fails.
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

TEST(StringTables, EveryLanguageHasExactlyItsIds)
{
    for (const Language& l : languages) {
        SCOPED_TRACE(l.name);
        const std::set<uint32_t> expected = idsOf(l.name);
        std::set<uint32_t> present;
        for (const ResourceEntry& e : builtArchive().entries)
            if (e.type == static_cast<uint32_t>(ResourceType::string) && e.language == l.id)
                present.insert(e.id);
        // Comparing whole sets catches an id too many as well as one too few.
        EXPECT_EQ(present, expected);
    }
    // No string exists outside the eight tables, so no fallback hides a gap.
    for (const ResourceEntry& e : builtArchive().entries)
        if (e.type == static_cast<uint32_t>(ResourceType::string)) {
            EXPECT_TRUE(std::any_of(languages.begin(), languages.end(), [&](const Language& l) { return l.id == e.language; }))
                << e.id << " in language " << e.language;
        }
}

TEST(StringTables, EnglishAsGiven)
{
    struct Case {
        uint32_t id;
        const char* text;
    };
    constexpr Case cases[] = {
        {StringId::displayName, "Tilvern Solver"},
        {StringId::className, "TILVERNSOLVER"},
        {StringId::zoomIn, "Zoom In (Numpad +)"},
        {StringId::zoomOut, "Zoom Out (Numpad -)"},
        {StringId::zoomOne, "Original Picture Zoom (Numpad *)"},
        {StringId::pause, "Pause (Spacebar)"},
        {StringId::originalPicture, "Show the Original Picture (F1)"},
        {StringId::continueTip, "Continue (Spacebar)"},
        {StringId::returnToPuzzleTip, "Return to the Puzzle (F1)"},
        {StringId::timeLeft, "%02d:%02d:%02d left"},
        {StringId::timeUp, "Your time is up. Try harder next time."},
        {StringId::hoursPart, "%d hour%s, "},
        {StringId::minutesPart, "%d minute%s and "},
        {StringId::secondsPart, "%d second%s"},
        {StringId::congratulation, "Congratulations!\nYou've managed to solve the puzzle.\nAnd it took %s%s%s%s."},
        {StringId::secondVictoryWord, "YOU"},
        {StringId::originalPictureTitle, "Original Picture"},
        {StringId::lastVictoryWord, "WON"},
        {StringId::jpegFilter, "JPEG files (*.jpg)"},
        {StringId::saveImageTitle, "Save Image"},
        {StringId::fitToPageQuestion,
         "The picture is larger than page.\nDo you want to scale the picture in order to fit to page?"},
        {StringId::print, "Print Picture (Ctrl+P)"},
        {StringId::needsMmx, "This programs requires CPU with MMX technology."},
        {StringId::cannotSave, "The game cannot be saved in the folder\n%s\nCheck that the folder exists, can be written to and has "
                "free space. Saving will be tried again each time pieces are joined."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The whole text is compared, so line breaks, the spaces at the end of the time parts and
        // the key names in the tooltips all count.
        EXPECT_EQ(text(c.id, englishLanguage), c.text);
    }
}

TEST(StringTables, VictoryWords)
{
    struct Case {
        const char* language;
        LanguageId id;
        std::vector<std::string> words;
    };
    // Letters outside ASCII are written as their UTF-8 bytes, for example \xC3\x89 for the last
    // letter of the French word. A hex escape takes in every hex digit after it, so a word that
    // went on with a digit or a letter from A to F would have to be split into two literals.
    const Case cases[] = {
        {"en", 1033, {"YOU", "WON"}},
        {"de", 1031, {"Sieg!"}},
        {"fr", 1036, {"VOUS", "AVEZ", "GAGN\xC3\x89"}},
        {"it", 1040, {"HAI", "VINTO"}},
        {"nl", 1043, {"HET", "IS", "GELUKT"}},
        {"pt", 1046, {"Voc\xC3\xAA", "Ganhou"}},
        {"ru", 1049, {"\xD0\xA2\xD0\xAB", "\xD0\x9A\xD0\xA0\xD0\xA3\xD0\xA2"}},
        {"es", 3082, {"GAN\xC3\x93"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The sequence the victory plays: the first word if present, then the second, then the last.
        std::vector<std::string> words;
        // Asks exactString directly, because text() would put "<missing>" in place of a word the
        // language does not have. German has neither a first nor a second word, so only "Sieg!" is
        // collected; French has all three.
        for (uint32_t id : {StringId::firstVictoryWord, StringId::secondVictoryWord, StringId::lastVictoryWord})
            if (std::optional<std::string> w = exactString(id, c.id))
                words.push_back(*w);
        EXPECT_EQ(words, c.words);
    }
}

TEST(StringTables, PluralEndingOnlyWhereTheLanguageUsesOne)
{
    struct Case {
        const char* language;
        LanguageId id;
        bool ending;
    };
    constexpr Case cases[] = {{"en", 1033, true},  {"fr", 1036, true},  {"pt", 1046, true},  {"es", 3082, true},
                              {"de", 1031, false}, {"it", 1040, false}, {"nl", 1043, false}, {"ru", 1049, false}};
    for (const Case& c : cases)
        for (uint32_t id : {StringId::hoursPart, StringId::minutesPart, StringId::secondsPart}) {
            SCOPED_TRACE(std::string(c.language) + " " + std::to_string(id));
            const std::string format = text(id, c.id);
            // The order matters as well as the number: the count must come before the ending,
            // since the arguments are passed in that order.
            const std::vector<std::string> expected =
                c.ending ? std::vector<std::string>{"%d", "%s"} : std::vector<std::string>{"%d"};
            EXPECT_EQ(conversions(format), expected);
            // Formatted as the finish dialog does it: count and ending, the
            // ending ignored where there is no "%s".
            char buffer[256];
            // printf functions evaluate surplus arguments and ignore them, so one call serves both
            // kinds of format: English gives "2 hours, " and German "2 Stunden, ".
            std::snprintf(buffer, sizeof buffer, format.c_str(), 2, "s");
            EXPECT_NE(std::string(buffer).find('2'), std::string::npos);
            // Any percent left in the output would mean that part of the format was not taken as a
            // conversion.
            EXPECT_EQ(std::string(buffer).find('%'), std::string::npos);
        }
    EXPECT_EQ(text(StringId::hoursPart, 1031), "%d Stunden, ");
    EXPECT_EQ(text(StringId::minutesPart, 1031), "%d Minuten und ");
    EXPECT_EQ(text(StringId::secondsPart, 1031), "%d Sekunden");
}

TEST(StringTables, FinishTextTakesFourPartsAndFitsItsBuffer)
{
    for (const Language& l : languages) {
        SCOPED_TRACE(l.name);
        const std::string frame = text(StringId::congratulation, l.id);
        EXPECT_EQ(conversions(frame), (std::vector<std::string>{"%s", "%s", "%s", "%s"}));
        // The longest it gets with two-digit numbers, in the 256-byte buffers.
        char hours[256], minutes[256], seconds[256], all[256];
        // Each part is built first and then put into the frame as finished text, so the plural
        // ending is settled per part and the frame needs nothing but "%s".
        std::snprintf(hours, sizeof hours, text(StringId::hoursPart, l.id).c_str(), 99, "s");
        std::snprintf(minutes, sizeof minutes, text(StringId::minutesPart, l.id).c_str(), 59, "s");
        std::snprintf(seconds, sizeof seconds, text(StringId::secondsPart, l.id).c_str(), 59, "s");
        // The third part is a line break between minutes and seconds, so English ends with "99
        // hours, 59 minutes and ", a new line, then "59 seconds.". snprintf returns the length the
        // full text needs even when it cuts it, so a result below 256 proves that the text and its
        // terminating zero fit.
        const int length = std::snprintf(all, sizeof all, frame.c_str(), hours, minutes, "\n", seconds);
        EXPECT_LT(length, 256);
        // Two line breaks come from the frame and one from the third argument. A translation that
        // drops or adds a break in its frame changes the count.
        EXPECT_EQ(std::count(all, all + length, '\n'), 3);
    }
}

TEST(StringTables, CountdownHasThreeTwoDigitFields)
{
    for (const Language& l : languages) {
        SCOPED_TRACE(l.name);
        const std::string format = text(StringId::timeLeft, l.id);
        EXPECT_EQ(conversions(format), (std::vector<std::string>{"%02d", "%02d", "%02d"}));
        char buffer[256];
        // 180 seconds split into 180 / 3600 = 0 hours, 180 / 60 = 3 minutes and 180 % 60 = 0
        // seconds, which must print as 00:03:00 with the leading zeros kept.
        const int r = 180;
        std::snprintf(buffer, sizeof buffer, format.c_str(), r / 3600, (r % 3600) / 60, r % 60);
        EXPECT_NE(std::string(buffer).find("00:03:00"), std::string::npos) << buffer;
    }
    EXPECT_EQ(text(StringId::timeLeft, 1036), "Il vous reste : %02d:%02d:%02d");
}

// The refusals of a carried puzzle take their numbers in the same order in
// every language: grid; grid and limit; size and limits; size, grid and cell.
TEST(StringTables, CarriedPuzzleRefusalsTakeTheirNumbersInOrder)
{
    // Each vector holds that many copies of "%d". The table below stores pointers to them, so they
    // must be declared before it and live as long as it does.
    const std::vector<std::string> d2(2, "%d"), d3(3, "%d"), d4(4, "%d"), d6(6, "%d");
    const std::pair<uint32_t, const std::vector<std::string>*> fields[] = {
        {StringId::noGrid, &d2}, {StringId::tooManyPieces, &d3}, {StringId::pictureTooLarge, &d4}, {StringId::cellsTooSmall, &d6}};
    for (const Language& l : languages)
        for (const auto& [id, expected] : fields) {
            SCOPED_TRACE(std::string(l.name) + " " + std::to_string(id));
            // All the fields are plain "%d", so this settles how many numbers a text takes and
            // that none has another type or width.
            EXPECT_EQ(conversions(text(id, l.id)), *expected);
        }
}

TEST(StringTables, NamesAndTheRussianDifferences)
{
    std::set<std::string> names;
    for (const Language& l : languages) {
        SCOPED_TRACE(l.name);
        const std::string name = text(StringId::displayName, l.id);
        // A set keeps equal names once, so its final size matches the number of languages only if
        // no two share a display name.
        names.insert(name);
        EXPECT_NE(name.find("Tilvern"), std::string::npos);
        // The print question reads the name into 30 bytes, the caption into 100.
        EXPECT_LT(name.size(), 30u);
        // In Russian the class name is the display name itself, and three strings stay word for
        // word in English. The other languages all share one fixed class name.
        if (l.id == 1049) {
            EXPECT_EQ(text(StringId::className, l.id), name);
            for (uint32_t id : {StringId::fitToPageQuestion, StringId::print, StringId::needsMmx})
                EXPECT_EQ(text(id, l.id), text(id, englishLanguage)) << id;
        } else {
            EXPECT_EQ(text(StringId::className, l.id), "TILVERNSOLVER");
        }
    }
    EXPECT_EQ(names.size(), languages.size()); // each language its own display name
}

TEST(StringTables, TextsAreWellFormed)
{
    const std::vector<uint32_t> tooltips = {StringId::zoomIn,      StringId::zoomOut,           StringId::zoomOne,
                                            StringId::pause,       StringId::originalPicture,   StringId::continueTip,
                                            StringId::returnToPuzzleTip, StringId::print};
    // The strings the program formats; it passes the others no arguments.
    const std::set<uint32_t> formats = {StringId::timeLeft,    StringId::hoursPart,     StringId::minutesPart,
                                        StringId::secondsPart, StringId::congratulation, StringId::noGrid,
                                        StringId::tooManyPieces, StringId::pictureTooLarge, StringId::cellsTooSmall,
                                        StringId::cannotSave, StringId::aboutVersion, StringId::aboutPicture,
                                        StringId::cannotReadPuzzleFile, StringId::notPuzzleFile, StringId::newPuzzleGrid,
                                        StringId::pictureTooLargeLine, StringId::pictureTooSmallLine,
                                        StringId::badPieceCount, StringId::badTimeLimit, StringId::puzzleSummary,
                                        StringId::puzzleNotPlayed, StringId::puzzleLastPlayed,
                                        StringId::deletePuzzleQuestion, StringId::puzzlesPage,
                                        StringId::progressPart, StringId::timePlayedPart, StringId::menuGuideLevel};
    for (const Language& l : languages)
        for (uint32_t id : idsOf(l.name)) {
            SCOPED_TRACE(std::string(l.name) + " " + std::to_string(id));
            const std::string s = text(id, l.id);
            EXPECT_FALSE(s.empty());
            EXPECT_TRUE(validUtf8(s));
            // A zero inside the text would end it early wherever it is handed on through c_str().
            EXPECT_EQ(s.find('\0'), std::string::npos);
            // A tooltip is loaded into an 80-byte buffer with its terminating zero.
            if (std::find(tooltips.begin(), tooltips.end(), id) != tooltips.end()) {
                // Counted in bytes, so accented and Cyrillic letters use up the room faster; 79
                // bytes is the most that fits with the zero.
                EXPECT_LT(s.size(), 80u);
            }
            // No conversions where the program passes no arguments.
            if (!formats.contains(id)) {
                // A text that starts to take an argument must be added to the formats set above,
                // or it fails here in each language whose text has the conversion. A literal
                // percent passes only when written as "%%".
                EXPECT_TRUE(conversions(s).empty());
            }
            // The guide's strength row names its percent.
            if (id == StringId::menuGuideLevel) {
                EXPECT_EQ(conversions(s), std::vector<std::string>{"%d"});
            }
        }
}

TEST(StringTables, StatusFieldsTakeTheirNumbersInEveryLanguage)
{
    struct Case {
        uint32_t id;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {StringId::progressPart, {"%d"}},
        {StringId::timePlayedPart, {"%d", "%02d", "%02d"}},
        {StringId::startAgainQuestion, {}},
    };
    for (const Language& l : languages)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(l.name) + " " + std::to_string(c.id));
            const std::string s = text(c.id, l.id);
            // The played time takes one plain number and then two padded to two digits, so a 5 in
            // the second or third place prints as 05. The question takes none, hence its empty
            // list.
            EXPECT_EQ(conversions(s), c.fields);
            if (l.id != englishLanguage) {
                // Equality with the English text would mean that the string was left untranslated.
                EXPECT_NE(s, text(c.id, englishLanguage));
            }
        }
}

TEST(StringTables, TheUnsavedGameNamesItsFolderInEveryLanguage)
{
    for (const Language& l : languages) {
        SCOPED_TRACE(l.name);
        const std::string s = text(StringId::cannotSave, l.id);
        EXPECT_EQ(conversions(s), std::vector<std::string>{"%s"});
        // The folder stands on a line of its own; every language says it in its own words.
        EXPECT_NE(s.find("\n%s\n"), std::string::npos);
        if (l.id != englishLanguage) {
            EXPECT_NE(s, text(StringId::cannotSave, englishLanguage));
        }
    }
}

TEST(StringTables, MenuTextsShowTheirKeysAndTheAboutLinesTakeOneText)
{
    struct Case {
        uint32_t id;
        const char* keySuffix; // after the tab; null: no tab at all
    };
    constexpr Case cases[] = {
        {StringId::menuRestore, nullptr},   {StringId::menuMove, nullptr},       {StringId::menuSize, nullptr},
        {StringId::menuMinimise, nullptr},  {StringId::menuMaximise, nullptr},   {StringId::menuClose, nullptr},
        {StringId::menuNewPuzzle, "+N"},    {StringId::menuPuzzles, "+O"},       {StringId::menuStartAgain, nullptr},
        {StringId::menuShowStatusBar, nullptr}, {StringId::menuSound, nullptr}, {StringId::menuAbout, nullptr},
    };
    for (const Language& l : languages) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(l.name) + " " + std::to_string(c.id));
            const std::string s = text(c.id, l.id);
            const size_t tab = s.find('\t');
            // The entries without a key must not contain a tab at all. Leaving the round here also
            // keeps the null suffix away from ends_with, which needs a real string.
            if (!c.keySuffix) {
                EXPECT_EQ(tab, std::string::npos);
                continue;
            }
            // ASSERT rather than EXPECT, because the checks below mean nothing without a tab: npos
            // is the largest size_t and would pass as greater than 0. A failure ends the whole
            // test, including the languages still to come.
            ASSERT_NE(tab, std::string::npos);
            // A tab in first place would leave the menu item with a key but no label.
            EXPECT_GT(tab, 0u);
            // Only the end of the text is fixed, so the wording of the modifier key before the
            // plus sign may differ from language to language.
            EXPECT_TRUE(s.ends_with(c.keySuffix));
        }
        for (const uint32_t id : {StringId::aboutVersion, StringId::aboutPicture}) {
            SCOPED_TRACE(std::string(l.name) + " " + std::to_string(id));
            // Exactly one "%s" and nothing else, so each of these lines can be filled with a
            // single text argument in any language.
            EXPECT_EQ(conversions(text(id, l.id)), std::vector<std::string>{"%s"});
        }
    }
}
