// fuzzSupport.h: what the fuzz targets share: a private scratch folder and a check that stops the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// A path in this process's own scratch folder under the temporary folder,
// made on first use and removed with everything in it at exit. Targets that
// run the file readers write their input there.
std::string scratchPath(std::string_view name);
// Replaces the file at path with bytes; false when the folder refuses them.
bool writeScratchFile(const std::string& path, std::span<const uint8_t> bytes);
// The names in the scratch folder other than those given, for targets that
// check what a failed write leaves behind.
size_t scratchStrayFiles(std::initializer_list<std::string_view> expected);

// A property that every input must keep. A broken one prints what and aborts,
// so libFuzzer saves the input as a crash.
void fuzzCheck(bool holds, const char* what);

inline std::span<const std::byte> asBytes(const uint8_t* data, size_t size)
{
    return {reinterpret_cast<const std::byte*>(data), size};
}
