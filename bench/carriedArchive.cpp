// carriedArchive.cpp: the resource archive the build carries, read once for the benchmarks.
#include "bench/carriedArchive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

// Loads the file named by TILVERN_BENCH_ARCHIVE on the first call; later calls return a reference
// to that same parsed object.
const ResourceArchive& carriedArchive()
{
    static const ResourceArchive a = [] {
        std::ifstream in(TILVERN_BENCH_ARCHIVE, std::ios::binary);
        // A file that cannot be opened yields no characters, so parseArchive is then handed zero
        // bytes.
        const std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::byte> bytes(chars.size());
        std::memcpy(bytes.data(), chars.data(), chars.size());
        std::optional<ResourceArchive> archive = parseArchive(bytes);
        if (!archive) {
            std::fputs("cannot read the resource archive " TILVERN_BENCH_ARCHIVE "\n", stderr);
            std::exit(1);
        }
        // *archive is an lvalue, so without the move it would be copied.
        return std::move(*archive);
    }();
    return a;
}
