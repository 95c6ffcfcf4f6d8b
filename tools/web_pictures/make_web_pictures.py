#!/usr/bin/env python3
"""Draws the web windows' pictures and writes their resource list: the 17 view selectors of the Web
Stats and Web Host Details windows, the "Detail" button's picture, the domain link picture of the
WebIP Details window and the buttons of the web tool bar (11108): Settings, Close and Exit.
Plain designs of our own: a coloured tile with a white motif, on the picture kit's canvas.

    python3 tools/web_pictures/make_web_pictures.py           # writes resources/images/web/ and the list
    python3 tools/web_pictures/make_web_pictures.py --check   # exit 1 when a file differs
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "picture_kit"))
import picture_kit as kit  # noqa: E402

OUT = os.path.join(kit.TOP, "resources", "images", "web")
MANIFEST = os.path.join(kit.TOP, "resources", "raw", "web_windows.txt")
SIZE = 32
CLEAR = kit.CLEAR
WHITE = kit.WHITE

# id: (tile colour, motif)
PICTURES = {
    23004: ((34, 114, 183), "summary"),   # Summary
    23064: ((46, 150, 80), "globe"),      # Host Sites
    13518: ((120, 80, 170), "window"),    # OS
    14212: ((196, 54, 48), "dots"),       # IP Address
    # Location's view is known by 14252, the voice windows' Calls In/Out picture; its selector
    # shows a picture of its own.
    23066: ((30, 140, 160), "pin"),       # Location
    13516: ((230, 140, 30), "globe"),     # Browsers
    24086: ((90, 120, 60), "phone"),      # PDA Browsers
    23065: ((110, 110, 120), "robot"),    # Robots
    69: ((34, 114, 183), "page"),         # URLs
    14208: ((46, 150, 80), "arrow"),      # Referrals
    23025: ((30, 140, 160), "enter"),     # Entry Pages
    13401: ((196, 54, 48), "leave"),      # Exit Pages
    23042: ((230, 140, 30), "bars"),      # Day
    23055: ((120, 80, 170), "bars"),      # Week
    14248: ((34, 114, 183), "bars"),      # Month
    23056: ((46, 150, 80), "house"),      # Home Pages
    14338: ((110, 110, 120), "person"),   # User Info.
    14230: ((34, 114, 183), "lines"),     # Detail
    14231: ((30, 140, 160), "arrow"),     # domain link
    14290: ((110, 110, 120), "gear"),     # tool bar: Settings
    14291: ((196, 54, 48), "cross"),      # tool bar: Close
    14292: ((230, 140, 30), "leave"),     # tool bar: Exit
}


def draw(colour, motif):
    c = kit.Canvas(SIZE, SIZE)
    tile = colour + (255,)

    def rect(x0, y0, x1, y1, col=WHITE):
        c.rect(x0, y0, x1, y1, col)

    def disc(cx, cy, r, col=WHITE, r0=None):
        """A disc, or with r0 the ring between r0 and r."""
        if r0 is None:
            c.disc(cx, cy, r, col)
        else:
            c.ring(cx, cy, r0, r, col)

    # The tile: rounded corners of radius 4.
    for y in range(1, SIZE - 1):
        for x in range(1, SIZE - 1):
            cx = min(max(x, 5), SIZE - 6)
            cy = min(max(y, 5), SIZE - 6)
            if (x - cx) ** 2 + (y - cy) ** 2 <= 16:
                c.put(x, y, tile)
    if motif == "summary":
        for i in range(3):
            rect(8, 9 + 5 * i, 24, 11 + 5 * i)
    elif motif == "globe":
        disc(16, 16, 9, WHITE, 7)
        rect(15, 7, 17, 25)
        rect(7, 15, 25, 17)
    elif motif == "window":
        rect(7, 8, 25, 24)
        rect(9, 12, 23, 22, tile)
    elif motif == "dots":
        for x in (10, 16, 22):
            disc(x, 16, 2.5)
    elif motif == "pin":
        # A map pin standing on the ground's outline.
        def ellipse(x, y, rx, ry):
            return ((x - 16) / rx) ** 2 + ((y - 24.5) / ry) ** 2 <= 1
        c.fill(lambda x, y: ellipse(x, y, 9, 3.2) and not ellipse(x, y, 7, 1.8), WHITE)
        disc(16, 11, 6.5, tile)
        for y in range(16, 25):
            w = (25 - y) // 2 + 1
            rect(16 - w, y, 16 + w + 1, y + 1, tile)
        disc(16, 11, 5.5)
        disc(16, 11, 2.6, tile)
        for y in range(16, 24):
            w = (24 - y) // 2
            rect(16 - w, y, 16 + w + 1, y + 1)
    elif motif == "phone":
        rect(11, 6, 21, 26)
        rect(13, 9, 19, 20, tile)
    elif motif == "robot":
        rect(9, 10, 23, 22)
        disc(13, 15, 2, tile)
        disc(19, 15, 2, tile)
        rect(15, 6, 17, 10)
    elif motif == "page":
        rect(9, 6, 23, 26)
        for i in range(4):
            rect(11, 10 + 4 * i, 21, 11 + 4 * i, tile)
    elif motif == "arrow":
        rect(7, 15, 20, 18)
        for i in range(7):
            rect(19 + i, 10 + i, 20 + i, 23 - i)
    elif motif == "enter":
        rect(18, 7, 25, 25)
        rect(6, 15, 16, 18)
        for i in range(5):
            rect(14 + i, 11 + i, 15 + i, 22 - i)
    elif motif == "leave":
        rect(7, 7, 14, 25)
        rect(14, 15, 22, 18)
        for i in range(5):
            rect(21 + i, 11 + i, 22 + i, 22 - i)
    elif motif == "bars":
        for i, h in enumerate((8, 14, 10, 17)):
            rect(7 + 5 * i, 25 - h, 10 + 5 * i, 25)
    elif motif == "house":
        for i in range(9):
            rect(16 - i, 7 + i, 17 + i, 8 + i)
        rect(10, 16, 23, 25)
        rect(14, 19, 18, 25, tile)
    elif motif == "person":
        disc(16, 11, 4)
        disc(16, 25, 8)
        rect(0, 27, SIZE, SIZE, CLEAR)
        rect(2, 27, 30, 30, tile)
    elif motif == "gear":
        for i in range(8):
            # eight teeth around a ring
            dx, dy = [(0, -1), (1, -1), (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1)][i]
            cx, cy = 16 + dx * 8, 16 + dy * 8
            if dx and dy:
                cx, cy = 16 + dx * 6, 16 + dy * 6
            rect(cx - 2, cy - 2, cx + 2, cy + 2)
        disc(16, 16, 7)
        disc(16, 16, 3, tile)
    elif motif == "cross":
        for i in range(14):
            rect(9 + i, 9 + i, 11 + i, 11 + i)
            rect(21 - i, 9 + i, 23 - i, 11 + i)
    elif motif == "lines":
        for i in range(4):
            rect(8, 8 + 5 * i, 24 - 3 * (i % 2), 10 + 5 * i)
    return c.png()


def manifest():
    lines = ["# The web windows' pictures, drawn by tools/web_pictures/make_web_pictures.py: the 17 view",
             "# selectors (Location's own, 23066), the \"Detail\" button (14230), the domain link (14231) and",
             "# the web tool bar's Settings, Close and Exit buttons (14290 to 14292)."]
    lines += ["'PNGi' %d images/web/%d.png" % (pid, pid) for pid in sorted(PICTURES)]
    return ("\n".join(lines) + "\n").encode()


def main():
    files = {os.path.join(OUT, "%d.png" % pid): draw(colour, motif) for pid, (colour, motif) in PICTURES.items()}
    files[MANIFEST] = manifest()
    return kit.write_or_check(files, sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
