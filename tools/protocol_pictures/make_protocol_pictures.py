#!/usr/bin/env python3
"""Draws the pictures the protocol report windows name: each protocol's window icon, the tab icons
of forms 1100, 1003 and 1021, the period buttons' icons (day, week, month) and the client platform
rows' icons of list 11021. Plain designs of our own, 16 by 16, drawn four times larger on the
desktop pictures' canvas and averaged down so that edges are smooth. Standard library only.

    python3 tools/protocol_pictures/make_protocol_pictures.py           # writes the images and manifest
    python3 tools/protocol_pictures/make_protocol_pictures.py --check   # exit 1 when a file differs
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "desktop_pictures"))
import make_desktop_pictures as d  # noqa: E402

TOP = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(TOP, "resources", "images", "protocol")
MANIFEST = os.path.join(TOP, "resources", "raw", "protocol_windows.txt")

SIZE = 16
SCALE = 4
BIG = SIZE * SCALE

PAPER = (250, 250, 246, 255)
DARK = (30, 34, 40, 255)
TEAL = (0, 150, 150, 255)
PURPLE = (120, 70, 170, 255)


def shrink(big):
    """Averages each SCALE x SCALE block of the big canvas into one pixel (alpha-weighted)."""
    small = d.Canvas(SIZE, SIZE)
    n = SCALE * SCALE
    for y in range(SIZE):
        for x in range(SIZE):
            r = g = b = a = 0
            for yy in range(y * SCALE, (y + 1) * SCALE):
                for xx in range(x * SCALE, (x + 1) * SCALE):
                    pr, pg, pb, pa = big.px[yy][xx]
                    r += pr * pa
                    g += pg * pa
                    b += pb * pa
                    a += pa
            small.px[y][x] = (0, 0, 0, 0) if a == 0 else (r // a, g // a, b // a, a // n)
    return small


# Shapes on the big canvas in 16-pixel units.
def box(c, x0, y0, x1, y1, colour):
    c.rect(int(x0 * SCALE), int(y0 * SCALE), int(x1 * SCALE), int(y1 * SCALE), colour)


def framed(c, x0, y0, x1, y1, fill, edge=d.INK):
    box(c, x0, y0, x1, y1, edge)
    box(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)


def stroke(c, x0, y0, x1, y1, width, colour):
    c.line(x0 * SCALE, y0 * SCALE, x1 * SCALE, y1 * SCALE, width * SCALE, colour)


def disc(c, cx, cy, r, colour):
    c.disc(cx * SCALE, cy * SCALE, r * SCALE, colour)


def ring(c, cx, cy, r0, r1, colour):
    c.ring(cx * SCALE, cy * SCALE, r0 * SCALE, r1 * SCALE, colour)


def poly(c, points, colour):
    c.polygon([(x * SCALE, y * SCALE) for x, y in points], colour)


def arrow(c, x0, y0, x1, y1, colour):
    """A stroke with a head at (x1, y1)."""
    stroke(c, x0, y0, x1, y1, 1.6, colour)
    dx, dy = x1 - x0, y1 - y0
    n = (dx * dx + dy * dy) ** 0.5 or 1
    ux, uy = dx / n, dy / n
    poly(c, [(x1 + ux * 1.5, y1 + uy * 1.5), (x1 - ux * 3 + uy * 3, y1 - uy * 3 - ux * 3),
             (x1 - ux * 3 - uy * 3, y1 - uy * 3 + ux * 3)], colour)


def envelope(c, colour):
    framed(c, 1, 4, 15, 13, PAPER, colour)
    stroke(c, 1.5, 4.5, 8, 9, 1.2, colour)
    stroke(c, 14.5, 4.5, 8, 9, 1.2, colour)


def calendar(c, marked):
    framed(c, 1.5, 2.5, 14.5, 14.5, PAPER)
    box(c, 1.5, 2.5, 14.5, 5.5, d.RED)
    for ring_x in (4.5, 11.5):
        box(c, ring_x - 0.5, 1, ring_x + 0.5, 4, d.INK)
    for row in range(3):
        for col in range(4):
            x, y = 3 + col * 2.75, 7 + row * 2.4
            colour = d.BLUE if (row, col) in marked else (204, 208, 214, 255)
            box(c, x, y, x + 1.8, y + 1.6, colour)


def screen(c, face, bezel=d.INK):
    framed(c, 1, 2, 15, 12, face, bezel)
    box(c, 6, 12, 10, 14, bezel)
    box(c, 4, 14, 12, 15, bezel)


def draw(code):
    c = d.Canvas(BIG, BIG)
    if code == 11240:    # Voice, and the Summary tab: a handset before a summary sheet
        framed(c, 4, 1, 14, 13, PAPER)
        for y in (4, 6.5, 9):
            box(c, 6, y, 12, y + 1, d.GREY)
        stroke(c, 3, 12, 9, 12, 2.2, d.BLUE)
        disc(c, 3, 13.5, 2, d.BLUE)
        disc(c, 9, 13.5, 2, d.BLUE)
    elif code == 9351:   # Login UserID tab: a person beside an id card
        framed(c, 1, 4, 15, 14, PAPER)
        disc(c, 5, 7.5, 1.8, d.BLUE)
        poly(c, [(2.3, 12.5), (7.7, 12.5), (7, 10), (3, 10)], d.BLUE)
        for y in (7, 9.5):
            box(c, 9, y, 13.5, y + 1, d.GREY)
    elif code == 9296:   # Activity Table tab: a small grid with a heading row
        framed(c, 1, 2, 15, 14, PAPER)
        box(c, 1, 2, 15, 5, d.BLUE)
        for y in (8, 11):
            box(c, 1, y, 15, y + 0.8, d.GREY)
        for x in (6, 10.5):
            box(c, x, 5, x + 0.8, 14, d.GREY)
    elif code == 11185:  # Daily
        calendar(c, {(1, 1)})
    elif code == 11184:  # Weekly
        calendar(c, {(1, 0), (1, 1), (1, 2), (1, 3)})
    elif code == 11182:  # Monthly
        calendar(c, {(r, k) for r in range(3) for k in range(4)})
    elif code == 11237:  # the main protocol, Client Version tab and "Windows": a window of four panes
        framed(c, 1, 2, 15, 14, d.LIGHT_BLUE, d.BLUE)
        box(c, 1, 2, 15, 4.5, d.BLUE)
        box(c, 7.6, 4.5, 8.4, 14, d.BLUE)
        box(c, 1, 8.9, 15, 9.7, d.BLUE)
    elif code == 11236:  # "Mac": a small all-in-one computer
        framed(c, 2.5, 1, 13.5, 13, (226, 230, 236, 255), d.GREY)
        framed(c, 4, 2.5, 12, 9, d.LIGHT_BLUE, d.INK)
        box(c, 5, 11, 8, 11.8, d.INK)
        box(c, 3.5, 13, 12.5, 15, d.GREY)
    elif code == 9404:   # "Dos": a dark screen with a prompt
        screen(c, DARK)
        stroke(c, 3.5, 5, 5.5, 7, 1, (220, 220, 220, 255))
        stroke(c, 5.5, 7, 3.5, 9, 1, (220, 220, 220, 255))
        box(c, 6.5, 8.5, 10, 9.5, (220, 220, 220, 255))
    elif code == 9407:   # "Clui": a command window with lines of text
        framed(c, 1, 2, 15, 14, DARK, d.INK)
        box(c, 1, 2, 15, 4, d.GREY)
        for y, w in ((5.5, 9), (8, 6), (10.5, 11)):
            box(c, 3, y, 3 + w, y + 1, d.GREEN)
    elif code == 9402:   # "Pda": a handheld with a stylus
        framed(c, 4, 1, 12, 15, d.GREY, d.INK)
        box(c, 5, 2.5, 11, 10.5, d.LIGHT_BLUE)
        for x in (5.5, 7.5, 9.5):
            box(c, x, 12, x + 1, 13.5, d.INK)
        stroke(c, 13.5, 3, 14.5, 12, 1, d.AMBER)
    elif code == 9424:   # "Others": a question mark on a sheet
        framed(c, 2, 1, 14, 15, PAPER)
        ring(c, 8, 6, 2, 3.4, d.BLUE)
        box(c, 4, 6, 8, 9.5, PAPER)
        box(c, 7.3, 8.5, 8.7, 11, d.BLUE)
        disc(c, 8, 12.7, 0.9, d.BLUE)
    elif code == 11238:  # Finger, and "Sync": two turning arrows
        ring(c, 8, 8, 4.2, 5.8, d.GREEN)
        box(c, 0, 7, 16, 9, (0, 0, 0, 0))
        poly(c, [(11, 9), (15.5, 9), (13.25, 12)], d.GREEN)
        poly(c, [(0.5, 7), (5, 7), (2.75, 4)], d.GREEN)
    elif code == 11239:  # FTP, and "Sync Services": a folder with an arrow each way
        box(c, 1, 3, 7, 5, d.AMBER)
        box(c, 1, 4.5, 15, 14, d.AMBER)
        arrow(c, 5.5, 12.5, 5.5, 7.5, d.INK)
        arrow(c, 10.5, 6.5, 10.5, 11.5, d.INK)
    elif code == 11241:  # HTTP: a globe
        disc(c, 8, 8, 6.8, d.LIGHT_BLUE)
        ring(c, 8, 8, 6, 7, d.BLUE)
        stroke(c, 1.5, 8, 14.5, 8, 1, d.BLUE)
        stroke(c, 8, 1.5, 8, 14.5, 1, d.BLUE)
        ring(c, 8, 8, 2.6, 3.4, d.BLUE)
    elif code == 11242:  # POP3: a letter coming down
        envelope(c, d.BLUE)
        arrow(c, 12.5, 0, 12.5, 5.5, d.GREEN)
    elif code == 11243:  # IMAP4: letters kept in a stack
        framed(c, 3, 1.5, 15, 9.5, PAPER, d.GREY)
        envelope(c, d.BLUE)
    elif code == 11244:  # SMTP: a letter going out
        envelope(c, d.BLUE)
        arrow(c, 12.5, 5.5, 12.5, 0.5, d.RED)
    elif code == 11245:  # NNTP: a news sheet
        framed(c, 1.5, 2, 14.5, 14, PAPER)
        box(c, 3, 3.5, 13, 6, d.INK)
        for y in (7.5, 9.5, 11.5):
            box(c, 3, y, 7.5, y + 1, d.GREY)
            box(c, 8.5, y, 13, y + 1, d.GREY)
    elif code == 11246:  # Gateway: an arch with a way through it
        box(c, 1.5, 4, 14.5, 15, TEAL)
        disc(c, 8, 4.5, 4, TEAL)
        box(c, 5, 7, 11, 15, PAPER)
        disc(c, 8, 7.5, 3, PAPER)
        arrow(c, 4.5, 12, 11, 12, d.INK)
    elif code == 11255:  # CIFS: a shared drive on a network line
        framed(c, 2, 2, 14, 9, (226, 230, 236, 255), d.INK)
        disc(c, 11.5, 5.5, 1, d.GREEN)
        box(c, 7.4, 9, 8.6, 12, d.INK)
        box(c, 1, 12, 15, 13.2, d.INK)
    return shrink(c)


# The window icons of the protocols, the tab and period icons, the client platforms' icons. The
# statistics icon 11232 these forms also name is the comparison report pictures' own.
CODES = [9296, 9351, 9402, 9404, 9407, 9424, 11182, 11184, 11185, 11236, 11237, 11238, 11239, 11240,
         11241, 11242, 11243, 11244, 11245, 11246, 11255]


def manifest():
    lines = ["# The protocol report windows' pictures, drawn by",
             "# tools/protocol_pictures/make_protocol_pictures.py: the protocols' window icons, the tab and",
             "# period icons of forms 1100, 1003 and 1021 and the client platform rows' icons."]
    lines += ["'PNGi' %d images/protocol/%d.png" % (code, code) for code in CODES]
    return ("\n".join(lines) + "\n").encode()


def main():
    pictures = {"%d.png" % code: draw(code).png() for code in CODES}
    status = d.write_or_check(OUT, pictures, sys.argv[1:])
    return d.write_or_check_manifest(MANIFEST, manifest(), sys.argv[1:]) or status


if __name__ == "__main__":
    sys.exit(main())
