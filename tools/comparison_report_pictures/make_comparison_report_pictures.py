#!/usr/bin/env python3
"""Draws the comparison report windows' pictures: the two heading icons of their forms (11223 two
periods side by side, 11224 a balance of the two) and the list heading icons that no other
picture set draws (11232 statistics: counting bars, 11234 address activity: linked hosts). Plain
designs of our own on the picture kit's canvas, standard library only. The forms' banner is the
drill-down windows' ('PNGf' 1011) and the chart buttons' mark the desktop's (14240).

    python3 tools/comparison_report_pictures/make_comparison_report_pictures.py           # writes resources/images/comparison_report/
    python3 tools/comparison_report_pictures/make_comparison_report_pictures.py --check   # exit 1 when a file differs
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "picture_kit"))
import picture_kit as kit  # noqa: E402

OUT = os.path.join(kit.TOP, "resources", "images", "comparison_report")


def periods(s=32):
    """Two calendar pages, blue (left period) and green (right period)."""
    c = kit.tile(s, False)
    for x0, colour in ((4, kit.BLUE), (17, kit.GREEN)):
        c.rect(x0, 7, x0 + 11, 25, kit.WHITE)
        c.rect(x0, 7, x0 + 11, 11, colour)
        for y in (14, 18, 22):
            for x in (x0 + 2, x0 + 6):
                c.rect(x, y, x + 3, y + 2, kit.GREY)
    return c


def balance(s=32):
    """A beam on a post with a pan at each end."""
    c = kit.tile(s, False)
    c.rect(15, 8, 17, 25, kit.INK)
    c.rect(9, 24, 23, 26, kit.INK)
    c.line(5, 11, 27, 11, 2, kit.INK)
    c.polygon([(2, 18), (10, 18), (6, 12)], kit.BLUE)
    c.polygon([(22, 18), (30, 18), (26, 12)], kit.GREEN)
    return c


def statistics(s=32):
    """Four counting bars of rising height on a base line."""
    c = kit.tile(s, False)
    for i, (h, colour) in enumerate(((7, kit.BLUE), (12, kit.GREEN), (9, kit.AMBER), (16, kit.RED))):
        x0 = 5 + i * 6
        c.rect(x0, 25 - h, x0 + 4, 25, colour)
    c.rect(4, 25, 28, 27, kit.INK)
    return c


def addresses(s=32):
    """Three hosts joined to one hub: the addresses that reached the server."""
    c = kit.tile(s, False)
    hub = (16, 17)
    hosts = ((7, 8), (25, 8), (16, 27))
    for x, y in hosts:
        c.line(hub[0], hub[1], x, y, 2, kit.GREY)
    c.disc(hub[0], hub[1], 5, kit.BLUE)
    c.disc(hub[0], hub[1], 2, kit.WHITE)
    for x, y in hosts:
        c.rect(x - 4, y - 3, x + 4, y + 3, kit.INK)
        c.rect(x - 3, y - 2, x + 3, y + 2, kit.LIGHT_BLUE)
    return c


def pictures():
    return {
        "11223.png": periods().png(),
        "11224.png": balance().png(),
        "11232.png": statistics().png(),
        "11234.png": addresses().png(),
    }


def main():
    return kit.write_or_check(kit.files_in(OUT, pictures()), sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
