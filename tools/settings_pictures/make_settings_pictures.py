#!/usr/bin/env python3
"""Draws the Settings window's nine page icons (48x48, 'PNGi' 6000, 6002 ... 6016, the same id as
the icon box that shows each): Statistics Log, DiskUse Log, Scheduler, Preferences, Report,
Filters, Speed Tally, Web Log and Voice Log. Plain designs of our own on the desktop pictures'
canvas, standard library only.

    python3 tools/settings_pictures/make_settings_pictures.py           # writes resources/images/settings/
    python3 tools/settings_pictures/make_settings_pictures.py --check   # exit 1 when a file differs
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "desktop_pictures"))
import make_desktop_pictures as d  # noqa: E402

TOP = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(TOP, "resources", "images", "settings")
S = 48
BACK = (226, 232, 240, 255)  # the tile's face


def page(c, x0, y0, x1, y1):
    """A white sheet with a dark edge."""
    c.rect(x0, y0, x1, y1, d.INK)
    c.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, d.WHITE)


def statistics_log():
    """A log sheet with its lines and a small bar count."""
    c = d.tile(S, False)
    page(c, 11, 6, 37, 42)
    for y in (11, 16, 21, 26):
        c.rect(15, y, 33, y + 2, d.GREY)
    for x, h in ((16, 6), (22, 10), (28, 4)):
        c.rect(x, 38 - h, x + 4, 38, d.BLUE)
    return c


def diskuse_log():
    """A disk drive with a lamp."""
    c = d.tile(S, False)
    c.rect(7, 14, 41, 34, d.INK)
    c.rect(8, 15, 40, 33, d.GREY)
    c.rect(10, 26, 38, 31, d.INK)
    c.disc(34, 20, 2.5, d.GREEN)
    c.rect(11, 18, 27, 20, d.WHITE)
    return c


def scheduler():
    """A clock face at ten past ten."""
    c = d.tile(S, False)
    c.disc(24, 24, 17, d.INK)
    c.disc(24, 24, 15, d.WHITE)
    for i in range(12):
        a = i * math.pi / 6
        c.disc(24 + 12.5 * math.sin(a), 24 - 12.5 * math.cos(a), 1.2, d.INK)
    c.line(24, 24, 24 - 6 * math.sin(math.pi / 3), 24 - 6 * math.cos(math.pi / 3), 2.5, d.INK)
    c.line(24, 24, 24 + 10 * math.sin(math.pi / 3), 24 - 10 * math.cos(math.pi / 3), 2, d.BLUE)
    c.disc(24, 24, 2, d.RED)
    return c


def preferences():
    """A gear wheel."""
    c = d.tile(S, False)
    for i in range(8):
        a = i * math.pi / 4
        c.line(24 + 10 * math.cos(a), 24 + 10 * math.sin(a), 24 + 17 * math.cos(a), 24 + 17 * math.sin(a), 6, d.INK)
    c.disc(24, 24, 13, d.INK)
    c.disc(24, 24, 5, BACK)
    return c


def report():
    """A report sheet with a heading and a bar chart."""
    c = d.tile(S, False)
    page(c, 9, 5, 39, 43)
    c.rect(13, 9, 35, 13, d.BLUE)
    for y in (16, 20):
        c.rect(13, y, 35, y + 2, d.GREY)
    for x, h, colour in ((14, 9, d.BLUE), (21, 14, d.GREEN), (28, 6, d.AMBER)):
        c.rect(x, 39 - h, x + 5, 39, colour)
    return c


def filters():
    """A funnel with drops above it."""
    c = d.tile(S, False)
    c.polygon([(8, 12), (40, 12), (27, 27), (27, 40), (21, 36), (21, 27)], d.INK)
    c.polygon([(11, 14), (37, 14), (25, 26), (25, 37), (23, 35), (23, 26)], d.LIGHT_BLUE)
    for x in (15, 24, 33):
        c.disc(x, 7, 2, d.BLUE)
    return c


def arc(c, cx, cy, r, a0, a1, width, colour):
    """An arc from angle a0 to a1 (radians, clockwise on the screen) of small discs."""
    steps = max(8, int(abs(a1 - a0) * r * 2))
    for i in range(steps + 1):
        a = a0 + (a1 - a0) * i / steps
        c.disc(cx + r * math.cos(a), cy + r * math.sin(a), width / 2.0, colour)


def speed_tally():
    """A speed gauge with its needle well over."""
    c = d.tile(S, False)
    arc(c, 24, 31, 16, math.pi, 2 * math.pi, 3, d.INK)
    for i in range(7):
        a = math.pi + i * math.pi / 6
        c.line(24 + 10 * math.cos(a), 31 + 10 * math.sin(a), 24 + 13 * math.cos(a), 31 + 13 * math.sin(a), 1.5, d.INK)
    c.line(24, 31, 24 + 12 * math.cos(-math.pi / 5), 31 + 12 * math.sin(-math.pi / 5), 2.5, d.RED)
    c.disc(24, 31, 3, d.INK)
    c.rect(8, 36, 40, 39, d.GREEN)
    return c


def web_log():
    """A globe with its meridian and parallels."""
    c = d.tile(S, False)
    c.disc(24, 24, 17, d.BLUE)
    c.disc(24, 24, 15, d.LIGHT_BLUE)
    c.rect(9, 23, 39, 25, d.BLUE)
    for y in (15, 33):
        c.rect(12, y, 36, y + 1, d.BLUE)
    c.rect(23, 9, 25, 39, d.BLUE)
    for x0 in (16, 31):
        c.line(x0, 11, x0, 37, 1.5, d.BLUE)
    return c


def voice_log():
    """A loudspeaker sending out its sound."""
    c = d.tile(S, False)
    c.rect(8, 18, 16, 30, d.INK)
    c.polygon([(15, 18), (26, 9), (26, 39), (15, 30)], d.INK)
    for r in (6, 11, 16):
        arc(c, 26, 24, r, -math.pi / 4, math.pi / 4, 2.5, d.GREEN)
    return c


ICONS = [(6000, statistics_log), (6002, diskuse_log), (6004, scheduler), (6006, preferences), (6008, report),
         (6010, filters), (6012, speed_tally), (6014, web_log), (6016, voice_log)]


def pictures():
    return {"%d.png" % number: draw().png() for number, draw in ICONS}


def main():
    return d.write_or_check(OUT, pictures(), sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
