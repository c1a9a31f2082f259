#!/usr/bin/env python3
"""make_assets.py: writes the program's images, cursors and sounds into resources/.

Usage:
    tools/assets/make_assets.py                 rewrite the files under resources/
    tools/assets/make_assets.py --check         exit 1 if a checked-in file differs
    tools/assets/make_assets.py --preview DIR   also write enlarged PNG previews

The outputs are checked in, so building the program needs no Python; run
this after changing any drawing here and commit its outputs with it. Python 3
standard library only; the outputs are the same bytes on every run.

    resources/bitmaps/buttons.bmp         bitmap 129: six 16 x 15 button images, 16 VGA colours
    resources/bitmaps/buttons-grey.bmp    bitmap 140: the same in 256 greys, for disabled buttons
    resources/bitmaps/checked.bmp         bitmap 141: 32 x 32 true-colour texture of checked buttons
    resources/icons/tilvern-32.ico        icon 107: the jigsaw piece, 32 x 32, 16 colours
    resources/icons/tilvern-16.ico        icon 108: the same, 16 x 16
    resources/icons/tilvern-{16,24,32,48,64,128,256,512}.png   the icon for the desktop
                                          (tilvern.svg, drawn by hand, is its scalable form)
    resources/cursors/grab.cur            cursor 133: grabbing hand (panning)
    resources/cursors/hand.cur            cursor 134: open hand (over pieces, dragging)
    resources/sounds/join.wav             sound 146: soft click, 11 025 Hz, 1777 samples
    resources/sounds/finish.wav           sound 147: fanfare, 22 050 Hz, 24 529 samples
"""

import argparse
import math
import os
import sys
import tempfile

# Leave no compiled files behind in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cursors  # noqa: E402
import piece  # noqa: E402
import pixelfiles  # noqa: E402
import sounds  # noqa: E402
import toolbar  # noqa: E402

GREY_BACKGROUND = 0xC0


def disabled_grey(rgb):
    """A visible pixel of a button as its grey in the disabled strip: darker
    colours stay darker, everything is pulled towards a soft mid grey."""
    r, g, b = rgb
    lightness = 0.299 * r + 0.587 * g + 0.114 * b
    return 80 + round(0.6 * lightness)


def grey_strip(colour_strip):
    rows = []
    for row in colour_strip:
        rows.append([GREY_BACKGROUND if i == toolbar.BACKGROUND else disabled_grey(toolbar.VGA[i]) for i in row])
    return rows


def checked_texture():
    """A soft woven sheen on warm cream that tiles every 32 pixels, a little
    darker at the top so the checked button looks pressed in."""
    base = (246, 232, 196)
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            u = math.sin(2 * math.pi * (x + y) / 16)
            v = math.sin(2 * math.pi * (x - y) / 16)
            weave = 0.5 * (u * u - v * v)
            shade = 0.86 + 0.14 * (y / 31)
            row.append(tuple(max(0, min(255, round(c * shade + 8 * weave))) for c in base))
        rows.append(row)
    return rows


def icon_file(rows):
    """A 4-bit icon file of rows of VGA colours (None transparent)."""
    indices = [[toolbar.VGA.index(c) if c else 0 for c in row] for row in rows]
    transparent = [[c is None for c in row] for row in rows]
    return pixelfiles.ico_indexed(indices, transparent, toolbar.VGA, 4)


def icon_png(rows):
    return pixelfiles.png_rgba([[(c + (255,)) if c else (0, 0, 0, 0) for c in row] for row in rows])


def cursor_file(grid):
    white, transparent = cursors.masks(grid)
    return pixelfiles.cur_mono(white, transparent, cursors.HOT_SPOT)


def outputs():
    """Every output file: relative path -> bytes."""
    strip = toolbar.strip()
    big = piece.pixel_icon(32)
    small = piece.small_icon()
    return {
        "bitmaps/buttons.bmp": pixelfiles.bmp_indexed(strip, toolbar.VGA, 4),
        "bitmaps/buttons-grey.bmp": pixelfiles.bmp_indexed(grey_strip(strip), [(i, i, i) for i in range(256)], 8),
        "bitmaps/checked.bmp": pixelfiles.bmp_rgb(checked_texture()),
        "icons/tilvern-32.ico": icon_file(big),
        "icons/tilvern-16.ico": icon_file(small),
        "icons/tilvern-16.png": icon_png(small),
        "icons/tilvern-32.png": icon_png(big),
        "icons/tilvern-24.png": pixelfiles.png_rgba(piece.smooth_icon(24, samples=4)),
        "icons/tilvern-48.png": pixelfiles.png_rgba(piece.smooth_icon(48, samples=4)),
        "icons/tilvern-64.png": pixelfiles.png_rgba(piece.smooth_icon(64, samples=4)),
        "icons/tilvern-128.png": pixelfiles.png_rgba(piece.smooth_icon(128, samples=3)),
        "icons/tilvern-256.png": pixelfiles.png_rgba(piece.smooth_icon(256, samples=3)),
        "icons/tilvern-512.png": pixelfiles.png_rgba(piece.smooth_icon(512, samples=2)),
        "cursors/grab.cur": cursor_file(cursors.grabbing_hand()),
        "cursors/hand.cur": cursor_file(cursors.open_hand()),
        "sounds/join.wav": pixelfiles.wave_mono8(sounds.click(), sounds.CLICK_RATE),
        "sounds/finish.wav": pixelfiles.wave_mono8(sounds.fanfare(), sounds.FANFARE_RATE),
    }


def enlarge(rows, factor):
    return [[px for px in row for _ in range(factor)] for row in rows for _ in range(factor)]


def write_previews(folder):
    """Enlarged PNGs for looking at the drawings (not used by the program)."""
    os.makedirs(folder, exist_ok=True)
    grey = (0xC0, 0xC0, 0xC0, 255)
    strip = toolbar.strip()
    colour = [[toolbar.VGA[i] + (255,) for i in row] for row in strip]
    greys = [[(v, v, v, 255) for v in row] for row in grey_strip(strip)]
    previews = {
        "buttons.png": enlarge(colour + [[grey] * 96] + greys, 8),
        "checked.png": enlarge([[c + (255,) for c in row] for row in checked_texture()], 8),
        "icon-32.png": enlarge([[(c + (255,)) if c else grey for c in row] for row in piece.pixel_icon(32)], 8),
        "icon-16.png": enlarge([[(c + (255,)) if c else grey for c in row] for row in piece.small_icon()], 16),
    }
    shades = {"o": (255, 255, 255, 255), "X": (0, 0, 0, 255), ".": (0, 128, 128, 255)}
    for name, grid in (("cursor-grab.png", cursors.grabbing_hand()), ("cursor-hand.png", cursors.open_hand())):
        rows = [[shades[c] for c in row] for row in grid]
        x, y = cursors.HOT_SPOT
        rows[y][x] = (255, 0, 0, 255)
        previews[name] = enlarge(rows, 8)
    for name, rows in previews.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(pixelfiles.png_rgba(rows))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="compare with the checked-in files instead of writing")
    parser.add_argument("--preview", metavar="DIR", help="also write enlarged previews into DIR")
    parser.add_argument("--resources", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                              "resources"), help=argparse.SUPPRESS)
    args = parser.parse_args()
    files = outputs()
    if args.check:
        stale = []
        for name, data in files.items():
            path = os.path.join(args.resources, name)
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append(name)
        for name in stale:
            print(f"resources/{name} differs from what tools/assets/make_assets.py makes", file=sys.stderr)
        return 1 if stale else 0
    for name, data in files.items():
        path = os.path.join(args.resources, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        # Write beside the file and rename, so an interrupted run leaves no half file.
        fd, temporary = tempfile.mkstemp(dir=os.path.dirname(path))
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(temporary, path)
        os.chmod(path, 0o644)
    if args.preview:
        write_previews(args.preview)
    return 0


if __name__ == "__main__":
    sys.exit(main())
