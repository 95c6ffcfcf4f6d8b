#!/usr/bin/env python3
"""Writes the voice windows' form templates (1012, 1009, 1006, 1016, 1014) and draws the pictures
they name: the detail windows' button icons 14250 to 14256 and the voice windows' icon 11002.
Plain designs of our own, written with the standard library only.

    python3 tools/voice_pictures/make_voice_pictures.py           # writes the templates and images
    python3 tools/voice_pictures/make_voice_pictures.py --check   # exit 1 when a file differs
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "picture_kit"))
import picture_kit as kit  # noqa: E402

TOP = kit.TOP
FORMS = os.path.join(TOP, "resources", "forms")
IMAGES = os.path.join(TOP, "resources", "images", "voice")

# ---- Form templates ------------------------------------------------------------------------

M = 7          # margin
# How a box follows the window's size (Attrs2): its right and bottom edges go with the window's
# (FOLLOW), or it keeps its distance from the bottom (DOWN). Tables and charts take the room.
FOLLOW = 0x5
DOWN = 0x8
TAB = 22       # a tab group's row of tabs, above its tabs' own area
BOTTOM = 31    # the margin above the status bar, which covers the form's last pixels
ROW = 21       # one-line field height
GAP = 4


class Form:
    def __init__(self, fid, width, height, title):
        self.fid, self.width, self.height, self.title = fid, width, height, title
        self.lines = []
        self.depth = 1

    def box(self, cls, bid, rect, attrs=None, attrs2=None, **props):
        pad = "  " * self.depth
        self.lines.append(f"{pad}class {cls}")
        if bid is not None:
            self.lines.append(f"{pad}  ID {bid}")
        self.lines.append(f"{pad}  Bounds {rect[0]} {rect[1]} {rect[2]} {rect[3]}")
        if attrs is not None:
            self.lines.append(f"{pad}  Attrs {attrs:#x}")
        if attrs2 is not None:
            self.lines.append(f"{pad}  Attrs2 {attrs2:#x}")
        for key, value in props.items():
            if isinstance(value, str):
                value = '"' + value + '"'
            self.lines.append(f"{pad}  {key} {value}")

    def open(self):
        self.lines.append("  " * self.depth + "{")
        self.depth += 1

    def close(self):
        self.depth -= 1
        self.lines.append("  " * self.depth + "}")

    def text(self):
        head = [f"template QNft {self.fid}", "version 2", "class CPaneBox",
                f"  Bounds 0 0 {self.width} {self.height}", "  Attrs 0x880", f"  Attrs2 {FOLLOW:#x}", "  FormVersion 3",
                "  codepage 10000", f'  title "{self.title}"', "version 2", "{"]
        return "\n".join(head + self.lines + ["}", "end", ""])


# The boxes a user changes carry Attrs2 0x20 (always editable): their groups are not editable.
def chooser(f, width, left=M, top=M):
    """The file chooser row: caption, choice list 4444 and the fixed name 3333."""
    f.box("CStringField", 1054, (left, top, left + 110, top + ROW), h="Input File Name:")
    mid = left + 114 + (width - M - left - 114) // 2
    f.box("CEnum", 4444, (left + 114, top, mid - GAP, top + ROW), 0x8800, 0x20, hEnums="All Files=0")
    f.box("CStringField", 3333, (mid, top, width - M, top + ROW), 0x8000)


def chart_controls(f, top, colours):
    """The chart options under a chart: "View Chart" (1500), "Show Legend" (1029) and, for the
    two-series charts, the colour fields with their captions."""
    # The group stands clear of the tab frame's left line.
    f.box("CRadioGroup", 1500, (8, top - 10, 198, top + ROW + 8), 0x8000, DOWN, Value=1, h="View Chart")
    f.open()
    f.box("CRadioButton", 1501, (6, 14, 90, 14 + ROW), 0x800, 0x20, State=1, Value=1, h="Actual")
    f.box("CRadioButton", 1502, (96, 14, 184, 14 + ROW), 0x800, 0x20, Value=0, h="Percent")
    f.close()
    f.box("CCheckBox", 1029, (208, top + 4, 328, top + 4 + ROW), 0x800, 0x20 | DOWN, h="Show Legend")
    if colours:
        f.box("CGroup", 1000, (330, top, 560, top + ROW + 8), None, DOWN)
        f.open()
        f.box("CColourField", 3005, (0, 4, 30, 4 + ROW), 0x8800, 0x20, Value=0x2272B7)
        f.box("CStringField", 3006, (34, 4, 110, 4 + ROW), h="Inbound")
        f.box("CColourField", 3011, (116, 4, 146, 4 + ROW), 0x8800, 0x20, Value=0xE6A01E)
        f.box("CStringField", 3012, (150, 4, 230, 4 + ROW), h="Outbound")
        f.close()


def form_1012():
    w, h = 660, 610
    f = Form(1012, w, h, "Voice Stats Report")
    chooser(f, w)
    y = M + ROW + GAP + 3
    f.box("CStringField", 2001, (M, y, M + 110, y + ROW), h="Inbound Calls:")
    f.box("CStringField", 1007, (M + 114, y, M + 214, y + ROW), 0x8000)
    f.box("CStringField", 2002, (M + 230, y, M + 340, y + ROW), h="Outbound Calls:")
    f.box("CStringField", 1009, (M + 344, y, M + 444, y + ROW), 0x8000)
    y += ROW + GAP + 3
    f.box("CBlobField", 1002, (M, y, w - M, y + 320), 0x8000, FOLLOW)
    y += 320 + GAP
    # The chart's options, one row: the choices, the legend, the two colours and their captions.
    f.box("CRadioGroup", 1500, (M, y, M + 190, y + ROW + 18), 0x8000, DOWN, Value=1, h="View Chart")
    f.open()
    f.box("CRadioButton", 1501, (6, 14, 90, 14 + ROW), 0x800, 0x20, State=1, Value=1, h="Actual")
    f.box("CRadioButton", 1502, (96, 14, 184, 14 + ROW), 0x800, 0x20, Value=0, h="Percent")
    f.close()
    f.box("CCheckBox", 1029, (M + 200, y + 4, M + 320, y + 4 + ROW), 0x800, 0x20 | DOWN, h="Show Legend")
    f.box("CColourField", 3005, (M + 330, y + 4, M + 360, y + 4 + ROW), 0x8800, 0x20 | DOWN, Value=0x2272B7)
    f.box("CStringField", 1000, (M + 364, y + 4, M + 440, y + 4 + ROW), None, DOWN, h="Inbound")
    f.box("CColourField", 3011, (M + 450, y + 4, M + 480, y + 4 + ROW), 0x8800, 0x20 | DOWN, Value=0xE6A01E)
    f.box("CStringField", 1006, (M + 484, y + 4, M + 560, y + 4 + ROW), None, DOWN, h="Outbound")
    y += ROW + 18 + GAP + 3
    # The three command groups' panels, one over the other; the first is shown.
    panels = [
        (2103, 2110, [(2216, 2217, 14252, "Calls In/Out"), (2218, 2219, 14251, "Inbound Calls"),
                      (1014, 1015, 14250, "Outbound Calls")]),
        (2102, 2120, [(2214, 2215, 14254, "Inbound Channels"), (2220, 2221, 14255, "Outbound Channels")]),
        (2100, 2130, [(2200, 2201, 14256, "User Details"), (2202, 2203, 14253, "User's DN")]),
    ]
    for n, (panel, first_tab, buttons) in enumerate(panels):
        f.box("CGroup", panel, (M, y, w - M, h - BOTTOM), None if n == 0 else 0x180, DOWN)
        f.open()
        for k, (cmd, caption) in enumerate([(7105, "Calls In/Out"), (7106, "Channels In/Out"), (7107, "User Details")]):
            f.box("CButton", first_tab + k, (4 + k * 114, 4, 4 + k * 114 + 110, 4 + 23), Cmd=cmd, h=caption)
        for k, (icon, label, code, caption) in enumerate(buttons):
            x = 4 + k * 150
            f.box("CIconField", icon, (x + 51, 34, x + 51 + 40, 34 + 40), ResourceID=code)
            f.box("CStringField", label, (x, 78, x + 142, 78 + ROW), 0x800000, h=caption)
        f.close()
    return f


def form_1009():
    w, h = 640, 530
    f = Form(1009, w, h, "VSInOutBounds Report")
    chooser(f, w)
    top = M + ROW + GAP + 3
    f.box("CMainTabGroup", 1039, (M, top, w - M, h - BOTTOM), attrs2=FOLLOW)
    f.open()
    inner = (0, 0, w - 2 * M, h - BOTTOM - top - TAB)
    body = (6, 6, inner[2] - 6, inner[3] - 6)
    f.box("CSingleTabGroup", 5000, inner, None, FOLLOW, hTabTitle="Chart")
    f.open()
    f.box("CBlobField", 1041, (body[0], body[1], body[2], body[3] - 44), 0x8000, FOLLOW)
    chart_controls(f, body[3] - 38, True)
    f.close()
    f.box("CSingleTabGroup", 5001, inner, None, FOLLOW, hTabTitle="Table")
    f.open()
    f.box("CRectField", 1043, body, 0x100, FOLLOW)
    # The panes over these places are told apart by their corners: each starts a pixel lower.
    f.box("CRectField", 1002, (body[0], body[1] + 1, body[2], body[3]), 0x100, FOLLOW)
    f.close()
    f.box("CSingleTabGroup", 5002, inner, None, FOLLOW, hTabTitle="User ID's")
    f.open()
    f.box("CRectField", 1045, (body[0], body[1] + 2, body[2], body[3]), 0x100, FOLLOW)
    f.close()
    f.close()
    return f


def form_1006():
    w, h = 700, 530
    f = Form(1006, w, h, "VSInOutChannel Report")
    chooser(f, w - 140)
    f.box("CStringField", 1001, (w - 133, M, w - 83, M + ROW), h="Port:")
    f.box("CLongField", 1000, (w - 79, M, w - M, M + ROW), 0x8000, Value=-1)
    top = M + ROW + GAP + 3
    f.box("CTitledBox", 1046, (M, top, M + 150, h - BOTTOM), None, 0x4, h="Inbound")
    f.box("CRectField", 1053, (M + 6, top + 20, M + 144, h - BOTTOM - 6), 0x100, 0x4)
    f.box("CMainTabGroup", 1048, (M + 154, top, w - M, h - BOTTOM), attrs2=FOLLOW)
    f.open()
    inner = (0, 0, w - 2 * M - 154, h - BOTTOM - top - TAB)
    body = (6, 6, inner[2] - 6, inner[3] - 6)
    f.box("CSingleTabGroup", 5000, inner, None, FOLLOW, hTabTitle=" Chart ")
    f.open()
    f.box("CBlobField", 1050, (body[0], body[1], body[2], body[3] - 44), 0x8000, FOLLOW)
    chart_controls(f, body[3] - 38, False)
    f.close()
    f.box("CSingleTabGroup", 5001, inner, None, FOLLOW, hTabTitle=" Hourly Table ")
    f.open()
    f.box("CRectField", 1052, body, 0x100, FOLLOW)
    f.close()
    f.close()
    return f


def form_1016():
    w, h = 700, 500
    f = Form(1016, w, h, "VSInOutUserID Report")
    chooser(f, w)
    top = M + ROW + GAP + 3
    f.box("CMainTabGroup", 1039, (M, top, w - M, h - BOTTOM), attrs2=FOLLOW)
    f.open()
    inner = (0, 0, w - 2 * M, h - BOTTOM - top - TAB)
    body = (6, 6, inner[2] - 6, inner[3] - 6)
    f.box("CSingleTabGroup", 5000, inner, None, FOLLOW, hTabTitle=" Inbound Calls ")
    f.open()
    f.box("CRectField", 1043, body, 0x100, FOLLOW)
    f.close()
    f.box("CSingleTabGroup", 5001, inner, None, FOLLOW, hTabTitle=" Outbound Calls ")
    f.open()
    f.box("CRectField", 1045, (body[0], body[1] + 1, body[2], body[3]), 0x100, FOLLOW)
    f.close()
    f.close()
    return f


def form_1014():
    """The User Activity window's form, which the voice User DN window shares: the banner
    ('PNGf' 1011) beside the chooser, and the frame 1500 around the table's place 1038."""
    w, h = 520, 460
    f = Form(1014, w, h, "User Activity")
    banner = 60
    f.box("CBlobField", 1002, (M, M, M + banner, M + banner), ResType=0x504E4766, ResourceID=1011)
    chooser(f, w, M + banner + 13, M + (banner - ROW) // 2)
    top = M + banner + GAP + 3
    f.box("CRadioGroup", 1500, (M, top, w - M, h - BOTTOM), 0x800, FOLLOW)
    f.open()
    f.box("CRectField", 1038, (6, 6, w - 3 * M + 1, h - BOTTOM - top - 6), 0x100, FOLLOW)
    f.close()
    return f


def templates():
    return {os.path.join(FORMS, f"{f.fid}.qnft"): f.text().encode()
            for f in (form_1012(), form_1009(), form_1006(), form_1016(), form_1014())}


# ---- Pictures --------------------------------------------------------------------------------

INK, BLUE, GREEN, AMBER, EDGE = kit.INK, kit.BLUE, kit.GREEN, kit.AMBER, kit.GREY
FACE = (236, 240, 246, 255)  # the voice tiles' face, lighter than the desktop's


def arrow(c, x0, y0, x1, y1, colour):
    """A stroke with a head of two strokes at (x1, y1)."""
    c.line(x0, y0, x1, y1, 3, colour)
    dx, dy = x1 - x0, y1 - y0
    n = (dx * dx + dy * dy) ** 0.5 or 1
    ux, uy = dx / n, dy / n
    for side in (1, -1):
        c.line(x1, y1, x1 - 6 * ux + side * 5 * uy, y1 - 6 * uy - side * 5 * ux, 3, colour)


def tile():
    """A light rounded tile with a grey edge, 40 by 40."""
    c = kit.Canvas(40, 40)
    c.fill(lambda x, y: 2 <= x < 38 and 2 <= y < 38 and not ((x < 6 or x >= 34) and (y < 6 or y >= 34)), EDGE)
    c.fill(lambda x, y: 3 <= x < 37 and 3 <= y < 37 and not ((x < 6 or x >= 34) and (y < 6 or y >= 34)), FACE)
    return c


def handset(c, x, y, colour):
    """A telephone handset lying across (x, y) to (x + 16, y + 8)."""
    c.line(x + 3, y + 3, x + 13, y + 3, 4, colour)
    c.disc(x + 3, y + 6, 3.2, colour)
    c.disc(x + 13, y + 6, 3.2, colour)


def person(c, x, colour):
    c.disc(x, 15, 4.5, colour)
    c.fill(lambda px, py: py >= 22 and py < 32 and (px - x) ** 2 / 64.0 + (py - 32) ** 2 / 100.0 <= 1, colour)


def icon(code):
    c = tile()
    if code == 14250:     # Outbound Calls: a handset, an arrow going out
        handset(c, 6, 22, INK)
        arrow(c, 18, 20, 32, 8, AMBER)
    elif code == 14251:   # Inbound Calls: an arrow coming in
        handset(c, 6, 22, INK)
        arrow(c, 32, 8, 20, 20, BLUE)
    elif code == 14252:   # Calls In/Out: both
        handset(c, 12, 24, INK)
        arrow(c, 8, 18, 8, 6, AMBER)
        arrow(c, 32, 6, 32, 18, BLUE)
    elif code in (14254, 14255):  # Channels: ports side by side, the direction's arrow
        for k in range(4):
            c.rect(7 + k * 7, 22, 12 + k * 7, 32, INK)
        if code == 14254:
            arrow(c, 20, 6, 20, 18, BLUE)
        else:
            arrow(c, 20, 18, 20, 6, AMBER)
    elif code == 14256:   # User Details: a person and lines of calls
        person(c, 12, BLUE)
        for k in range(3):
            c.line(22, 11 + k * 7, 33, 11 + k * 7, 3, INK)
    elif code == 14253:   # User DN: two people
        person(c, 13, BLUE)
        person(c, 27, GREEN)
    elif code == 11002:   # The voice windows' icon: a handset in a tile
        handset(c, 12, 16, BLUE)
        c.line(10, 30, 30, 30, 3, INK)
    return c.png()


ICONS = [14250, 14251, 14252, 14253, 14254, 14255, 14256, 11002]


def manifest():
    lines = ["# The voice windows' pictures, drawn by tools/voice_pictures/make_voice_pictures.py: the",
             "# detail windows' button icons (their codes) and the voice windows' icon."]
    lines += [f"'PNGi' {code} images/voice/{code}.png" for code in ICONS]
    return ("\n".join(lines) + "\n").encode()


def pictures():
    files = {os.path.join(IMAGES, f"{code}.png"): icon(code) for code in ICONS}
    files[os.path.join(TOP, "resources", "raw", "voice.txt")] = manifest()
    return files


def main():
    files = templates()
    files.update(pictures())
    return kit.write_or_check(files, sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
