#!/usr/bin/env python3
"""Writes the Speedtally window's templates (form 1032 and the entry rows 11000-11012 of its item
pages) and draws its pictures (the banner, the item kinds' icons, the file and folder marks), in the
program's one look: 7-pixel margins, 4-pixel gaps, buttons 75x23, fields 21 high. The pages are many
and regular, so they come from one table here; the pictures are drawn on the picture kit's canvas.
Standard library only.

    python3 tools/speedtally_window/make_speedtally_window.py           # writes the files
    python3 tools/speedtally_window/make_speedtally_window.py --check   # exit 1 when a file differs
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "picture_kit"))
import picture_kit as kit  # noqa: E402
from form_text import TemplateText  # noqa: E402

TOP = kit.TOP
FORMS = os.path.join(TOP, "resources", "forms")
IMAGES = os.path.join(TOP, "resources", "images", "speedtally")
MANIFEST = os.path.join(TOP, "resources", "raw", "speedtally.txt")

M, G, H, BH = 7, 4, 21, 23
FRAMED = 0x8800
OFF = 0x100

# kind, sidebar icon box, caption box, caption, page group, page title, list, sub-form, value box,
# text box (0 none), value label, item label, results icon, events (box, label, event)
KINDS = [
    (10, 1125, 1130, "User Info ", 1000, "User Info", 1001, 11003, 1112, 0, "UserID:", "", 13528, []),
    (11, 1124, 1129, "Login Fails ", 1025, "LoginFails", 1026, 11006, 11130, 0, "UserID:", "", 829, []),
    (12, 1126, 1131, "Delete", 1016, "Delete Items", 1017, 11000, 1115, 1114, "UserID:", "Delete Items", 14316,
     [(7009, "MsgDelete"), (7010, "ConfDelete"), (7011, "ConfItemDel"), (7014, "FoldDelete"), (7013, "DeleteUser")]),
    (13, 1127, 1132, "Attach", 1030, "Attach Items", 1031, 11001, 1118, 1117, "UserID:", "Attach Items", 14306,
     [(7017, "Attach"), (7018, "SaveAttach"), (7019, "Download"), (7023, "Upload")]),
    (14, 1426, 1427, "Conf/Folder", 1034, "Conf/Folder Items", 1035, 11002, 11121, 11120, "UserID:",
     "Conf/Folder Items", 13533,
     [(1063, "ConfDelivery"), (1068, "ConfDelete"), (1065, "ConfCreate"), (1069, "ConfItemDel"),
      (1064, "ConfPermissions"), (1067, "ConfSubscribe"), (1066, "FoldDelete"), (1004, "FoldCreate")]),
    (15, 1431, 1435, "Viewed ", 1037, "Viewed Items", 1041, 11004, 11124, 11123, "UserID:", "Viewed Items", 13104,
     [(7001, "Open"), (7002, "Directory"), (7003, "Resume"), (7004, "History"), (7005, "OpenDeskTop"),
      (7006, "GetInfo"), (7007, "WhosOnline")]),
    (16, 1021, 1022, "Spam", 1042, "Spam Items", 1046, 11005, 11127, 11126, "UserID:", "Spam Items", 14320, []),
    (17, 1074, 1075, "IP", 1078, "IP", 1079, 11007, 11152, 0, "IP Address:", "", 14212, []),
    (18, 1053, 1052, "OU", 1081, "OU", 1083, 11008, 11154, 0, "OU:", "", 14213, []),
    (19, 1047, 1060, "Create", 1084, "Create Items", 1085, 11010, 11157, 11158, "UserID:", "Create Items", 14317,
     [(1101, "AutoReg"), (1104, "Create"), (1109, "AddUser"), (1107, "FoldCreate"), (1105, "ConfCreate")]),
    (20, 1048, 1061, "Chat", 1086, "Chat", 1093, 11009, 11138, 0, "UserID:", "", 14321,
     [(1133, "PublicChat"), (1134, "PrivateChat")]),
    (21, 1070, 1071, "Message", 1094, "Message", 1095, 11011, 11140, 11142, "UserID:", "Message Items", 14307,
     [(1141, "MsgDelivery"), (1142, "MsgForward"), (1143, "MsgReply"), (1144, "MsgDelete")]),
    (22, 1072, 1073, "Admin", 1096, "Admin", 1106, 11012, 11144, 11146, "UserID:", "Admin Items", 14333,
     [(1151, "AddUser"), (1152, "Control"), (1153, "Approve"), (1157, "Password"), (1155, "CommLinkFail"),
      (1156, "Search"), (1154, "Directory")]),
    (23, 1076, 1077, "Custom Setting", 1108, "Custom Setting", 0, 0, 0, 0, "", "", 23035, []),
]

CUSTOM = [
    (1136, "AddUser"), (1145, "Approve"), (1146, "Attach"), (1158, "AutoReg"), (1159, "ChangeUser"), (1160, "Close"),
    (1162, "CommLinkFail"), (1163, "ConfCreate"), (1164, "ConfDelete"), (1165, "ConfDelivery"),
    (1166, "ConfItemDel"), (1167, "ConfPermissions"), (1168, "ConfSubscribe"), (1169, "Control"),
    (1170, "Create"), (1171, "DeleteUser"), (1172, "Directory"), (1173, "Download"), (1174, "EditPermissions"),
    (1175, "FoldCreate"), (1176, "FoldDelete"), (1177, "GetInfo"), (1178, "History"), (1179, "Login"),
    (1161, "LoginFail"), (1180, "Logout"), (1181, "MsgDelete"), (1195, "MsgDelivery"), (1182, "MsgForward"),
    (1183, "MsgReply"), (1184, "Open"), (1185, "OpenDeskTop"), (1186, "Password"), (1187, "PrivateChat"),
    (1188, "PublicChat"), (1189, "Resume"), (1190, "SaveAttach"), (1191, "Search"), (1192, "Spam"),
    (1193, "Upload"), (1194, "WhosOnline"),
]

# The banner has an id of its own: 'PNGf' 1011 is the data-source picture that the IP Address
# Activity and Organizational Unit windows name, and a banner there would not fit.
FILE_ICON, FOLDER_ICON, BANNER = 14334, 14335, 11230

WIDTH = 752
BANNER_H = 48
AREA_TOP = BANNER_H + M
ROW = 34
AREA_H = len(KINDS) * ROW + 2 * G
SIDE_W = 128
PAGE_X = M + SIDE_W + M
PAGE_W = WIDTH - M - PAGE_X
BOTTOM = AREA_TOP + AREA_H + M
HEIGHT = BOTTOM + 56 + M + BH + M


ENTRY_W = PAGE_W - 24
ENTRY_H = 28


def entry_boxes(o, kind):
    """One entry of a kind's list: the label and value box, and for kinds with items the choice
    and the item text."""
    _, _, _, _, _, _, _, _, value, text, vlabel, ilabel = kind[:12]
    o.box("CStringField", 3100, 4, 5, 84, 5 + H, h=vlabel)
    o.box("CFieldWithChoices", value, 88, 3, 288, 3 + H, Attrs=FRAMED)
    if text:
        o.box("CEnum", 3101, 296, 3, 416, 3 + H, Attrs=FRAMED, Value=0,
              hEnums="UserID=0;%s=1" % ilabel)
        o.box("CStringField", text, 422, 3, ENTRY_W - 4, 3 + H, Attrs=FRAMED)


def entry_form(kind):
    o = TemplateText()
    o.begin_form(kind[7], ENTRY_W, ENTRY_H, "%s Entry" % kind[5])
    entry_boxes(o, kind)
    o.end()
    return o.text()


def check_boxes(o, events, top, columns):
    col_w = (PAGE_W - 40) // columns
    rows = (len(events) + columns - 1) // columns
    o.box("CTitledBox", None, 8, top, PAGE_W - 8, top + 26 + rows * 22, h="Setting")
    for i, (bid, label) in enumerate(events):
        col, row = i % columns, i // columns
        x = 20 + col * col_w
        y = top + 20 + row * 22
        o.box("CCheckBox", bid, x, y, x + col_w - 6, y + 18, Attrs=0x800, h=label)
    return top + 26 + rows * 22 + 8


def item_page(o, kind):
    page, title, lst, sub = kind[4], kind[5], kind[6], kind[7]
    events = kind[13]
    attrs = 0x8800 | (0 if kind[0] == 10 else OFF)
    o.box("CGroup", page, 0, 0, PAGE_W, AREA_H, Attrs=attrs)
    o.open()
    o.box("CStringField", None, 8, 6, PAGE_W - 8, 6 + H, h=title)
    y = 32
    if kind[0] == 23:
        o.box("CGroup", 1135, 0, y, PAGE_W, AREA_H - 8, Attrs=0x8800)
        o.open()
        check_boxes(o, CUSTOM, 0, 4)
        o.close()
        o.close()
        return
    if events:
        y = check_boxes(o, events, y, 3)
    elif kind[0] in (11, 16):
        o.box("CStringField", None, 8, y, PAGE_W - 8, y + H,
              h="Finds the %s events of the users entered (all users when none is)." %
              ("LoginFail" if kind[0] == 11 else "Spam"))
        y += H + 8
    list_bottom = AREA_H - 8 - BH - G
    o.box("CDuplicationList", lst, 8, y, PAGE_W - 8, list_bottom, Attrs=0x800, ExpandSize=0, vOffset=ENTRY_H,
          Height=ENTRY_H, DuplicationFormID=sub)
    o.open()
    o.box("CDuplicationGroup", None, 0, 0, ENTRY_W, ENTRY_H, Attrs=0x800)
    o.open()
    entry_boxes(o, kind)
    o.close()
    o.close()
    word = "IP" if kind[0] == 17 else ("OU" if kind[0] == 18 else "UserID")
    o.box("CButton", lst + 20000, 8, AREA_H - 8 - BH, 108, AREA_H - 8, Cmd=111, UserLong=lst, h="Add " + word)
    o.box("CButton", lst + 20001, 112, AREA_H - 8 - BH, 212, AREA_H - 8, Cmd=112, UserLong=lst,
          h="Delete " + word)
    o.close()


def results_page(o):
    o.box("CGroup", 1003, 0, 0, PAGE_W, AREA_H, Attrs=0x8800 | OFF)
    o.open()
    o.box("CStringField", 2100, 8, 8, 110, 8 + H, h="Input File Name:")
    o.box("CEnum", 4444, 114, 6, 420, 6 + H, Attrs=0x8880 | OFF)
    o.box("CStringField", 3333, 114, 6, 420, 6 + H, Attrs=0x8880)
    o.box("CIconField", 1018, 8, 36, 40, 68, ResourceID=13528)
    o.box("CStringField", 2101, 48, 42, PAGE_W - 8, 42 + H, h="User Info ")
    o.box("CGroup", 11136, 8, 76, PAGE_W - 8, AREA_H - 8)
    o.open()
    o.box("CTitledBox", 11137, 0, 0, PAGE_W - 16, AREA_H - 84)
    o.close()
    o.close()


def main_form():
    o = TemplateText()
    o.begin_form(1032, WIDTH, HEIGHT, "Speedtally")
    o.box("CIconField", 1128, 0, 0, WIDTH, BANNER_H, ResourceID=BANNER)
    # The sidebar: an icon and a caption per item kind.
    o.box("CGroup", 1123, M, AREA_TOP, M + SIDE_W, AREA_TOP + AREA_H, Attrs=0x8800)
    o.open()
    for i, kind in enumerate(KINDS):
        y = G + i * ROW
        o.box("CIconField", kind[1], 4, y, 36, y + 32, ResourceID=kind[12])
        o.box("CStringField", kind[2], 40, y + 6, SIDE_W - 4, y + 6 + H, h=kind[3])
    o.close()
    # The page area: the item pages and the results page.
    o.box("CGroup", 1015, PAGE_X, AREA_TOP, WIDTH - M, AREA_TOP + AREA_H, Attrs=0x8800)
    o.open()
    o.box("CGroup", 1036, 0, 0, PAGE_W, AREA_H, Attrs=0x800)
    o.open()
    for kind in KINDS:
        item_page(o, kind)
    o.close()
    results_page(o)
    o.close()
    # The input: one file or a folder of them.
    y = BOTTOM
    o.box("CTitledBox", None, M, y, WIDTH - M, y + 56, h="File Type")
    o.box("CRadioGroup", 1023, M + 10, y + 22, M + 390, y + 40, Attrs=0x800, Value=1)
    o.open()
    o.box("CRadioButton", 3001, 0, 0, 170, 18, Attrs=0x800, Value=1, h="Process Single File")
    o.box("CRadioButton", 3002, 180, 0, 380, 18, Attrs=0x800, Value=2, h="Process Multiple Input Files")
    o.close()
    o.box("CIconField", 1024, M + 396, y + 23, M + 412, y + 39, ResourceID=FILE_ICON)
    o.box("CIconField", 1009, M + 396, y + 23, M + 412, y + 39, Attrs=OFF, ResourceID=FOLDER_ICON)
    o.box("CStringField", 1080, M + 418, y + 20, WIDTH - M - 95, y + 20 + H, Attrs=FRAMED)
    o.box("CButton", 1082, WIDTH - M - 85, y + 19, WIDTH - M - 10, y + 19 + BH, Cmd=7070, h="Browse...")
    # The buttons.
    y = BOTTOM + 56 + M
    o.box("CStringField", 1100, M, y + 1, M + 300, y + 1 + H, Attrs=OFF)
    x = WIDTH - M - 4 * 75 - 3 * G
    for bid, cmd, label, attrs in ((1002, 121, "Process", 0), (1005, 122, "View", 0), (1012, 100, "OK", 0),
                                   (1013, 101, "Cancel", 0)):
        props = {"Cmd": cmd, "h": label}
        if attrs:
            props["Attrs"] = attrs
        o.box("CButton", bid, x, y, x + 75, y + BH, **props)
        x += 75 + G
    o.end()
    return o.text()


# ---- Pictures

WHITE, INK = kit.WHITE, kit.INK


COLOURS = {
    10: (34, 114, 183), 11: (196, 54, 48), 12: (150, 60, 40), 13: (90, 110, 130), 14: (46, 150, 80),
    15: (120, 80, 170), 16: (200, 120, 30), 17: (30, 140, 160), 18: (110, 140, 40), 19: (40, 160, 120),
    20: (60, 100, 200), 21: (180, 70, 130), 22: (80, 80, 90), 23: (140, 100, 60),
}


def kind_icon(kind):
    c = kit.Canvas(32, 32)
    colour = COLOURS[kind] + (255,)
    c.rect(3, 1, 29, 31, colour)
    c.rect(1, 3, 31, 29, colour)
    for cx, cy in ((3, 3), (29, 3), (3, 29), (29, 29)):
        c.disc(cx, cy, 2.5, colour)
    w = WHITE
    if kind in (10, 11):  # a person; crossed for failed logins
        c.disc(16, 11, 5, w)
        c.rect(8, 18, 24, 27, w)
        c.disc(16, 19, 8, w)
        c.rect(6, 27, 26, 31, colour)
        if kind == 11:
            c.line(7, 7, 25, 25, 3, INK)
    elif kind == 12:  # a bin
        c.rect(9, 10, 23, 27, w)
        c.rect(7, 7, 25, 9, w)
        c.rect(13, 4, 19, 7, w)
        for x in (12, 16, 20):
            c.rect(x - 1, 13, x, 24, colour)
    elif kind == 13:  # a clip
        c.line(12, 8, 12, 22, 2.5, w)
        c.line(20, 6, 20, 24, 2.5, w)
        c.line(12, 22, 16, 26, 2.5, w)
        c.line(16, 26, 20, 24, 2.5, w)
        c.line(12, 8, 16, 4, 2.5, w)
        c.line(16, 4, 20, 6, 2.5, w)
    elif kind == 14:  # a folder
        c.rect(6, 9, 15, 12, w)
        c.rect(6, 12, 26, 25, w)
    elif kind == 15:  # an eye
        c.disc(16, 16, 10, w)
        c.rect(4, 4, 28, 11, colour)
        c.rect(4, 21, 28, 28, colour)
        c.disc(16, 16, 4, INK)
    elif kind in (16, 21):  # an envelope; crossed for spam
        c.rect(6, 9, 26, 24, w)
        c.line(6, 9, 16, 17, 2, colour)
        c.line(26, 9, 16, 17, 2, colour)
        if kind == 16:
            c.line(5, 26, 27, 6, 3, INK)
    elif kind == 17:  # a globe
        c.disc(16, 16, 10, w)
        c.line(6, 16, 26, 16, 1.5, colour)
        c.line(16, 6, 16, 26, 1.5, colour)
        c.line(8, 11, 24, 11, 1.5, colour)
        c.line(8, 21, 24, 21, 1.5, colour)
    elif kind == 18:  # a unit tree
        c.rect(13, 5, 19, 11, w)
        c.rect(15, 11, 17, 16, w)
        c.rect(8, 15, 24, 17, w)
        c.rect(7, 17, 9, 21, w)
        c.rect(23, 17, 25, 21, w)
        c.rect(5, 21, 11, 27, w)
        c.rect(21, 21, 27, 27, w)
    elif kind == 19:  # a plus
        c.rect(13, 6, 19, 26, w)
        c.rect(6, 13, 26, 19, w)
    elif kind == 20:  # a speech bubble
        c.rect(6, 7, 26, 21, w)
        c.line(10, 20, 8, 27, 3, w)
        for x in (11, 16, 21):
            c.disc(x, 14, 1.6, colour)
    elif kind == 22:  # a key
        c.disc(11, 16, 6, w)
        c.disc(11, 16, 2.5, colour)
        c.rect(16, 15, 27, 18, w)
        c.rect(22, 18, 24, 22, w)
        c.rect(25, 18, 27, 21, w)
    elif kind == 23:  # sliders
        for y, x in ((9, 12), (16, 21), (23, 15)):
            c.rect(6, y - 1, 26, y + 1, w)
            c.rect(x - 2, y - 4, x + 2, y + 4, w)
    return c


def banner():
    c = kit.Canvas(WIDTH, BANNER_H, (255, 255, 255, 255))
    for y in range(BANNER_H):
        t = y / (BANNER_H - 1)
        colour = (int(24 + 20 * t), int(70 + 40 * t), int(130 + 50 * t), 255)
        c.rect(0, y, WIDTH, y + 1, colour)
    # Bars rising like a tally, at the left, and a magnifier.
    for i, h in enumerate((10, 18, 14, 26, 22, 32)):
        c.rect(14 + i * 9, BANNER_H - 8 - h, 20 + i * 9, BANNER_H - 8, (150, 200, 240, 255))
    c.disc(92, 22, 11, (255, 255, 255, 255))
    c.disc(92, 22, 8, (40, 90, 150, 255))
    c.line(99, 29, 108, 38, 4, (255, 255, 255, 255))
    c.rect(0, BANNER_H - 2, WIDTH, BANNER_H, (20, 50, 95, 255))
    return c


def pictures():
    out = {}
    for kind in KINDS:
        # The IP icon is the web windows' own; the event icons 14300-14340 are the drill-down
        # windows' (their script draws them).
        if kind[12] != 14212 and not 14300 <= kind[12] <= 14340:
            out["%d.png" % kind[12]] = kind_icon(kind[0]).png()
    # The file and folder marks (FILE_ICON, FOLDER_ICON) share their numbers with two event icons,
    # which the drill-down windows' script draws: one picture per number.
    out["banner_%d.png" % BANNER] = banner().png()
    return out


def manifest(names):
    lines = ["# The Speedtally window's pictures, drawn by tools/speedtally_window/make_speedtally_window.py:",
             "# the item kinds' icons (the IP kind uses the web windows' 14212, the event kinds the drill-down",
             "# windows' 14300-14340, as do the file and folder marks) and",
             "# the banner across the top of form 1032."]
    for name in sorted(names):
        number = name[:-4].split("_")[-1]
        lines.append("'PNGi' %s images/speedtally/%s" % (number, name))
    return "\n".join(lines) + "\n"


def outputs():
    files = {os.path.join(FORMS, "1032.qnft"): main_form().encode()}
    for kind in KINDS:
        if kind[7]:
            files[os.path.join(FORMS, "%d.qnft" % kind[7])] = entry_form(kind).encode()
    pics = pictures()
    for name, data in pics.items():
        files[os.path.join(IMAGES, name)] = data
    files[MANIFEST] = manifest(pics.keys()).encode()
    return files


def main():
    return kit.write_or_check(outputs(), sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
