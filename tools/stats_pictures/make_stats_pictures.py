#!/usr/bin/env python3
"""Draws the pictures of the Live Stats and IP Address Activity windows that no other window draws:
the live reader's activity frames (13531, 13532, 13537, 13540; the fifth frame, 14339, is the
drill-down windows' own), its waiting picture (14200), the all-methods icon of the Summary tab's
last row (14201), the LDAP window's icon (9418), which the Summary tab's LDAP row shows as the other
rows show their method windows' icons, and the IP window's look-up and country icons (23050,
23051). Plain designs of our own, 16 by 16, drawn on the protocol pictures' big canvas and averaged
down. Standard library only.

    python3 tools/stats_pictures/make_stats_pictures.py           # writes the images and manifest
    python3 tools/stats_pictures/make_stats_pictures.py --check   # exit 1 when a file differs
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "desktop_pictures"))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "protocol_pictures"))
import make_desktop_pictures as d  # noqa: E402
import make_protocol_pictures as p  # noqa: E402

TOP = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(TOP, "resources", "images", "stats")
MANIFEST = os.path.join(TOP, "resources", "raw", "stats_windows.txt")

# The reading frames in the order the reader shows them (its fourth frame is another window's).
FRAMES = {13532: 0, 13531: 1, 13540: 3, 13537: 4}


def sheet(c):
    """A statistics file: a sheet with five lines."""
    p.framed(c, 2.5, 1, 13.5, 15, p.PAPER)
    for row in range(5):
        y = 3.2 + row * 2.3
        p.box(c, 4.5, y, 11.5, y + 1, d.GREY)


def frame(row):
    """The sheet with the line being read marked, moving down from frame to frame."""
    c = d.Canvas(p.BIG, p.BIG)
    sheet(c)
    y = 3.2 + row * 2.3
    p.box(c, 3.5, y - 0.4, 12.5, y + 1.4, d.GREEN)
    return p.shrink(c)


def waiting():
    """The sheet with a clock: the reader waits for the server to write more."""
    c = d.Canvas(p.BIG, p.BIG)
    sheet(c)
    p.disc(c, 10.5, 10.5, 5, d.WHITE)
    p.ring(c, 10.5, 10.5, 4, 5.2, d.BLUE)
    p.stroke(c, 10.5, 10.5, 10.5, 7.3, 1.2, d.INK)
    p.stroke(c, 10.5, 10.5, 12.8, 11.5, 1.2, d.INK)
    return p.shrink(c)


def all_methods():
    """The sum over every method: three stacked bars and a total line."""
    c = d.Canvas(p.BIG, p.BIG)
    for i, (h, colour) in enumerate(((6, d.BLUE), (9, d.GREEN), (12, d.AMBER))):
        x = 2 + i * 4.3
        p.box(c, x, 14 - h, x + 3.3, 14, colour)
    p.box(c, 1, 14, 15, 15.3, d.INK)
    p.box(c, 1, 0.8, 15, 2, d.RED)
    return p.shrink(c)


def directory():
    """LDAP: a directory tree of three entries."""
    c = d.Canvas(p.BIG, p.BIG)
    p.framed(c, 5, 1, 11, 5.5, d.LIGHT_BLUE, d.BLUE)
    p.box(c, 7.4, 5.5, 8.6, 8.5, d.INK)
    p.box(c, 3.4, 8, 12.6, 9.2, d.INK)
    for x in (3.4, 11.4):
        p.box(c, x - 0.6, 8, x + 0.6, 10.5, d.INK)
        p.framed(c, x - 3, 10.5, x + 3, 15, p.PAPER, d.BLUE)
    return p.shrink(c)


def look_up():
    """Reverse look-up: a magnifier over an address's dots."""
    c = d.Canvas(p.BIG, p.BIG)
    for x in (1.5, 4.5, 7.5):
        p.disc(c, x + 0.8, 13.5, 0.9, d.GREY)
    p.disc(c, 9, 6.5, 4.6, d.WHITE)
    p.ring(c, 9, 6.5, 3.8, 5.2, d.INK)
    p.stroke(c, 5.6, 10, 1.5, 14.2, 2.2, d.INK)
    return p.shrink(c)


def countries():
    """The country data: a globe on a flag pole."""
    c = d.Canvas(p.BIG, p.BIG)
    p.disc(c, 8, 8, 6.8, d.LIGHT_BLUE)
    p.ring(c, 8, 8, 6, 7, d.GREEN)
    p.poly(c, [(4, 5), (8, 3.5), (9.5, 7), (6, 10), (3.5, 8.5)], d.GREEN)
    p.poly(c, [(10, 9), (13, 8.5), (12.5, 12), (9.5, 13)], d.GREEN)
    return p.shrink(c)


def pictures():
    out = {"%d.png" % code: frame(row).png() for code, row in FRAMES.items()}
    out["14200.png"] = waiting().png()
    out["14201.png"] = all_methods().png()
    out["9418.png"] = directory().png()
    out["23050.png"] = look_up().png()
    out["23051.png"] = countries().png()
    return out


def manifest(names):
    lines = ["# The Live Stats and IP Address Activity windows' pictures, drawn by",
             "# tools/stats_pictures/make_stats_pictures.py: the live reader's frames and waiting picture,",
             "# the all-methods and LDAP icons of the Summary tab, the IP window's look-up and country icons."]
    codes = sorted(int(name[:-4]) for name in names)
    lines += ["'PNGi' %d images/stats/%d.png" % (code, code) for code in codes]
    return ("\n".join(lines) + "\n").encode()


def main():
    drawn = pictures()
    status = d.write_or_check(OUT, drawn, sys.argv[1:])
    return d.write_or_check_manifest(MANIFEST, manifest(drawn.keys()), sys.argv[1:]) or status


if __name__ == "__main__":
    sys.exit(main())
