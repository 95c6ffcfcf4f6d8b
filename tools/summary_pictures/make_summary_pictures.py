#!/usr/bin/env python3
"""Draws the Summary Report window's pictures: its report entries (11201-11215), the details icon of
its rows (11211), the data-source pictures of the report windows (28022 a run, 28023 a saved
analysis), the filter mark (28024) and the icons of the Charts, Hourly Logins and Organizational
Unit windows. Plain designs of our own on the desktop pictures' canvas, standard library only.

    python3 tools/summary_pictures/make_summary_pictures.py           # writes resources/images/summary/
    python3 tools/summary_pictures/make_summary_pictures.py --check   # exit 1 when a file differs
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "desktop_pictures"))
import make_desktop_pictures as d  # noqa: E402

TOP = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(TOP, "resources", "images", "summary")

TEAL = (0, 150, 150, 255)
PURPLE = (120, 70, 170, 255)


def bars(c, s, colour):
    m = s / 60.0
    for i, h in enumerate((18, 30, 24, 40)):
        x = int((12 + i * 10) * m)
        c.rect(x, int((50 - h) * m), x + int(7 * m), int(50 * m), colour)
    c.rect(int(9 * m), int(50 * m), int(52 * m), int(52 * m), d.INK)


def clock(c, s):
    m = s / 60.0
    c.ring(30 * m, 30 * m, 17 * m, 20 * m, d.INK)
    c.line(30 * m, 30 * m, 30 * m, 17 * m, 3 * m, d.INK)
    c.line(30 * m, 30 * m, 40 * m, 34 * m, 3 * m, d.BLUE)


def people(c, s, colour):
    m = s / 60.0
    for cx in (22, 38):
        c.disc(cx * m, 22 * m, 6 * m, colour)
        c.rect(int((cx - 9) * m), int(31 * m), int((cx + 9) * m), int(46 * m), colour)


def page(c, s, colour):
    m = s / 60.0
    c.rect(int(17 * m), int(10 * m), int(43 * m), int(50 * m), d.WHITE)
    c.rect(int(17 * m), int(10 * m), int(43 * m), int(12 * m), colour)
    for y in (20, 27, 34, 41):
        c.rect(int(21 * m), int(y * m), int(39 * m), int((y + 2) * m), d.GREY)


def globe(c, s):
    m = s / 60.0
    c.disc(30 * m, 30 * m, 19 * m, d.LIGHT_BLUE)
    c.ring(30 * m, 30 * m, 18 * m, 20 * m, d.BLUE)
    c.line(11 * m, 30 * m, 49 * m, 30 * m, 2 * m, d.BLUE)
    c.line(30 * m, 11 * m, 30 * m, 49 * m, 2 * m, d.BLUE)


def folder(c, s):
    m = s / 60.0
    c.rect(int(12 * m), int(20 * m), int(48 * m), int(46 * m), d.AMBER)
    c.rect(int(12 * m), int(16 * m), int(28 * m), int(21 * m), d.AMBER)


def gauge(c, s):
    # The dial's upper half only: the lower half of the tile stays the tile.
    m = s / 60.0
    for y in range(int(35 * m)):
        for x in range(s):
            r = ((x + 0.5 - 30 * m) ** 2 + (y + 0.5 - 34 * m) ** 2) ** 0.5
            if 15 * m <= r <= 19 * m:
                c.put(x, y, d.INK)
    c.line(30 * m, 34 * m, 42 * m, 22 * m, 3 * m, d.RED)


def entry(kind, s=60):
    c = d.tile(s, False)
    if kind == "charts":
        bars(c, s, d.BLUE)
    elif kind == "hourly":
        clock(c, s)
    elif kind == "html":
        page(c, s, d.GREEN)
        globe_small = s / 60.0
        c.disc(40 * globe_small, 40 * globe_small, 7 * globe_small, d.BLUE)
    elif kind == "performance":
        gauge(c, s)
    elif kind == "users":
        people(c, s, d.BLUE)
    elif kind == "units":
        people(c, s, PURPLE)
    elif kind == "control":
        bars(c, s, TEAL)
    elif kind == "ip":
        globe(c, s)
    elif kind == "conference":
        people(c, s, d.GREEN)
    elif kind == "folder":
        folder(c, s)
    elif kind == "document":
        page(c, s, d.BLUE)
    else:
        page(c, s, d.GREY)
    return c


def details(s=20):
    c = d.Canvas(s, s)
    m = s / 20.0
    c.ring(8 * m, 8 * m, 4 * m, 6.5 * m, d.INK)
    c.line(12 * m, 12 * m, 18 * m, 18 * m, 3 * m, d.INK)
    return c


def source(saved, s=32):
    c = d.tile(s, False)
    m = s / 32.0
    if saved:
        c.rect(int(8 * m), int(7 * m), int(24 * m), int(25 * m), d.BLUE)
        c.rect(int(11 * m), int(7 * m), int(21 * m), int(13 * m), d.WHITE)
    else:
        c.polygon([(11 * m, 8 * m), (25 * m, 16 * m), (11 * m, 24 * m)], d.GREEN)
    return c


def mark(s=16):
    c = d.Canvas(s, s)
    c.polygon([(2, 3), (14, 3), (9, 9), (9, 14), (7, 14), (7, 9)], d.AMBER)
    return c


ENTRIES = {11201: "charts", 11202: "conference", 11203: "plain", 11204: "document", 11205: "plain",
           11206: "folder", 11207: "hourly", 11208: "ip", 11209: "units", 11210: "performance",
           11212: "html", 11213: "plain", 11214: "control", 11215: "users"}


def pictures():
    out = {}
    for number, kind in ENTRIES.items():
        out["%d.png" % number] = entry(kind).png()
    out["11211.png"] = details().png()
    out["28022.png"] = source(False).png()
    out["28023.png"] = source(True).png()
    out["28024.png"] = mark().png()
    out["11235.png"] = entry("charts", 32).png()
    out["11231.png"] = entry("hourly", 32).png()
    out["14246.png"] = entry("units", 32).png()
    return out


def main():
    return d.write_or_check(OUT, pictures(), sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
