// jpegInfo.cpp: walks the JPEG marker segments up to the first start-of-frame.
#include "model/jpegInfo.h"

#include "raster/bytes.h"

// Steps from segment to segment by their stored lengths, so a frame header inside a thumbnail
// embedded in another segment is passed over; malformed or truncated data gives an empty result.
std::optional<JpegSize> jpegSize(std::span<const std::byte> jpeg)
{
    const auto at = [&](size_t i) { return static_cast<uint32_t>(jpeg[i]); };
    if (jpeg.size() < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return std::nullopt;
    size_t i = 2;
    while (i + 4 <= jpeg.size()) {
        if (at(i) != 0xFF)
            return std::nullopt;
        const uint32_t marker = at(i + 1);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        // These markers carry no length field, so only their two bytes are skipped.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        const size_t length = readBe16(jpeg.data() + i + 2);
        if (length < 2 || i + 2 + length > jpeg.size())
            return std::nullopt;
        // Start-of-frame markers, all but DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // With the bounds test above, a length of 8 puts i + 9, the last byte read below,
            // inside the data.
            if (length < 8)
                return std::nullopt;
            JpegSize s;
            s.height = readBe16(jpeg.data() + i + 5);
            s.width = readBe16(jpeg.data() + i + 7);
            s.components = static_cast<int32_t>(at(i + 9));
            if (s.width == 0 || s.height == 0)
                return std::nullopt;
            return s;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt;
        // The length counts its own two bytes but not the marker: from i = 2, a length of 16 leads
        // to 20.
        i += 2 + length;
    }
    return std::nullopt;
}
