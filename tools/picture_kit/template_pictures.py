#!/usr/bin/env python3
"""Checks that every picture the form and tool-bar templates name is one the program's resource
lists hold, so that no box or tool button is drawn empty: a tool button shows its ResourceID, or
without one its command + 11000 ('PNGi'); a picture box with ResType 'PNGf' shows that 'PNGf', any
other box with a ResourceID that 'PNGi'. The buttons that open the Settings window show a settings
picture. Standard library only.

    python3 tools/picture_kit/template_pictures.py   # exit 1, naming each box, when one is missing
"""
import glob
import os
import re
import sys

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RESOURCES = os.path.join(TOP, "resources")
PNGF = 0x504E4766

# The palette's own bar shows its commands as words only: its buttons have no pictures.
WORDS_ONLY_BARS = {11098}
# The commands that open the Settings window, and the pictures a button for them may show: the
# tool bars' settings picture, or the one the web tool bar names for its own look.
SETTINGS_COMMANDS = {2, 276}
SETTINGS_PICTURES = {11276, 14290}


def listed_pictures():
    """{'PNGi': ids, 'PNGf': ids} of the resource lists (raw.txt and raw/*.txt)."""
    out = {"PNGi": set(), "PNGf": set()}
    for path in [os.path.join(RESOURCES, "raw.txt")] + sorted(glob.glob(os.path.join(RESOURCES, "raw", "*.txt"))):
        with open(path, encoding="utf-8") as f:
            for kind, number in re.findall(r"^'?(PNGi|PNGf)'? (\d+) ", f.read(), re.M):
                out[kind].add(int(number))
    return out


def boxes(path):
    """(template id, class, box text) of every box of a template file."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    template = int(re.search(r"template QN(?:ft|tb) (\d+)", text).group(1))
    return [(template, block.split("\n", 1)[0].strip(), block) for block in re.split(r"\n\s*class ", text)[1:]]


def field(block, key):
    m = re.search(r"\n\s*%s (0x[0-9a-fA-F]+|-?\d+)" % key, block)
    return int(m.group(1), 0) if m else None


def tool_buttons():
    """(bar, caption, command, picture) of every tool button."""
    out = []
    for path in sorted(glob.glob(os.path.join(RESOURCES, "toolbars", "*.qntb"))):
        for bar, cls, block in boxes(path):
            if cls != "CButton":
                continue
            cmd = field(block, "Cmd") or 0
            caption = re.search(r'\n\s*h "([^"]*)"', block)
            out.append((bar, caption.group(1) if caption else "", cmd, field(block, "ResourceID") or cmd + 11000))
    return out


def form_pictures():
    """(form, class, box id, kind, picture) of every form box that names a picture."""
    out = []
    for path in sorted(glob.glob(os.path.join(RESOURCES, "forms", "*.qnft"))):
        for form, cls, block in boxes(path):
            picture = field(block, "ResourceID")
            if not picture:
                continue
            kind = "PNGf" if field(block, "ResType") == PNGF else "PNGi"
            out.append((form, cls, field(block, "ID"), kind, picture))
    return out


def problems():
    listed = listed_pictures()
    out = []
    for bar, caption, cmd, picture in tool_buttons():
        if bar in WORDS_ONLY_BARS:
            continue
        if picture not in listed["PNGi"]:
            out.append("tool bar %d, \"%s\": no 'PNGi' %d" % (bar, caption, picture))
        elif cmd in SETTINGS_COMMANDS and picture not in SETTINGS_PICTURES:
            out.append("tool bar %d, \"%s\": picture %d is not a settings picture" % (bar, caption, picture))
    for form, cls, box, kind, picture in form_pictures():
        if picture not in listed[kind]:
            out.append("form %d, %s %s: no '%s' %d" % (form, cls, box, kind, picture))
    return out


def main():
    found = problems()
    for line in found:
        print(line, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
