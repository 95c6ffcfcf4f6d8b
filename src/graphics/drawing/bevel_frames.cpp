// Classic bevel frames, coloured buttons and separators, drawn as one-pixel lines in the button
// face, highlight and shadow colours.
#include "graphics/drawing/bevel_frames.h"

#include <algorithm>

#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/theme_state.h"

namespace {

// Colours of a bevel's lines: one per role, either a system colour index or an RGB value.
struct Pens {
    // Chooses which set of fields Use reads: the system colour indexes when true, the three RGB
    // values when false, as DrawColorButton sets it.
    bool system = true;
    int highlight = COLOR_BTNHIGHLIGHT, shadow = COLOR_BTNSHADOW, face = COLOR_BTNFACE;
    COLORREF highlightRgb = 0, shadowRgb = 0, faceRgb = 0;
};

enum Role { kHighlight, kShadow, kFace };

// Makes the role's colour the current foreground; the fills that follow use it until the next
// call.
void Use(const Pens& p, Role role) {
    if (p.system) {
        SetSystemColor(role == kHighlight ? p.highlight : role == kShadow ? p.shadow : p.face, 0);
    } else {
        SetForeColorRGB(role == kHighlight ? p.highlightRgb : role == kShadow ? p.shadowRgb : p.faceRgb);
    }
}

// The two-pixel frames: kind 3 raised, kind 4 sunken.
void TwoPixelLines(const RECT& r, bool sunken, const Pens& p) {
    // The eight strips meet without sharing a pixel. In a 10 by 10 rectangle at the origin, the
    // inner bottom strip covers columns 2 to 8 of row 8 and the outer one columns 1 to 9 of row 9.
    int w = r.right - r.left, h = r.bottom - r.top;
    Use(p, sunken ? kShadow : kHighlight);
    FillRectXYWH(r.left, r.top, w, 1);
    FillRectXYWH(r.left, r.top + 1, 1, h - 1);
    FillRectXYWH(r.left + 1, r.top + 1, w - 2, 1);
    FillRectXYWH(r.left + 1, r.top + 2, 1, h - 3);
    // A raised frame gets shadow on both bottom and right lines. A sunken one gets the face colour
    // on the inner pair, so only its outer pair stands out.
    Use(p, sunken ? kFace : kShadow);
    FillRectXYWH(r.left + 2, r.bottom - 2, w - 3, 1);
    FillRectXYWH(r.right - 2, r.top + 2, 1, h - 4);
    Use(p, sunken ? kHighlight : kShadow);
    FillRectXYWH(r.left + 1, r.bottom - 1, w - 1, 1);
    FillRectXYWH(r.right - 1, r.top + 1, 1, h - 2);
}

void Line(int x1, int y1, int x2, int y2) {
    MoveToPoint(x1, y1);
    LineToPoint(x2, y2);
}

// The monochrome and old-style forms.
void FlatBevel(const RECT& r, int kind, int noFill) {
    if (!noFill) EraseRectangle(r);
    // Half the height sets the slant of a tab's right edge, which keeps it near 45 degrees.
    int half = (r.bottom - r.top) / 2;
    switch (kind) {
    case 0:
    case 2:
        if (kind == 0) {
            // These lines under and beside the tab are drawn first, so the outline drawn next lies
            // on top where they meet.
            SetSystemColor(kColorWindowBack, 0);
            FillRectXYWH(r.left + 1, r.bottom, r.right - r.left + half, 1);
            FillRectXYWH(r.right, r.top + half + 1, 1, r.bottom - (r.top + half + 1));
        }
        SetSystemColor(kColorWindowText, 0);
        FillRectXYWH(r.left, r.top, 1, r.bottom - r.top);
        FillRectXYWH(r.left + 1, r.top, r.right - half - (r.left + 1), 1);
        // The slant reaches beyond the rectangle: with a height of 20 and right at 100, it runs
        // from x = 90 at the top to x = 111 at the bottom, so the neighbouring area must allow for
        // it.
        Line(r.right - half, r.top, r.right + half + 1, r.bottom);
        break;
    case 1:
        SetSystemColor(kColorWindowText, 0);
        FillRectXYWH(r.left, r.top, 1, r.bottom - r.top);
        FillRectXYWH(r.left + 1, r.top, r.right - half - (r.left + 1), 1);
        // This slant stops about halfway down: with the same numbers it goes from x = 90 to x =
        // 101, 11 rows below the top.
        Line(r.right - half, r.top, r.right + 1, r.top + half + 1);
        break;
    // Background only, which the erase above has already dealt with.
    case 7: break;
    default:
        SetSystemColor(kColorWindowText, 0);
        FrameRectangle(r);
        break;
    }
}

}  // namespace

// Lengths below 1 draw nothing, so the frame code can pass values such as h - 4 for tiny
// rectangles without testing them.
void FillRectXYWH(int x, int y, int width, int height) {
    if (width >= 1 && height >= 1) PaintRectangle(RECT{x, y, x + width, y + height});
}

// Takes two columns, x in shadow and x + 1 in highlight, which together look like a groove. Both
// separators leave the highlight colour current.
void DrawVSeparator(int x, int y, int length) {
    SetSystemColor(COLOR_BTNSHADOW, 0);
    FillRectXYWH(x, y, 1, length);
    SetSystemColor(COLOR_BTNHIGHLIGHT, 0);
    FillRectXYWH(x + 1, y, 1, length);
}

void DrawHSeparator(int x, int y, int length) {
    SetSystemColor(COLOR_BTNSHADOW, 0);
    FillRectXYWH(x, y, length, 1);
    SetSystemColor(COLOR_BTNHIGHLIGHT, 0);
    FillRectXYWH(x, y + 1, length, 1);
}

void DrawBevelFrame(const RECT& rect, int kind, int erase, int look, int noFill) {
    // At a drawing depth of 2 or less the shaded look gives way to the flat lines, whatever the
    // caller asked for. FlatBevel does not look at erase.
    if (GetDrawingDepth() <= 2) look = 0;
    if (!look) {
        FlatBevel(rect, kind, noFill);
        return;
    }
    // The background has three sources in this order: a plain erase on request, the background
    // picture if one is set, else the dialog background. With noFill set, only lines are drawn
    // over what is there.
    if (!noFill) {
        if (erase) {
            EraseRectangle(rect);
        } else if (BackgroundPictureProc picture = GetBackgroundPicture()) {
            // a pressed face shows the picture shifted
            int shift = (kind == 0 || kind == 1 || kind == 3 || kind == 8) ? -1 : (kind == 5 || kind == 7) ? 0 : 1;
            SetSystemColor(kColorWindowText, 0);
            picture(rect, shift, shift);
            SetSystemColor(COLOR_BTNFACE, 0);
        } else {
            PaintDialogBackground(rect);
        }
    }
    const RECT& r = rect;
    int w = r.right - r.left, h = r.bottom - r.top;
    switch (kind) {
    case 0:
    case 1: {
        // The right edge starts two rows down. For kind 0 it runs through row r.bottom, one below
        // the rectangle, to match the strip added at the end; for kind 1 it stops at the last row
        // inside.
        int column = kind == 0 ? h - 1 : h - 2;
        SetSystemColor(COLOR_BTNHIGHLIGHT, 0);
        // One stroke goes up the left side, cuts the corner diagonally over two pixels and follows
        // the top.
        MoveToPoint(r.left, r.bottom);
        LineToPoint(r.left, r.top + 2);
        LineToPoint(r.left + 2, r.top);
        LineToPoint(r.right - 1, r.top);
        SetSystemColor(COLOR_BTNSHADOW, 0);
        FillRectXYWH(r.right - 1, r.top + 2, 1, column);
        SetSystemColor(kColorWindowText, 0);
        Line(r.right - 1, r.top + 1, r.right, r.top + 2);
        FillRectXYWH(r.right, r.top + 2, 1, column);
        // Fills the row just below the tab with background, so that no line separates the tab from
        // what lies under it. The last argument is 0, so this row is painted even when the caller
        // passed noFill.
        if (kind == 0) DrawBevelFrame(RECT{r.left + 1, r.bottom, r.right, r.bottom + 1}, 7, erase, look, 0);
        break;
    }
    case 3:
    case 4: TwoPixelLines(r, kind == 4, Pens{}); break;
    case 5:
        // The etched look is two frames, one inside the other: shadow outside highlight at the top
        // and left, and again shadow inside highlight at the bottom and right, so the line seems
        // cut into the surface.
        SetSystemColor(COLOR_BTNSHADOW, 0);
        FillRectXYWH(r.left, r.top, w - 1, 1);
        FillRectXYWH(r.left, r.top + 1, 1, h - 2);
        SetSystemColor(COLOR_BTNHIGHLIGHT, 0);
        FillRectXYWH(r.left + 1, r.top + 1, w - 2, 1);
        FillRectXYWH(r.left + 1, r.top + 2, 1, h - 4);
        SetSystemColor(COLOR_BTNSHADOW, 0);
        FillRectXYWH(r.left + 1, r.bottom - 2, w - 2, 1);
        FillRectXYWH(r.right - 2, r.top + 1, 1, h - 3);
        SetSystemColor(COLOR_BTNHIGHLIGHT, 0);
        FillRectXYWH(r.left + 1, r.bottom - 1, w - 1, 1);
        FillRectXYWH(r.right - 1, r.top + 1, 1, h - 2);
        break;
    case 6:
        SetSystemColor(kColorWindowText, 0);
        FrameRectangle(r);
        break;
    case 7: break;
    case 8:
        // Light falls from the top left: highlight there, shadow on the inner bottom and right
        // lines, and the text colour as a dark outer edge at the bottom and right.
        SetSystemColor(COLOR_BTNHIGHLIGHT, 0);
        FillRectXYWH(r.left, r.top, w - 1, 1);
        FillRectXYWH(r.left, r.top + 1, 1, h - 2);
        SetSystemColor(COLOR_BTNSHADOW, 0);
        FillRectXYWH(r.left + 1, r.bottom - 2, w - 2, 1);
        FillRectXYWH(r.right - 2, r.top + 1, 1, h - 3);
        SetSystemColor(kColorWindowText, 0);
        FillRectXYWH(r.right - 1, r.top, 1, h - 1);
        FillRectXYWH(r.left, r.bottom - 1, w, 1);
        break;
    case 9:
        // The reverse of kind 8: the text colour marks the outer top and left edges, with shadow
        // inside them and along the bottom and right. There is no highlight, so the face seems to
        // sit lower.
        SetSystemColor(COLOR_BTNSHADOW, 0);
        FillRectXYWH(r.left + 1, r.bottom - 1, w - 1, 1);
        FillRectXYWH(r.right - 1, r.top + 1, 1, h - 2);
        FillRectXYWH(r.left + 2, r.top + 1, w - 3, 1);
        FillRectXYWH(r.left + 1, r.top + 1, 1, h - 2);
        SetSystemColor(kColorWindowText, 0);
        FillRectXYWH(r.left, r.top, w, 1);
        FillRectXYWH(r.left, r.top + 1, 1, h - 1);
        break;
    case 10:
        // Kinds 10 and 11 are single-pixel versions of sunken and raised, with shadow and
        // highlight exchanged between the two.
        SetSystemColor(COLOR_BTNSHADOW, 0);
        FillRectXYWH(r.left, r.top, w - 1, 1);
        FillRectXYWH(r.left, r.top + 1, 1, h - 2);
        SetSystemColor(COLOR_BTNHIGHLIGHT, 0);
        FillRectXYWH(r.left + 1, r.bottom - 1, w - 1, 1);
        FillRectXYWH(r.right - 1, r.top + 1, 1, h - 1);
        return;
    case 11:
        SetSystemColor(COLOR_BTNHIGHLIGHT, 0);
        FillRectXYWH(r.left, r.top, w - 1, 1);
        FillRectXYWH(r.left, r.top + 1, 1, h - 2);
        SetSystemColor(COLOR_BTNSHADOW, 0);
        FillRectXYWH(r.left, r.bottom - 1, w, 1);
        FillRectXYWH(r.right - 1, r.top, 1, h - 1);
        return;
    // Kind 2 also ends here: it has an outline only in the flat look and gets just its background
    // in this one.
    default: return;
    }
    // Kinds that break out of the switch hand back the text colour as foreground. Kinds 10 and 11
    // return earlier with the colour of their last edge still set.
    SetSystemColor(kColorWindowText, 0);
}

// Adds 100 to each channel and stops at 255, so RGB(200, 100, 0) becomes RGB(255, 200, 100).
COLORREF ColorButtonLighter(COLORREF c) {
    return RGB(std::min(255, GetRValue(c) + 100), std::min(255, GetGValue(c) + 100), std::min(255, GetBValue(c) + 100));
}

// Subtracts 100 and stops at 0, so the same colour becomes RGB(100, 0, 0). Near black or white an
// edge can equal the face and vanish.
COLORREF ColorButtonDarker(COLORREF c) {
    return RGB(std::max(0, GetRValue(c) - 100), std::max(0, GetGValue(c) - 100), std::max(0, GetBValue(c) - 100));
}

void DrawColorButton(const RECT& rect, int kind, COLORREF color, int frame) {
    // Drops the high byte, which in a COLORREF can mark palette colours, and keeps plain RGB.
    color &= 0x00FFFFFF;
    RECT r = rect;
    if (frame) {
        // The frame is drawn before the button colour is set, so it takes the foreground colour
        // the caller left. Shrinking r afterwards keeps the face and the edges off it.
        FrameRectangle(r);
        GrowRect(&r, -1, -1);
    }
    SetForeColorRGB(color);
    PaintRectangle(r);
    // Other kinds get the flat coloured face without edges.
    if (kind == 3 || kind == 4) {
        Pens p;
        p.system = false;
        p.highlightRgb = ColorButtonLighter(color);
        p.shadowRgb = ColorButtonDarker(color);
        p.faceRgb = color;
        TwoPixelLines(r, kind == 4, p);
    }
    SetSystemColor(kColorWindowText, 0);
}
