#!/usr/bin/env python3
"""Draws the pictures of the Performance and Disk Use windows: one small icon per server counter
(14260-14273, by counter index), the Performance window's banner (14274), the volume icon of the
Disk Use window's strip (14219) and the Disk Use window's icon (9462). Plain designs of our own
on the picture kit's canvas, standard library only.

    python3 tools/performance_pictures/make_performance_pictures.py           # writes resources/images/performance/
    python3 tools/performance_pictures/make_performance_pictures.py --check   # exit 1 when a file differs
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "picture_kit"))
import picture_kit as kit  # noqa: E402

OUT = os.path.join(kit.TOP, "resources", "images", "performance")

# One colour per counter, the chart window's default series colours.
COLOURS = [(32, 176, 232), (48, 200, 96), (192, 0, 0), (0, 0, 0), (224, 232, 32), (0, 112, 208), (240, 80, 168),
           (184, 128, 16), (152, 0, 184), (112, 200, 0), (192, 0, 152), (255, 133, 0), (102, 0, 153), (204, 0, 153)]


def counter_icon(k, s=16):
    c = kit.Canvas(s, s)
    colour = COLOURS[k] + (255,)
    c.rect(0, 0, s, s, kit.INK)
    c.rect(1, 1, s - 1, s - 1, kit.WHITE)
    # A small bar chart whose bars differ per counter.
    heights = [(k * 3 + i * 5) % 9 + 3 for i in range(3)]
    for i, h in enumerate(heights):
        x = 3 + i * 4
        c.rect(x, s - 2 - h, x + 3, s - 2, colour)
    return c


def banner(w=544, h=48):
    c = kit.Canvas(w, h, kit.FACE)
    c.rect(0, 0, w, 2, kit.BLUE)
    c.rect(0, h - 2, w, h, kit.BLUE)
    for i in range(14):
        x = 12 + i * 38
        colour = COLOURS[i] + (255,)
        top = 8 + (i * 7) % 26
        c.rect(x, top, x + 24, h - 6, colour)
    return c


def volume(s=32):
    c = kit.Canvas(s, s)
    m = s / 32.0
    c.rect(int(4 * m), int(9 * m), int(28 * m), int(25 * m), kit.GREY)
    c.rect(int(5 * m), int(10 * m), int(27 * m), int(24 * m), (210, 214, 222, 255))
    c.disc(23 * m, 20 * m, 2 * m, kit.GREEN)
    c.rect(int(7 * m), int(13 * m), int(19 * m), int(15 * m), kit.INK)
    return c


def window_icon(s=32):
    c = kit.tile(s, False)
    m = s / 32.0
    c.disc(16 * m, 16 * m, 10 * m, kit.LIGHT_BLUE)
    c.polygon([(16 * m, 16 * m), (16 * m, 6 * m), (26 * m, 16 * m)], kit.BLUE)
    return c


def pictures():
    out = {}
    for k in range(14):
        out["%d.png" % (14260 + k)] = counter_icon(k).png()
    out["14274.png"] = banner().png()
    out["14219.png"] = volume().png()
    out["9462.png"] = window_icon().png()
    return out


def main():
    return kit.write_or_check(kit.files_in(OUT, pictures()), sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
