#!/usr/bin/env python3
"""Draws the HTML report's own pictures: the 25 palette PNGs the report copies into every report's
"Images" folder (icons, banner, footer pieces, expand and collapse switches, the home link's
transparent pixel) and the two backgrounds of the navigation column and the margin. Plain designs of
our own, written with the picture kit and the standard library only (the JPEG is one uniform 8 x 8
baseline block).
Each of the 25 pictures is also written as a version 2 'PICT' picture of the same palette and
pixels (".pict"), the pictures the asset diagnostics convert back to PNG.

    python3 tools/report_assets/make_report_assets.py           # writes resources/images/report/
    python3 tools/report_assets/make_report_assets.py --check   # exit 1 when a file differs
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "picture_kit"))
import picture_kit as kit  # noqa: E402

OUT = os.path.join(kit.TOP, "resources", "images", "report")

WHITE = (255, 255, 255)
BLUE = (0, 115, 174)
DARK = (34, 114, 183)
GREY = (185, 185, 185)


def png(width, height, palette, pixels, transparent=None):
    """A palette PNG of rows of palette indexes, its 'PICT' form kept beside it."""
    out = kit.palette_png(width, height, palette, pixels, transparent)
    PICTS[out] = pict(width, height, palette, pixels)
    return out


# The 'PICT' form of each PNG drawn, by the PNG's bytes.
PICTS = {}


def pack_bits(row):
    """PackBits of a row as literal runs of at most 128 bytes."""
    out = b""
    for i in range(0, len(row), 128):
        piece = row[i:i + 128]
        out += bytes([len(piece) - 1]) + piece
    return out


def pict(width, height, palette, pixels):
    """A version 2 picture of one 8-bit indexed bitmap: extended header, clip region, then a
    PackBitsRect (BitsRect for rows under 8 bytes) with the palette as its colour table."""
    row_bytes = (width + 3) & ~3
    frame = struct.pack(">hhhh", 0, 0, height, width)
    body = frame + struct.pack(">HH", 0x0011, 0x02FF) + struct.pack(">H", 0x0C00)
    body += struct.pack(">hhII", -2, 0, 0x480000, 0x480000) + frame + struct.pack(">I", 0)
    body += struct.pack(">HH", 0x0001, 10) + frame
    body += struct.pack(">H", 0x0098 if row_bytes >= 8 else 0x0090)
    body += struct.pack(">H", 0x8000 | row_bytes) + frame
    body += struct.pack(">hhIIIhhhhIII", 0, 0, 0, 0x480000, 0x480000, 0, 8, 1, 8, 0, 0, 0)
    body += struct.pack(">IHH", 0, 0, len(palette) - 1)
    for i, (r, g, b) in enumerate(palette):
        body += struct.pack(">HHHH", i, r * 257, g * 257, b * 257)
    body += frame + frame + struct.pack(">H", 0)
    for row in pixels:
        data = bytes(row) + bytes(row_bytes - width)
        if row_bytes < 8:
            body += data
        else:
            packed = pack_bits(data)
            body += (struct.pack(">B", len(packed)) if row_bytes <= 250 else struct.pack(">H", len(packed))) + packed
    if (len(body) + 2) % 2:
        body += b"\x00"
    body += struct.pack(">H", 0x00FF)
    return struct.pack(">H", (len(body) + 2) & 0xFFFF) + body


def icon(size, colour, mark):
    """A rounded tile of `colour` on white with a white mark: 'plus', 'minus' or a letter pattern."""
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            corner = (x in (0, size - 1)) and (y in (0, size - 1))
            inside = 0 < x < size - 1 or 0 < y < size - 1
            row.append(1 if inside and not corner else 0)
        pixels.append(row)
    mid = size // 2
    if mark == "plus" or mark == "minus":
        for i in range(3, size - 3):
            pixels[mid][i] = 0
            if mark == "plus":
                pixels[i][mid] = 0
    else:
        # A small bar pattern that differs per icon, so the entries can be told apart.
        for bit in range(4):
            if mark >> bit & 1:
                y = 3 + bit * 3
                for x in range(3, size - 3):
                    if y < size - 2:
                        pixels[y][x] = 0
    return png(size, size, [WHITE, colour], pixels)


def banner():
    width, height = 800, 58
    palette = [(0, 60 + i * 3, 120 + i * 2) for i in range(40)] + [WHITE]
    pixels = []
    for y in range(height):
        row = []
        for x in range(width):
            shade = min(39, (x * 40) // width)
            if 20 <= y <= 22 and 160 <= x <= 760:
                row.append(40)
            else:
                row.append(shade)
        pixels.append(row)
    return png(width, height, palette, pixels)


def footer(width):
    palette = [(80 + i * 8, 80 + i * 8, 80 + i * 8) for i in range(16)]
    pixels = [[min(15, y // 2) for _ in range(width)] for y in range(32)]
    return png(width, 32, palette, pixels)


def jpeg_grey(value):
    """A baseline JPEG of one uniform 8 x 8 grey block."""
    dc = 8 * (value - 128)
    category = abs(dc).bit_length()
    bits = "0" + format(dc if dc >= 0 else dc + (1 << category) - 1, "0%db" % category) + "0"
    bits += "1" * (-len(bits) % 8)
    scan = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    assert b"\xff" not in scan
    dqt = b"\xff\xdb" + struct.pack(">H", 67) + b"\x00" + b"\x01" * 64
    sof = b"\xff\xc0" + struct.pack(">HBHHB", 11, 8, 8, 8, 1) + b"\x01\x11\x00"
    counts = bytes([1] + [0] * 15)
    dht = (b"\xff\xc4" + struct.pack(">H", 2 + 17 + 1) + b"\x00" + counts + bytes([category])
           + b"\xff\xc4" + struct.pack(">H", 2 + 17 + 1) + b"\x10" + counts + b"\x00")
    sos = b"\xff\xda" + struct.pack(">HB", 8, 1) + b"\x01\x00\x00\x3f\x00"
    return b"\xff\xd8" + dqt + sof + dht + sos + scan + b"\xff\xd9"


ICONS = [
    ("iconcifs.png", (120, 60, 150), 1), ("iconcontrol.png", (200, 90, 20), 2), ("iconqn.png", BLUE, 3),
    ("iconfinger.png", (90, 90, 90), 4), ("iconftp.png", (20, 140, 70), 5), ("icongateway.png", (150, 30, 30), 6),
    ("iconhourly.png", (0, 90, 160), 7), ("iconhttp.png", (30, 120, 200), 8), ("iconimap4.png", (160, 110, 0), 9),
    ("iconip.png", (0, 130, 130), 10), ("iconldap.png", (100, 60, 20), 11), ("iconnntp.png", (60, 100, 160), 12),
    ("iconou.png", (130, 40, 100), 13), ("iconpop3.png", (200, 140, 0), 14), ("iconsmtp.png", (180, 60, 60), 15),
    ("iconsummary.png", DARK, 9), ("iconuser.png", (40, 150, 40), 6), ("iconvoice.png", (170, 50, 150), 5),
    ("iconwc.png", (0, 100, 120), 10),
]


# The 25 assets in the order of the report's asset table ('PICT' 29043 + i, 'PNGf' 29125 + i).
ASSET_ORDER = ["collapse.png", "expand.png", "footer-bg.png", "footer-cap.png"] + [
    "iconcifs.png", "iconcontrol.png", "iconqn.png", "iconfinger.png", "iconftp.png", "icongateway.png",
    "iconhourly.png", "iconhttp.png", "iconimap4.png", "iconip.png", "iconldap.png", "iconnntp.png", "iconou.png",
    "iconpop3.png", "iconsmtp.png", "iconsummary.png", "iconuser.png", "iconvoice.png", "iconwc.png",
    "main1.png", "px.png"]
MANIFEST = os.path.join(kit.TOP, "resources", "raw", "report_asset_pictures.txt")


def manifest():
    lines = ["# The report assets as 'PICT' pictures (the asset diagnostics' input), written by",
             "# tools/report_assets/make_report_assets.py."]
    for i, name in enumerate(ASSET_ORDER):
        lines.append("'PICT' %d images/report/%s" % (29043 + i, name[:-4] + ".pict"))
    return ("\n".join(lines) + "\n").encode()


def main():
    files = {
        "collapse.png": icon(12, DARK, "minus"),
        "expand.png": icon(12, DARK, "plus"),
        "footer-bg.png": footer(24),
        "footer-cap.png": footer(18),
        "main1.png": banner(),
        "px.png": png(1, 1, [WHITE], [[0]], transparent=0),
        "margin1-bg.png": png(4, 4, [GREY], [[0] * 4] * 4),
        "leftcolumnbg.jpg": jpeg_grey(230),
    }
    for name, colour, mark in ICONS:
        size = 12 if name == "iconqn.png" else 16
        files[name] = icon(size, colour, mark)
    for name in ASSET_ORDER:
        files[name[:-4] + ".pict"] = PICTS[files[name]]
    out = kit.files_in(OUT, files)
    out[MANIFEST] = manifest()
    return kit.write_or_check(out, sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
