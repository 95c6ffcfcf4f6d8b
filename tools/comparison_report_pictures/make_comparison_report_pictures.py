#!/usr/bin/env python3
"""Draws the comparison report windows' pictures: the two heading icons of their forms (11223 two
periods side by side, 11224 a balance of the two) and the list heading icons that no other
picture set draws (11232 statistics: counting bars, 11234 address activity: linked hosts). Plain designs of our own on the desktop
pictures' canvas, standard library only. The forms' banner is the drill-down windows' ('PNGf'
1011) and the chart buttons' mark the desktop's (14240).

    python3 tools/comparison_report_pictures/make_comparison_report_pictures.py           # writes resources/images/comparison_report/
    python3 tools/comparison_report_pictures/make_comparison_report_pictures.py --check   # exit 1 when a file differs
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "desktop_pictures"))
import make_desktop_pictures as d  # noqa: E402

TOP = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(TOP, "resources", "images", "comparison_report")


def periods(s=32):
    """Two calendar pages, blue (left period) and green (right period)."""
    c = d.tile(s, False)
    for x0, colour in ((4, d.BLUE), (17, d.GREEN)):
        c.rect(x0, 7, x0 + 11, 25, d.WHITE)
        c.rect(x0, 7, x0 + 11, 11, colour)
        for y in (14, 18, 22):
            for x in (x0 + 2, x0 + 6):
                c.rect(x, y, x + 3, y + 2, d.GREY)
    return c


def balance(s=32):
    """A beam on a post with a pan at each end."""
    c = d.tile(s, False)
    c.rect(15, 8, 17, 25, d.INK)
    c.rect(9, 24, 23, 26, d.INK)
    c.line(5, 11, 27, 11, 2, d.INK)
    c.polygon([(2, 18), (10, 18), (6, 12)], d.BLUE)
    c.polygon([(22, 18), (30, 18), (26, 12)], d.GREEN)
    return c


def statistics(s=32):
    """Four counting bars of rising height on a base line."""
    c = d.tile(s, False)
    for i, (h, colour) in enumerate(((7, d.BLUE), (12, d.GREEN), (9, d.AMBER), (16, d.RED))):
        x0 = 5 + i * 6
        c.rect(x0, 25 - h, x0 + 4, 25, colour)
    c.rect(4, 25, 28, 27, d.INK)
    return c


def addresses(s=32):
    """Three hosts joined to one hub: the addresses that reached the server."""
    c = d.tile(s, False)
    hub = (16, 17)
    hosts = ((7, 8), (25, 8), (16, 27))
    for x, y in hosts:
        c.line(hub[0], hub[1], x, y, 2, d.GREY)
    c.disc(hub[0], hub[1], 5, d.BLUE)
    c.disc(hub[0], hub[1], 2, d.WHITE)
    for x, y in hosts:
        c.rect(x - 4, y - 3, x + 4, y + 3, d.INK)
        c.rect(x - 3, y - 2, x + 3, y + 2, d.LIGHT_BLUE)
    return c


def pictures():
    return {
        "11223.png": periods().png(),
        "11224.png": balance().png(),
        "11232.png": statistics().png(),
        "11234.png": addresses().png(),
    }


def main():
    return d.write_or_check(OUT, pictures(), sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
