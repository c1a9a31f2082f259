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
    std::vector<std::string> otherLines;
};

// Never fails: a damaged or empty file, or a value other than 0 and 1,
// leaves the settings it concerns at their defaults.
Settings parseSettings(std::span<const std::byte> bytes);
std::vector<std::byte> settingsBytes(const Settings& settings);
