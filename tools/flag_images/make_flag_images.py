#!/usr/bin/env python3
"""Draws the program's chart pictures: the 16 x 16 stamp icon and one 25 x 15 flag per country row
that names a flag picture. Each flag is a simplified drawing of the country's own flag (its field
colours, stripes, crosses, discs, triangles and cantons, without emblems or lettering) from the table
FLAGS below; a flag that cannot be simplified faithfully at this size shows its two-letter code on a
neutral field. Writes palette PNGs with the picture kit (standard library only), and prints the
matching resource lines.

    python3 tools/flag_images/make_flag_images.py            # writes resources/images/
    python3 tools/flag_images/make_flag_images.py --check    # exit 1 when a file differs
"""
import math
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "picture_kit"))
import picture_kit as kit  # noqa: E402

ROWS = os.path.join(kit.TOP, "app", "core", "country_rows.inc")
OUT = os.path.join(kit.TOP, "resources", "images")

STAMP_ID = 29150
UNKNOWN_ID = 29393
W, H = 25, 15
CX, CY = W / 2, H / 2

# The colours the flags are drawn with.
r = (206, 17, 38)
dr = (138, 21, 56)     # maroon
w = (255, 255, 255)
k = (0, 0, 0)
b = (0, 56, 147)
n = (0, 33, 71)        # navy
s = (117, 170, 219)    # sky
c = (0, 114, 198)      # mid blue
g = (0, 122, 61)
lg = (30, 160, 70)     # light green
y = (252, 209, 22)
o = (255, 130, 0)
br = (120, 80, 40)     # brown
gy = (150, 150, 150)   # grey
TEXT_FIELD = (224, 224, 224)
TEXT_INK = (64, 64, 64)


# Each shape is a function of a pixel's centre (px, py) that gives a colour or None (leave what is
# under it). A flag is a list of shapes painted in order.

def bands(cols, weights, along):
    total = float(sum(weights))
    edges, acc = [], 0.0
    for wt in weights:
        acc += wt
        edges.append(acc / total)

    def shape(px, py):
        t = (py / H) if along == "h" else (px / W)
        for i, e in enumerate(edges):
            if t < e:
                return cols[i]
        return cols[-1]
    return shape


def Hb(*cols, wt=None):
    """Horizontal bands, top to bottom."""
    return bands(cols, wt or [1] * len(cols), "h")


def Vb(*cols, wt=None):
    """Vertical bands, hoist to fly."""
    return bands(cols, wt or [1] * len(cols), "v")


def stripes(count, *cols):
    """count equal horizontal stripes, cycling through cols."""
    return Hb(*[cols[i % len(cols)] for i in range(count)])


def R(col, x0=0, y0=0, x1=W, y1=H):
    return lambda px, py: col if x0 <= px < x1 and y0 <= py < y1 else None


def within(shape, x0, y0, x1, y1):
    """A shape drawn into a box instead of the whole flag (cantons)."""
    def f(px, py):
        if not (x0 <= px < x1 and y0 <= py < y1):
            return None
        return shape((px - x0) * W / (x1 - x0), (py - y0) * H / (y1 - y0))
    return f


def cross(col, t, cx=CX):
    """An upright cross, centred at cx (a Nordic cross sits toward the hoist)."""
    return lambda px, py: col if abs(px - cx) < t / 2 or abs(py - CY) < t / 2 else None


def nordic(col, t):
    return cross(col, t, cx=9.0)


def D(col, cx=CX, cy=CY, rad=4.0):
    return lambda px, py: col if (px - cx) ** 2 + (py - cy) ** 2 <= rad * rad else None


def E(col, cx, cy, rx, ry):
    return lambda px, py: col if ((px - cx) / rx) ** 2 + ((py - cy) / ry) ** 2 <= 1 else None


def crescent(col, cx, cy, rad, dx, field):
    """A disc of col with a disc of the field's colour over it, moved by dx."""
    outer, inner = D(col, cx, cy, rad), D(field, cx + dx, cy, rad * 0.82)
    return lambda px, py: inner(px, py) or outer(px, py)


def T(col, depth):
    """A triangle on the hoist, its point at depth."""
    return lambda px, py: col if px <= depth * (1 - abs(py - CY) / CY) else None


def poly(col, pts):
    """A filled polygon (even-odd rule)."""
    def f(px, py):
        inside = False
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return col if inside else None
    return f


def star(col, cx=CX, cy=CY, rad=2.0):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = rad if i % 2 == 0 else rad * 0.42
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return poly(col, pts)


def dist_to_line(px, py, x0, y0, x1, y1):
    return abs((y1 - y0) * px - (x1 - x0) * py + x1 * y0 - y1 * x0) / math.hypot(x1 - x0, y1 - y0)


def rising(col, half):
    """A band from the lower hoist corner to the upper fly corner."""
    return lambda px, py: col if dist_to_line(px, py, 0, H, W, 0) <= half else None


def falling(col, half):
    """A band from the upper hoist corner to the lower fly corner."""
    return lambda px, py: col if dist_to_line(px, py, 0, 0, W, H) <= half else None


def upper_hoist(col):
    """The half above the rising diagonal."""
    return lambda px, py: col if py < H - px * H / W else None


def upper_fly(col):
    """The half above the falling diagonal."""
    return lambda px, py: col if py < px * H / W else None


def saltire(col, half):
    return lambda px, py: col if (dist_to_line(px, py, 0, 0, W, H) <= half
                                  or dist_to_line(px, py, 0, H, W, 0) <= half) else None


def sides(top_bottom, left_right):
    """The four triangles the diagonals cut: top and bottom, hoist and fly."""
    return lambda px, py: top_bottom if abs(py - CY) * W / H > abs(px - CX) else left_right


def quarters(tl, tr, bl, bm):
    return lambda px, py: (tl if px < CX else tr) if py < CY else (bl if px < CX else bm)


def union():
    """The union flag: blue, white saltire, red saltire, white-edged red cross."""
    return [R(n), saltire(w, 2.2), saltire(r, 0.8), cross(w, 5), cross(r, 3)]


def union_canton(*rest):
    """A blue ensign: the union flag in the upper hoist quarter."""
    return [R(n)] + [within(shape, 0, 0, 12.5, 7.5) for shape in union()] + list(rest)


def dots(col, pts, rad=0.75):
    ds = [D(col, x, yy, rad) for x, yy in pts]

    def f(px, py):
        for d in ds:
            v = d(px, py)
            if v:
                return v
        return None
    return f


def ring_of_stars(col, cx, cy, rad, count, start=0.0, end=360.0):
    pts = []
    for i in range(count):
        a = math.radians(start + (end - start) * i / (count if end - start >= 360 else max(count - 1, 1)))
        pts.append((cx + rad * math.cos(a), cy + rad * math.sin(a)))
    return dots(col, pts, 0.7)


def serrated(col, depth, teeth):
    """A hoist band whose fly edge is toothed (Bahrain, Qatar)."""
    def f(px, py):
        phase = (py * teeth / H) % 1.0
        edge = depth + 2.5 * (1 - abs(phase - 0.5) * 2)
        return col if px < edge else None
    return f


def rays(col, count, half_width):
    def f(px, py):
        a = math.atan2(py - CY, px - CX)
        step = 2 * math.pi / count
        m = (a % step)
        return col if min(m, step - m) < half_width else None
    return f


US = [stripes(13, r, w), R(n, 0, 0, 10, 8),
      lambda px, py: w if px < 10 and py < 8 and int(px) % 2 == 1 and int(py) % 2 == 1 else None]
FRANCE = [Vb(b, w, r)]
NORWAY = [R(r), nordic(w, 5), nordic(b, 3)]
AUSTRALIA = union_canton(star(w, 6.2, 11.2, 2.0),
                         dots(w, [(19, 3), (22.5, 6.5), (16.5, 7.5), (19, 12.5), (21, 9.5)]))


def plus(col, cx, cy, arm=1.6):
    """A small cross of one-pixel arms."""
    return lambda px, py: col if ((abs(px - cx) < 0.6 and abs(py - cy) <= arm)
                                  or (abs(py - cy) < 0.6 and abs(px - cx) <= arm)) else None

# The flags, by the two-letter code of the country table. "code" draws the code on a neutral field.
FLAGS = {
    "AD": [Vb(b, y, r)],
    "AE": [Hb(g, w, k), R(r, 0, 0, 7)],
    "AF": [Vb(k, r, g)],
    "AG": [R(r), lambda px, py: (k if py < 6 else b if py < 9 else w)
           if abs(px - CX) <= CX * (1 - py / H) else None, D(y, CX, 3.5, 1.8)],
    "AI": union_canton(D(w, 19, 7.5, 3), D(o, 19, 7.5, 1.5)),
    "AL": [R(r), poly(k, [(12.5, 2), (16, 5), (15, 11), (12.5, 13), (10, 11), (9, 5)])],
    "AM": [Hb(r, b, o)],
    "AN": [R(w), R(r, 10, 0, 15), R(b, 0, 5, W, 10), dots(w, [(6, 7.5), (19, 7.5)])],
    "AO": [Hb(r, k), D(y, CX, CY, 2.6), D(r, CX, CY, 1.6)],
    "AQ": "code",
    "AR": [Hb(s, w, s), D(y, CX, CY, 1.8)],
    "AS": [R(n), lambda px, py: r if abs(py - CY) <= CY * px / W else None,
           lambda px, py: w if abs(py - CY) <= CY * px / W - 1.3 and px < W - 1.5 else None],
    "AT": [Hb(r, w, r)],
    "AU": AUSTRALIA,
    "AW": [R(s), R(y, 0, 10, W, 11), R(y, 0, 12, W, 13), star(r, 4.5, 4.5, 2.4)],
    "AZ": [Hb(s, r, g), crescent(w, 12, CY, 2.2, 0.8, r), star(w, 15, CY, 1.1)],
    "BA": [R(b), lambda px, py: y if 7 + py * 11 / H <= px < 18 else None,
           dots(w, [(5.5, 1), (7.5, 4), (9.5, 7), (11.5, 10), (13.5, 13)], 0.6)],
    "BB": [Vb(b, y, b), R(k, 12, 4, 13, 12), R(k, 10, 4, 11, 8), R(k, 14, 4, 15, 8), R(k, 10, 7, 15, 8)],
    "BD": [R(g), D(r, 11, CY, 4.5)],
    "BE": [Vb(k, y, r)],
    "BF": [Hb(r, g), star(y, CX, CY, 2.6)],
    "BG": [Hb(w, g, r)],
    "BH": [R(r), serrated(w, 5, 5)],
    "BI": [sides(r, g), saltire(w, 1.6), D(w, CX, CY, 3.6), dots(r, [(12.5, 6), (11.2, 8.3), (13.8, 8.3)], 0.6)],
    "BJ": [R(g, 0, 0, 10), R(y, 10, 0, W, 7.5), R(r, 10, 7.5, W, H)],
    "BM": [R(r)] + [within(shape, 0, 0, 12.5, 7.5) for shape in union()] + [D(w, 19, 8, 2.8), D(r, 19, 8.5, 1.6)],
    "BN": [R(y), lambda px, py: w if 0 <= py - px * H / W + 1 <= 2.5 else None,
           lambda px, py: k if -2.2 <= py - px * H / W + 1 < 0 else None, D(r, CX, CY, 2.2)],
    "BO": [Hb(r, y, g)],
    "BR": [R(g), lambda px, py: y if abs(px - CX) / 10.5 + abs(py - CY) / 6 <= 1 else None, D(n, CX, CY, 3.4)],
    "BS": [Hb(s, y, s), T(k, 10)],
    "BT": [R(o), upper_hoist(y), E(w, CX, CY, 4.5, 2)],
    "BV": NORWAY,
    "BW": [Hb(s, w, k, w, s, wt=[5, 1, 3, 1, 5])],
    "BY": [Hb(r, g, wt=[2, 1]), R(w, 0, 0, 3), lambda px, py: r if 1 <= px < 2 and int(py) % 3 == 1 else None],
    "BZ": [Hb(r, b, r, wt=[1, 13, 1]), D(g, CX, CY, 4.6), D(w, CX, CY, 3.6)],
    "CA": [Vb(r, w, r, wt=[6, 13, 6]),
           lambda px, py: r if abs(px - CX) + abs(py - 6.5) * 1.2 <= 4.2 else None, R(r, 12, 10, 13, 13)],
    "CC": [R(g), D(y, 5, 4, 3), D(g, 5, 4, 1.2), dots(y, [(19, 3), (21.5, 7), (17, 8), (19, 12)])],
    "CD": [R(s), rising(y, 3.0), rising(r, 2.0), star(y, 4.5, 3.5, 2.5)],
    "CF": [Hb(b, w, g, y), R(r, 10, 0, 15), star(y, 3.5, 2, 1.6)],
    "CG": [R(r), upper_hoist(g), rising(y, 2.6)],
    "CH": [R(r), R(w, 11, 3, 14, 12), R(w, 7, 6, 18, 9)],
    "CI": [Vb(o, w, g)],
    "CK": union_canton(ring_of_stars(w, 19, 8, 3.8, 10)),
    "CL": [Hb(w, r), R(b, 0, 0, 8, 7.5), star(w, 4, 3.7, 2.0)],
    "CM": [Vb(g, r, y), star(y, CX, CY, 2.2)],
    "CN": [R(r), star(y, 4.5, 4.2, 2.8), dots(y, [(8.5, 1.5), (10, 3.5), (10, 6), (8.5, 8)], 0.6)],
    "CO": [Hb(y, b, r, wt=[2, 1, 1])],
    "CR": [Hb(b, w, r, w, b, wt=[1, 1, 2, 1, 1])],
    "CS": [Hb(b, w, r)],
    "CU": [stripes(5, b, w), T(r, 11), star(w, 4, CY, 2.2)],
    "CV": [Hb(b, w, r, w, b, wt=[8, 1, 2, 1, 3]), ring_of_stars(y, 9, 9.5, 3.6, 10)],
    "CX": [R(g), upper_hoist(b), D(y, CX, CY, 2.8), D(g, CX, CY, 1.4),
           dots(w, [(3, 3), (6.5, 1.5), (7.5, 5.5), (3.5, 8)], 0.7)],
    "CY": [R(w), E(o, CX, 6.5, 5, 2.4), R(g, 9, 11, 16, 12)],
    "CZ": [Hb(w, r), T(b, 12)],
    "DE": [Hb(k, r, y)],
    "DJ": [Hb(s, g), T(w, 11), star(r, 4, CY, 1.9)],
    "DK": [R(r), nordic(w, 3)],
    "DM": [R(g), cross(y, 5), cross(k, 3), cross(w, 1), D(r, CX, CY, 3.6), D(g, CX, CY, 1.4)],
    "DO": [quarters(b, r, r, b), cross(w, 3)],
    "DZ": [Vb(g, w), crescent(r, 12.5, CY, 3.6, 1.1, w), star(r, 15, CY, 1.6)],
    "EC": [Hb(y, b, r, wt=[2, 1, 1]), E(s, CX, 7, 1.8, 2.4)],
    "EE": [Hb(c, k, w)],
    "EG": [Hb(r, w, k), E(y, CX, CY, 1.4, 1.9)],
    "EH": [Hb(k, w, g), T(r, 10), crescent(r, 14, CY, 2.0, 0.8, w), star(r, 16, CY, 1.0)],
    "ER": [Hb(g, s), lambda px, py: r if abs(py - CY) <= CY * (1 - px / W) else None,
           D(y, 6, CY, 2.4), D(r, 6, CY, 1.4)],
    "ES": [Hb(r, y, r, wt=[1, 2, 1])],
    "ET": [Hb(g, y, r), D(b, CX, CY, 3.2), star(y, CX, CY, 2.2)],
    "EU": [R(b), ring_of_stars(y, CX, CY, 4.6, 12)],
    "FI": [R(w), nordic(b, 3)],
    "FJ": [R(s)] + [within(shape, 0, 0, 12.5, 7.5) for shape in union()] + [
        E(w, 19, 8.5, 2.8, 3.2), R(r, 16.5, 5.5, 21.5, 7)],
    "FK": union_canton(E(s, 19, 8.5, 2.5, 3), E(w, 19, 9.5, 1.8, 1.2)),
    "FM": [R(s), dots(w, [(12.5, 3.5), (8.5, 7.5), (16.5, 7.5), (12.5, 11.5)], 1.0)],
    "FO": [R(w), nordic(b, 5), nordic(r, 3)],
    "FR": FRANCE,
    "GA": [Hb(g, y, b)],
    "GB": union(),
    "GD": [R(r), within(sides(y, g), 1.5, 1.5, 23.5, 13.5), D(r, CX, CY, 2.0),
           dots(y, [(CX, 0.75), (5, 0.75), (20, 0.75), (CX, 14.25), (5, 14.25), (20, 14.25)], 0.55)],
    "GE": [R(w), cross(r, 3), plus(r, 5.5, 3.5), plus(r, 19.5, 3.5), plus(r, 5.5, 11.5), plus(r, 19.5, 11.5)],
    "GF": FRANCE,
    "GH": [Hb(r, y, g), star(k, CX, CY, 2.2)],
    "GI": [Hb(w, r, wt=[2, 1]), R(r, 9, 4, 16, 9), R(w, 11, 6, 14, 9), R(r, 9, 3, 10, 4), R(r, 12, 3, 13, 4),
           R(r, 15, 3, 16, 4), D(y, CX, 12, 1)],
    "GL": [Hb(w, r), lambda px, py: (r if py < CY else w) if (px - 9) ** 2 + (py - CY) ** 2 <= 4.8 ** 2 else None],
    "GM": [Hb(r, w, b, w, g, wt=[5, 1, 3, 1, 5])],
    "GN": [Vb(r, y, g)],
    "GP": FRANCE,
    "GQ": [Hb(g, w, r), T(b, 7), E(gy, CX, CY, 1.5, 2)],
    "GR": [stripes(9, b, w), R(b, 0, 0, 10, 8.33), R(w, 4, 0, 6, 8.33), R(w, 0, 3.2, 10, 5.1)],
    "GS": union_canton(E(w, 19, 8, 2.4, 3), E(g, 19, 9, 1.6, 1.2)),
    "GT": [Vb(s, w, s), D(g, CX, CY, 2.4), D(w, CX, CY, 1.4)],
    "GU": [R(r), R(n, 1, 1, 24, 14), E(s, CX, CY, 3, 5), E(y, CX, 10, 2, 1.2)],
    "GW": [Hb(y, g), R(r, 0, 0, 9), star(k, 4.5, CY, 2.2)],
    "GY": [R(g), T(w, 25), T(y, 23.5), T(k, 13), T(r, 11.5)],
    "HK": [R(r), star(w, CX, CY, 4.2), D(r, CX, CY, 0.8)],
    "HM": AUSTRALIA,
    "HN": [Hb(b, w, b), dots(b, [(12.5, 7.5), (9.5, 6.5), (9.5, 8.5), (15.5, 6.5), (15.5, 8.5)], 0.6)],
    "HR": [Hb(r, w, b), R(w, 10, 4, 15, 11),
           lambda px, py: r if 10 <= px < 15 and 4 <= py < 11 and (int(px) + int(py)) % 2 == 0 else None],
    "HT": [Hb(b, r), R(w, 9, 5, 16, 10), D(g, CX, CY, 1.3)],
    "HU": [Hb(r, w, g)],
    "ID": [Hb(r, w)],
    "IE": [Vb(g, w, o)],
    "IL": [Hb(w, b, w, b, w, wt=[1, 2, 9, 2, 1]),
           lambda px, py: b if (poly(b, [(12.5, 2.8), (8.4, 9.9), (16.6, 9.9)])(px, py)
                                or poly(b, [(12.5, 12.2), (8.4, 5.1), (16.6, 5.1)])(px, py))
           and not (poly(w, [(12.5, 4.6), (10.0, 8.9), (15.0, 8.9)])(px, py)
                    or poly(w, [(12.5, 10.4), (10.0, 6.1), (15.0, 6.1)])(px, py)) else None],
    "IN": [Hb(o, w, g), D(b, CX, CY, 2.2), D(w, CX, CY, 1.3)],
    "IO": [stripes(11, w, b)] + [within(shape, 0, 0, 12.5, 7.5) for shape in union()] + [
        R(br, 18.5, 5, 19.5, 13), D(g, 19, 4.5, 2.2)],
    "IQ": [Hb(r, w, k), star(g, 7.5, CY, 1.4), star(g, 12.5, CY, 1.4), star(g, 17.5, CY, 1.4)],
    "IR": [Hb(g, w, r), D(r, CX, CY, 1.8)],
    "IS": [R(b), nordic(w, 5), nordic(r, 3)],
    "IT": [Vb(g, w, r)],
    "JM": [sides(g, k), saltire(y, 1.6)],
    "JO": [Hb(k, w, g), T(r, 11), star(w, 4, CY, 1.3)],
    "JP": [R(w), D(r, CX, CY, 4.5)],
    "KE": [Hb(k, w, r, w, g, wt=[4, 1, 5, 1, 4]), E(r, CX, CY, 2.4, 6), E(k, CX, CY, 1.2, 4.5)],
    "KG": [R(r), D(y, CX, CY, 3.6), D(r, CX, CY, 2.3), D(y, CX, CY, 1.4)],
    "KH": [Hb(b, r, b, wt=[1, 2, 1]), R(w, 9, 6, 16, 10), R(w, 12, 3, 13, 6), R(w, 10, 4.5, 11, 6),
           R(w, 14, 4.5, 15, 6)],
    "KI": [Hb(r, b, w, b, w, b, wt=[8, 2, 1, 2, 1, 1]), lambda px, py: y if py < 8 and (px - CX) ** 2 + (py - 8) ** 2 <= 9 else None],
    "KM": [Hb(y, w, r, b), T(g, 10), crescent(w, 3.5, CY, 2.3, 0.9, g)],
    "KN": [R(r), upper_hoist(g), rising(y, 2.8), rising(k, 1.8), star(w, 10, 9.2, 1.0), star(w, 15, 6.2, 1.0)],
    "KP": [Hb(b, w, r, w, b, wt=[3, 1, 7, 1, 3]), D(w, 8, CY, 2.8), star(r, 8, CY, 2.4)],
    "KR": [R(w), lambda px, py: (r if py < CY else b) if (px - CX) ** 2 + (py - CY) ** 2 <= 3.6 ** 2 else None,
           R(k, 4, 2, 7, 4), R(k, 18, 2, 21, 4), R(k, 4, 11, 7, 13), R(k, 18, 11, 21, 13)],
    "KW": [Hb(g, w, r), lambda px, py: k if px < 7 and abs(py - CY) <= CY - px * 5 / 7 else None],
    "KY": union_canton(E(w, 19, 8.5, 2.4, 3), R(r, 16.5, 5.5, 21.5, 7)),
    "KZ": [R((0, 175, 202)), ring_of_stars(y, CX, 6.5, 3.6, 16), D(y, CX, 6.5, 2.4),
           lambda px, py: y if 1 <= px < 2 and int(py) % 2 == 0 else None, R(y, 9.5, 11, 15.5, 12)],
    "LA": [Hb(r, b, r, wt=[1, 2, 1]), D(w, CX, CY, 2.6)],
    "LB": [Hb(r, w, r, wt=[1, 2, 1]), lambda px, py: g if 4 <= py < 10 and abs(px - CX) <= (py - 3.5) * 0.9 else None,
           R(g, 12, 10, 13, 11)],
    "LC": [R(s), poly(w, [(12.5, 1.5), (7, 13.5), (18, 13.5)]), poly(k, [(12.5, 3), (8.6, 13.5), (16.4, 13.5)]),
           poly(y, [(12.5, 8), (8, 13.5), (17, 13.5)])],
    "LI": [Hb(b, r), R(y, 4, 2.5, 7, 5)],
    "LK": [R(y), R(g, 1, 1, 4, 14), R(o, 4, 1, 7, 14), R(dr, 8, 1, 24, 14), E(y, 16, CY, 3.4, 2.6)],
    "LR": [stripes(11, r, w), R(n, 0, 0, 7, 7), star(w, 3.5, 3.5, 2.0)],
    "LS": [Hb(b, w, g, wt=[3, 4, 3]), poly(k, [(12.5, 5.2), (10.5, 8.6), (14.5, 8.6)]), R(k, 9.5, 8.5, 15.5, 9.5)],
    "LT": [Hb(y, g, r)],
    "LU": [Hb(r, w, s)],
    "LV": [Hb(dr, w, dr, wt=[2, 1, 2])],
    "LY": [Hb(r, k, g, wt=[1, 2, 1]), crescent(w, 12, CY, 2.2, 0.8, k), star(w, 15, CY, 1.0)],
    "MA": [R(r), lambda px, py: g if star(g, CX, 8, 5.2)(px, py) and not star(g, CX, 8, 3.4)(px, py) else None],
    "MC": [Hb(r, w)],
    "MD": [Vb(b, y, r), E(br, CX, CY, 1.6, 2.6)],
    "MG": [R(w, 0, 0, 9), R(r, 9, 0, W, 7.5), R(g, 9, 7.5, W, H)],
    "MH": [R(b), lambda px, py: o if 0 <= dist_to_line(px, py, 0, H, W, 0) - 0.5 <= px / W * 2.2
           and py < H - px * H / W else None,
           lambda px, py: w if 0 <= dist_to_line(px, py, 0, H, W, 0) - 0.5 <= px / W * 2.2
           and py >= H - px * H / W else None, star(w, 4.5, 4, 2.6)],
    "MK": [R(r), rays(y, 8, 0.17), D(r, CX, CY, 3.2), D(y, CX, CY, 2.4)],
    "ML": [Vb(g, y, r)],
    "MM": [Hb(y, g, r), star(w, CX, 8, 5.5)],
    "MN": [Vb(r, b, r), R(y, 3, 4, 5, 12), D(y, 4, 2.6, 1.0)],
    "MO": [R(g), lambda px, py: w if py >= 8 and (px - CX) ** 2 + (py - 8) ** 2 <= 3.2 ** 2 else None,
           R(w, 9, 11.5, 16, 12.5), star(y, CX, 3, 1.3), dots(y, [(9.5, 4), (15.5, 4), (7.5, 5.8), (17.5, 5.8)], 0.6)],
    "MP": [R(b), E(gy, CX, 8, 2, 5.5), star(w, CX, CY, 3.4)],
    "MQ": FRANCE,
    "MR": [Hb(r, g, r, wt=[2, 11, 2]), D(y, CX, 6.8, 3.6), D(g, CX, 5.0, 3.4), star(y, CX, 5.0, 1.6)],
    "MS": union_canton(E(s, 19, 8.5, 2.4, 3), E(g, 19, 10, 2, 1.2)),
    "MT": [Vb(w, r), R(gy, 1, 3, 6, 4), R(gy, 3, 1, 4, 6)],
    "MU": [Hb(r, b, y, g)],
    "MV": [R(r), R(g, 5, 3, 20, 12), crescent(w, 13, CY, 3, 1.2, g)],
    "MW": [Hb(k, r, g), lambda px, py: r if py < 5 and (px - CX) ** 2 + (py - 5) ** 2 <= 3.2 ** 2 else None],
    "MX": [Vb(g, w, r), E(br, CX, CY, 1.6, 2.0)],
    "MY": [stripes(14, r, w), R(n, 0, 0, 12.5, 8), crescent(y, 4.5, 4, 2.6, 1.0, n), star(y, 8.8, 4, 1.9)],
    "MZ": [Hb(g, w, k, w, y, wt=[4, 1, 4, 1, 5]), T(r, 10), star(y, 4, CY, 2.2)],
    "NA": [R(g), upper_hoist(b), rising(w, 2.8), rising(r, 2.0), D(y, 4, 4, 2.0)],
    "NC": [Hb(b, r, g), D(y, 9, CY, 4.8), R(k, 8.5, 3.5, 9.5, 11.5), R(k, 7, 5, 11, 6)],
    "NE": [Hb(o, w, g), D(o, CX, CY, 2.2)],
    "NF": [Vb(g, w, g, wt=[7, 11, 7]), poly(g, [(12.5, 2), (9.5, 12), (15.5, 12)])],
    "NG": [Vb(g, w, g)],
    "NI": [Hb(b, w, b), poly(y, [(12.5, 5.5), (10.5, 9.4), (14.5, 9.4)])],
    "NL": [Hb((174, 28, 40), w, (33, 70, 139))],
    "NO": NORWAY,
    "NP": [R(w), poly(b, [(0, 0), (16, 7.8), (5.5, 7.8), (16, 15), (0, 15)]),
           poly(r, [(1, 1.9), (13, 7.2), (3, 7.2), (3, 8.4), (13.2, 14.2), (1, 14.2)]),
           D(w, 4, 4.5, 1.2), star(w, 4.3, 11.3, 1.6)],
    "NR": [R(n), R(y, 0, 7, W, 8), star(w, 6, 10.5, 2.0)],
    "NU": [R(y)] + [within(shape, 0, 0, 12.5, 7.5) for shape in union()] + [D(y, 6.25, 3.75, 1.0)],
    "NZ": union_canton(dots(w, [(19, 3), (22.5, 6.5), (16.5, 7.5), (19.5, 12)], 1.1),
                       dots(r, [(19, 3), (22.5, 6.5), (16.5, 7.5), (19.5, 12)], 0.6)),
    "OM": [Hb(w, r, g), R(r, 0, 0, 7), D(w, 3.5, 3, 1.6)],
    "PA": [quarters(w, r, b, w), star(b, 6.25, 3.75, 2.0), star(r, 18.75, 11.25, 2.0)],
    "PE": [Vb(r, w, r)],
    "PF": [Hb(r, w, r, wt=[1, 2, 1]), D(y, CX, 6.8, 2.2), R(b, 10, 8, 15, 9.5)],
    "PG": [R(k), upper_fly(r), E(y, 18, 4.5, 2.6, 1.6),
           dots(w, [(5, 8), (7, 11), (3, 11), (5, 13.2)], 0.7)],
    "PH": [Hb(b, r), T(w, 12), D(y, 4, CY, 1.6),
           dots(y, [(1.3, 2), (1.3, 13), (9.5, CY)], 0.55)],
    "PK": [R(w, 0, 0, 6), R(g, 6, 0, W), crescent(w, 15.5, 8, 4.2, 1.3, g), star(w, 18.5, 5, 1.6)],
    "PL": [Hb(w, r)],
    "PM": FRANCE,
    "PN": union_canton(E(s, 19, 8.5, 2.4, 3), E(g, 19, 9.5, 1.8, 1.4)),
    "PR": [stripes(5, r, w), T(b, 11), star(w, 4, CY, 2.2)],
    "PS": [Hb(k, w, g), T(r, 10)],
    "PT": [R(r), R(g, 0, 0, 10), D(y, 10, CY, 3.2), D(r, 10, CY, 2.2), E(w, 10, CY, 1.2, 1.5)],
    "PW": [R(s), D(y, 11, CY, 4.5)],
    "PY": [Hb(r, w, b), D(g, CX, CY, 1.8), D(w, CX, CY, 1.1), star(y, CX, CY, 1.0)],
    "QA": [R(dr), serrated(w, 6, 9)],
    "RE": FRANCE,
    "RO": [Vb(b, y, r)],
    "RU": [Hb(w, b, r)],
    "RW": [Hb(s, y, g, wt=[2, 1, 1]), D(y, 19.5, 3.4, 2.6), D(s, 19.5, 3.4, 1.9), D(y, 19.5, 3.4, 1.3)],
    "SA": [R(g), R(w, 6, 10, 19, 11), R(w, 17, 9, 18, 12),
           lambda px, py: w if 5 <= px < 20 and 3 <= py < 7 and (int(px) + 2 * int(py)) % 3 == 0 else None],
    "SB": [R(g), upper_hoist(b), rising(y, 1.1), dots(w, [(3, 2.5), (7, 2.5), (5, 4.5), (3, 6.5), (7, 6.5)], 0.65)],
    "SC": [lambda px, py: (lambda a: b if a > 61 else y if a > 42 else r if a > 21.8 else w if a > 11.3 else g)(
        math.degrees(math.atan2(H - py, px)))],
    "SD": [Hb(r, w, k), T(g, 10)],
    "SE": [R(b), nordic(y, 3)],
    "SG": [Hb(r, w), crescent(w, 5, 3.8, 2.8, 1.2, r), dots(w, [(8, 2), (9.5, 3.6), (8.8, 5.6), (7, 5.6), (6.5, 3.6)], 0.5)],
    "SH": union_canton(E(s, 19, 8.5, 2.4, 3), E(w, 19, 9.5, 1.8, 1.4)),
    "SI": [Hb(w, b, r), D(r, 7, 5.5, 3.0), D(b, 7, 5.5, 2.4), poly(w, [(5, 7), (7, 4), (9, 7)])],
    "SJ": NORWAY,
    "SK": [Hb(w, b, r), E(w, 8, CY, 3.6, 4.4), E(r, 8, CY, 3.0, 3.8), R(w, 7.5, 4, 8.5, 10), R(w, 6, 5, 10, 6),
           R(b, 6, 9, 10, 10.5)],
    "SL": [Hb(lg, w, c)],
    "SM": [Hb(w, s), E(y, CX, CY, 1.5, 2.0)],
    "SN": [Vb(g, y, r), star(g, CX, CY, 2.4)],
    "SO": [R((65, 137, 221)), star(w, CX, 8, 4.2)],
    "SR": [Hb(g, w, r, w, g, wt=[2, 1, 4, 1, 2]), star(y, CX, CY, 2.6)],
    "ST": [Hb(g, y, g, wt=[1, 1.5, 1]), T(r, 8), star(k, 12, CY, 1.7), star(k, 18, CY, 1.7)],
    "SV": [Hb(b, w, b), D(y, CX, CY, 1.6), D(w, CX, CY, 0.9)],
    "SY": [Hb(r, w, k), star(g, 9, CY, 1.7), star(g, 16, CY, 1.7)],
    "SZ": [Hb(b, y, r, y, b, wt=[3, 1, 7, 1, 3]),
           lambda px, py: (k if px < CX else w) if ((px - CX) / 5.5) ** 2 + ((py - CY) / 2.2) ** 2 <= 1 else None],
    "TC": union_canton(E(y, 19, 8.5, 2.4, 3), D(o, 19, 9, 1.0)),
    "TD": [Vb(b, y, r)],
    "TF": [R(n), R(w, 0, 0, 10, 6)] + [within(shape, 0.8, 0.8, 9.2, 5.2) for shape in FRANCE] + [
        dots(w, [(15, 9), (18, 11), (21, 9), (17, 6), (20, 13)], 0.6)],
    "TG": [stripes(5, g, y), R(r, 0, 0, 9, 9), star(w, 4.5, 4.5, 2.6)],
    "TH": [Hb(r, w, b, w, r, wt=[1, 1, 2, 1, 1])],
    "TJ": [Hb(r, w, g, wt=[2, 3, 2]), E(y, CX, CY, 1.6, 1.2)],
    "TK": [R(b), R(y, 3, 11, 20, 12), poly(y, [(15, 3), (18, 10), (12, 10)]),
           dots(w, [(4, 3), (7, 5), (4, 8), (2.5, 5.5)], 0.6)],
    "TL": [R(r), T(y, 13), T(k, 9), star(w, 3, CY, 1.7)],
    "TM": [R(g), R(dr, 3, 0, 7), lambda px, py: y if 3 <= px < 7 and int(py) % 3 == 1 and int(px) == 5 else None,
           crescent(w, 10, 3.2, 2.1, 0.8, g), dots(w, [(13, 2), (13.5, 4.2), (12, 5.5)], 0.5)],
    "TN": [R(r), D(w, CX, CY, 4.6), crescent(r, 12, CY, 3.2, 1.0, w), star(r, 13.8, CY, 1.6)],
    "TO": [R(r), R(w, 0, 0, 10, 7.5), R(r, 4, 1, 6, 6.5), R(r, 2, 2.8, 8, 4.7)],
    "TR": [R(r), crescent(w, 9.5, CY, 3.8, 1.0, r), star(w, 14.5, CY, 1.9)],
    "TT": [R(r), falling(w, 2.6), falling(k, 1.8)],
    "TV": union_canton(dots(y, [(15, 3), (17.5, 6), (20, 3.5), (22.5, 7.5), (16, 10), (19, 12), (22, 11.5),
                                (20.5, 9), (14.5, 13)], 0.6)),
    "TW": [R(r), R(b, 0, 0, 12.5, 7.5), D(w, 6.2, 3.75, 2.8), D(b, 6.2, 3.75, 1.9), D(w, 6.2, 3.75, 1.4)],
    "TZ": [R(s), upper_hoist(g), rising(y, 2.8), rising(k, 1.9)],
    "UA": [Hb((0, 87, 183), (255, 215, 0))],
    "UG": [stripes(6, k, y, r), D(w, CX, CY, 3.0), E(gy, CX, CY, 1.0, 1.8)],
    "UK": union(),
    "UM": US,
    "US": US,
    "UY": [stripes(9, w, b), R(w, 0, 0, 9, 8.33), D(y, 4.5, 4.2, 2.4)],
    "UZ": [Hb(c, r, w, r, g, wt=[4, 1, 5, 1, 4]), crescent(w, 4, 2.2, 1.6, 0.7, c),
           dots(w, [(7, 1.2), (8.5, 1.2), (7, 2.8), (8.5, 2.8)], 0.45)],
    "VA": [Vb(y, w), E(y, 18.5, CY, 2.2, 2.6)],
    "VC": [Vb(b, y, g, wt=[1, 2, 1]),
           lambda px, py: g if min(abs(px - x0) + abs(py - y0) for x0, y0 in ((10.5, 5.5), (14.5, 5.5), (12.5, 9.5))) <= 1.8 else None],
    "VE": [Hb(y, b, r), ring_of_stars(w, CX, 10.5, 4.2, 8, 200, 340)],
    "VG": union_canton(E(w, 19, 8.5, 2.6, 3.2), E(g, 19, 8.5, 1.9, 2.5)),
    "VI": [R(w), E(y, CX, CY, 3.5, 3), D(w, CX, 6, 1.2)],
    "VN": [R(r), star(y, CX, 8, 4.6)],
    "VU": [Hb(r, g), R(k, 0, 6, W, 9), R(y, 0, 7, W, 8), T(k, 12), T(y, 10.6), T(k, 9.4), D(y, 3.5, CY, 1.4)],
    "WF": [R(r), R(w, 0, 0, 10, 6)] + [within(shape, 0.8, 0.8, 9.2, 5.2) for shape in FRANCE] + [
        lambda px, py: w if abs(px - 16.5) + abs(py - 9.5) <= 3.5 and (
            abs((px - 16.5) - (py - 9.5)) < 1.0 or abs((px - 16.5) + (py - 9.5)) < 1.0) else None],
    "WS": [R(r), R(b, 0, 0, 12.5, 7.5), dots(w, [(6, 1.6), (8.5, 3.6), (6.5, 5.8), (3.5, 3.6), (7.5, 4.6)], 0.6)],
    "YE": [Hb(r, w, k)],
    "YT": FRANCE,
    "YU": [Hb(b, w, r)],
    "ZA": [Hb(r, b), lambda px, py: w if (abs(py - CY) <= 3.1 and px >= 8) or (px < 11 and (
        dist_to_line(px, py, 0, 0, 10, CY) <= 3.1 or dist_to_line(px, py, 0, H, 10, CY) <= 3.1)) else None,
           lambda px, py: g if (abs(py - CY) <= 2.1 and px >= 8) or (px < 11 and (
               dist_to_line(px, py, 0, 0, 10, CY) <= 2.1 or dist_to_line(px, py, 0, H, 10, CY) <= 2.1)) else None,
           T(y, 7.5), T(k, 6.2)],
    "ZM": [R(g), R(r, 16, 5, 19, H), R(k, 19, 5, 22, H), R(o, 22, 5, W, H), E(o, 20.5, 2.8, 2.2, 1.2)],
    "ZW": [stripes(7, g, y, r, k, r, y, g), T(k, 11.8), T(w, 10.8), star(r, 4, CY, 2.0)],
}

# A 3 x 5 pixel font for the flags drawn as their code.
GLYPHS = {
    "A": ["010", "101", "111", "101", "101"], "B": ["110", "101", "110", "101", "110"],
    "C": ["011", "100", "100", "100", "011"], "D": ["110", "101", "101", "101", "110"],
    "E": ["111", "100", "110", "100", "111"], "F": ["111", "100", "110", "100", "100"],
    "G": ["011", "100", "101", "101", "011"], "H": ["101", "101", "111", "101", "101"],
    "I": ["111", "010", "010", "010", "111"], "J": ["001", "001", "001", "101", "010"],
    "K": ["101", "101", "110", "101", "101"], "L": ["100", "100", "100", "100", "111"],
    "M": ["101", "111", "111", "101", "101"], "N": ["110", "101", "101", "101", "101"],
    "O": ["010", "101", "101", "101", "010"], "P": ["110", "101", "110", "100", "100"],
    "Q": ["010", "101", "101", "110", "011"], "R": ["110", "101", "110", "101", "101"],
    "S": ["011", "100", "010", "001", "110"], "T": ["111", "010", "010", "010", "010"],
    "U": ["101", "101", "101", "101", "111"], "V": ["101", "101", "101", "101", "010"],
    "W": ["101", "101", "111", "111", "101"], "X": ["101", "101", "010", "101", "101"],
    "Y": ["101", "101", "010", "010", "010"], "Z": ["111", "001", "010", "100", "111"],
}


def code_shapes(code):
    """The code in double-size letters on a neutral field with a grey edge."""
    def f(px, py):
        x, yy = int(px), int(py)
        if x in (0, W - 1) or yy in (0, H - 1):
            return gy
        for i, letter in enumerate(code):
            gx, gyy = (x - (5 + i * 8)) // 2, (yy - 2) // 2
            if 0 <= gx < 3 and 0 <= gyy < 5 and x >= 5 + i * 8 and yy >= 2 \
                    and GLYPHS[letter][gyy][gx] == "1":
                return TEXT_INK
        return TEXT_FIELD
    return [f]


def render(shapes):
    """The flag's pixels as a palette and rows of indexes."""
    palette, index, rows = [], {}, []
    for yy in range(H):
        row = []
        for x in range(W):
            colour = (255, 255, 255)
            for shape in shapes:
                v = shape(x + 0.5, yy + 0.5)
                if v is not None:
                    colour = v
            if colour not in index:
                index[colour] = len(palette)
                palette.append(colour)
            row.append(index[colour])
        rows.append(row)
    return palette, rows


def flag(code):
    design = FLAGS[code]
    palette, rows = render(code_shapes(code) if design == "code" else design)
    return kit.palette_png(W, H, palette, rows)


def unknown_flag():
    palette = [(160, 160, 160), (96, 96, 96), (255, 255, 255)]
    pixels = []
    for yy in range(H):
        row = []
        for x in range(W):
            kk = 0
            if 9 <= x <= 15 and 3 <= yy <= 11:
                kk = 1
            if 11 <= x <= 13 and 5 <= yy <= 9:
                kk = 2
            row.append(kk)
        pixels.append(row)
    return kit.palette_png(W, H, palette, pixels)


def stamp():
    # A ring with a tail on white: white turns transparent when the stamp is drawn.
    palette = [(255, 255, 255), (9, 91, 166), (32, 176, 232)]
    pixels = []
    for yy in range(16):
        row = []
        for x in range(16):
            d = (x - 7.5) ** 2 + (yy - 7.0) ** 2
            kk = 1 if 20 <= d <= 42 else 0
            if kk == 0 and d < 20:
                kk = 2 if d < 6 else 0
            if x - yy in (0, 1) and x >= 9:
                kk = 1
            row.append(kk)
        pixels.append(row)
    return kit.palette_png(16, 16, palette, pixels)


def flag_rows():
    rows = []
    with open(ROWS, encoding="ascii") as f:
        text = f.read()
    block = text[text.index("#define QN_COUNTRY_FLAG_ROWS"):]
    for code, pid in re.findall(r'\{"([A-Z]{2})", "[^"]*", (\d+)\}', block):
        rows.append((code, int(pid)))
    return rows


def pictures():
    """Every picture the script draws (path under resources/ -> bytes) and its resource lines."""
    files, lines = {}, []
    files["images/stamp.png"] = stamp()
    lines.append("PNGf %d images/stamp.png" % STAMP_ID)
    seen = set()
    for code, pid in flag_rows():
        if pid == 0 or pid in seen:   # no picture, or a row that shares another row's picture
            continue
        seen.add(pid)
        if code not in FLAGS:
            raise SystemExit("make_flag_images: no flag drawn for " + code)
        path = "images/flags/%s.png" % code
        files[path] = flag(code)
        lines.append("PNGf %d %s" % (pid, path))
    files["images/flags/UN.png"] = unknown_flag()
    lines.append("PNGf %d images/flags/UN.png" % UNKNOWN_ID)
    return files, lines


# Pixels that make the best-known flags what they are: (code, x, y, colour).
LANDMARKS = [
    ("FR", 2, 7, b), ("FR", 12, 7, w), ("FR", 22, 7, r),
    ("DE", 12, 1, k), ("DE", 12, 7, r), ("DE", 12, 13, y),
    ("JP", 12, 7, r), ("JP", 1, 1, w), ("JP", 23, 13, w),
    ("CH", 12, 7, w), ("CH", 1, 1, r), ("CH", 12, 1, r), ("CH", 8, 7, w),
    ("SE", 8, 2, y), ("SE", 20, 7, y), ("SE", 2, 2, b), ("SE", 20, 12, b),
    ("GB", 12, 7, r), ("GB", 12, 1, r), ("GB", 2, 5, w), ("GB", 7, 0, n), ("GB", 0, 4, n),
    ("US", 2, 2, n), ("US", 20, 0, r), ("US", 20, 1, w), ("US", 20, 14, r),
    ("IT", 2, 7, g), ("IT", 22, 7, r), ("NL", 12, 1, (174, 28, 40)), ("NL", 12, 13, (33, 70, 139)),
    ("DK", 8, 2, w), ("DK", 2, 2, r), ("CA", 1, 7, r), ("CA", 12, 1, w),
]


def landmarks_hold():
    """Whether every landmark pixel has its colour; prints those that do not."""
    ok = True
    for code, x, yy, colour in LANDMARKS:
        palette, rows = render(FLAGS[code])
        if palette[rows[yy][x]] != colour:
            print("flag %s: pixel (%d, %d) is %s, not %s" % (code, x, yy, palette[rows[yy][x]], colour))
            ok = False
    return ok


def main(args):
    files, lines = pictures()
    resources = os.path.dirname(OUT)
    status = kit.write_or_check({os.path.join(resources, path): data for path, data in files.items()}, args)
    if "--check" in args:
        return status if landmarks_hold() else 1
    print("\n".join(lines))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
