// fuzzSupport.cpp: the scratch folder of one fuzzing process and the failure report.
#include "fuzz/fuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

struct Scratch {
    std::filesystem::path folder;
    Scratch()
    {
        const char* t = std::getenv("TMPDIR");
        std::string pattern = std::string(t && *t ? t : "/tmp") + "/tilvern-fuzz-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!::mkdtemp(buffer.data())) {
            std::perror("tilvern fuzz: no scratch folder");
            std::abort();
        }
        folder = buffer.data();
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Made on first use, so targets without files leave nothing behind; the
// static destructor removes it when libFuzzer exits normally.
Scratch& scratch()
{
    static Scratch s;
    return s;
}

} // namespace

std::string scratchPath(std::string_view name) { return (scratch().folder / name).string(); }

bool writeScratchFile(const std::string& path, std::span<const uint8_t> bytes)
{
    // A new file each time: ext4 flushes a file that is truncated and
    // written again to disk when it is closed, which would cost more than
    // the run itself.
    std::remove(path.c_str());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

size_t scratchStrayFiles(std::initializer_list<std::string_view> expected)
{
    size_t stray = 0;
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(scratch().folder)) {
        const std::string name = e.path().filename().string();
        bool known = false;
        for (std::string_view n : expected)
            known = known || name == n;
        if (!known)
            ++stray;
    }
    return stray;
}

void fuzzCheck(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "tilvern fuzz: property broken: %s\n", what);
    std::abort();
}
