#!/usr/bin/env python3
"""Draws the desktop windows' pictures: the main window's buttons (normal and hover), the details
panel's animation, the Compact Mode window's buttons, the About window's picture and the program's
icon. The Compact Mode window's "Switch to Normal Mode" picture is 14240: 'PNGi' 9161 is the spin
arrows' glyph. Plain designs of our own, written with the standard library only.

    python3 tools/desktop_pictures/make_desktop_pictures.py           # writes resources/images/desktop/
    python3 tools/desktop_pictures/make_desktop_pictures.py --check   # exit 1 when a file differs
"""
import math
import os
import struct
import sys
import zlib

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(TOP, "resources", "images", "desktop")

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


class Canvas:
    def __init__(self, width, height, fill=CLEAR):
        self.w, self.h = width, height
        self.px = [[fill] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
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
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        raw = b"".join(b"\x00" + b"".join(bytes(c) for c in row) for row in self.px)
        return (b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def tile(size, hover):
    """A rounded square; the hover picture is lit."""
    c = Canvas(size, size)
    back = HOVER if hover else (226, 232, 240, 255)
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
    """The mark of a button, drawn into a canvas of size s."""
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
    return glyph(tile(size, hover), kind, size)


def frame(index):
    """One of the four animation frames: a dot going round a ring."""
    c = Canvas(16, 16)
    c.ring(8, 8, 5, 7, LIGHT_BLUE)
    a = index * math.pi / 2 - math.pi / 2
    c.disc(8 + 6 * math.cos(a), 8 + 6 * math.sin(a), 2.5, BLUE)
    return c


def about():
    """The About window's picture: a banner over the whole form."""
    w, h = 606, 251
    c = Canvas(w, h, WHITE)
    for y in range(90):
        t = y / 89.0
        colour = (int(34 + t * 40), int(114 + t * 50), int(183 + t * 40), 255)
        c.rect(0, y, w, y + 1, colour)
    c.rect(0, 90, w, 93, AMBER)
    for i, hgt in enumerate((22, 38, 54, 30, 46)):
        c.rect(30 + i * 16, 78 - hgt, 42 + i * 16, 78, WHITE)
    return c


def icon():
    c = Canvas(32, 32)
    c.disc(16, 16, 15, BLUE)
    for i, hgt in enumerate((8, 14, 20)):
        c.rect(9 + i * 5, 24 - hgt, 13 + i * 5, 24, WHITE)
    return c


def pictures():
    out = {}
    rows = [("settings", 11186, 11198), ("process", 11225, 11226), ("view", 11192, 11200), ("exit", 11190, 11197),
            ("open", 11191, 11199), ("compare", 11187, 11194), ("speedtally", 11188, 11195), ("live", 11189, 11196)]
    for kind, normal, hover in rows:
        out["%d.png" % normal] = button(kind, False).png()
        out["%d.png" % hover] = button(kind, True).png()
    for i in range(4):
        out["%d.png" % (11218 + i)] = frame(i).png()
    compact = [("settings", 14202), ("open", 14203), ("view", 14204), ("folder", 14206), ("stop", 14207),
               ("continue", 14238), ("pause", 14239), ("exit", 11004), ("normal", 14240)]
    for kind, number in compact:
        out["%d.png" % number] = button(kind, False, 24).png()
    out["about_1012.png"] = about().png()
    out["icon_32500.png"] = icon().png()
    return out


def write_or_check(out_dir, pictures, args):
    """Writes the pictures (name -> PNG bytes) into out_dir, or with --check only says which of the
    files there differ from them (exit status 1)."""
    check = "--check" in args
    differ = []
    for name, data in sorted(pictures.items()):
        path = os.path.join(out_dir, name)
        if check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                differ.append(name)
        else:
            os.makedirs(out_dir, exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    if differ:
        print("differ from what the script draws: " + ", ".join(differ), file=sys.stderr)
        return 1
    return 0


def write_or_check_manifest(path, data, args):
    """Writes a resource manifest (bytes) to path, or with --check says whether the file there
    differs (exit status 1)."""
    try:
        with open(path, "rb") as f:
            old = f.read()
    except OSError:
        old = None
    if old == data:
        return 0
    if "--check" in args:
        print("differs: " + os.path.relpath(path, TOP), file=sys.stderr)
        return 1
    with open(path, "wb") as f:
        f.write(data)
    return 0

def main():
    return write_or_check(OUT, pictures(), sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
