"""toolbar.py: the six 16 x 15 button images of the toolbar, drawn pixel by pixel.

Each image is a grid of letters, one per pixel, naming colours of the standard
16-colour VGA palette. Light grey ('.') is the background: the toolbar treats
every light-grey pixel as transparent, so no image uses it for a visible part.
"""

# The standard 16 VGA colours in their usual index order.
VGA = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BACKGROUND = 7

# Letter -> VGA index.
LETTERS = {
    "K": 0,   # black
    "m": 1,   # maroon
    "g": 2,   # green
    "o": 3,   # olive
    "n": 4,   # navy
    "p": 5,   # purple
    "t": 6,   # teal
    ".": 7,   # light grey: background
    "G": 8,   # grey
    "r": 9,   # red
    "l": 10,  # lime
    "y": 11,  # yellow
    "b": 12,  # blue
    "f": 13,  # fuchsia
    "a": 14,  # aqua
    "w": 15,  # white
}

ZOOM_IN = """
................
....KKKK........
..KKwwwwKK......
..KwwKKwaK......
.KwwwKKwwaK.....
.KwKKKKKKaK.....
.KwKKKKKKaK.....
.KwwwKKwaaK.....
..KwwKKaaK......
..KKaaaaKKwK....
....KKKKKGGwK...
.........KGGwK..
..........KGGwK.
...........KGGK.
............KKK.
"""

ZOOM_OUT = """
................
....KKKK........
..KKwwwwKK......
..KwwwwwaK......
.KwwwwwwwaK.....
.KwKKKKKKaK.....
.KwKKKKKKaK.....
.KwwwwwwaaK.....
..KwwwwaaK......
..KKaaaaKKwK....
....KKKKKGGwK...
.........KGGwK..
..........KGGwK.
...........KGGK.
............KKK.
"""

ORIGINAL_ZOOM = """
................
................
................
...KK.......KK..
..KKK......KKK..
.KKKK.....KKKK..
...KK..KK...KK..
...KK..KK...KK..
...KK.......KK..
...KK..KK...KK..
...KK..KK...KK..
.KKKKKK...KKKKKK
................
................
................
"""

PAUSE = """
................
..KKKKK..KKKKK..
..KwaaK..KwaaK..
..KwbnK..KwbnK..
..KabnK..KabnK..
..KabnK..KabnK..
..KabnK..KabnK..
..KabnK..KabnK..
..KabnK..KabnK..
..KabnK..KabnK..
..KabnK..KabnK..
..KabnK..KabnK..
..KbnnK..KbnnK..
..KKKKK..KKKKK..
................
"""

PRINT = """
................
....KKKKKKKK....
....KwwwwwwK....
....KwKKKwwK....
....KwwwwwwK....
..KKKKKKKKKKKK..
.KwwwwwwwwwwwGK.
.KwGGGGGGGGGlGK.
.KwGGGGGGGGGGGK.
.KGGGGGGGGGGGGK.
.KKKwwwwwwwwKKK.
...KwKKKKKwwK...
...KwwwwwwwwK...
...KKKKKKKKKK...
................
"""

ORIGINAL_PICTURE = """
................
.KKKKKKKKKKKKKK.
.KyyyyyyyyyyyoK.
.KyoooooooooyoK.
.KyoaaaaaayayoK.
.KyoawwaayyyyoK.
.KyoaaaaaayayoK.
.KyoaalaaaaayoK.
.KyoalglaalayoK.
.KyolggglglgyoK.
.KyoggggggggyoK.
.KyoyyyyyyyyyoK.
.KyoooooooooooK.
.KKKKKKKKKKKKKK.
................
"""

BUTTONS = [ZOOM_IN, ZOOM_OUT, ORIGINAL_ZOOM, PAUSE, PRINT, ORIGINAL_PICTURE]
WIDTH, HEIGHT = 16, 15


def parse(grid):
    rows = [line for line in grid.strip("\n").split("\n")]
    assert len(rows) == HEIGHT, (len(rows), grid)
    for row in rows:
        assert len(row) == WIDTH, (row, grid)
    return [[LETTERS[c] for c in row] for row in rows]


def strip():
    """The 96 x 15 strip of palette indices, buttons in toolbar order."""
    images = [parse(g) for g in BUTTONS]
    return [sum((img[y] for img in images), []) for y in range(HEIGHT)]
