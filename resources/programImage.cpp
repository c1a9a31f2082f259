// programImage.cpp: the archive section of an ELF program, read through its section table and written anew.
#include "resources/programImage.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

// Finds a named section in a 64-bit little-endian ELF image held in memory, or builds a new image
// in which that section holds other bytes. Both paths start with layoutOf, which checks the tables
// against the image size; sectionAt and the loops over the tables rely on that check. Reading goes
// from the name to a section header and ends in a view of the image. Writing keeps the front of
// the file in place and puts the names, the section table and the data behind it, with the data
// last.
constexpr size_t elfHeaderBytes = 64;
constexpr size_t sectionHeaderBytes = 64;
constexpr size_t programHeaderBytes = 56;
constexpr uint32_t sectionNull = 0;
constexpr uint32_t sectionProgbits = 1;
constexpr uint32_t sectionStrtab = 3;
constexpr uint32_t sectionNobits = 8;
// Section numbers from here on are reserved; a table this long is not ours to extend.
constexpr uint64_t firstReservedSection = 0xFF00;

// Puts a little-endian number together byte by byte, so the host's byte order and alignment do not
// matter: the bytes 34 12 give 0x1234. Nothing is bounds-checked here; the caller must know that
// all the bytes lie inside the span.
uint64_t get(std::span<const std::byte> b, size_t at, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint64_t>(b[at + static_cast<size_t>(i)]) << (8 * i);
    return v;
}
void set(std::byte* at, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
}

// True when [offset, offset + size) lies inside a file of fileSize bytes.
bool inside(uint64_t offset, uint64_t size, uint64_t fileSize) { return offset <= fileSize && size <= fileSize - offset; }

// Offset and size come straight from the file, so they need a test with inside before the bytes
// they point at are touched.
struct Section {
    uint32_t name = 0;
    uint32_t type = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// names is a view into the image given to layoutOf, so a Layout must not outlive that image or be
// used with another one.
struct Layout {
    uint64_t sectionTable = 0;
    uint64_t sectionCount = 0;
    uint64_t namesIndex = 0;
    uint64_t programTable = 0;
    uint64_t programCount = 0;
    std::span<const std::byte> names;
};

// The tables of a 64-bit little-endian ELF image, checked against its size.
std::optional<Layout> layoutOf(std::span<const std::byte> image)
{
    if (image.size() < elfHeaderBytes || std::memcmp(image.data(), "\x7f" "ELF", 4) != 0 ||
        image[4] != std::byte{2} || image[5] != std::byte{1})
        return std::nullopt;
    Layout l;
    // These are the field positions of the 64-bit ELF header. The counts are 16 bits wide, so
    // multiplying them by the entry sizes below cannot overflow.
    l.programTable = get(image, 32, 8);
    l.sectionTable = get(image, 40, 8);
    const uint64_t programEntry = get(image, 54, 2);
    l.programCount = get(image, 56, 2);
    const uint64_t sectionEntry = get(image, 58, 2);
    l.sectionCount = get(image, 60, 2);
    l.namesIndex = get(image, 62, 2);
    // A count of 0 with a table means more sections than the header holds.
    if (l.sectionCount == 0 || sectionEntry != sectionHeaderBytes || l.namesIndex >= l.sectionCount ||
        !inside(l.sectionTable, l.sectionCount * sectionHeaderBytes, image.size()))
        return std::nullopt;
    // An image without segments passes whatever its program table offset says, because that offset
    // is then not used.
    if (l.programCount != 0 &&
        (programEntry != programHeaderBytes || !inside(l.programTable, l.programCount * programHeaderBytes, image.size())))
        return std::nullopt;
    // The index is below the section count and the table lies inside the image, so this header can
    // be read. The range it describes still needs its own check.
    const size_t namesAt = static_cast<size_t>(l.sectionTable + l.namesIndex * sectionHeaderBytes);
    const uint64_t namesOffset = get(image, namesAt + 24, 8);
    const uint64_t namesSize = get(image, namesAt + 32, 8);
    if (get(image, namesAt + 4, 4) != sectionStrtab || !inside(namesOffset, namesSize, image.size()))
        return std::nullopt;
    l.names = image.subspan(static_cast<size_t>(namesOffset), static_cast<size_t>(namesSize));
    return l;
}

Section sectionAt(std::span<const std::byte> image, const Layout& l, uint64_t index)
{
    const size_t at = static_cast<size_t>(l.sectionTable + index * sectionHeaderBytes);
    return {static_cast<uint32_t>(get(image, at, 4)), static_cast<uint32_t>(get(image, at + 4, 4)), get(image, at + 24, 8),
            get(image, at + 32, 8)};
}

// The strict size comparison leaves room for the terminating zero, which must match too: ".text"
// does not match ".text.hot", where a dot follows instead.
bool named(const Layout& l, uint32_t nameOffset, std::string_view name)
{
    return nameOffset < l.names.size() && name.size() < l.names.size() - nameOffset &&
           std::memcmp(l.names.data() + nameOffset, name.data(), name.size()) == 0 &&
           l.names[nameOffset + name.size()] == std::byte{0};
}

std::optional<uint64_t> findSection(std::span<const std::byte> image, const Layout& l, std::string_view name)
{
    for (uint64_t i = 0; i < l.sectionCount; ++i)
        if (named(l, sectionAt(image, l, i).name, name))
            return i;
    return std::nullopt;
}

// Rounds the size up to a multiple of 8 with zero bytes: 13 becomes 16, and 16 stays.
void padTo8(std::vector<std::byte>& out) { out.resize((out.size() + 7) & ~size_t{7}); }

} // namespace

// The result is a view into image and copies nothing, so the caller must keep the image alive
// while using it.
std::optional<std::span<const std::byte>> elfSection(std::span<const std::byte> image, std::string_view name)
{
    const std::optional<Layout> l = layoutOf(image);
    if (!l)
        return std::nullopt;
    const std::optional<uint64_t> index = findSection(image, *l, name);
    if (!index)
        return std::nullopt;
    const Section s = sectionAt(image, *l, *index);
    // A debug-symbol file keeps the section's header but not its bytes.
    if (s.type != sectionProgbits || !inside(s.offset, s.size, image.size()))
        return std::nullopt;
    return image.subspan(static_cast<size_t>(s.offset), static_cast<size_t>(s.size));
}

std::optional<ImageWithSection> withElfSection(std::span<const std::byte> image, std::string_view name,
                                               std::span<const std::byte> data)
{
    const std::optional<Layout> l = layoutOf(image);
    if (!l)
        return std::nullopt;
    const std::optional<uint64_t> existing = findSection(image, *l, name);
    // Only a new section makes the table longer, so replacing one is not held to this limit.
    if (!existing && l->sectionCount + 1 >= firstReservedSection)
        return std::nullopt;

    // Everything the file's sections and segments hold stays where it is; the
    // section table, the old archive and anything after them are written anew.
    uint64_t keep = elfHeaderBytes;
    if (l->programCount != 0)
        keep = std::max(keep, l->programTable + l->programCount * programHeaderBytes);
    for (uint64_t i = 0; i < l->programCount; ++i) {
        const size_t at = static_cast<size_t>(l->programTable + i * programHeaderBytes);
        const uint64_t offset = get(image, at + 8, 8);
        // This is the segment's size in the file, not in memory; zero-filled memory has no bytes
        // to keep.
        const uint64_t size = get(image, at + 32, 8);
        if (!inside(offset, size, image.size()))
            return std::nullopt;
        keep = std::max(keep, offset + size);
    }
    for (uint64_t i = 0; i < l->sectionCount; ++i) {
        const Section s = sectionAt(image, *l, i);
        // With no existing section the first comparison is false for every index. Skipping the old
        // section lets its bytes be cut off, unless something that must be kept lies behind them.
        if (i == existing || s.type == sectionNull || s.type == sectionNobits)
            continue;
        if (!inside(s.offset, s.size, image.size()))
            return std::nullopt;
        keep = std::max(keep, s.offset + s.size);
    }

    std::vector<std::byte> out(image.begin(), image.begin() + static_cast<ptrdiff_t>(keep));
    // Copied from the image rather than from out, since the table may lie beyond keep and so be
    // missing there.
    std::vector<std::byte> table(image.begin() + static_cast<ptrdiff_t>(l->sectionTable),
                                 image.begin() + static_cast<ptrdiff_t>(l->sectionTable + l->sectionCount * sectionHeaderBytes));
    uint64_t index = existing.value_or(l->sectionCount);
    uint64_t nameOffset = 0;
    if (existing) {
        nameOffset = sectionAt(image, *l, index).name;
    } else {
        // The section names move to the end with the new name added.
        padTo8(out);
        // Appending to a copy of the names leaves every old name offset valid, so the other
        // headers need no change. The new name starts at the old size.
        const uint64_t namesOffset = out.size();
        out.insert(out.end(), l->names.begin(), l->names.end());
        nameOffset = l->names.size();
        for (char c : name)
            out.push_back(static_cast<std::byte>(c));
        out.push_back(std::byte{0});
        // This pointer must be used before the resize below, which may move the table's storage.
        std::byte* namesHeader = table.data() + l->namesIndex * sectionHeaderBytes;
        set(namesHeader + 24, namesOffset, 8);
        set(namesHeader + 32, out.size() - namesOffset, 8);
        table.resize(table.size() + sectionHeaderBytes);
    }
    padTo8(out);
    // The data follows the table so that it ends the image, where attachArchive adds its trailer.
    // With 31 headers and a table at 8000, the table takes 1984 bytes and the data starts at 9984.
    const uint64_t tableOffset = out.size();
    const uint64_t dataOffset = tableOffset + table.size();
    std::byte* header = table.data() + index * sectionHeaderBytes;
    // Clearing the whole header also drops the flags and address of a replaced section, so it is
    // not marked as loaded into memory.
    std::fill(header, header + sectionHeaderBytes, std::byte{0});
    set(header, nameOffset, 4);
    set(header + 4, sectionProgbits, 4);
    set(header + 24, dataOffset, 8);
    set(header + 32, data.size(), 8);
    set(header + 48, 1, 8); // alignment
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), data.begin(), data.end());
    set(out.data() + 40, tableOffset, 8);
    set(out.data() + 60, table.size() / sectionHeaderBytes, 2);
    return ImageWithSection{std::move(out), dataOffset};
}

std::optional<std::span<const std::byte>> carriedArchiveBytes(std::span<const std::byte> image)
{
    // A trailer wins over the section. The archive is then everything from the found offset up to
    // the trailer at the end of the image.
    if (const std::optional<uint64_t> at = findArchiveOffset(image))
        return image.subspan(static_cast<size_t>(*at), image.size() - archiveTrailerBytes - static_cast<size_t>(*at));
    return elfSection(image, archiveSectionName);
}

std::optional<ResourceArchive> readSectionArchive(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    in.seekg(0, std::ios::end);
    // A failed seek gives -1 here, which the next test refuses together with an empty file.
    const std::streamoff size = in.tellg();
    if (size <= 0)
        return std::nullopt;
    std::vector<std::byte> image(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!in)
        return std::nullopt;
    const std::optional<std::span<const std::byte>> archive = elfSection(image, archiveSectionName);
    if (!archive)
        return std::nullopt;
    return parseArchive(*archive);
}
