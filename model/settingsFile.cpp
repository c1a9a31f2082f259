// settingsFile.cpp: reads and writes the settings file's lines.
#include "model/settingsFile.h"

#include <string_view>

namespace {

constexpr std::string_view showStatusBarKey = "showStatusBar";
constexpr std::string_view soundKey = "sound";
constexpr std::string_view guideKey = "guide";
constexpr std::string_view guideLevelKey = "guideLevel";

// A flag's value: "0" or "1" only; anything else keeps the default.
void readFlag(std::string_view value, bool& flag)
{
    if (value == "0")
        flag = false;
    else if (value == "1")
        flag = true;
}

// A guide level: one of those offered, written in plain digits.
void readGuideLevel(std::string_view value, int& level)
{
    for (const int offered : guideLevels)
        if (value == std::to_string(offered))
            level = offered;
}

} // namespace

Settings parseSettings(std::span<const std::byte> bytes)
{
    Settings s;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Every carriage return at the end goes: a kept line written back
        // with one would not read back the same.
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t equals = line.find('=');
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
        if (equals != std::string_view::npos && key == showStatusBarKey)
            readFlag(value, s.showStatusBar);
        else if (equals != std::string_view::npos && key == soundKey)
            readFlag(value, s.sound);
        else if (equals != std::string_view::npos && key == guideKey)
            readFlag(value, s.guide);
        else if (equals != std::string_view::npos && key == guideLevelKey)
            readGuideLevel(value, s.guideLevel);
        else if (!line.empty() && line.find('\0') == std::string_view::npos)
            s.otherLines.emplace_back(line); // a NUL would make the file binary to every other tool
    }
    return s;
}

std::vector<std::byte> settingsBytes(const Settings& settings)
{
    std::string text;
    text += std::string(showStatusBarKey) + "=" + (settings.showStatusBar ? "1" : "0") + "\n";
    text += std::string(soundKey) + "=" + (settings.sound ? "1" : "0") + "\n";
    const Settings defaults;
    if (settings.guide != defaults.guide)
        text += std::string(guideKey) + "=" + (settings.guide ? "1" : "0") + "\n";
    if (settings.guideLevel != defaults.guideLevel)
        text += std::string(guideLevelKey) + "=" + std::to_string(settings.guideLevel) + "\n";
    for (const std::string& line : settings.otherLines)
        text += line + "\n";
    const auto* p = reinterpret_cast<const std::byte*>(text.data());
    return {p, p + text.size()};
}
