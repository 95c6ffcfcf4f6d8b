#!/usr/bin/env python3
"""Draws the drill-down windows' pictures: the icon of each statistics-log event (14300-14340, also
the Activity Detail window's icon; 14338 is the web windows' own and stays theirs), the icons of the
Conference, Folder, Document and User Activity windows (11171, 11140, 11128, 11233) and the banner
of their forms ('PNGf' 1011). Plain designs of our own; the windows' icons are the picture kit's
entry motifs. Standard library only.

    python3 tools/drill_down_pictures/make_drill_down_pictures.py           # writes resources/images/drill_down/
    python3 tools/drill_down_pictures/make_drill_down_pictures.py --check   # exit 1 when a file differs
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "picture_kit"))
import picture_kit as kit  # noqa: E402

OUT = os.path.join(kit.TOP, "resources", "images", "drill_down")

# Event numbers whose icon another set of pictures already provides.
TAKEN = {39}
# Colours by kind of event: sessions, messages, transfers, containers, administration.
SESSION = {1, 2, 3, 10, 13, 24, 30}
MESSAGE = {6, 8, 9, 15, 17, 20, 21, 22, 41}
TRANSFER = {7, 14, 16, 31}
CONTAINER = {4, 5, 18, 27, 28, 32, 33, 34, 37, 38}


def colour_of(n):
    if n in SESSION:
        return kit.BLUE
    if n in MESSAGE:
        return kit.GREEN
    if n in TRANSFER:
        return kit.AMBER
    if n in CONTAINER:
        return kit.PURPLE
    return kit.RED


def event_icon(n, size=32):
    """A disc of the event's kind with the event number as a row of marks (tens as bars, units as
    dots), so that every event has a picture of its own."""
    c = kit.tile(size, False)
    m = size / 32.0
    c.disc(16 * m, 13 * m, 9 * m, colour_of(n))
    c.ring(16 * m, 13 * m, 8 * m, 10 * m, kit.INK)
    tens, units = divmod(n, 10)
    x = 5
    for _ in range(tens):
        c.rect(int(x * m), int(25 * m), int((x + 2) * m), int(30 * m), kit.INK)
        x += 3
    for _ in range(units):
        c.rect(int(x * m), int(27 * m), int((x + 2) * m), int(29 * m), kit.INK)
        x += 2.4
    return c


def banner(size=60):
    c = kit.tile(size, False)
    kit.bars(c, size, kit.TEAL)
    return c


def pictures():
    out = {}
    for n in range(1, 42):
        if n not in TAKEN:
            out["%d.png" % (14299 + n)] = event_icon(n).png()
    out["11171.png"] = kit.entry("conference", 32).png()
    out["11140.png"] = kit.entry("folder", 32).png()
    out["11128.png"] = kit.entry("document", 32).png()
    out["11233.png"] = kit.entry("users", 32).png()
    out["banner1011.png"] = banner().png()
    return out


def main():
    return kit.write_or_check(kit.files_in(OUT, pictures()), sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
