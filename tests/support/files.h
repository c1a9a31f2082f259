// files.h: scratch folders and whole files read and written, for the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A fresh folder under the temporary folder (TMPDIR), removed with everything
// in it. Throws when no folder can be made, so that no test writes elsewhere.
struct ScratchFolder {
    explicit ScratchFolder(const std::string& prefix = "tilvern-test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::filesystem::path path;
    std::string file(const std::string& name) const { return (path / name).string(); }
    // Names of the files it holds, sorted.
    std::vector<std::string> names() const;
};

// The whole file; empty when it cannot be read.
std::vector<uint8_t> readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
