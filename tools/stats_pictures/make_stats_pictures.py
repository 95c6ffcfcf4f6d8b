#!/usr/bin/env python3
"""Draws the pictures of the Live Stats and IP Address Activity windows that no other window draws:
the live reader's activity frames (13531, 13532, 13537, 13540; the fifth frame, 14339, is the
drill-down windows' own), its waiting picture (14200), the all-methods icon of the Summary tab's
last row (14201), the LDAP window's icon (9418), which the Summary tab's LDAP row shows as the other
rows show their method windows' icons, and the IP window's look-up and country icons (23050,
23051). Plain designs of our own, 16 by 16, drawn four times larger and averaged down (the picture
kit's fine drawing). Standard library only.

    python3 tools/stats_pictures/make_stats_pictures.py           # writes the images and manifest
    python3 tools/stats_pictures/make_stats_pictures.py --check   # exit 1 when a file differs
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "picture_kit"))
import picture_kit as kit  # noqa: E402

OUT = os.path.join(kit.TOP, "resources", "images", "stats")
MANIFEST = os.path.join(kit.TOP, "resources", "raw", "stats_windows.txt")

# The reading frames in the order the reader shows them (its fourth frame is another window's).
FRAMES = {13532: 0, 13531: 1, 13540: 3, 13537: 4}


def sheet(c):
    """A statistics file: a sheet with five lines."""
    c.framed(2.5, 1, 13.5, 15, kit.PAPER)
    for row in range(5):
        y = 3.2 + row * 2.3
        c.box(4.5, y, 11.5, y + 1, kit.GREY)


def frame(row):
    """The sheet with the line being read marked, moving down from frame to frame."""
    c = kit.Fine()
    sheet(c)
    y = 3.2 + row * 2.3
    c.box(3.5, y - 0.4, 12.5, y + 1.4, kit.GREEN)
    return c


def waiting():
    """The sheet with a clock: the reader waits for the server to write more."""
    c = kit.Fine()
    sheet(c)
    c.disc(10.5, 10.5, 5, kit.WHITE)
    c.ring(10.5, 10.5, 4, 5.2, kit.BLUE)
    c.stroke(10.5, 10.5, 10.5, 7.3, 1.2, kit.INK)
    c.stroke(10.5, 10.5, 12.8, 11.5, 1.2, kit.INK)
    return c


def all_methods():
    """The sum over every method: three stacked bars and a total line."""
    c = kit.Fine()
    for i, (h, colour) in enumerate(((6, kit.BLUE), (9, kit.GREEN), (12, kit.AMBER))):
        x = 2 + i * 4.3
        c.box(x, 14 - h, x + 3.3, 14, colour)
    c.box(1, 14, 15, 15.3, kit.INK)
    c.box(1, 0.8, 15, 2, kit.RED)
    return c


def directory():
    """LDAP: a directory tree of three entries."""
    c = kit.Fine()
    c.framed(5, 1, 11, 5.5, kit.LIGHT_BLUE, kit.BLUE)
    c.box(7.4, 5.5, 8.6, 8.5, kit.INK)
    c.box(3.4, 8, 12.6, 9.2, kit.INK)
    for x in (3.4, 11.4):
        c.box(x - 0.6, 8, x + 0.6, 10.5, kit.INK)
        c.framed(x - 3, 10.5, x + 3, 15, kit.PAPER, kit.BLUE)
    return c


def look_up():
    """Reverse look-up: a magnifier over an address's dots."""
    c = kit.Fine()
    for x in (1.5, 4.5, 7.5):
        c.disc(x + 0.8, 13.5, 0.9, kit.GREY)
    c.disc(9, 6.5, 4.6, kit.WHITE)
    c.ring(9, 6.5, 3.8, 5.2, kit.INK)
    c.stroke(5.6, 10, 1.5, 14.2, 2.2, kit.INK)
    return c


def countries():
    """The country data: a globe on a flag pole."""
    c = kit.Fine()
    c.disc(8, 8, 6.8, kit.LIGHT_BLUE)
    c.ring(8, 8, 6, 7, kit.GREEN)
    c.poly([(4, 5), (8, 3.5), (9.5, 7), (6, 10), (3.5, 8.5)], kit.GREEN)
    c.poly([(10, 9), (13, 8.5), (12.5, 12), (9.5, 13)], kit.GREEN)
    return c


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
    files = kit.files_in(OUT, drawn)
    files[MANIFEST] = manifest(drawn.keys())
    return kit.write_or_check(files, sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
