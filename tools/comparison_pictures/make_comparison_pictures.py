#!/usr/bin/env python3
"""Draws the Data Comparison window's pictures: the change indicators of its summary rows (15025 the
right side counts more, 15026 fewer), its swap icon (15027) and the window's icon (23013). Plain
designs of our own on the picture kit's canvas, standard library only.

    python3 tools/comparison_pictures/make_comparison_pictures.py           # writes resources/images/comparison/
    python3 tools/comparison_pictures/make_comparison_pictures.py --check   # exit 1 when a file differs
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "picture_kit"))
import picture_kit as kit  # noqa: E402

OUT = os.path.join(kit.TOP, "resources", "images", "comparison")


def arrow(up, s=16):
    """A filled triangle: green pointing up (more on the right), red pointing down (fewer)."""
    c = kit.Canvas(s, s)
    m = s / 16.0
    if up:
        c.polygon([(8 * m, 2 * m), (14 * m, 13 * m), (2 * m, 13 * m)], kit.GREEN)
    else:
        c.polygon([(2 * m, 3 * m), (14 * m, 3 * m), (8 * m, 14 * m)], kit.RED)
    return c


def swap(w=26, h=22):
    """Two opposed arrows: the sides change places."""
    c = kit.Canvas(w, h)
    c.line(4, 7, 19, 7, 2.5, kit.BLUE)
    c.polygon([(18, 2), (24, 7), (18, 12)], kit.BLUE)
    c.line(7, 15, 22, 15, 2.5, kit.INK)
    c.polygon([(8, 10), (2, 15), (8, 20)], kit.INK)
    return c


def window_icon(s=32):
    """Two pages side by side with a balance bar: the window's icon."""
    c = kit.tile(s, False)
    m = s / 32.0
    for x0, colour in ((5, kit.BLUE), (18, kit.GREEN)):
        c.rect(int(x0 * m), int(8 * m), int((x0 + 9) * m), int(24 * m), kit.WHITE)
        c.rect(int(x0 * m), int(8 * m), int((x0 + 9) * m), int(10 * m), colour)
        for y in (13, 17, 21):
            c.rect(int((x0 + 2) * m), int(y * m), int((x0 + 7) * m), int((y + 1) * m), kit.GREY)
    return c


def pictures():
    return {
        "15025.png": arrow(True).png(),
        "15026.png": arrow(False).png(),
        "15027.png": swap().png(),
        "23013.png": window_icon().png(),
    }


def main():
    return kit.write_or_check(kit.files_in(OUT, pictures()), sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
