// bytes.h: 16-, 24-, 32- and 64-bit numbers read from and written to the bytes of files and pixels.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Every format the program stores or reads keeps its numbers little-endian
// (BMP, icons, cursors, WAVE, the archive, saved games, glyph records), but
// for PNG and JPEG, which keep them big-endian. A 24-bit pixel, blue first,
// is the little-endian value 0x00RRGGBB. These take any one-byte type
// (uint8_t, std::byte, char) at any alignment; the caller has checked that
// the bytes are there.
template <class T>
concept ByteLike = sizeof(T) == 1 && (std::integral<T> || std::same_as<std::remove_cv_t<T>, std::byte>);

namespace bytesDetail {
template <ByteLike B>
constexpr uint32_t at(const B* p, size_t i)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(p[i]));
}
template <ByteLike B>
constexpr void set(B* p, size_t i, uint32_t v)
{
    p[i] = static_cast<B>(static_cast<uint8_t>(v));
}
} // namespace bytesDetail

template <ByteLike B>
constexpr uint16_t readLe16(const B* p)
{
    return static_cast<uint16_t>(bytesDetail::at(p, 0) | bytesDetail::at(p, 1) << 8);
}
template <ByteLike B>
constexpr uint32_t readLe24(const B* p)
{
    return bytesDetail::at(p, 0) | bytesDetail::at(p, 1) << 8 | bytesDetail::at(p, 2) << 16;
}
template <ByteLike B>
constexpr uint32_t readLe32(const B* p)
{
    return readLe24(p) | bytesDetail::at(p, 3) << 24;
}
template <ByteLike B>
constexpr uint64_t readLe64(const B* p)
{
    return readLe32(p) | static_cast<uint64_t>(readLe32(p + 4)) << 32;
}
template <ByteLike B>
constexpr uint16_t readBe16(const B* p)
{
    return static_cast<uint16_t>(bytesDetail::at(p, 0) << 8 | bytesDetail::at(p, 1));
}
template <ByteLike B>
constexpr uint32_t readBe24(const B* p)
{
    return bytesDetail::at(p, 0) << 16 | bytesDetail::at(p, 1) << 8 | bytesDetail::at(p, 2);
}
template <ByteLike B>
constexpr uint32_t readBe32(const B* p)
{
    return bytesDetail::at(p, 0) << 24 | bytesDetail::at(p, 1) << 16 | bytesDetail::at(p, 2) << 8 | bytesDetail::at(p, 3);
}

template <ByteLike B>
constexpr void writeLe16(B* p, uint32_t v)
{
    bytesDetail::set(p, 0, v);
    bytesDetail::set(p, 1, v >> 8);
}
template <ByteLike B>
constexpr void writeLe24(B* p, uint32_t v)
{
    writeLe16(p, v);
    bytesDetail::set(p, 2, v >> 16);
}
template <ByteLike B>
constexpr void writeLe32(B* p, uint32_t v)
{
    writeLe24(p, v);
    bytesDetail::set(p, 3, v >> 24);
}
template <ByteLike B>
constexpr void writeLe64(B* p, uint64_t v)
{
    writeLe32(p, static_cast<uint32_t>(v));
    writeLe32(p + 4, static_cast<uint32_t>(v >> 32));
}
template <ByteLike B>
constexpr void writeBe16(B* p, uint32_t v)
{
    bytesDetail::set(p, 0, v >> 8);
    bytesDetail::set(p, 1, v);
}
template <ByteLike B>
constexpr void writeBe32(B* p, uint32_t v)
{
    bytesDetail::set(p, 0, v >> 24);
    bytesDetail::set(p, 1, v >> 16);
    bytesDetail::set(p, 2, v >> 8);
    bytesDetail::set(p, 3, v);
}
