"""piece.py: the program icon, a jigsaw piece, drawn from a signed distance field.

The piece is laid out on a 32 x 32 grid: a square body with knobs on the top
and the right side, a socket on the left and a flat bottom. Small icons are
drawn pixel by pixel in the 16 VGA colours (black outline, a one-pixel bevel
lit from the top left, flat body colour); large images use the same flat
colour regions with anti-aliased borders, so they look like the same icon.
"""

import math

# Body square, the two knobs and the two sockets, in 32-grid units. Each
# knob's circle stands 0.85 of its radius beyond the side, which leaves the
# narrow neck that makes a jigsaw piece; each socket is the same shape cut in.
BODY = (2.5, 8.0, 24.5, 30.0)      # left, top, right, bottom
KNOB_RADIUS = 3.6
NECK = 0.85
TOP_KNOB = ((BODY[0] + BODY[2]) / 2, BODY[1] - NECK * KNOB_RADIUS)
RIGHT_KNOB = (BODY[2] + NECK * KNOB_RADIUS, (BODY[1] + BODY[3]) / 2)
SOCKET_RADIUS = 3.3
LEFT_SOCKET = (BODY[0] + NECK * SOCKET_RADIUS, (BODY[1] + BODY[3]) / 2)
BOTTOM_SOCKET = ((BODY[0] + BODY[2]) / 2, BODY[3] - NECK * SOCKET_RADIUS)
SHIFT = (-1.0, 0.0)               # centres the piece's bounds in the grid
BLEND = 1.0                        # rounding of the concave corners

LIGHT = (-1 / math.sqrt(2), -1 / math.sqrt(2))


def _box(px, py, box):
    cx, cy = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
    hx, hy = (box[2] - box[0]) / 2, (box[3] - box[1]) / 2
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0)


def _circle(px, py, centre, radius):
    return math.hypot(px - centre[0], py - centre[1]) - radius


def _smooth_union(a, b, k):
    h = min(max(0.5 + 0.5 * (b - a) / k, 0.0), 1.0)
    return b + (a - b) * h - k * h * (1 - h)


def distance(x, y):
    """Signed distance in 32-grid units from the piece's border, negative inside."""
    x, y = x - SHIFT[0], y - SHIFT[1]
    d = _box(x, y, BODY)
    d = _smooth_union(d, _circle(x, y, TOP_KNOB, KNOB_RADIUS), BLEND)
    d = _smooth_union(d, _circle(x, y, RIGHT_KNOB, KNOB_RADIUS), BLEND)
    # Sockets are cut with a plain maximum: a smooth cut would also nick the
    # body wherever the distance to a side equals the distance to a socket.
    d = max(d, -_circle(x, y, LEFT_SOCKET, SOCKET_RADIUS))
    d = max(d, -_circle(x, y, BOTTOM_SOCKET, SOCKET_RADIUS))
    return d


def facing(x, y):
    """How much the border near (x, y) faces the light: −1 … 1."""
    e = 0.05
    gx = distance(x + e, y) - distance(x - e, y)
    gy = distance(x, y + e) - distance(x, y - e)
    length = math.hypot(gx, gy) or 1.0
    return (gx * LIGHT[0] + gy * LIGHT[1]) / length


# Colour schemes: outline, highlight, body, shadow (RGB from the VGA palette).
SCHEME = {
    "outline": (0x00, 0x00, 0x00),
    "highlight": (0xFF, 0xFF, 0xFF),
    "body": (0xFF, 0x00, 0x00),
    "shadow": (0x80, 0x00, 0x00),
}
LIT = 0.35  # a bevel pixel facing the light more than this is lit, less than −LIT shaded


def _bevel_colour(f, scheme):
    if f > LIT:
        return scheme["highlight"]
    if f < -LIT:
        return scheme["shadow"]
    return scheme["body"]


# The 16 x 16 icon is drawn by hand: at that size the rule above turns the
# necks and the thin lips of the sockets into noise. Same shape, same
# colours: K black, w white, r red, m maroon, '.' transparent.
SMALL_ICON = """
....KKKK........
...KwwwrK.......
...KwrrmK.......
....KrmK........
KKKKKrrKKKKK....
KwwwwrrwwwrK....
KwrrrrrrrrmK....
KwKKrrrrrrmK.KK.
KK..KrrrrrmKKwrK
....KrrrrrrrrrmK
....KrrrrrrrrrmK
KK..KKKKrrmKKmmK
KwKK....KrmK.KK.
KwrK....KrmK....
KrmmK..KmmmK....
KKKKK..KKKKK....
"""


def small_icon(scheme=SCHEME):
    """The hand-drawn 16 x 16 icon as rows of (r, g, b) or None."""
    colours = {"K": scheme["outline"], "w": scheme["highlight"], "r": scheme["body"], "m": scheme["shadow"],
               ".": None}
    rows = SMALL_ICON.strip("\n").split("\n")
    assert len(rows) == 16 and all(len(r) == 16 for r in rows)
    return [[colours[c] for c in row] for row in rows]


def pixel_icon(size, scheme=SCHEME):
    """A size x size icon as rows of (r, g, b) or None for transparent pixels."""
    scale = 32.0 / size
    samples = 4
    inside = [[False] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            hits = 0
            for sy in range(samples):
                for sx in range(samples):
                    gx = (x + (sx + 0.5) / samples) * scale
                    gy = (y + (sy + 0.5) / samples) * scale
                    hits += distance(gx, gy) < 0
            inside[y][x] = hits * 2 >= samples * samples

    def is_in(x, y):
        return 0 <= x < size and 0 <= y < size and inside[y][x]

    near4 = ((1, 0), (-1, 0), (0, 1), (0, -1))
    outline = [[is_in(x, y) and any(not is_in(x + dx, y + dy) for dx, dy in near4) for x in range(size)]
               for y in range(size)]
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            if not inside[y][x]:
                row.append(None)
            elif outline[y][x]:
                row.append(scheme["outline"])
            elif any(outline[y + dy][x + dx] for dx, dy in near4 if is_in(x + dx, y + dy)):
                row.append(_bevel_colour(facing((x + 0.5) * scale, (y + 0.5) * scale), scheme))
            else:
                row.append(scheme["body"])
        rows.append(row)
    return rows


_FAR = 1e20


def _distance_1d(f):
    """Squared distance transform of one line (Felzenszwalb and Huttenlocher)."""
    n = len(f)
    d = [0.0] * n
    v = [0] * n
    z = [0.0] * (n + 1)
    k = 0
    z[0], z[1] = -_FAR, _FAR
    for q in range(1, n):
        while True:
            p = v[k]
            s = ((f[q] + q * q) - (f[p] + p * p)) / (2 * q - 2 * p)
            if s > z[k]:
                break
            k -= 1
        k += 1
        v[k] = q
        z[k] = s
        z[k + 1] = _FAR
    k = 0
    for q in range(n):
        while z[k + 1] < q:
            k += 1
        d[q] = (q - v[k]) ** 2 + f[v[k]]
    return d


def _inside_distances(inside):
    """For every cell, its Euclidean distance to the nearest outside cell (0 outside)."""
    h, w = len(inside), len(inside[0])
    grid = [[_FAR if inside[y][x] else 0.0 for x in range(w)] for y in range(h)]
    for x in range(w):
        column = _distance_1d([grid[y][x] for y in range(h)])
        for y in range(h):
            grid[y][x] = column[y]
    return [[math.sqrt(v) for v in _distance_1d(row)] for row in grid]


def smooth_icon(size, scheme=SCHEME, samples=4):
    """The same icon at any size with anti-aliased region borders: rows of (r, g, b, a).

    The bands of outline and bevel follow the true distance to the piece's
    border, found by a distance transform of a finer grid: the distance
    field of the union is only a bound inside, and would draw the body's
    edge right across the knobs' necks.
    """
    scale = 32.0 / size
    n = size * samples
    inside = [[distance((x + 0.5) / samples * scale, (y + 0.5) / samples * scale) < 0 for x in range(n)]
              for y in range(n)]
    depth = _inside_distances(inside)
    # Band widths follow the 32-pixel icon's one-pixel outline and bevel.
    unit = size / 32.0
    outline_width = max(1.0, 0.8 * unit)
    bevel_width = max(1.0, 1.2 * unit)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    gy, gx = y * samples + sy, x * samples + sx
                    if not inside[gy][gx]:
                        continue
                    d = (depth[gy][gx] - 0.5) / samples  # output pixels from the border
                    if d < outline_width:
                        c = scheme["outline"]
                    elif d < outline_width + bevel_width:
                        c = _bevel_colour(facing((gx + 0.5) / samples * scale, (gy + 0.5) / samples * scale), scheme)
                    else:
                        c = scheme["body"]
                    acc[0] += c[0]
                    acc[1] += c[1]
                    acc[2] += c[2]
                    acc[3] += 1
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                # Colours are averaged over the covered samples only, so the
                # border keeps its colour and the coverage goes to alpha.
                row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                            round(255 * acc[3] / (samples * samples))))
        rows.append(row)
    return rows
