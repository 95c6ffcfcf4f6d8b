#!/usr/bin/env python3
"""Writes the templates of the Live Stats window (form 1005) and its tool bar 11109, and of the IP
Address Activity window (form 1015, its country rows 11014), laid out in the
program's one look: 7-pixel margins, 4-pixel gaps, buttons 75x23 (wider where the text asks), fields
21 high, labels left of their fields. The boxes are many and regular, so they are drawn from tables
here rather than by hand. Standard library only.

    python3 tools/stats_windows/make_stats_forms.py           # writes resources/forms, resources/toolbars
    python3 tools/stats_windows/make_stats_forms.py --check   # exit 1 when a file differs
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "picture_kit"))
import picture_kit as kit  # noqa: E402
from form_text import TemplateText  # noqa: E402

M = 7  # margin
G = 4  # gap
H = 21  # field height
BH = 23  # button height


# Attribute bits of the templates: 0x800 framed value, 0x8000 shown as a field, 0x100 starts
# disabled (not shown), 0x80 the form's own.
FRAMED = 0x8800
OFF = 0x100

# The access methods in the window's order: label, login count box, gauge box.
METHODS = [
    ("Quillane", 1039, 1100), ("HTTP", 1041, 1102), ("Voice", 1040, 1101), ("POP3", 1042, 1103),
    ("IMAP4", 1043, 1104), ("SMTP", 1071, 1105), ("NNTP", 1073, 1106), ("FTP", 1075, 1107),
    ("CIFS", 1078, 1110), ("Finger", 1045, 1047), ("LDAP", 1050, 1052), ("Gateway", 1069, 1108),
    ("TOTAL", 1077, 1109),
]
BUTTON_NAMES = [m[0] for m in METHODS[:12]] + ["All"]

SERVER_COUNTERS = [
    ("Server Version:", 1037), ("Build Number:", 1038), ("Number of Network Connections", 1049),
    ("Task Load", 1132), ("Disk Load", 1076), ("ServerLoad", 1085), ("Open Files", 1087),
    ("Audit Progress", 1089), ("Messages Delivered", 1091), ("Messages Awaiting", 1093),
    ("Available Memory", 1095), ("Available Space", 1097), ("Disk Response Time", 1099),
    ("Response Time", 1112), ("Number of Disk Operations", 1115), ("Number of Remote Session", 1116),
]

EVENTS = [
    "AddUser", "Approve", "Attach", "AutoReg", "ChangeUser", "Close", "CommLinkFail", "ConfCreate", "ConfDelete",
    "ConfDelivery", "ConfItemDel", "ConfPermissions", "ConfSubscribe", "Control", "Create", "DeleteUser",
    "Directory", "Download", "EditPermissions", "FoldCreate", "FoldDelete", "GetInfo", "History", "Login",
    "LoginFail", "Logout", "MsgDelete", "MsgDelivery", "MsgForward", "MsgReply", "Open", "OpenDeskTop",
    "Password", "PrivateChat", "PublicChat", "Resume", "SaveAttach", "Search", "Spam", "Upload", "WhosOnline",
]

WIDTH = 640
TAB_TOP = 94
PAGE_W = WIDTH - 2 * M - 7
PAGE_H = 330
TAB_BOTTOM = TAB_TOP + PAGE_H + 26
DETAILS_TOP = TAB_BOTTOM + G + 3
DETAILS_H = 54


def method_buttons(o, first):
    """The thirteen method buttons of the Hourly and Chart pages, one column at the left."""
    for i, name in enumerate(BUTTON_NAMES):
        y = 8 + i * (BH + 1)
        o.box("CButton", first + i, 8, y, 83, y + BH, h=name)


def live_stats_form():
    o = TemplateText()
    o.begin_form(1005, WIDTH, DETAILS_TOP + DETAILS_H + M, "Live Stats")
    # Input file location.
    o.box("CGroup", 1004, M, M, WIDTH - M, M + 50)
    o.open()
    o.box("CTitledBox", 1006, 0, 0, WIDTH - 2 * M, 50, h="Input File Location")
    o.box("CStringField", 1080, 10, 19, WIDTH - 2 * M - 95, 19 + H, Attrs=FRAMED)
    o.box("CButton", 1007, WIDTH - 2 * M - 85, 18, WIDTH - 2 * M - 10, 18 + BH, Cmd=7070, h="Browse...")
    o.close()
    # The processing buttons and the details switch.
    y = M + 50 + 7
    o.box("CButton", 1001, M, y, M + 160, y + BH, Attrs=0x800 | OFF, Cmd=2027, h="Continue File Processing")
    o.box("CButton", 1002, M + 164, y, M + 324, y + BH, Attrs=0x800 | OFF, Cmd=2028, h="Pause File Processing")
    o.box("CButton", 1003, M + 328, y, M + 488, y + BH, Attrs=0x800 | OFF, Cmd=2029, h="Stop File Processing")
    # The reader's activity picture; at rest it shows the waiting one.
    o.box("CIconField", 1613, M + 496, y + 3, M + 512, y + 19, ResourceID=LIVE_WAITING)
    o.box("CButton", 1501, WIDTH - M - 75, y, WIDTH - M, y + BH, Attrs=0x800 | OFF, h="<< Details")
    o.box("CButton", 1500, WIDTH - M - 75, y, WIDTH - M, y + BH, Attrs=0x800, h="Details >>")
    # The tabs.
    o.box("CMainTabGroup", 1014, M, TAB_TOP, WIDTH - M, TAB_BOTTOM)
    o.open()
    summary_page(o)
    performance_page(o)
    control_page(o)
    hourly_page(o)
    chart_page(o)
    o.close()
    # Progress details, shown by "Details >>".
    o.box("CGroup", 1005, M, DETAILS_TOP, WIDTH - M, DETAILS_TOP + DETAILS_H, Attrs=OFF)
    o.open()
    o.box("CTitledBox", 1008, 0, 0, WIDTH - 2 * M, DETAILS_H, h="Progress")
    half = (WIDTH - 2 * M) // 2
    for col, ((label, lid), (value, vid)) in enumerate(
            [(("Bytes Processed:", 1019), ("", 1018)), (("Time Started:", 1023), ("", 1022))]):
        x = 10 + col * half
        o.box("CStringField", lid, x, 8, x + 100, 8 + H, h=label)
        o.box("CStringField", vid, x + 104, 8, x + half - 14, 8 + H, Attrs=FRAMED)
    for col, ((label, lid), (value, vid)) in enumerate(
            [(("Num Of Line:", 1024), ("", 1010)), (("Runing:", 1026), ("", 1028))]):
        x = 10 + col * half
        o.box("CStringField", lid, x, 31, x + 100, 31 + H, h=label)
        o.box("CStringField", vid, x + 104, 31, x + half - 14, 31 + H, Attrs=FRAMED)
    o.close()
    o.end()
    return o.text()


def page(o, bid, title):
    o.box("CSingleTabGroup", bid, 0, 0, PAGE_W, PAGE_H, hTabTitle=title)
    o.open()


# Each method's row shows its report window's icon; the last row, the sum over all methods, its own.
METHOD_ICONS = [11237, 11241, 11240, 11242, 11243, 11244, 11245, 11239, 11255, 11238, 9418, 11246, 14201]
LIVE_WAITING = 14200


def summary_page(o):
    page(o, 5000, " Summary ")
    o.box("CGroup", 1000, 2, 2, PAGE_W, PAGE_H)  # two pixels inside the tab frame's line
    o.open()
    o.box("CStringField", 1999, 32, 4, 130, 4 + H, h="Summary")
    o.box("CStringField", 1998, 134, 4, 224, 4 + H, h="Logins")
    for i, (label, count, gauge) in enumerate(METHODS):
        y = 4 + (i + 1) * (H + 2)
        o.box("CIconField", 2000 + i, 10, y + 2, 26, y + 18, ResourceID=METHOD_ICONS[i])
        o.box("CStringField", 2013 + i, 32, y, 130, y + H, h=label)
        o.box("CStringField", count, 134, y, 224, y + H, Attrs=FRAMED)
        o.box("CGauge", gauge, 232, y + 3, PAGE_W - 12, y + H - 3, Value=0, Min=0, Max=0)
    o.close()
    o.close()


def performance_page(o):
    page(o, 5004, " Performance ")
    o.box("CGroup", 1029, 2, 2, PAGE_W, PAGE_H)
    o.open()
    o.box("CTitledBox", 1030, 4, 4, PAGE_W - 4, PAGE_H - 4, h=" Server Performance Details ")
    half = (PAGE_W - 8) // 2
    for i, (label, bid) in enumerate(SERVER_COUNTERS):
        col, row = divmod(i, 8)
        x = 14 + col * half
        y = 24 + row * (H + 4)
        o.box("CStringField", 4000 + i, x, y, x + 180, y + H, h=label)
        o.box("CStringField", bid, x + 184, y, x + half - 20, y + H, Attrs=FRAMED)
    o.close()
    o.close()


def control_page(o):
    page(o, 5001, " Statistics Control ")
    o.box("CGroup", 1015, 2, 2, PAGE_W, PAGE_H)
    o.open()
    o.box("CTitledBox", 1031, 4, 4, PAGE_W - 4, PAGE_H - 4, h="Statistics Control")
    third = (PAGE_W - 8) // 3
    for i, name in enumerate(EVENTS):
        col, row = divmod(i, 14)
        x = 12 + col * third
        y = 20 + row * H
        o.box("CStringField", 6100 + i, x, y, x + 108, y + H - 1, h=name)
        o.box("CStringField", 6000 + i, x + 110, y, x + third - 12, y + H - 1, Attrs=FRAMED)
    o.close()
    o.close()


def hourly_page(o):
    page(o, 5002, " Hourly ")
    method_buttons(o, 3000)
    o.box("CGroup", 1016, 91, 4, PAGE_W - 4, PAGE_H - 4)
    o.open()
    o.box("CTitledBox", 1017, 0, 0, PAGE_W - 95, PAGE_H - 8, h="Hourly Table")
    o.box("CBox", 1011, 8, 18, PAGE_W - 103, PAGE_H - 16)
    o.close()
    o.close()


def chart_page(o):
    page(o, 5003, " Chart ")
    method_buttons(o, 3025)
    o.box("CGroup", 1013, 91, 4, PAGE_W - 4, PAGE_H - 4)
    o.open()
    o.box("CTitledBox", 1032, 0, 0, PAGE_W - 95, PAGE_H - 8, h="Hourly Chart")
    o.box("CBlobField", 1012, 50, 14, 450, 314)
    o.close()
    o.close()


def tool_bar_11109():
    o = TemplateText()
    o.line("template QNtb 11109")
    o.line("version 2")
    o.box("CPaneBox", None, 0, 0, 300, 56, Attrs=0x880, FormVersion=2, codepage=10000, title="common Tool bar")
    o.line("position -1")
    o.line("flags 0x159")
    o.line("@31:2 4")
    o.line("@29:2 0")
    o.line("version 2")
    o.open()
    x = 4
    for bid, (cmd, label, width) in enumerate([(7108, "Vazozaza", 72), (276, "Setting", 60), (4, "Close", 48),
                                                (1, "Exit", 48)], start=1000):
        o.box("CButton", bid, x, 4, x + width, 52, Cmd=cmd, h=label, BtnTextPosition=1, TBBOptions=1)
        x += width + 1
    o.end()
    return o.text()


IP_W = 640
IP_H = 470


def ip_activity_form():
    o = TemplateText()
    o.begin_form(1015, IP_W, IP_H, "IP Activity")
    o.box("CStringField", 1005, M, M, M + 100, M + H, h="Input File Name:")
    o.box("CEnum", 4444, M + 104, M, M + 364, M + H, Attrs=FRAMED)
    o.box("CStringField", 3333, M + 104, M, M + 364, M + H, Attrs=FRAMED | OFF)
    o.box("CCheckBox", 1002, M + 376, M, M + 516, M + H, h="IP Reverse Lookup")
    # The look-up icon beside its switch, the country data's icon before the data-source picture.
    o.box("CIconField", 1000, M + 522, M + 2, M + 538, M + 18, ResourceID=23050)
    o.box("CIconField", 1001, IP_W - M - 56, M + 2, IP_W - M - 40, M + 18, ResourceID=23051)
    o.box("CBlobField", 1009, IP_W - M - 32, M - 3, IP_W - M, M + 29, ResType=0x504E4766, ResourceID=1011)
    top = M + 32 + 3
    o.box("CMainTabGroup", 1003, M, top, IP_W - M, IP_H - M)
    o.open()
    pw, ph = IP_W - 2 * M - 7, IP_H - M - top - 26
    o.box("CSingleTabGroup", 5000, 0, 0, pw, ph, hTabTitle=" IP Address ")
    o.open()
    o.box("CBox", 1038, 4, 4, pw - 4, ph - 4)
    o.close()
    o.box("CSingleTabGroup", 5001, 0, 0, pw, ph, hTabTitle=" Country ")
    o.open()
    heads = [(1006, "Flag", 8, 58), (1007, "Country", 62, 322), (1008, "Count", 326, 436), (1010, "Percent", 440, 560)]
    for bid, text, x0, x1 in heads:
        o.box("CStringField", bid, x0, 4, x1, 4 + H, h=text)
    o.box("CDuplicationList", 1100, 4, 4 + H + 4, pw - 4, 4 + H + 4 + 24, ExpandSize=1, vOffset=24, Height=24,
          DuplicationFormID=11014)
    o.open()
    country_row(o, pw - 8)
    o.close()
    o.close()
    o.box("CSingleTabGroup", 5002, 0, 0, pw, ph, hTabTitle=" Chart ")
    o.open()
    o.box("CBlobField", 1012, 4, 4, pw - 4, ph - 4)
    o.close()
    o.close()
    o.end()
    return o.text()


def country_fields(o):
    o.box("CBlobField", 3000, 4, 2, 54, 22, ResType=0x504E4766)
    o.box("CStringField", 3001, 58, 2, 318, 22, Attrs=FRAMED)
    o.box("CStringField", 3002, 322, 2, 432, 22, Attrs=FRAMED)
    o.box("CStringField", 3003, 436, 2, 556, 22, Attrs=FRAMED)


def country_row(o, width):
    o.box("CDuplicationGroup", None, 0, 0, width, 24)
    o.open()
    country_fields(o)
    o.close()


def country_row_form():
    # The row form holds its fields alone: the list makes each new row's group itself, and a group
    # of the form's own inside it would give every row's fields the first row's index.
    o = TemplateText()
    o.begin_form(11014, 618, 24, "Country Row")
    country_fields(o)
    o.end()
    return o.text()


FILES = {
    os.path.join("resources", "forms", "1005.qnft"): live_stats_form,
    os.path.join("resources", "toolbars", "11109.qntb"): tool_bar_11109,
    os.path.join("resources", "forms", "1015.qnft"): ip_activity_form,
    os.path.join("resources", "forms", "11014.qnft"): country_row_form,
}


def main():
    files = {os.path.join(kit.TOP, rel): make().encode() for rel, make in FILES.items()}
    return kit.write_or_check(files, sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
