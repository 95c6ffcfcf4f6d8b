#!/usr/bin/env python3
"""Draws the pictures the protocol report windows name: each protocol's window icon, the tab icons
of forms 1100, 1003 and 1021, the period buttons' icons (day, week, month) and the client platform
rows' icons of list 11021. Plain designs of our own, 16 by 16, drawn four times larger and
averaged down (the picture kit's fine drawing) so that edges are smooth. Standard library only.

    python3 tools/protocol_pictures/make_protocol_pictures.py           # writes the images and manifest
    python3 tools/protocol_pictures/make_protocol_pictures.py --check   # exit 1 when a file differs
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "picture_kit"))
import picture_kit as kit  # noqa: E402

OUT = os.path.join(kit.TOP, "resources", "images", "protocol")
MANIFEST = os.path.join(kit.TOP, "resources", "raw", "protocol_windows.txt")


def envelope(c, colour):
    c.framed(1, 4, 15, 13, kit.PAPER, colour)
    c.stroke(1.5, 4.5, 8, 9, 1.2, colour)
    c.stroke(14.5, 4.5, 8, 9, 1.2, colour)


def calendar(c, marked):
    c.framed(1.5, 2.5, 14.5, 14.5, kit.PAPER)
    c.box(1.5, 2.5, 14.5, 5.5, kit.RED)
    for ring_x in (4.5, 11.5):
        c.box(ring_x - 0.5, 1, ring_x + 0.5, 4, kit.INK)
    for row in range(3):
        for col in range(4):
            x, y = 3 + col * 2.75, 7 + row * 2.4
            colour = kit.BLUE if (row, col) in marked else (204, 208, 214, 255)
            c.box(x, y, x + 1.8, y + 1.6, colour)


def screen(c, face, bezel=kit.INK):
    c.framed(1, 2, 15, 12, face, bezel)
    c.box(6, 12, 10, 14, bezel)
    c.box(4, 14, 12, 15, bezel)


def draw(code):
    c = kit.Fine()
    if code == 11240:    # Voice, and the Summary tab: a handset before a summary sheet
        c.framed(4, 1, 14, 13, kit.PAPER)
        for y in (4, 6.5, 9):
            c.box(6, y, 12, y + 1, kit.GREY)
        c.stroke(3, 12, 9, 12, 2.2, kit.BLUE)
        c.disc(3, 13.5, 2, kit.BLUE)
        c.disc(9, 13.5, 2, kit.BLUE)
    elif code == 9351:   # Login UserID tab: a person beside an id card
        c.framed(1, 4, 15, 14, kit.PAPER)
        c.disc(5, 7.5, 1.8, kit.BLUE)
        c.poly([(2.3, 12.5), (7.7, 12.5), (7, 10), (3, 10)], kit.BLUE)
        for y in (7, 9.5):
            c.box(9, y, 13.5, y + 1, kit.GREY)
    elif code == 9296:   # Activity Table tab: a small grid with a heading row
        c.framed(1, 2, 15, 14, kit.PAPER)
        c.box(1, 2, 15, 5, kit.BLUE)
        for y in (8, 11):
            c.box(1, y, 15, y + 0.8, kit.GREY)
        for x in (6, 10.5):
            c.box(x, 5, x + 0.8, 14, kit.GREY)
    elif code == 11185:  # Daily
        calendar(c, {(1, 1)})
    elif code == 11184:  # Weekly
        calendar(c, {(1, 0), (1, 1), (1, 2), (1, 3)})
    elif code == 11182:  # Monthly
        calendar(c, {(r, k) for r in range(3) for k in range(4)})
    elif code == 11237:  # the main protocol, Client Version tab and "Windows": a window of four panes
        c.framed(1, 2, 15, 14, kit.LIGHT_BLUE, kit.BLUE)
        c.box(1, 2, 15, 4.5, kit.BLUE)
        c.box(7.6, 4.5, 8.4, 14, kit.BLUE)
        c.box(1, 8.9, 15, 9.7, kit.BLUE)
    elif code == 11236:  # "Mac": a small all-in-one computer
        c.framed(2.5, 1, 13.5, 13, (226, 230, 236, 255), kit.GREY)
        c.framed(4, 2.5, 12, 9, kit.LIGHT_BLUE, kit.INK)
        c.box(5, 11, 8, 11.8, kit.INK)
        c.box(3.5, 13, 12.5, 15, kit.GREY)
    elif code == 9404:   # "Dos": a dark screen with a prompt
        screen(c, kit.DARK)
        c.stroke(3.5, 5, 5.5, 7, 1, (220, 220, 220, 255))
        c.stroke(5.5, 7, 3.5, 9, 1, (220, 220, 220, 255))
        c.box(6.5, 8.5, 10, 9.5, (220, 220, 220, 255))
    elif code == 9407:   # "Clui": a command window with lines of text
        c.framed(1, 2, 15, 14, kit.DARK, kit.INK)
        c.box(1, 2, 15, 4, kit.GREY)
        for y, w in ((5.5, 9), (8, 6), (10.5, 11)):
            c.box(3, y, 3 + w, y + 1, kit.GREEN)
    elif code == 9402:   # "Pda": a handheld with a stylus
        c.framed(4, 1, 12, 15, kit.GREY, kit.INK)
        c.box(5, 2.5, 11, 10.5, kit.LIGHT_BLUE)
        for x in (5.5, 7.5, 9.5):
            c.box(x, 12, x + 1, 13.5, kit.INK)
        c.stroke(13.5, 3, 14.5, 12, 1, kit.AMBER)
    elif code == 9424:   # "Others": a question mark on a sheet
        c.framed(2, 1, 14, 15, kit.PAPER)
        c.ring(8, 6, 2, 3.4, kit.BLUE)
        c.box(4, 6, 8, 9.5, kit.PAPER)
        c.box(7.3, 8.5, 8.7, 11, kit.BLUE)
        c.disc(8, 12.7, 0.9, kit.BLUE)
    elif code == 11238:  # Finger, and "Sync": two turning arrows
        c.ring(8, 8, 4.2, 5.8, kit.GREEN)
        c.box(0, 7, 16, 9, (0, 0, 0, 0))
        c.poly([(11, 9), (15.5, 9), (13.25, 12)], kit.GREEN)
        c.poly([(0.5, 7), (5, 7), (2.75, 4)], kit.GREEN)
    elif code == 11239:  # FTP, and "Sync Services": a folder with an arrow each way
        c.box(1, 3, 7, 5, kit.AMBER)
        c.box(1, 4.5, 15, 14, kit.AMBER)
        c.arrow(5.5, 12.5, 5.5, 7.5, kit.INK)
        c.arrow(10.5, 6.5, 10.5, 11.5, kit.INK)
    elif code == 11241:  # HTTP: a globe
        c.disc(8, 8, 6.8, kit.LIGHT_BLUE)
        c.ring(8, 8, 6, 7, kit.BLUE)
        c.stroke(1.5, 8, 14.5, 8, 1, kit.BLUE)
        c.stroke(8, 1.5, 8, 14.5, 1, kit.BLUE)
        c.ring(8, 8, 2.6, 3.4, kit.BLUE)
    elif code == 11242:  # POP3: a letter coming down
        envelope(c, kit.BLUE)
        c.arrow(12.5, 0, 12.5, 5.5, kit.GREEN)
    elif code == 11243:  # IMAP4: letters kept in a stack
        c.framed(3, 1.5, 15, 9.5, kit.PAPER, kit.GREY)
        envelope(c, kit.BLUE)
    elif code == 11244:  # SMTP: a letter going out
        envelope(c, kit.BLUE)
        c.arrow(12.5, 5.5, 12.5, 0.5, kit.RED)
    elif code == 11245:  # NNTP: a news sheet
        c.framed(1.5, 2, 14.5, 14, kit.PAPER)
        c.box(3, 3.5, 13, 6, kit.INK)
        for y in (7.5, 9.5, 11.5):
            c.box(3, y, 7.5, y + 1, kit.GREY)
            c.box(8.5, y, 13, y + 1, kit.GREY)
    elif code == 11246:  # Gateway: an arch with a way through it
        c.box(1.5, 4, 14.5, 15, kit.TEAL)
        c.disc(8, 4.5, 4, kit.TEAL)
        c.box(5, 7, 11, 15, kit.PAPER)
        c.disc(8, 7.5, 3, kit.PAPER)
        c.arrow(4.5, 12, 11, 12, kit.INK)
    elif code == 11255:  # CIFS: a shared drive on a network line
        c.framed(2, 2, 14, 9, (226, 230, 236, 255), kit.INK)
        c.disc(11.5, 5.5, 1, kit.GREEN)
        c.box(7.4, 9, 8.6, 12, kit.INK)
        c.box(1, 12, 15, 13.2, kit.INK)
    return c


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
    files = {os.path.join(OUT, "%d.png" % code): draw(code).png() for code in CODES}
    files[MANIFEST] = manifest()
    return kit.write_or_check(files, sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
