// settingsFile.cpp: reads and writes the settings file's lines.
#include "model/settingsFile.h"

#include <string_view>

namespace {

constexpr std::string_view showStatusBarKey = "showStatusBar";
constexpr std::string_view soundKey = "sound";

// A flag's value: "0" or "1" only; anything else keeps the default.
void readFlag(std::string_view value, bool& flag)
{
    if (value == "0")
        flag = false;
    else if (value == "1")
        flag = true;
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
    for (const std::string& line : settings.otherLines)
        text += line + "\n";
    const auto* p = reinterpret_cast<const std::byte*>(text.data());
    return {p, p + text.size()};
}
