// Classic forms of the framework's controls, made of bevel frames, lines and glyph images.
#include "graphics/drawing/classic_controls.h"

#include <algorithm>

#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/bevel_frames.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "graphics/drawing/icon_resources.h"
#include "graphics/drawing/theme_state.h"

namespace {

// Draws classic buttons, boxes, sliders, scroll bars, tabs and column titles from bevel frames,
// lines, text and numbered pictures. Each routine takes its geometry and state as arguments and
// keeps nothing between calls; what they share is the current drawing context with its colour and
// pen. Many set a system colour for one step and put kColorWindowText back, because later lines
// and text use whatever colour is current. Compound controls reuse simpler ones: push buttons,
// spin arrows and combo buttons share DrawButtonFrame, and a combo box adds an edit frame. The
// order inside a routine is face, then picture or text, then focus frame, since later steps paint
// over earlier ones.
bool PressedOrHeld(int state, uint32_t style) { return state == kStatePressed || (style & kButtonHeld); }

// Themed drawing of a class: on only with the theme library, which this platform does not have.
// While it is on, a class that is not open draws nothing of its part.
bool ThemedPartDrawn(ThemeClass themeClass) { return IsVisualThemeActive() && IsThemeClassOpen(themeClass); }

// Centres the whole ascent plus descent box, then steps up by the descent to reach the baseline.
// For a rectangle from 0 to 20 with ascent 9 and descent 3 this gives 32 / 2 - 3 = 13, so the text
// covers 4 to 16.
int CentredBaseline(const RECT& r) {
    FontInfo f;
    GetFontMetrics(&f);
    return (r.top + r.bottom + f.ascent + f.descent) / 2 - f.descent;
}

// Two joined segments make one L-shaped half of a button's edge: left and top, or bottom and
// right.
void Polyline3(int x1, int y1, int x2, int y2, int x3, int y3) {
    MoveToPoint(x1, y1);
    LineToPoint(x2, y2);
    LineToPoint(x3, y3);
}

// The caption is a counted string: its first byte is the length and the characters follow, so no
// terminator is needed. The current colour is window text again when this returns.
void DrawCaption(const CaptionRecord& caption, bool pressed, uint32_t style) {
    if (!caption.text || RectIsEmpty(caption.textRect)) return;
    const char* text = reinterpret_cast<const char*>(caption.text + 1);
    int length = caption.text[0];
    RECT r = caption.textRect;
    // The window-coloured copy, one pixel down and right, must come first so that the
    // shadow-coloured copy lies on top of it and the text looks engraved. A disabled caption does
    // not move when the button is pressed.
    if (style & kButtonDisabledCaption) {
        RECT shifted = r;
        ShiftRect(&shifted, 1, 1);
        SetSystemColor(kColorWindowBack, 0);
        DrawTextBox(text, length, shifted, 1);
        SetSystemColor(COLOR_BTNSHADOW, 0);
        DrawTextBox(text, length, r, 1);
    } else {
        if (pressed) ShiftRect(&r, 1, 1);
        if (style & kButtonColoured)
            SetForeColorRGB(PackedToRGB(caption.colour));
        else
            SetSystemColor(COLOR_BTNTEXT, 0);
        DrawTextBox(text, length, r, 1);
    }
    SetSystemColor(kColorWindowText, 0);
}

}  // namespace

// Paints the face, then the icon, the caption and the focus frame. A held button counts as pressed
// throughout, so its icon and enabled caption shift by one pixel too. The coloured style is never
// treated as themed, and with a theme active a tool-bar button gets no face here but still gets
// its icon and caption.
void DrawPushButton(void*, const RECT& rect, int state, int toolBar, int focus, uint32_t style, uint32_t colour,
                    const CaptionRecord* caption, const IconRecord* icon, int) {
    bool themedHere = IsVisualThemeActive() && !(style & kButtonColoured);
    bool pressed = PressedOrHeld(state, style);
    if (!toolBar) {
        if (style & kButtonColoured) {
            DrawColorButton(rect, pressed ? 4 : 3, PackedToRGB(colour), (style & kButtonDefault) ? 1 : 0);
        } else if (themedHere) {
            // the themed face needs the "Button" class; it draws its own caption and no focus frame
            if (ThemedPartDrawn(kThemeButton)) focus = 0;
        } else {
            DrawButtonFrame(pressed, rect, style);
        }
    } else if (!IsVisualThemeActive()) {
        DrawBevelFrame(rect, 7, 0, 1, 0);
        // The default flag is tested before the held one. A tool-bar button with both takes frame
        // kind 10, because held counts as pressed, and skips the light fill.
        if (style & kButtonDefault) {
            DrawBevelFrame(rect, pressed ? 10 : 11, 0, 1, 1);
        } else if (style & kButtonHeld) {
            SetSystemColor(COLOR_3DLIGHT, 0);
            PaintRectangle(rect);
            DrawBevelFrame(rect, 10, 0, 1, 1);
        }
    }
    // An id of 0 means no icon; an empty rectangle also suppresses it.
    if (icon && icon->id && !RectIsEmpty(icon->rect)) {
        RECT r = icon->rect;
        if (pressed) ShiftRect(&r, 1, 1);
        int mode = ((style & kButtonDisabledCaption) ? kIconDisabled : 0) | (toolBar ? kIconToolBar : 0);
        DrawIconResource(r, icon->id, mode);
    }
    if (caption && (toolBar || !themedHere)) DrawCaption(*caption, pressed, style);
    if (focus) {
        RECT frame;
        // The focus frame goes round the caption if it has characters, otherwise round the icon,
        // otherwise two pixels inside the button.
        if (caption && caption->text && caption->text[0]) {
            frame = caption->textRect;
            GrowRect(&frame, 2, 2);
        } else if (icon && icon->id) {
            frame = icon->rect;
            GrowRect(&frame, 2, 2);
        } else {
            frame = rect;
            GrowRect(&frame, -2, -2);
        }
        // Growing by two pixels can pass the button's edge: a caption from 0 to 20 in a button of
        // the same height becomes -2 to 22, and this cuts it back to 0 to 20.
        IntersectInPlace(&frame, rect);
        DrawDottedFrame(frame);
    }
}

// The modern look is a bevel frame, with an extra window-text outline for a default button. The
// classic look builds a rounded face, edge lines and outline by hand.
void DrawButtonFrame(int pressed, const RECT& rect, uint32_t style) {
    RECT r = rect;
    if (GetModernLook()) {
        if (style & kButtonDefault) {
            SetSystemColor(kColorWindowText, 0);
            FrameRectangle(r);
            // The bevel moves in by one pixel so that it does not cover the default outline just
            // drawn.
            GrowRect(&r, -1, -1);
        }
        DrawBevelFrame(r, pressed ? 9 : 8, 0, 1, 0);
        return;
    }
    // The depth is 4 while printing, so printed buttons take the colour path; it is 0 without a
    // context, which takes the black and white one.
    bool colour = GetDrawingDepth() > 2;
    // A default button has two outlines, so its face and bevel start one pixel further in. For a
    // rectangle at 0 the bevel begins at 1 normally and at 2 for a default button.
    if (style & kButtonDefault) GrowRect(&r, -1, -1);
    if (colour) {
        SetSystemColor(COLOR_BTNFACE, 0);
    } else {
        SetForeColorRGB(RGB(255, 255, 255));
    }
    PaintRoundRect(r, 2, 2);
    GrowRect(&r, -1, -1);
    int shadow = colour ? COLOR_BTNSHADOW : kColorWindowText;
    // A raised button has light lines at left and top and dark lines at right and bottom, two deep
    // in colour. In black and white only the single dark line remains. A pressed button has just
    // one dark line at left and top.
    if (!pressed) {
        if (colour) {
            SetSystemColor(COLOR_BTNHIGHLIGHT, 0);
            Polyline3(r.left, r.bottom - 2, r.left, r.top, r.right - 2, r.top);
            Polyline3(r.left + 1, r.bottom - 3, r.left + 1, r.top + 1, r.right - 3, r.top + 1);
        }
        SetSystemColor(shadow, 0);
        Polyline3(r.left, r.bottom - 1, r.right - 1, r.bottom - 1, r.right - 1, r.top);
        if (colour) Polyline3(r.left + 1, r.bottom - 2, r.right - 2, r.bottom - 2, r.right - 2, r.top + 1);
    } else {
        SetSystemColor(shadow, 0);
        Polyline3(r.left, r.bottom - 1, r.left, r.top, r.right - 1, r.top);
    }
    // The outline comes after the face and edges, and leaves window text as the current colour.
    SetSystemColor(kColorWindowText, 0);
    FrameRoundRect(rect, 2, 2);
    if (style & kButtonDefault) {
        RECT inner = rect;
        GrowRect(&inner, -1, -1);
        FrameRoundRect(inner, 2, 2);
    }
}

// Draws the box and its mark only; the label and its rectangle are not used here. An icon with an
// id replaces the standard box entirely, and is drawn even when a theme is active.
void DrawCheckBox(void*, const RECT&, const RECT& boxRect, int state, int compact, uint32_t, int value, ConstStringPtr,
                  const IconRecord* icon) {
    if (IsVisualThemeActive() && !(icon && icon->id)) return;  // the themed glyph needs the "Button" class
    bool pressed = state == kStatePressed;
    RECT iconRect = icon ? icon->rect : boxRect;
    if (icon && icon->id) {
        // Pictures are numbered in pairs, normal then pressed, for each value, with the modern set
        // 20 higher. Icon id 100 in the modern look, value 1 and pressed gives 100 + 20 + 2 + 1 =
        // 123.
        int id = icon->id + (GetModernLook() ? 20 : 0);
        DrawBevelFrame(iconRect, 7, 0, 1, 0);
        DrawIconResource(iconRect, id + value * 2 + (pressed ? 1 : 0), kIconSmall);
        return;
    }
    if (!GetModernLook()) {
        RECT box = boxRect;
        // The compact box is just an erased area. The full one has an outline one pixel in, plus a
        // one-pixel line along its right and bottom: for a box from 0 to 13 the outline covers 1
        // to 12 and the line lies at 12, still inside the box.
        if (compact) {
            GrowRect(&box, -2, -2);
            EraseRectangle(box);
        } else {
            EraseRectangle(box);
            GrowRect(&box, -1, -1);
            SetSystemColor(kColorWindowText, 0);
            FrameRectangle(box);
            FillRectXYWH(box.right, box.top + 1, 1, box.bottom - box.top);
            FillRectXYWH(box.left + 1, box.bottom, box.right - box.left, 1);
        }
    } else {
        // The third argument asks for the window-coloured fill, so a pressed or disabled box shows
        // the button face instead.
        DrawBevelFrame(boxRect, 4, !(pressed || state == kStateDisabled), 1, 0);
    }
    // An empty box that is not pressed needs no picture. From the base 14999, value 0 pressed
    // gives 15000, value 1 gives 15001 and value 1 pressed 15002.
    if (value != 0 || pressed) DrawIconResource(iconRect, kIconCheckBase + value * 2 + (pressed ? 1 : 0), kIconSmall);
}

// The icon record is needed even for the standard picture, because its rectangle is the only
// position used. Value must be 0 or 1: in the classic look a 2 would give 15060 + 4, the first
// picture of the modern set.
void DrawRadioButton(void*, const RECT&, int state, int, uint32_t, int value, ConstStringPtr, const IconRecord* icon) {
    if (IsVisualThemeActive() || !icon) return;  // the themed glyph needs the "Button" class
    int id = (icon->id ? icon->id : kIconRadioBase) + (GetModernLook() ? 4 : 0) + value * 2 +
             (state == kStatePressed ? 1 : 0);
    DrawIconResource(icon->rect, id, kIconSmall);
}

void DrawSpinArrows(void*, int pressedArrow, int, const IconRecord* icon) {
    if (IsVisualThemeActive() || !icon) return;  // needs the "Spin" class
    RECT r = icon->rect;
    // Only the state with no arrow pressed draws the border; the pressed pictures, id + 1 and id +
    // 2, go on without redrawing it.
    if (pressedArrow == 0) {
        if (GetModernLook()) {
            DrawButtonFrame(0, r, 0);
        } else {
            SetSystemColor(kColorWindowText, 0);
            FrameRectangle(RECT{r.left, r.top - 1, r.right - 1, r.bottom});
            MoveToPoint(r.left + 1, r.bottom - 1);
            LineToPoint(r.right - 1, r.bottom - 1);
            LineToPoint(r.right - 1, r.top - 1);
        }
    }
    // Each arrow keeps the picture's own size, centred in its half of the rectangle: squeezing
    // the pair's picture into a short rectangle would leave arrows a pixel or two tall.
    const int id = icon->id + pressedArrow;
    // Zeroed so that h has a defined value when the lookup fails; w is then 0 and the fallback
    // below is taken.
    RECT bounds{};
    HDC dc = GetCurrentDrawingContext();
    const int w = GetPictureResourceBounds(&bounds, id, 0) ? bounds.right - bounds.left : 0;
    const int h = bounds.bottom - bounds.top;
    // A picture less than two pixels high has no halves to split, so it is drawn whole, as is one
    // whose size is unknown.
    if (!dc || w <= 0 || h < 2) {
        GrowRect(&r, 1, 1);
        DrawIconResource(r, id, kIconSmall);
        return;
    }
    // For a 12 by 20 picture in a 16 by 24 rectangle, mid is 12, half is 10 and x is 2. The first
    // pass puts the picture at y = 1, the second at 12 + 1 - 10 = 3, which brings its lower half
    // to 13.
    const int mid = (r.top + r.bottom) / 2, half = h / 2;
    const int x = r.left + (r.right - r.left - w) / 2;
    const RECT parts[2] = {RECT{r.left, r.top, r.right, mid}, RECT{r.left, mid, r.right, r.bottom}};
    for (int i = 0; i < 2; ++i) {
        const RECT& part = parts[i];
        // the picture's upper half holds the up arrow, its lower half the down arrow
        const int y = part.top + (part.bottom - part.top - half) / 2 - i * half;
        // Clipping can only narrow the region, so the state is restored after each half; otherwise
        // the second half would be cut by the first and nothing of it would show.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, part.left, part.top, part.right, part.bottom);
        DrawIconResource(RECT{x, y, x + w, y + h}, id, kIconSmall);
        RestoreDC(dc, saved);
    }
}

// The open argument is not read: the caller picks the open or closed picture through icon->id.
void DrawTreeExpander(void*, void*, int, const IconRecord* icon) {
    if (IsVisualThemeActive() || !icon) return;  // needs the "TreeView" class
    DrawIconResource(icon->rect, icon->id, 0);
}

// The theme class of combo boxes never opens here; the classic combo stands in for it (an edit
// frame, the drop button and the text), so that choice fields are never left blank.
void DrawComboBox(void*, const RECT& frame, const RECT& button, const RECT& textRect, int state, int focus,
                  ConstStringPtr text) {
    bool disabled = state == kStateDisabled;
    // The last argument asks for the classic frame, which is drawn even with a theme active. A
    // disabled combo passes 0 for editable and so shows the face colour.
    DrawEditFrame(nullptr, frame, 0, !disabled, 1);
    DrawComboButton(nullptr, nullptr, button, state);
    RECT r = textRect;
    // Keeps the text and the focus frame four pixels clear of the drop button.
    r.right = std::min<LONG>(r.right, button.left - 4);
    if (focus) DrawDottedFrame(r);
    if (text && text[0]) {
        SetSystemColor(disabled ? COLOR_GRAYTEXT : kColorWindowText, 0);
        RECT line{r.left + 1, r.top, r.right, r.bottom};
        // The baseline is passed relative to the top of the line, hence the subtraction of r.top.
        DrawTextAligned(line, CentredBaseline(r) - r.top, reinterpret_cast<const char*>(text + 1), text[0], 0);
        SetSystemColor(kColorWindowText, 0);
    }
}

void DrawComboButton(void*, void*, const RECT& rect, int state) {
    bool pressed = state == kStatePressed;
    DrawButtonFrame(pressed ? 1 : 0, rect, 0);
    RECT bounds;
    int id = state == kStateDisabled ? kIconChoiceArrowDisabled : kIconChoiceArrow;
    // Without the picture the button stays as an empty frame. Otherwise the arrow is centred at
    // its own size: 7 wide in a button from 100 to 117 starts at (217 - 7) / 2 = 105, or 106 when
    // pressed.
    if (!GetPictureResourceBounds(&bounds, id, 0)) return;
    int w = bounds.right, h = bounds.bottom;
    int x = (rect.left + rect.right - w) / 2 + (pressed ? 1 : 0);
    int y = (rect.top + rect.bottom - h) / 2 + (pressed ? 1 : 0);
    DrawIconResource(RECT{x, y, x + w, y + h}, id, 0);
}

void DrawProgressBar(void*, const RECT& rect, int minimum, int maximum, int position) {
    DrawBevelFrame(rect, 10, 1, 1, 0);
    if (minimum < maximum && maximum > 0 && position != 0) {
        RECT fill = rect;
        GrowRect(&fill, -2, -2);
        long long width = fill.right - fill.left;
        // Multiplies before dividing to keep the fraction, in 64 bits so that a large position
        // does not overflow. An inner width of 100, range 0 to 200 and position 50 fill 25 pixels.
        // The clamp below holds the fill inside the frame.
        long long right = fill.left + width * position / ((long long)maximum - minimum);
        fill.right = LONG(std::clamp<long long>(right, fill.left, fill.right));
        SetSystemColor(kColorTeal, 0);
        PaintRectangle(fill);
        SetSystemColor(kColorWindowText, 0);
    }
}

// The thumb is 17 wide and hangs 3 pixels over the left end, so its travel is the width less 14
// and its right edge meets the rectangle's at the maximum. For a rectangle from 0 to 114, range 0
// to 10 and value 5, step is 10 and the thumb covers 47 to 64. An empty range keeps it at the left
// end.
RECT SliderThumbRect(const RECT& rect, int minimum, int maximum, int value) {
    double span = double(maximum) - minimum;
    double step = span != 0 ? double(rect.right - rect.left - 14) / span : 0;
    int x = int(step * (double(value) - minimum) + rect.left - 3);
    return RECT{x, rect.top, x + 17, rect.bottom};
}

void DrawSlider(void*, const RECT& rect, int minimum, int maximum, int value, int state) {
    if (IsVisualThemeActive()) return;  // needs the "TrackBar" class
    RECT thumb = SliderThumbRect(rect, minimum, maximum, value);
    COLORREF previous = SetForeColorRGB(RGB(0, 0, 0));
    // The four-pixel channel is painted first, since the thumb drawn at the end has to cover it.
    PaintRectangle(RECT{rect.left, rect.bottom - 8, rect.right, rect.bottom - 4});
    SetForeColorRGB(previous);
    DrawColoredLine(rect.left + 1, rect.bottom - 1, rect.right - 1, rect.bottom - 1, 0xFFFFFF00, 1);
    DrawColoredLine(rect.right - 1, rect.top + 1, rect.right - 1, rect.bottom, 0xFFFFFF00, 1);
    DrawIconResource(thumb, state == kStatePressed ? kIconSliderThumbPressed : kIconSliderThumb, 0);
}

// Works out the parts from the right edge of r. DrawVScrollBar, HitTestVScrollBar and
// ScrollBarPositionAt must be given the same values, or a click will not match what is on screen.
VScrollLayout LayoutVScrollBar(int total, int minimum, int maximum, int position, const RECT& r) {
    VScrollLayout l;
    int height = r.bottom - r.top;
    // Below 34 pixels the arrows shrink to a third of the height, so a 30-pixel bar has arrows and
    // track of 10 each. The bar's width follows the arrow size.
    l.arrow = height < 34 ? height / 3 : 11;
    int a = l.arrow;
    l.upArrow = RECT{r.right - a, r.top, r.right, r.top + a};
    l.downArrow = RECT{r.right - a, r.bottom - a, r.right, r.bottom};
    l.track = RECT{r.right - a, r.top + a, r.right, r.bottom - a};
    int trackLength = l.track.bottom - l.track.top;
    int t = a;
    // Only with a theme is the thumb proportional: a track of 100, total 50 and maximum 40 give
    // 20. Otherwise it is as long as an arrow.
    if (IsVisualThemeActive() && total > 0) t = MulDiv(trackLength, total - maximum, total);
    int top;
    // The equal-limits test keeps a zero divisor out of MulDiv. For a height of 122 the track is
    // 11 to 111 and the thumb 11 long; position 50 of 0 to 100 gives 11 + MulDiv(50, 89, 100) = 11
    // + 45 = 56.
    if (position <= minimum || minimum == maximum)
        top = l.track.top;
    else if (position >= maximum)
        top = l.track.bottom - t;
    else
        top = l.track.top + MulDiv(position - minimum, trackLength - t, maximum - minimum);
    l.thumb = RECT{r.right - a, top, r.right, top + t};
    return l;
}

// Must match the full arrow size in LayoutVScrollBar.
int GetVScrollBarWidth() { return 11; }

void DrawVScrollBar(void*, int total, int minimum, int maximum, int position, const RECT& rect, int pressedPart, int) {
    if (IsVisualThemeActive()) return;  // needs the "Scrollbar" class
    HDC dc = GetCurrentDrawingContext();
    if (!dc) return;
    VScrollLayout l = LayoutVScrollBar(total, minimum, maximum, position, rect);
    if (!RectIsEmpty(l.track)) {
        // A monochrome pattern brush paints in the context's text and background colours, so both
        // are set for the fill and then put back. They go straight to the context, leaving the
        // stored drawing colours alone.
        COLORREF text = SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
        COLORREF back = SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        FillRect(dc, &l.track, GetPatternBrush());
        SetTextColor(dc, text);
        SetBkColor(dc, back);
    }
    DrawBevelFrame(l.upArrow, pressedPart == kPartUpArrow ? 9 : 8, 0, 1, 0);
    DrawBevelFrame(l.downArrow, pressedPart == kPartDownArrow ? 9 : 8, 0, 1, 0);
    if (!RectIsEmpty(l.track)) DrawBevelFrame(l.thumb, 8, 0, 1, 0);
    DrawIconResource(l.upArrow, pressedPart == kPartUpArrow ? kIconScrollUpPressed : kIconScrollUp, 0);
    DrawIconResource(l.downArrow, pressedPart == kPartDownArrow ? kIconScrollDownPressed : kIconScrollDown, 0);
}

// The arrows are tested first, then below and above the thumb, and what remains is the thumb. With
// the thumb at 56 to 67 in a 122-pixel bar, y = 30 is page up, 60 the thumb, 80 page down and 115
// the down arrow.
int HitTestVScrollBar(int x, int y, int total, int minimum, int maximum, int position, const RECT& rect) {
    VScrollLayout l = LayoutVScrollBar(total, minimum, maximum, position, rect);
    if (x < rect.right - l.arrow || x >= rect.right || y < rect.top || y >= rect.bottom) return kPartNone;
    if (y < l.upArrow.bottom) return kPartUpArrow;
    if (y >= l.downArrow.top) return kPartDownArrow;
    if (y >= l.thumb.bottom) return kPartPageDown;
    if (y < l.thumb.top) return kPartPageUp;
    return kPartThumb;
}

// Reverses the layout for dragging, taking y as the middle of the thumb. With minimum 0, maximum
// 100, a track starting at 11 and a thumb of 11, y = 61 gives MulDiv(45, 100, 89) = 51. When the
// thumb has no room to move, the answer is the minimum.
int ScrollBarPositionAt(void*, int y, int total, int minimum, int maximum, int position, const RECT& rect) {
    VScrollLayout l = LayoutVScrollBar(total, minimum, maximum, position, rect);
    int t = l.thumb.bottom - l.thumb.top;
    int room = (l.track.bottom - l.track.top) - t;
    return room > 0 ? MulDiv(y - t / 2 - l.track.top, maximum - minimum, room) : minimum;
}

void DrawTabPane(void*, const RECT& rect) {
    PaintBackground(RECT{rect.left - 12, rect.top - 23, rect.right + 12, rect.bottom + 4}, 0, 0);
}

// The "Tab" class never opens here; the classic header stands in for it so that tab rows show.
void DrawTabItem(void*, const RECT& rect, int flags, ConstStringPtr title) {
    // Selected wins over last: a selected last tab still takes kind 0. Kind 2 needs an unselected
    // last tab and no background picture.
    int kind = (flags & kTabSelected) ? 0 : ((flags & kTabLast) && !GetBackgroundPicture()) ? 2 : 1;
    DrawBevelFrame(rect, kind, 1, 1, 0);
    if (!title || !title[0]) return;
    const char* text = reinterpret_cast<const char*>(title + 1);
    FontInfo f;
    GetFontMetrics(&f);
    RECT r = rect;
    // Only the top moves to centre the line: a 22-pixel tab and a text height of 12 put it 5
    // pixels down.
    r.top = (rect.top + rect.bottom - f.height) / 2;
    if (flags & kTabDisabled) {
        RECT shifted = r;
        ShiftRect(&shifted, 1, 1);
        SetSystemColor(kColorWindowBack, 0);
        DrawTextBox(text, title[0], shifted, 1);
        SetSystemColor(COLOR_BTNSHADOW, 0);
        DrawTextBox(text, title[0], r, 1);
        SetSystemColor(kColorWindowText, 0);
    } else {
        DrawTextBox(text, title[0], r, 1);
    }
}

// Five one-pixel rows, 9, 7, 5, 3 and 1 wide when descending and the reverse when ascending. In a
// rectangle 20 high they occupy rows 7 to 11.
void DrawSortTriangle(const RECT& rect, int descending) {
    int centre = (rect.left + rect.right) / 2;
    int top = rect.top + (rect.bottom - rect.top) / 2 - 3;
    SetSystemColor(COLOR_BTNSHADOW, 0);
    for (int i = 0; i < 5; ++i) {
        if (descending)
            FillRectXYWH(centre - 5 + i, top + i, 9 - 2 * i, 1);
        else
            FillRectXYWH(centre - i, top + i, 1 + 2 * i, 1);
    }
    SetSystemColor(kColorWindowText, 0);
}

// In the classic form sort and descending are not used; the picture named by icon->id is the only
// mark drawn. A caller that passes 0 for themeAllowed gets the classic form even with a theme
// active.
void DrawHeaderItem(void*, const RECT& rect, int themeAllowed, int pressed, int sort, int descending, int,
                    const IconRecord* icon) {
    if (IsVisualThemeActive() && themeAllowed) {
        if (!ThemedPartDrawn(kThemeHeader)) return;
        if (sort && icon) DrawSortTriangle(icon->rect, descending);
        return;
    }
    if (GetModernLook()) {
        DrawBevelFrame(rect, pressed ? 9 : 8, 0, 1, 0);
    } else {
        EraseRectangle(RECT{rect.left, rect.top, rect.right - 1, rect.bottom - 1});
        SetSystemColor(kColorWindowText, 0);
        FillRectXYWH(rect.left, rect.bottom - 1, rect.right - rect.left, 1);
        // With themeAllowed set, the bottom edge is a double line, at bottom - 1 and bottom - 3.
        // The right edge then stops two pixels short, so it does not cross the gap between them.
        if (!themeAllowed) {
            FillRectXYWH(rect.right - 1, rect.top, 1, rect.bottom - rect.top);
        } else {
            FillRectXYWH(rect.left, rect.bottom - 3, rect.right - rect.left, 1);
            FillRectXYWH(rect.right - 1, rect.top, 1, rect.bottom - rect.top - 2);
        }
    }
    if (icon && icon->id) {
        RECT r = icon->rect;
        if (pressed) ShiftRect(&r, 1, 1);
        DrawIconResource(r, icon->id, 0);
    }
}

void DrawEditFrame(void*, const RECT& rect, int focus, int editable, int classic) {
    if (!classic && IsVisualThemeActive()) return;  // needs the "Edit" class
    // an editable field is erased to the window colour, a read-only one shows the face
    DrawBevelFrame(rect, focus ? 10 : 4, editable, 1, 0);
}

// Only the spin-arrow kind is handled; others draw nothing. The rectangle and id are packed into a
// record because DrawSpinArrows takes them that way, with part as the pressed arrow.
void DrawCheckBoxGlyph(void* owner, int part, int state, const RECT& rect, int glyphKind) {
    if (glyphKind != kIconSpinArrows) return;
    IconRecord record;
    record.rect = rect;
    record.id = kIconSpinArrows;
    DrawSpinArrows(owner, part, state, &record);
}
