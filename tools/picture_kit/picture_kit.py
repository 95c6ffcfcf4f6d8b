"""The drawing every picture generator under tools/ shares: the palette, an RGBA canvas with its
shapes, the PNG writers (RGBA and palette), the rounded tile and the button marks drawn on it, the
report entries' motifs, small pictures drawn four times larger and averaged down, and writing or
checking a generator's files. Standard library only.

A generator imports it by path, so that it runs from any working folder:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "picture_kit"))
    import picture_kit as kit
"""
import math
import os
import struct
import sys
import zlib

# The repository's top folder: the generators write under its resources/.
TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# ---- Palette ------------------------------------------------------------------------------------

CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)
INK = (40, 52, 70, 255)
BLUE = (34, 114, 183, 255)
LIGHT_BLUE = (120, 180, 230, 255)
GREEN = (46, 150, 80, 255)
RED = (196, 54, 48, 255)
AMBER = (230, 160, 30, 255)
HOVER = (255, 214, 120, 255)
GREY = (150, 156, 166, 255)
TEAL = (0, 150, 150, 255)
PURPLE = (120, 70, 170, 255)
FACE = (226, 232, 240, 255)    # the tile's face
PAPER = (250, 250, 246, 255)   # a sheet in the small pictures
DARK = (30, 34, 40, 255)       # a screen's dark face


# ---- PNG ----------------------------------------------------------------------------------------

def chunk(kind, data):
    """One PNG chunk: length, kind, data and the CRC of kind and data."""
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def rgba_png(width, height, rows):
    """An RGBA PNG (colour type 6, 8 bits) of rows of (r, g, b, a)."""
    raw = b"".join(b"\x00" + b"".join(bytes(c) for c in row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def palette_png(width, height, palette, rows, transparent=None):
    """A palette PNG (colour type 3, 8 bits) of rows of palette indexes; the entry `transparent`,
    when given, is see-through."""
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    out = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
           + chunk(b"PLTE", b"".join(bytes(c) for c in palette)))
    if transparent is not None:
        out += chunk(b"tRNS", bytes(255 if i != transparent else 0 for i in range(len(palette))))
    return out + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


# ---- Canvas -------------------------------------------------------------------------------------

class Canvas:
    """Pixels of (r, g, b, a); shapes cover the pixels whose centres they hold, without smoothing."""

    def __init__(self, width, height, fill=CLEAR):
        self.w, self.h = width, height
        self.px = [[fill] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = colour

    def fill(self, inside, colour):
        """Every pixel whose centre (x + 0.5, y + 0.5) is inside(x, y)."""
        for y in range(self.h):
            for x in range(self.w):
                if inside(x + 0.5, y + 0.5):
                    self.px[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = colour

    def disc(self, cx, cy, r, colour):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.px[y][x] = colour

    def ring(self, cx, cy, r0, r1, colour):
        for y in range(self.h):
            for x in range(self.w):
                d = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
                if r0 * r0 <= d <= r1 * r1:
                    self.px[y][x] = colour

    def polygon(self, points, colour):
        """A filled polygon, even-odd rule."""
        n = len(points)
        for y in range(self.h):
            for x in range(self.w):
                px, py = x + 0.5, y + 0.5
                inside = False
                for i in range(n):
                    ax, ay = points[i]
                    bx, by = points[(i + 1) % n]
                    if (ay > py) != (by > py) and px < (bx - ax) * (py - ay) / (by - ay) + ax:
                        inside = not inside
                if inside:
                    self.px[y][x] = colour

    def line(self, x0, y0, x1, y1, width, colour):
        """A stroke of the given width with round ends."""
        for y in range(self.h):
            for x in range(self.w):
                px, py = x + 0.5, y + 0.5
                dx, dy = x1 - x0, y1 - y0
                length = dx * dx + dy * dy
                t = 0 if length == 0 else max(0, min(1, ((px - x0) * dx + (py - y0) * dy) / length))
                qx, qy = x0 + t * dx, y0 + t * dy
                if (px - qx) ** 2 + (py - qy) ** 2 <= (width / 2.0) ** 2:
                    self.px[y][x] = colour

    def png(self):
        return rgba_png(self.w, self.h, self.px)


# ---- Tiles and button marks ---------------------------------------------------------------------

def tile(size, hover=False):
    """A rounded square with a grey edge; the hover picture is lit."""
    c = Canvas(size, size)
    back = HOVER if hover else FACE
    edge = AMBER if hover else GREY
    r = size // 6
    c.rect(r, 0, size - r, size, edge)
    c.rect(0, r, size, size - r, edge)
    for cx, cy in ((r, r), (size - r, r), (r, size - r), (size - r, size - r)):
        c.disc(cx, cy, r, edge)
    c.rect(r, 1, size - r, size - 1, back)
    c.rect(1, r, size - 1, size - r, back)
    for cx, cy in ((r, r), (size - r, r), (r, size - r), (size - r, size - r)):
        c.disc(cx, cy, r - 1, back)
    return c


def glyph(c, kind, s):
    """The mark of a button, drawn into a canvas of size s (designed on 32 pixels)."""
    m = s / 32.0
    if kind == "settings":
        c.ring(16 * m, 16 * m, 5 * m, 10 * m, INK)
        for k in range(8):
            a = k * math.pi / 4
            c.line(16 * m + 9 * m * math.cos(a), 16 * m + 9 * m * math.sin(a),
                   16 * m + 12 * m * math.cos(a), 16 * m + 12 * m * math.sin(a), 3.5 * m, INK)
    elif kind == "process":
        c.polygon([(11 * m, 8 * m), (25 * m, 16 * m), (11 * m, 24 * m)], GREEN)
    elif kind == "view":
        for i, h in enumerate((8, 14, 20)):
            c.rect(int((8 + i * 6) * m), int((25 - h) * m), int((12 + i * 6) * m), int(25 * m), BLUE)
        c.rect(int(6 * m), int(25 * m), int(26 * m), int(27 * m), INK)
    elif kind == "exit":
        c.line(10 * m, 10 * m, 22 * m, 22 * m, 4 * m, RED)
        c.line(22 * m, 10 * m, 10 * m, 22 * m, 4 * m, RED)
    elif kind == "open":
        c.rect(int(6 * m), int(10 * m), int(14 * m), int(13 * m), AMBER)
        c.rect(int(6 * m), int(12 * m), int(26 * m), int(24 * m), AMBER)
        c.rect(int(8 * m), int(15 * m), int(24 * m), int(16 * m), WHITE)
    elif kind == "compare":
        c.rect(int(8 * m), int(10 * m), int(14 * m), int(24 * m), BLUE)
        c.rect(int(18 * m), int(14 * m), int(24 * m), int(24 * m), LIGHT_BLUE)
    elif kind == "speedtally":
        c.ring(16 * m, 18 * m, 8 * m, 10 * m, INK)
        c.line(16 * m, 18 * m, 22 * m, 12 * m, 2.5 * m, RED)
    elif kind == "live":
        pts = [(6, 18), (11, 18), (14, 10), (18, 24), (21, 16), (26, 16)]
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            c.line(x0 * m, y0 * m, x1 * m, y1 * m, 2.5 * m, GREEN)
    elif kind == "continue":
        c.polygon([(12 * m, 9 * m), (24 * m, 16 * m), (12 * m, 23 * m)], GREEN)
    elif kind == "pause":
        c.rect(int(10 * m), int(9 * m), int(14 * m), int(23 * m), AMBER)
        c.rect(int(18 * m), int(9 * m), int(22 * m), int(23 * m), AMBER)
    elif kind == "stop":
        c.rect(int(10 * m), int(10 * m), int(22 * m), int(22 * m), RED)
    elif kind == "folder":
        c.rect(int(6 * m), int(10 * m), int(14 * m), int(13 * m), BLUE)
        c.rect(int(6 * m), int(12 * m), int(26 * m), int(24 * m), BLUE)
        c.polygon([(13 * m, 14 * m), (21 * m, 18 * m), (13 * m, 22 * m)], WHITE)
    elif kind == "normal":
        c.rect(int(7 * m), int(8 * m), int(25 * m), int(24 * m), INK)
        c.rect(int(8 * m), int(12 * m), int(24 * m), int(23 * m), WHITE)
    return c


def button(kind, hover, size=32):
    """A button's mark on its tile."""
    return glyph(tile(size, hover), kind, size)


# ---- The report entries' motifs (designed on 60 pixels) -----------------------------------------

def bars(c, s, colour):
    m = s / 60.0
    for i, h in enumerate((18, 30, 24, 40)):
        x = int((12 + i * 10) * m)
        c.rect(x, int((50 - h) * m), x + int(7 * m), int(50 * m), colour)
    c.rect(int(9 * m), int(50 * m), int(52 * m), int(52 * m), INK)


def clock(c, s):
    m = s / 60.0
    c.ring(30 * m, 30 * m, 17 * m, 20 * m, INK)
    c.line(30 * m, 30 * m, 30 * m, 17 * m, 3 * m, INK)
    c.line(30 * m, 30 * m, 40 * m, 34 * m, 3 * m, BLUE)


def people(c, s, colour):
    m = s / 60.0
    for cx in (22, 38):
        c.disc(cx * m, 22 * m, 6 * m, colour)
        c.rect(int((cx - 9) * m), int(31 * m), int((cx + 9) * m), int(46 * m), colour)


def sheet(c, s, colour):
    m = s / 60.0
    c.rect(int(17 * m), int(10 * m), int(43 * m), int(50 * m), WHITE)
    c.rect(int(17 * m), int(10 * m), int(43 * m), int(12 * m), colour)
    for y in (20, 27, 34, 41):
        c.rect(int(21 * m), int(y * m), int(39 * m), int((y + 2) * m), GREY)


def globe(c, s):
    m = s / 60.0
    c.disc(30 * m, 30 * m, 19 * m, LIGHT_BLUE)
    c.ring(30 * m, 30 * m, 18 * m, 20 * m, BLUE)
    c.line(11 * m, 30 * m, 49 * m, 30 * m, 2 * m, BLUE)
    c.line(30 * m, 11 * m, 30 * m, 49 * m, 2 * m, BLUE)


def folder(c, s):
    m = s / 60.0
    c.rect(int(12 * m), int(20 * m), int(48 * m), int(46 * m), AMBER)
    c.rect(int(12 * m), int(16 * m), int(28 * m), int(21 * m), AMBER)


def gauge(c, s):
    # The dial's upper half only: the lower half of the tile stays the tile.
    m = s / 60.0
    for y in range(int(35 * m)):
        for x in range(s):
            r = ((x + 0.5 - 30 * m) ** 2 + (y + 0.5 - 34 * m) ** 2) ** 0.5
            if 15 * m <= r <= 19 * m:
                c.put(x, y, INK)
    c.line(30 * m, 34 * m, 42 * m, 22 * m, 3 * m, RED)


def entry(kind, s=60):
    """A report entry's picture: its motif on the tile."""
    c = tile(s, False)
    if kind == "charts":
        bars(c, s, BLUE)
    elif kind == "hourly":
        clock(c, s)
    elif kind == "html":
        sheet(c, s, GREEN)
        m = s / 60.0
        c.disc(40 * m, 40 * m, 7 * m, BLUE)
    elif kind == "performance":
        gauge(c, s)
    elif kind == "users":
        people(c, s, BLUE)
    elif kind == "units":
        people(c, s, PURPLE)
    elif kind == "control":
        bars(c, s, TEAL)
    elif kind == "ip":
        globe(c, s)
    elif kind == "conference":
        people(c, s, GREEN)
    elif kind == "folder":
        folder(c, s)
    elif kind == "document":
        sheet(c, s, BLUE)
    else:
        sheet(c, s, GREY)
    return c


# ---- Small pictures drawn four times larger -----------------------------------------------------

SMALL = 16
SCALE = 4
BIG = SMALL * SCALE


class Fine:
    """A 16 x 16 picture drawn on a canvas four times larger, in 16-pixel units, and averaged down
    so that its edges are smooth."""

    def __init__(self):
        self.big = Canvas(BIG, BIG)

    def box(self, x0, y0, x1, y1, colour):
        self.big.rect(int(x0 * SCALE), int(y0 * SCALE), int(x1 * SCALE), int(y1 * SCALE), colour)

    def framed(self, x0, y0, x1, y1, fill, edge=INK):
        """A box with a one-unit edge."""
        self.box(x0, y0, x1, y1, edge)
        self.box(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)

    def stroke(self, x0, y0, x1, y1, width, colour):
        self.big.line(x0 * SCALE, y0 * SCALE, x1 * SCALE, y1 * SCALE, width * SCALE, colour)

    def disc(self, cx, cy, r, colour):
        self.big.disc(cx * SCALE, cy * SCALE, r * SCALE, colour)

    def ring(self, cx, cy, r0, r1, colour):
        self.big.ring(cx * SCALE, cy * SCALE, r0 * SCALE, r1 * SCALE, colour)

    def poly(self, points, colour):
        self.big.polygon([(x * SCALE, y * SCALE) for x, y in points], colour)

    def arrow(self, x0, y0, x1, y1, colour):
        """A stroke with a head at (x1, y1)."""
        self.stroke(x0, y0, x1, y1, 1.6, colour)
        dx, dy = x1 - x0, y1 - y0
        n = (dx * dx + dy * dy) ** 0.5 or 1
        ux, uy = dx / n, dy / n
        self.poly([(x1 + ux * 1.5, y1 + uy * 1.5), (x1 - ux * 3 + uy * 3, y1 - uy * 3 - ux * 3),
                   (x1 - ux * 3 - uy * 3, y1 - uy * 3 + ux * 3)], colour)

    def small(self):
        """The 16 x 16 canvas: each 4 x 4 block averaged into one pixel, weighted by its alpha."""
        out = Canvas(SMALL, SMALL)
        n = SCALE * SCALE
        for y in range(SMALL):
            for x in range(SMALL):
                r = g = b = a = 0
                for yy in range(y * SCALE, (y + 1) * SCALE):
                    for xx in range(x * SCALE, (x + 1) * SCALE):
                        pr, pg, pb, pa = self.big.px[yy][xx]
                        r += pr * pa
                        g += pg * pa
                        b += pb * pa
                        a += pa
                out.px[y][x] = CLEAR if a == 0 else (r // a, g // a, b // a, a // n)
        return out

    def png(self):
        return self.small().png()


# ---- Writing or checking a generator's files ----------------------------------------------------

def files_in(folder, named):
    """{name: bytes} as {path in folder: bytes}."""
    return {os.path.join(folder, name): data for name, data in named.items()}


def write_or_check(files, args):
    """Writes each file (path -> bytes) whose content differs from what is there; with --check in
    args only names them on stderr. Returns the exit status: 1 when --check found a difference."""
    check = "--check" in args
    differ = []
    for path, data in sorted(files.items()):
        try:
            with open(path, "rb") as f:
                same = f.read() == data
        except OSError:
            same = False
        if same:
            continue
        if check:
            differ.append(os.path.relpath(path, TOP))
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    for path in differ:
        print("differs from what its script makes: " + path, file=sys.stderr)
    return 1 if differ else 0
