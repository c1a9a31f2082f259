"""pixelfiles.py: writers of the small standard files the assets are stored in.

BMP (4-bit and 8-bit with a palette, 24-bit), icon and cursor files (.ico and
.cur with one BMP-style image and its AND mask), PNG (8-bit RGBA) and WAVE
(8-bit mono PCM). Python 3 standard library only; every writer is
deterministic, so running the generator twice gives the same bytes.
"""

import struct
import zlib

PIXELS_PER_METRE = 3780  # 96 dots per inch


def _row_bytes(width, bits):
    return ((width * bits + 31) // 32) * 4


def _pack_row(values, bits, width):
    """One image row of palette indices (or bits) packed and padded to 32 bits."""
    out = bytearray()
    if bits == 8:
        out.extend(values)
    elif bits == 4:
        for x in range(0, width, 2):
            hi = values[x]
            lo = values[x + 1] if x + 1 < width else 0
            out.append((hi << 4) | lo)
    elif bits == 1:
        for x in range(0, width, 8):
            byte = 0
            for k in range(8):
                if x + k < width and values[x + k]:
                    byte |= 0x80 >> k
            out.append(byte)
    else:
        raise ValueError(bits)
    out.extend(b"\0" * (_row_bytes(width, bits) - len(out)))
    return bytes(out)


def _info_header(width, height_rows, bits, image_bytes, colours):
    return struct.pack("<IiiHHIIiiII", 40, width, height_rows, 1, bits, 0, image_bytes,
                       PIXELS_PER_METRE, PIXELS_PER_METRE, colours, 0)


def _palette_bytes(palette):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)


def bmp_indexed(rows, palette, bits):
    """A bottom-up BMP file of palette indices; rows are given top-down."""
    height, width = len(rows), len(rows[0])
    pixels = b"".join(_pack_row(rows[y], bits, width) for y in reversed(range(height)))
    info = _info_header(width, height, bits, len(pixels), len(palette))
    pal = _palette_bytes(palette)
    offset = 14 + len(info) + len(pal)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + pal + pixels


def bmp_rgb(rows):
    """A bottom-up 24-bit BMP file; rows of (r, g, b) are given top-down."""
    height, width = len(rows), len(rows[0])
    stride = _row_bytes(width, 24)
    pixels = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for (r, g, b) in rows[y]:
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        pixels += row
    info = _info_header(width, height, 24, len(pixels), 0)
    offset = 14 + len(info)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + bytes(pixels)


def _icon_image(rows, mask, palette, bits):
    """The image of an icon or cursor entry: header, palette, colours, AND mask."""
    height, width = len(rows), len(rows[0])
    colours = b"".join(_pack_row(rows[y], bits, width) for y in reversed(range(height)))
    and_mask = b"".join(_pack_row(mask[y], 1, width) for y in reversed(range(height)))
    info = _info_header(width, 2 * height, bits, len(colours) + len(and_mask), len(palette))
    return info + _palette_bytes(palette) + colours + and_mask


def _icon_file(kind, rows, mask, palette, bits, field_a, field_b, colour_count):
    image = _icon_image(rows, mask, palette, bits)
    height, width = len(rows), len(rows[0])
    directory = struct.pack("<HHH", 0, kind, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, colour_count, 0, field_a, field_b,
                        len(image), 6 + 16)
    return directory + entry + image


def ico_indexed(rows, transparent, palette, bits=4):
    """An icon file of one image: rows of palette indices, transparent[y][x] true where the AND mask is set."""
    return _icon_file(1, rows, transparent, palette, bits, 1, bits, len(palette) % 256)


def cur_mono(white, transparent, hot_spot):
    """A cursor file of one monochrome image: white[y][x] for the XOR bit, transparent for the AND bit."""
    palette = [(0, 0, 0), (255, 255, 255)]
    rows = [[1 if v else 0 for v in row] for row in white]
    return _icon_file(2, rows, transparent, palette, 1, hot_spot[0], hot_spot[1], 2)


def png_rgba(rows):
    """An 8-bit RGBA PNG; rows of (r, g, b, a) top-down."""
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for px in row:
            raw += bytes(px)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def wave_mono8(samples, rate):
    """A PCM WAVE file, mono, 8 bits (unsigned, 128 = silence)."""
    data = bytes(samples)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    if len(data) % 2:
        body += b"\0"
    return b"RIFF" + struct.pack("<I", len(body)) + body
