#!/usr/bin/env python3
"""Draws the desktop windows' pictures: the main window's buttons (normal and hover), the details
panel's animation, the Compact Mode window's buttons, the About window's picture and the program's
icon. The Compact Mode window's "Switch to Normal Mode" picture is 14240: 'PNGi' 9161 is the spin
arrows' glyph. Plain designs of our own on the picture kit's tiles and button marks, standard
library only.

    python3 tools/desktop_pictures/make_desktop_pictures.py           # writes resources/images/desktop/
    python3 tools/desktop_pictures/make_desktop_pictures.py --check   # exit 1 when a file differs
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "picture_kit"))
import picture_kit as kit  # noqa: E402

OUT = os.path.join(kit.TOP, "resources", "images", "desktop")


def frame(index):
    """One of the four animation frames: a dot going round a ring."""
    c = kit.Canvas(16, 16)
    c.ring(8, 8, 5, 7, kit.LIGHT_BLUE)
    a = index * math.pi / 2 - math.pi / 2
    c.disc(8 + 6 * math.cos(a), 8 + 6 * math.sin(a), 2.5, kit.BLUE)
    return c


def about():
    """The About window's picture: a banner over the whole form."""
    w, h = 606, 251
    c = kit.Canvas(w, h, kit.WHITE)
    for y in range(90):
        t = y / 89.0
        colour = (int(34 + t * 40), int(114 + t * 50), int(183 + t * 40), 255)
        c.rect(0, y, w, y + 1, colour)
    c.rect(0, 90, w, 93, kit.AMBER)
    for i, hgt in enumerate((22, 38, 54, 30, 46)):
        c.rect(30 + i * 16, 78 - hgt, 42 + i * 16, 78, kit.WHITE)
    return c


def icon():
    c = kit.Canvas(32, 32)
    c.disc(16, 16, 15, kit.BLUE)
    for i, hgt in enumerate((8, 14, 20)):
        c.rect(9 + i * 5, 24 - hgt, 13 + i * 5, 24, kit.WHITE)
    return c


def pictures():
    out = {}
    rows = [("settings", 11186, 11198), ("process", 11225, 11226), ("view", 11192, 11200), ("exit", 11190, 11197),
            ("open", 11191, 11199), ("compare", 11187, 11194), ("speedtally", 11188, 11195), ("live", 11189, 11196)]
    for kind, normal, hover in rows:
        out["%d.png" % normal] = kit.button(kind, False).png()
        out["%d.png" % hover] = kit.button(kind, True).png()
    for i in range(4):
        out["%d.png" % (11218 + i)] = frame(i).png()
    compact = [("settings", 14202), ("open", 14203), ("view", 14204), ("folder", 14206), ("stop", 14207),
               ("continue", 14238), ("pause", 14239), ("exit", 11004), ("normal", 14240)]
    for kind, number in compact:
        out["%d.png" % number] = kit.button(kind, False, 24).png()
    out["about_1012.png"] = about().png()
    out["icon_32500.png"] = icon().png()
    return out


def main():
    return kit.write_or_check(kit.files_in(OUT, pictures()), sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
