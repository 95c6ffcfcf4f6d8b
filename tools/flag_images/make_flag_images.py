#!/usr/bin/env python3
"""Draws the program's chart pictures: the 16 x 16 stamp icon and one 25 x 15 flag per country row
that names a flag picture. Each flag is a plain design of our own, derived from the two letters of
its code, so the same code always gives the same picture. Writes palette PNGs with the standard
library only, and prints the matching resource lines.

    python3 tools/flag_images/make_flag_images.py            # writes resources/images/
"""
import os
import re
import struct
import sys
import zlib

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ROWS = os.path.join(TOP, "app", "core", "country_rows.inc")
OUT = os.path.join(TOP, "resources", "images")

STAMP_ID = 29150
UNKNOWN_ID = 29393
FLAG_W, FLAG_H = 25, 15

# Colours a flag may use: red, white, blue, green, yellow, black, sky, orange, dark red, navy.
COLOURS = [(206, 17, 38), (255, 255, 255), (0, 56, 147), (0, 122, 61), (252, 209, 22),
           (0, 0, 0), (92, 155, 222), (255, 130, 0), (140, 20, 40), (0, 33, 71)]


def png(width, height, palette, pixels):
    """A palette PNG (colour type 3, 8 bits) of rows of palette indexes."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
            + chunk(b"PLTE", b"".join(bytes(c) for c in palette))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def flag(code):
    a, b = ord(code[0]) - 65, ord(code[1]) - 65
    seed = a * 26 + b
    design = seed % 5
    c = [(seed * 7 + 3) % len(COLOURS)]
    for step in (3, 5):
        n = (c[-1] + step + seed // 11) % len(COLOURS)
        while n in c:
            n = (n + 1) % len(COLOURS)
        c.append(n)
    pixels = []
    for y in range(FLAG_H):
        row = []
        for x in range(FLAG_W):
            if design == 0:      # three horizontal bands
                k = 0 if y < 5 else (1 if y < 10 else 2)
            elif design == 1:    # three vertical bands
                k = 0 if x < 8 else (1 if x < 17 else 2)
            elif design == 2:    # two horizontal bands with a disc
                k = 2 if (x - 12) ** 2 + (y - 7) ** 2 <= 9 else (0 if y < 7 else 1)
            elif design == 3:    # an off-centre cross
                k = 1 if (7 <= x <= 9 or 6 <= y <= 8) else 0
                if k == 1 and (x == 8 or y == 7):
                    k = 2
            else:                # a field with a canton
                k = 2 if (x < 10 and y < 7) else (0 if (y // 3) % 2 == 0 else 1)
            row.append(c[k])
        pixels.append(row)
    return png(FLAG_W, FLAG_H, COLOURS, pixels)


def unknown_flag():
    palette = [(160, 160, 160), (96, 96, 96), (255, 255, 255)]
    pixels = []
    for y in range(FLAG_H):
        row = []
        for x in range(FLAG_W):
            k = 0
            if 9 <= x <= 15 and 3 <= y <= 11:
                k = 1
            if 11 <= x <= 13 and 5 <= y <= 9:
                k = 2
            row.append(k)
        pixels.append(row)
    return png(FLAG_W, FLAG_H, palette, pixels)


def stamp():
    # A ring with a tail on white: white turns transparent when the stamp is drawn.
    palette = [(255, 255, 255), (9, 91, 166), (32, 176, 232)]
    pixels = []
    for y in range(16):
        row = []
        for x in range(16):
            d = (x - 7.5) ** 2 + (y - 7.0) ** 2
            k = 1 if 20 <= d <= 42 else 0
            if k == 0 and d < 20:
                k = 2 if d < 6 else 0
            if x - y in (0, 1) and x >= 9:
                k = 1
            row.append(k)
        pixels.append(row)
    return png(16, 16, palette, pixels)


def flag_rows():
    rows = []
    with open(ROWS, encoding="ascii") as f:
        text = f.read()
    block = text[text.index("#define QN_COUNTRY_FLAG_ROWS"):]
    for code, pid in re.findall(r'\{"([A-Z]{2})", "[^"]*", (\d+)\}', block):
        rows.append((code, int(pid)))
    return rows


def main():
    os.makedirs(os.path.join(OUT, "flags"), exist_ok=True)
    lines = []
    with open(os.path.join(OUT, "stamp.png"), "wb") as f:
        f.write(stamp())
    lines.append("PNGf %d images/stamp.png" % STAMP_ID)
    seen = set()
    for code, pid in flag_rows():
        if pid == 0 or pid in seen:   # no picture, or a row that shares another row's picture
            continue
        seen.add(pid)
        with open(os.path.join(OUT, "flags", code + ".png"), "wb") as f:
            f.write(flag(code))
        lines.append("PNGf %d images/flags/%s.png" % (pid, code))
    with open(os.path.join(OUT, "flags", "UN.png"), "wb") as f:
        f.write(unknown_flag())
    lines.append("PNGf %d images/flags/UN.png" % UNKNOWN_ID)
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
