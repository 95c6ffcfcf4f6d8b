#!/usr/bin/env python3
"""Draws the tool-bar buttons' pictures that no window's own pictures hold. A tool button shows the
picture of its command plus 11000 (Exit 11001, Settings 11276, the main window 18108, Voice Stats
18109, Compare 18110, Apply 18004, DiskUse 11249, Volume Details 11250, and the table windows'
Save Layout 11810, Restore Layout 11811, Side by Side 11818 and Top and Bottom 11819), each a mark
on the picture kit's 24-pixel tile like the Close button's 11004. Standard library only.

    python3 tools/toolbar_pictures/make_toolbar_pictures.py           # writes resources/images/toolbar/
    python3 tools/toolbar_pictures/make_toolbar_pictures.py --check   # exit 1 when a file differs
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "picture_kit"))
import picture_kit as kit  # noqa: E402

OUT = os.path.join(kit.TOP, "resources", "images", "toolbar")
MANIFEST = os.path.join(kit.TOP, "resources", "raw", "toolbar_buttons.txt")
SIZE = 24


def mark(c, kind, s):
    m = s / 32.0
    if kind == "exit":
        # A door left open with an arrow going out of it.
        c.rect(int(7 * m), int(6 * m), int(17 * m), int(26 * m), kit.INK)
        c.rect(int(9 * m), int(8 * m), int(15 * m), int(26 * m), kit.AMBER)
        c.rect(int(12 * m), int(15 * m), int(14 * m), int(17 * m), kit.INK)
        c.line(15 * m, 16 * m, 25 * m, 16 * m, 3 * m, kit.RED)
        c.polygon([(22 * m, 11 * m), (28 * m, 16 * m), (22 * m, 21 * m)], kit.RED)
    elif kind == "settings":
        kit.glyph(c, "settings", s)
    elif kind == "main":
        # The program's mark: bars on a blue disc.
        c.disc(16 * m, 16 * m, 11 * m, kit.BLUE)
        for i, h in enumerate((6, 10, 14)):
            c.rect(int((10 + i * 5) * m), int((22 - h) * m), int((13 + i * 5) * m), int(22 * m), kit.WHITE)
    elif kind == "voice":
        # A handset.
        c.line(10 * m, 10 * m, 22 * m, 22 * m, 4 * m, kit.INK)
        c.disc(10 * m, 10 * m, 4 * m, kit.INK)
        c.disc(22 * m, 22 * m, 4 * m, kit.INK)
    elif kind == "compare":
        kit.glyph(c, "compare", s)
    elif kind == "apply":
        # A tick.
        c.line(8 * m, 17 * m, 14 * m, 23 * m, 3.5 * m, kit.GREEN)
        c.line(14 * m, 23 * m, 25 * m, 9 * m, 3.5 * m, kit.GREEN)
    elif kind in ("disk", "volume"):
        # A drive: a flat box with a light.
        c.rect(int(5 * m), int(12 * m), int(27 * m), int(22 * m), kit.INK)
        c.rect(int(6 * m), int(13 * m), int(26 * m), int(21 * m), kit.GREY)
        c.rect(int(21 * m), int(16 * m), int(24 * m), int(18 * m), kit.GREEN)
        if kind == "volume":
            c.ring(12 * m, 12 * m, 4 * m, 6.5 * m, kit.BLUE)
            c.line(16 * m, 16 * m, 22 * m, 22 * m, 3 * m, kit.BLUE)
    elif kind == "save":
        # A floppy disc.
        c.rect(int(7 * m), int(7 * m), int(25 * m), int(25 * m), kit.BLUE)
        c.rect(int(11 * m), int(7 * m), int(21 * m), int(13 * m), kit.WHITE)
        c.rect(int(10 * m), int(17 * m), int(22 * m), int(25 * m), kit.WHITE)
    elif kind == "restore":
        # An arrow going round.
        c.ring(16 * m, 16 * m, 6 * m, 9 * m, kit.BLUE)
        c.rect(int(16 * m), int(4 * m), int(28 * m), int(16 * m), kit.FACE)
        c.polygon([(16 * m, 4 * m), (23 * m, 9 * m), (16 * m, 14 * m)], kit.BLUE)
    elif kind == "columns":
        for x in (7, 17):
            c.rect(int(x * m), int(8 * m), int((x + 8) * m), int(24 * m), kit.INK)
            c.rect(int((x + 1) * m), int(11 * m), int((x + 7) * m), int(23 * m), kit.WHITE)
    elif kind == "rows":
        for y in (6, 17):
            c.rect(int(7 * m), int(y * m), int(25 * m), int((y + 9) * m), kit.INK)
            c.rect(int(8 * m), int((y + 3) * m), int(24 * m), int((y + 8) * m), kit.WHITE)
    return c


BUTTONS = {11001: "exit", 11276: "settings", 18108: "main", 18109: "voice", 18110: "compare", 18004: "apply",
           11249: "disk", 11250: "volume", 11810: "save", 11811: "restore", 11818: "columns", 11819: "rows"}


def pictures():
    return {"%d.png" % number: mark(kit.tile(SIZE, False), kind, SIZE).png() for number, kind in BUTTONS.items()}


def manifest():
    lines = ["# The tool-bar buttons' pictures by command (11000 + command), drawn by",
             "# tools/toolbar_pictures/make_toolbar_pictures.py."]
    lines += ["'PNGi' %d images/toolbar/%d.png" % (n, n) for n in sorted(BUTTONS)]
    return ("\n".join(lines) + "\n").encode()


def main():
    files = kit.files_in(OUT, pictures())
    files[MANIFEST] = manifest()
    return kit.write_or_check(files, sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
