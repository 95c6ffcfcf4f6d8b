#!/usr/bin/env python3
"""Draws the Summary Report window's pictures: its report entries (11201-11215), the details icon of
its rows (11211), the data-source pictures of the report windows (28022 a run, 28023 a saved
analysis), the filter mark (28024) and the icons of the Charts, Hourly Logins and Organizational
Unit windows. Plain designs of our own; the entries are the picture kit's entry motifs. Standard
library only.

    python3 tools/summary_pictures/make_summary_pictures.py           # writes resources/images/summary/
    python3 tools/summary_pictures/make_summary_pictures.py --check   # exit 1 when a file differs
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "picture_kit"))
import picture_kit as kit  # noqa: E402

OUT = os.path.join(kit.TOP, "resources", "images", "summary")


def details(s=20):
    c = kit.Canvas(s, s)
    m = s / 20.0
    c.ring(8 * m, 8 * m, 4 * m, 6.5 * m, kit.INK)
    c.line(12 * m, 12 * m, 18 * m, 18 * m, 3 * m, kit.INK)
    return c


def source(saved, s=32):
    c = kit.tile(s, False)
    m = s / 32.0
    if saved:
        c.rect(int(8 * m), int(7 * m), int(24 * m), int(25 * m), kit.BLUE)
        c.rect(int(11 * m), int(7 * m), int(21 * m), int(13 * m), kit.WHITE)
    else:
        c.polygon([(11 * m, 8 * m), (25 * m, 16 * m), (11 * m, 24 * m)], kit.GREEN)
    return c


def mark(s=16):
    c = kit.Canvas(s, s)
    c.polygon([(2, 3), (14, 3), (9, 9), (9, 14), (7, 14), (7, 9)], kit.AMBER)
    return c


ENTRIES = {11201: "charts", 11202: "conference", 11203: "plain", 11204: "document", 11205: "plain",
           11206: "folder", 11207: "hourly", 11208: "ip", 11209: "units", 11210: "performance",
           11212: "html", 11213: "plain", 11214: "control", 11215: "users"}


def pictures():
    out = {}
    for number, kind in ENTRIES.items():
        out["%d.png" % number] = kit.entry(kind).png()
    out["11211.png"] = details().png()
    out["28022.png"] = source(False).png()
    out["28023.png"] = source(True).png()
    out["28024.png"] = mark().png()
    out["11235.png"] = kit.entry("charts", 32).png()
    out["11231.png"] = kit.entry("hourly", 32).png()
    out["14246.png"] = kit.entry("units", 32).png()
    return out


def main():
    return kit.write_or_check(kit.files_in(OUT, pictures()), sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
