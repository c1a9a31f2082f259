// forwarding.cpp: the parts of the interface that are the same on every backend, handed to common.
#include "platform/common/common.h"

// Every call here must keep its common:: qualifier: the functions have the same names and
// arguments as those in common, so without it each would call itself without end.
std::string executablePath() { return common::executablePath(); }
std::optional<std::string> documentsFolder() { return common::documentsFolder(); }
std::optional<std::string> configFolder() { return common::configFolder(); }
std::string temporaryFolder() { return common::temporaryFolder(); }
std::string dataFolder() { return common::dataFolder(); }
// The optional comes back as it is, so a caller can still tell no result from an empty list.
std::optional<std::vector<std::string>> filesInFolder(std::string_view folder) { return common::filesInFolder(folder); }
std::optional<int64_t> fileModifiedTime(std::string_view path) { return common::fileModifiedTime(path); }
std::optional<std::string> createTemporaryFile(std::string_view folder, std::string_view prefix)
{
    return common::createTemporaryFile(folder, prefix);
}
// The limit goes through unchanged, and none is added here. A file that yields no bytes and a call
// that yields no result stay distinct in the optional.
std::optional<std::vector<std::byte>> readFile(std::string_view path, size_t maxBytes)
{
    return common::readFile(path, maxBytes);
}
// The bytes go into memory the caller owns: the span carries only a pointer and a length, so the
// buffer must stay alive for the call.
std::optional<FilePart> readFilePart(std::string_view path, uint64_t offset, std::span<std::byte> into)
{
    return common::readFilePart(path, offset, into);
}
bool writeFile(std::string_view path, std::span<const std::byte> bytes) { return common::writeFile(path, bytes); }

bool writeFileAtomically(std::string_view path, std::span<const std::byte> bytes)
{
    return common::writeFileAtomically(path, bytes);
}
bool removeFile(std::string_view path) { return common::removeFile(path); }
bool createDirectory(std::string_view path) { return common::createDirectory(path); }
bool fileExists(std::string_view path) { return common::fileExists(path); }
bool renameFile(std::string_view from, std::string_view to) { return common::renameFile(from, to); }
std::string pathBeside(std::string_view path, std::string_view prefix, std::string_view suffix, size_t reserve)
{
    return common::pathBeside(path, prefix, suffix, reserve);
}
bool canReplaceFile(std::string_view path) { return common::canReplaceFile(path); }
// There is no result to pass on, so a caller cannot learn from this call whether anything was
// removed.
void removeLeftoverWrites(std::string_view path) { common::removeLeftoverWrites(path); }
std::optional<std::string> createScratchFile(std::string_view folder, std::string_view prefix)
{
    return common::createScratchFile(folder, prefix);
}
void removeLeftoverScratchFiles(std::string_view folder, std::string_view prefix)
{
    common::removeLeftoverScratchFiles(folder, prefix);
}
LockResult takeLock(std::string_view path) { return common::takeLock(path); }
void releaseLock(std::string_view path) { common::releaseLock(path); }
bool activateLockHolder(std::string_view path) { return common::activateLockHolder(path); }
void reportLine(std::string_view line) { common::reportLine(line); }

MemoryStatus memoryStatus() { return common::memoryStatus(); }

FontId createFont(const FontSpec& spec) { return common::createFont(spec); }
void destroyFont(FontId font) { common::destroyFont(font); }
int32_t fontEmSquare(FontId font) { return common::fontEmSquare(font); }
// The code is eight bits wide, so 0 to 255 can be asked for. A larger integer is cut down before
// it gets here: 256 arrives as 0 and 321 as 65.
std::optional<GlyphOutline> glyphOutline(FontId font, uint8_t code) { return common::glyphOutline(font, code); }
