// settingsFileTest.cpp: the settings file's lines read into settings and written back.
#include "model/settingsFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The span points into the caller's string and owns nothing, so the string must outlive it. Taking
// the length from size() keeps zero bytes inside the text, which the binary case relies on.
std::span<const std::byte> bytesOf(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

std::string textOf(const std::vector<std::byte>& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

} // namespace

TEST(SettingsFile, ReadsItsKeysKeepsOtherLinesAndFallsBackOnDamage)
{
    struct Case {
        const char* name;
        std::string file;
        bool showStatusBar;
        bool sound;
        std::vector<std::string> otherLines;
    };
    // A recognised key with a bad or empty value is dropped: "showStatusBar=" leaves the default
    // and no other line, while "sound" without an equals sign is kept as an unknown line. In the
    // 13-byte binary case the first line, with its zero byte, is expected to vanish, but
    // "\x80sound=0" stays and does not count as the sound key.
    const Case cases[] = {
        {"no file: the defaults", "", false, true, {}},
        {"both set", "showStatusBar=1\nsound=0\n", true, false, {}},
        {"no final line break, CR LF lines", "sound=0\r\nshowStatusBar=1", true, false, {}},
        {"a value other than 0 or 1 keeps the default", "showStatusBar=yes\nsound=2\n", false, true, {}},
        {"no value", "showStatusBar=\nsound\n", false, true, {"sound"}},
        {"the last of a repeated key wins", "sound=0\nsound=1\n", false, true, {}},
        {"another version's keys are kept", "zoom=2\nsound=0\n# note\n", false, false, {"zoom=2", "# note"}},
        {"blank lines go", "\n\nsound=0\n\n", false, false, {}},
        {"binary garbage", std::string("\xff\x00\x01=\n\x80sound=0", 13), false, true, {"\x80sound=0"}},
        {"carriage returns at a line's end", "zoom=3\r\r\nsound=0\r\r", false, false, {"zoom=3"}},
        {"keys are case-sensitive", "Sound=0\n", false, true, {"Sound=0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Settings s = parseSettings(bytesOf(c.file));
        EXPECT_EQ(s.showStatusBar, c.showStatusBar);
        EXPECT_EQ(s.sound, c.sound);
        EXPECT_EQ(s.otherLines, c.otherLines);
        // What is written reads back the same.
        const Settings again = parseSettings(settingsBytes(s));
        // The second parse catches a kept line that is lost, doubled or altered on the way out,
        // which comparing with the table alone would miss.
        EXPECT_EQ(again.showStatusBar, s.showStatusBar);
        EXPECT_EQ(again.sound, s.sound);
        EXPECT_EQ(again.otherLines, s.otherLines);
    }
}

TEST(SettingsFile, WritesOneLinePerSettingThenTheLinesItKept)
{
    Settings s;
    s.showStatusBar = true;
    s.sound = false;
    s.otherLines = {"zoom=2"};
    EXPECT_EQ(textOf(settingsBytes(s)), "showStatusBar=1\nsound=0\nzoom=2\n");
    // Both flags are written even at their defaults, false and true. The guide keys are absent
    // here because their defaults are left unwritten.
    EXPECT_EQ(textOf(settingsBytes(Settings{})), "showStatusBar=0\nsound=1\n");
}

TEST(SettingsFile, TheGuideKeysTakeOnlyTheOfferedStrengthsAndAreWrittenOnlyWhenChosen)
{
    struct Case {
        const char* name;
        std::string file;
        bool guide;
        int guideLevel;
        std::string written;
    };
    // Strengths are matched strictly: "035" and " 10" are refused rather than read as numbers, and
    // the default of 20 stays. On writing, guide=0 and a strength of 20 are left out, so "guide=0,
    // guideLevel=50" comes back as guideLevel=50 alone.
    const Case cases[] = {
        {"a file of before: off at 20 %, written as before", "showStatusBar=0\nsound=1\n", false, 20,
         "showStatusBar=0\nsound=1\n"},
        {"on at 35 %", "guide=1\nguideLevel=35\n", true, 35, "showStatusBar=0\nsound=1\nguide=1\nguideLevel=35\n"},
        {"off at 50 %: the strength is kept", "guide=0\nguideLevel=50\n", false, 50,
         "showStatusBar=0\nsound=1\nguideLevel=50\n"},
        {"strengths not offered keep the default", "guideLevel=15\nguideLevel=035\nguideLevel=-10\nguideLevel= 10\n",
         false, 20, "showStatusBar=0\nsound=1\n"},
        {"a flag other than 0 or 1", "guide=on\n", false, 20, "showStatusBar=0\nsound=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Settings s = parseSettings(bytesOf(c.file));
        EXPECT_EQ(s.guide, c.guide);
        EXPECT_EQ(s.guideLevel, c.guideLevel);
        // A guide key with a refused value is still a known key, so its line is discarded and not
        // carried along as another version's line.
        EXPECT_TRUE(s.otherLines.empty());
        EXPECT_EQ(textOf(settingsBytes(s)), c.written);
    }
}
