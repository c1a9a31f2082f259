// files.cpp: scratch folders and whole files read and written, for the tests.
#include "tests/support/files.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Gives tests a uniquely named folder that is deleted with its owner, and reads and writes whole
// files as bytes.
ScratchFolder::ScratchFolder(const std::string& prefix)
{
    // mkdtemp() replaces the six X's in this string itself, so afterwards it holds the real
    // folder's name.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder " + pattern);
    path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // With an error code remove_all() reports a failure instead of throwing, which a destructor
    // must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> ScratchFolder::names() const
{
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        out.push_back(entry.path().filename().string());
    // A directory iterator promises no order; sorting makes lists comparable.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
