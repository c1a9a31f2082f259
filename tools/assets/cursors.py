"""cursors.py: the two board cursors, an open hand and a grabbing hand, 32 x 32 monochrome.

Each hand is built from white areas (fingers, palm, thumb) given row by row;
a black outline is put around them and a few black lines mark the fingers.
Both have their hot spot at (15, 15), in the middle of the palm.
"""

SIZE = 32
HOT_SPOT = (15, 15)


def _blank():
    return [["."] * SIZE for _ in range(SIZE)]


def _fill(grid, spans):
    """spans: {y: (x0, x1)} of white pixels, both ends included."""
    for y, (x0, x1) in spans.items():
        for x in range(x0, x1 + 1):
            grid[y][x] = "o"


def _fingers(grid, fingers):
    for x0, x1, top, bottom in fingers:
        _fill(grid, {y: (x0, x1) for y in range(top, bottom + 1)})


def _outline(grid):
    """Every transparent pixel beside a white one (not diagonally) turns black."""
    out = [row[:] for row in grid]
    for y in range(SIZE):
        for x in range(SIZE):
            if grid[y][x] != ".":
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                xx, yy = x + dx, y + dy
                if 0 <= xx < SIZE and 0 <= yy < SIZE and grid[yy][xx] == "o":
                    out[y][x] = "X"
    return out


def _lines(grid, points):
    for x, y in points:
        grid[y][x] = "X"


def open_hand():
    """Cursor 134: the open hand shown over pieces and while dragging."""
    g = _blank()
    _fingers(g, [(9, 11, 5, 13), (13, 15, 3, 13), (17, 19, 4, 13), (21, 22, 7, 14)])
    palm = {13: (9, 22), 14: (8, 22), 15: (7, 22), 16: (7, 22), 17: (8, 22), 18: (8, 22), 19: (9, 21),
            20: (10, 21), 21: (11, 20), 22: (11, 20), 23: (11, 20)}
    _fill(g, palm)
    _fill(g, {11: (5, 5), 12: (4, 6), 13: (4, 7), 14: (5, 8), 15: (5, 8), 16: (6, 8), 17: (7, 8)})  # thumb
    g = _outline(g)
    # The gaps between the fingers, and between the thumb and the index finger.
    _lines(g, [(12, y) for y in range(5, 13)] + [(16, y) for y in range(4, 13)] + [(20, y) for y in range(7, 14)])
    _lines(g, [(8, 12), (8, 13)])
    return g


def grabbing_hand():
    """Cursor 133: the closed hand shown while the board is panned."""
    g = _blank()
    _fingers(g, [(9, 11, 9, 14), (13, 15, 8, 14), (17, 19, 8, 14), (21, 22, 10, 14)])
    palm = {y: (9, 22) for y in range(12, 19)}
    palm.update({19: (9, 21), 20: (10, 21), 21: (11, 20), 22: (11, 20), 23: (11, 20)})
    _fill(g, palm)
    _fill(g, {13: (6, 8), 14: (5, 8), 15: (5, 8), 16: (5, 8), 17: (6, 8)})  # the thumb along the side
    g = _outline(g)
    # Knuckles on top, the folded fingertips below them, the thumb's edge.
    _lines(g, [(12, y) for y in range(9, 12)] + [(16, y) for y in range(8, 12)] + [(20, y) for y in range(10, 13)])
    _lines(g, [(x, 13) for x in range(10, 20) if x not in (12, 16)] + [(12, 14), (16, 14)])
    _lines(g, [(9, y) for y in range(14, 18)])
    return g


def masks(grid):
    """(white, transparent) masks of a cursor grid for the cursor file."""
    white = [[c == "o" for c in row] for row in grid]
    transparent = [[c == "." for c in row] for row in grid]
    return white, transparent
