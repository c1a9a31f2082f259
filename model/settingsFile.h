// settingsFile.h: the player's settings kept between runs, as the lines of a small text file.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The file holds one "key=value" line per setting. Lines this version does
// not know (another version's keys, comments) are kept and written back as
// they were, so an older program does not lose a newer one's settings.
struct Settings {
    bool showStatusBar = false;
    bool sound = true;
    // The guide picture and how strongly it shows, in percent: one of
    // guideLevels. Written only when they differ from these defaults, so a
    // player who never used the guide keeps the file of before.
    bool guide = false;
    int guideLevel = 20;
    std::vector<std::string> otherLines;
};

// The guide's strengths offered, weakest first.
inline constexpr int guideLevels[] = {10, 20, 35, 50};

// Never fails: a damaged or empty file, or a value other than 0 and 1,
// leaves the settings it concerns at their defaults; so does a guide level
// not among guideLevels.
Settings parseSettings(std::span<const std::byte> bytes);
std::vector<std::byte> settingsBytes(const Settings& settings);
