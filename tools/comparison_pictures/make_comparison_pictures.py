#!/usr/bin/env python3
"""Draws the Data Comparison window's pictures: the change indicators of its summary rows (15025 the
right side counts more, 15026 fewer), its swap icon (15027) and the window's icon (23013). Plain
designs of our own on the desktop pictures' canvas, standard library only.

    python3 tools/comparison_pictures/make_comparison_pictures.py           # writes resources/images/comparison/
    python3 tools/comparison_pictures/make_comparison_pictures.py --check   # exit 1 when a file differs
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "desktop_pictures"))
import make_desktop_pictures as d  # noqa: E402

TOP = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(TOP, "resources", "images", "comparison")


def arrow(up, s=16):
    """A filled triangle: green pointing up (more on the right), red pointing down (fewer)."""
    c = d.Canvas(s, s)
    m = s / 16.0
    if up:
        c.polygon([(8 * m, 2 * m), (14 * m, 13 * m), (2 * m, 13 * m)], d.GREEN)
    else:
        c.polygon([(2 * m, 3 * m), (14 * m, 3 * m), (8 * m, 14 * m)], d.RED)
    return c


def swap(w=26, h=22):
    """Two opposed arrows: the sides change places."""
    c = d.Canvas(w, h)
    c.line(4, 7, 19, 7, 2.5, d.BLUE)
    c.polygon([(18, 2), (24, 7), (18, 12)], d.BLUE)
    c.line(7, 15, 22, 15, 2.5, d.INK)
    c.polygon([(8, 10), (2, 15), (8, 20)], d.INK)
    return c


def window_icon(s=32):
    """Two pages side by side with a balance bar: the window's icon."""
    c = d.tile(s, False)
    m = s / 32.0
    for x0, colour in ((5, d.BLUE), (18, d.GREEN)):
        c.rect(int(x0 * m), int(8 * m), int((x0 + 9) * m), int(24 * m), d.WHITE)
        c.rect(int(x0 * m), int(8 * m), int((x0 + 9) * m), int(10 * m), colour)
        for y in (13, 17, 21):
            c.rect(int((x0 + 2) * m), int(y * m), int((x0 + 7) * m), int((y + 1) * m), d.GREY)
    return c


def pictures():
    return {
        "15025.png": arrow(True).png(),
        "15026.png": arrow(False).png(),
        "15027.png": swap().png(),
        "23013.png": window_icon().png(),
    }


def main():
    return d.write_or_check(OUT, pictures(), sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
