// includeGraph.cpp: reads the quoted includes of a source tree and checks them against the layer table.
#include "tests/layers/includeGraph.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <set>
#include <string_view>
#include <utility>

namespace fs = std::filesystem;

namespace {

struct Layer {
    std::string_view folder;
    int rank; // a folder may include its own rank and the ranks below it
};

// In the order the CMake targets link: each layer links only those before it.
// The rules both backends share sit with the interface, below the resources;
// the two backends implement the interface for everything above them.
constexpr std::array<Layer, 15> layers = {{
    {"raster", 0},
    {"platform", 1},
    {"platform/common", 1},
    {"resources", 2},
    {"model", 3},
    {"render", 4},
    {"play", 5},
    {"shell", 6},
    {"platform/qt", 7},
    {"platform/headless", 7},
    {"app", 8},
    {"tools", 9},
    {"tests", 10},
    {"bench", 11},
    {"fuzz", 11},
}};

bool holds(std::string_view outer, std::string_view folder)
{
    return folder == outer || (folder.size() > outer.size() && folder.starts_with(outer) && folder[outer.size()] == '/');
}

std::string parentFolder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The quoted includes of one file, as written.
std::vector<std::string> quotedIncludes(const fs::path& file)
{
    std::vector<std::string> found;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::string_view rest(line);
        const auto skipBlanks = [&rest] {
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
                rest.remove_prefix(1);
        };
        skipBlanks();
        if (!rest.starts_with('#'))
            continue;
        rest.remove_prefix(1);
        skipBlanks();
        if (!rest.starts_with("include"))
            continue;
        rest.remove_prefix(7);
        skipBlanks();
        if (!rest.starts_with('"'))
            continue;
        rest.remove_prefix(1);
        const std::size_t end = rest.find('"');
        if (end != std::string_view::npos)
            found.emplace_back(rest.substr(0, end));
    }
    return found;
}

// The layer of a folder relative to the root, from the longest entry of the
// table that holds it; -1 when none does.
int folderLayer(const std::string& folder)
{
    int rank = -1;
    std::size_t longest = 0;
    for (const Layer& l : layers) {
        if (holds(l.folder, folder) && l.folder.size() > longest) {
            longest = l.folder.size();
            rank = l.rank;
        }
    }
    return rank;
}

} // namespace

std::vector<std::string> layerProblems(const fs::path& root)
{
    std::set<std::string_view> tops;
    for (const Layer& l : layers)
        tops.insert(l.folder.substr(0, l.folder.find('/')));

    std::vector<std::string> problems;
    // One include that joins two different folders, for each way between them.
    std::map<std::pair<std::string, std::string>, std::string> crossings;
    for (const std::string_view top : tops) {
        const fs::path start = root / top;
        if (!fs::is_directory(start))
            continue;
        std::vector<fs::path> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(start)) {
            const fs::path ext = e.path().extension();
            if (e.is_regular_file() && (ext == ".h" || ext == ".cpp"))
                files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string from = file.lexically_relative(root).generic_string();
            const std::string fromFolder = parentFolder(from);
            for (const std::string& included : quotedIncludes(file)) {
                // The project names every include from the root; a bare name is the includer's neighbour.
                const std::string to = included.find('/') == std::string::npos && !fromFolder.empty()
                                           ? fromFolder + "/" + included
                                           : included;
                const std::string toFolder = parentFolder(to);
                if (toFolder == fromFolder)
                    continue;
                const int toRank = folderLayer(toFolder);
                if (toRank < 0)
                    problems.push_back(from + " includes " + included + ", whose folder is in no layer");
                else if (toRank > folderLayer(fromFolder))
                    problems.push_back(from + " includes " + included + " of a higher layer");
                crossings.try_emplace({fromFolder, toFolder}, from + " includes " + included);
            }
        }
    }
    for (const auto& [way, example] : crossings) {
        const auto back = crossings.find({way.second, way.first});
        if (way.first < way.second && back != crossings.end())
            problems.push_back(way.first + " and " + way.second + " include each other: " + example + ", " +
                               back->second);
    }
    return problems;
}
