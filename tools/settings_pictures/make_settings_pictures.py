#!/usr/bin/env python3
"""Draws the Settings window's nine page icons (48x48, 'PNGi' 6000, 6002 ... 6016, the same id as
the icon box that shows each): Statistics Log, DiskUse Log, Scheduler, Preferences, Report,
Filters, Speed Tally, Web Log and Voice Log; and the Scheduler page's two state icons (32x32):
6020 while the scheduled task is off, 6021 while it is on. Plain designs of our own on the
picture kit's canvas, standard library only. Writes their resource list too.

    python3 tools/settings_pictures/make_settings_pictures.py           # writes resources/images/settings/
    python3 tools/settings_pictures/make_settings_pictures.py --check   # exit 1 when a file differs
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "picture_kit"))
import picture_kit as kit  # noqa: E402

OUT = os.path.join(kit.TOP, "resources", "images", "settings")
MANIFEST = os.path.join(kit.TOP, "resources", "raw", "settings.txt")
S = 48


def page(c, x0, y0, x1, y1):
    """A white sheet with a dark edge."""
    c.rect(x0, y0, x1, y1, kit.INK)
    c.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, kit.WHITE)


def statistics_log():
    """A log sheet with its lines and a small bar count."""
    c = kit.tile(S, False)
    page(c, 11, 6, 37, 42)
    for y in (11, 16, 21, 26):
        c.rect(15, y, 33, y + 2, kit.GREY)
    for x, h in ((16, 6), (22, 10), (28, 4)):
        c.rect(x, 38 - h, x + 4, 38, kit.BLUE)
    return c


def diskuse_log():
    """A disk drive with a lamp."""
    c = kit.tile(S, False)
    c.rect(7, 14, 41, 34, kit.INK)
    c.rect(8, 15, 40, 33, kit.GREY)
    c.rect(10, 26, 38, 31, kit.INK)
    c.disc(34, 20, 2.5, kit.GREEN)
    c.rect(11, 18, 27, 20, kit.WHITE)
    return c


def scheduler():
    """A clock face at ten past ten."""
    c = kit.tile(S, False)
    c.disc(24, 24, 17, kit.INK)
    c.disc(24, 24, 15, kit.WHITE)
    for i in range(12):
        a = i * math.pi / 6
        c.disc(24 + 12.5 * math.sin(a), 24 - 12.5 * math.cos(a), 1.2, kit.INK)
    c.line(24, 24, 24 - 6 * math.sin(math.pi / 3), 24 - 6 * math.cos(math.pi / 3), 2.5, kit.INK)
    c.line(24, 24, 24 + 10 * math.sin(math.pi / 3), 24 - 10 * math.cos(math.pi / 3), 2, kit.BLUE)
    c.disc(24, 24, 2, kit.RED)
    return c


def preferences():
    """A gear wheel."""
    c = kit.tile(S, False)
    for i in range(8):
        a = i * math.pi / 4
        c.line(24 + 10 * math.cos(a), 24 + 10 * math.sin(a), 24 + 17 * math.cos(a), 24 + 17 * math.sin(a), 6, kit.INK)
    c.disc(24, 24, 13, kit.INK)
    c.disc(24, 24, 5, kit.FACE)
    return c


def report():
    """A report sheet with a heading and a bar chart."""
    c = kit.tile(S, False)
    page(c, 9, 5, 39, 43)
    c.rect(13, 9, 35, 13, kit.BLUE)
    for y in (16, 20):
        c.rect(13, y, 35, y + 2, kit.GREY)
    for x, h, colour in ((14, 9, kit.BLUE), (21, 14, kit.GREEN), (28, 6, kit.AMBER)):
        c.rect(x, 39 - h, x + 5, 39, colour)
    return c


def filters():
    """A funnel with drops above it."""
    c = kit.tile(S, False)
    c.polygon([(8, 12), (40, 12), (27, 27), (27, 40), (21, 36), (21, 27)], kit.INK)
    c.polygon([(11, 14), (37, 14), (25, 26), (25, 37), (23, 35), (23, 26)], kit.LIGHT_BLUE)
    for x in (15, 24, 33):
        c.disc(x, 7, 2, kit.BLUE)
    return c


def arc(c, cx, cy, r, a0, a1, width, colour):
    """An arc from angle a0 to a1 (radians, clockwise on the screen) of small discs."""
    steps = max(8, int(abs(a1 - a0) * r * 2))
    for i in range(steps + 1):
        a = a0 + (a1 - a0) * i / steps
        c.disc(cx + r * math.cos(a), cy + r * math.sin(a), width / 2.0, colour)


def speed_tally():
    """A speed gauge with its needle well over."""
    c = kit.tile(S, False)
    arc(c, 24, 31, 16, math.pi, 2 * math.pi, 3, kit.INK)
    for i in range(7):
        a = math.pi + i * math.pi / 6
        c.line(24 + 10 * math.cos(a), 31 + 10 * math.sin(a), 24 + 13 * math.cos(a), 31 + 13 * math.sin(a), 1.5, kit.INK)
    c.line(24, 31, 24 + 12 * math.cos(-math.pi / 5), 31 + 12 * math.sin(-math.pi / 5), 2.5, kit.RED)
    c.disc(24, 31, 3, kit.INK)
    c.rect(8, 36, 40, 39, kit.GREEN)
    return c


def web_log():
    """A globe with its meridian and parallels."""
    c = kit.tile(S, False)
    c.disc(24, 24, 17, kit.BLUE)
    c.disc(24, 24, 15, kit.LIGHT_BLUE)
    c.rect(9, 23, 39, 25, kit.BLUE)
    for y in (15, 33):
        c.rect(12, y, 36, y + 1, kit.BLUE)
    c.rect(23, 9, 25, 39, kit.BLUE)
    for x0 in (16, 31):
        c.line(x0, 11, x0, 37, 1.5, kit.BLUE)
    return c


def voice_log():
    """A loudspeaker sending out its sound."""
    c = kit.tile(S, False)
    c.rect(8, 18, 16, 30, kit.INK)
    c.polygon([(15, 18), (26, 9), (26, 39), (15, 30)], kit.INK)
    for r in (6, 11, 16):
        arc(c, 26, 24, r, -math.pi / 4, math.pi / 4, 2.5, kit.GREEN)
    return c


def task_state(on, s=32):
    """The scheduled task's state: a clock with a badge, a green tick while the task is on, a red
    bar while it is off."""
    c = kit.tile(s, False)
    c.disc(14, 14, 10, kit.INK)
    c.disc(14, 14, 8.5, kit.WHITE)
    c.line(14, 14, 14, 8, 2, kit.INK)
    c.line(14, 14, 18.5, 14, 2, kit.BLUE)
    c.disc(23, 23, 6.5, kit.WHITE)
    c.disc(23, 23, 5.5, kit.GREEN if on else kit.RED)
    if on:
        c.line(20, 23, 22.2, 25.5, 1.8, kit.WHITE)
        c.line(22.2, 25.5, 26.2, 20.5, 1.8, kit.WHITE)
    else:
        c.rect(20, 22, 27, 25, kit.WHITE)
    return c


ICONS = [(6000, statistics_log), (6002, diskuse_log), (6004, scheduler), (6006, preferences), (6008, report),
         (6010, filters), (6012, speed_tally), (6014, web_log), (6016, voice_log)]


def pictures():
    out = {"%d.png" % number: draw().png() for number, draw in ICONS}
    out["6020.png"] = task_state(False).png()
    out["6021.png"] = task_state(True).png()
    return out


def manifest(names):
    lines = ["# The Settings window's page icons and the Scheduler page's task state icons, drawn by",
             "# tools/settings_pictures/make_settings_pictures.py."]
    lines += ["'PNGi' %d images/settings/%d.png" % (n, n) for n in sorted(int(name[:-4]) for name in names)]
    return ("\n".join(lines) + "\n").encode()


def main():
    drawn = pictures()
    files = kit.files_in(OUT, drawn)
    files[MANIFEST] = manifest(drawn)
    return kit.write_or_check(files, sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
