// The probe's page: texts (alignment codes, justifications, styles, fonts, a masked password),
// shapes, bevel kinds 0-11, coloured buttons and the classic form of every control.
#include "probe_page.h"

#include <string>

#include "graphics/drawing/bevel_frames.h"
#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "graphics/drawing/font_table.h"
#include "graphics/drawing/icon_resources.h"
#include "graphics/drawing/theme_state.h"

namespace {

// The conversion operator hands out a pointer into this object's own array, so the PText must
// outlive whatever uses that pointer. The callers below keep it as a named local beside the draw
// call for that reason.
struct PText {
    Str255 bytes{};
    explicit PText(const std::string& s) { StringToPStr(s, bytes); }
    operator ConstStringPtr() const { return bytes; }
};

// The length is passed explicitly, so the text may hold any byte. The colour, style and font are
// whatever is current; code 2, the default, is the left alignment in the table in Texts.
void Text(const RECT& r, const std::string& s, int code = 2) { DrawTextAligned(r, 0, s.data(), int(s.size()), code); }

// Bold is set for this one line and the style then goes to 0, not back to what it was. A caller
// that had chosen another style must set it again afterwards.
void Heading(int x, int y, const std::string& s) {
    SetTextStyle(kStyleBold);
    Text(RECT{x, y, x + 300, y + 16}, s);
    SetTextStyle(0);
}

// Bevels and edit frames may leave another colour current: labels set their own.
void Label(int x, int y, const std::string& s) {
    SetSystemColor(kColorWindowText, 0);
    Text(RECT{x, y, x + 120, y + 14}, s);
}

// The window text colour is current again on return, so that text drawn straight into the box, as
// Texts does, does not come out in the shadow colour.
void Outline(const RECT& r) {
    SetSystemColor(COLOR_BTNSHADOW, 0);
    FrameRectangle(r);
    SetSystemColor(kColorWindowText, 0);
}

RECT Centred(const RECT& r) {
    FontInfo f;
    GetFontMetrics(&f);
    // The height comes from the current font, so the font must be chosen before this call. With a
    // rectangle from 100 to 124 and a font height of 14, top is (224 - 14) / 2 = 105 and the line
    // spans 105 to 119. A font taller than the rectangle gives a result that overhangs it above
    // and below.
    int top = (r.top + r.bottom - f.height) / 2;
    return RECT{r.left, top, r.right, top + f.height};
}

void Texts(int x, int y) {
    Heading(x, y, "Texts");
    y += 20;
    // The codes and the names share one index, so the two arrays must be changed together.
    const int codes[5] = {0, 1, 2, 3, -1};
    const char* names[5] = {"code 0 baseline", "code 1 centred", "code 2 left", "code 3 wrapped text in a box",
                            "code -1 right"};
    for (int i = 0; i < 5; ++i) {
        RECT r{x, y + i * 22, x + 170, y + i * 22 + 18};
        Outline(r);
        std::string s = names[i];
        DrawTextAligned(r, 13, s.data(), int(s.size()), codes[i]);
    }
    const std::string wrap = "Word-wrapped text in a box of its own";
    const int just[3] = {0, 1, -1};
    for (int i = 0; i < 3; ++i) {
        RECT r{x + 180, y + i * 38, x + 290, y + i * 38 + 32};
        Outline(r);
        DrawTextBox(wrap.data(), int(wrap.size()), r, just[i]);
    }
    // Steps past both columns at once: the alignment boxes end at 4 * 22 + 18 = 106 and the
    // wrapped ones at 2 * 38 + 32 = 108, which leaves 8 pixels free.
    y += 116;
    const int styles[5] = {0, kStyleBold, kStyleItalic, kStyleUnderline, kStyleThin};
    const char* styleNames[5] = {"Plain", "Bold", "Italic", "Underline", "Thin"};
    int sx = x;
    for (int i = 0; i < 5; ++i) {
        // The style is set before the word is drawn and also before it is measured, so that sx
        // advances by the width in that same style; a width taken in the plain style could let the
        // next word overlap or drift.
        SetTextStyle(styles[i]);
        std::string s = styleNames[i];
        MoveToPoint(sx, y + 12);
        DrawTextRun(s.data(), int(s.size()));
        sx += TextWidth(s.data(), int(s.size())) + 10;
    }
    SetTextStyle(0);
    y += 20;
    const int fonts[3] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        SetTextFont(fonts[i]);
        // The name starts out zeroed, so without a current font table the line still appears, with
        // nothing after the colon.
        Str255 face{};
        if (CFontTable* table = GetCurrentFontTable()) table->GetFontInfo(1, fonts[i], face, nullptr, nullptr);
        std::string s = "Font " + std::to_string(fonts[i]) + ": " + PStrToString(face);
        Text(RECT{x, y + i * 16, x + 290, y + i * 16 + 16}, s);
    }
    // The loop leaves font 3 current. Font 1 set here stays for the rest of the page, since no
    // later section chooses a font, while the size goes back to 0 after the twelve-point line.
    SetTextFont(1);
    SetTextSize(12);
    Text(RECT{x, y + 48, x + 290, y + 66}, "Twelve points, font 1");
    SetTextSize(0);
    // The parentheses matter: they mean eight copies of one byte, whereas braces would make a
    // string of two characters.
    const std::string password(8, char(0x95));
    Label(x, y + 70, "Password:");
    RECT field{x + 70, y + 68, x + 170, y + 86};
    DrawEditFrame(nullptr, field, 0, 1, 1);
    RECT inside{field.left + 4, field.top + 2, field.right - 2, field.bottom - 2};
    DrawTextAligned(inside, 0, password.data(), int(password.size()), 2);
}

void Shapes(int x, int y) {
    Heading(x, y, "Shapes");
    y += 20;
    SetSystemColor(kColorWindowText, 0);
    FrameRectangle(RECT{x, y, x + 40, y + 30});
    // Shapes that take the current colour set it just before they draw, and the window text colour
    // is put back before the next frame is drawn. A shape inserted between the two would inherit
    // the wrong colour.
    SetForeColorRGB(RGB(40, 90, 200));
    PaintRectangle(RECT{x + 50, y, x + 90, y + 30});
    SetSystemColor(kColorWindowText, 0);
    FrameRoundRect(RECT{x + 100, y, x + 140, y + 30}, 12, 12);
    SetForeColorRGB(RGB(200, 60, 40));
    FramePaintRoundRect(RECT{x + 150, y, x + 190, y + 30}, 12, 12);
    SetSystemColor(kColorWindowText, 0);
    GreyRoundRect(RECT{x + 200, y, x + 240, y + 30}, 10, 10);
    WhiteRoundRect(RECT{x + 250, y, x + 290, y + 30}, 10, 10);
    y += 38;
    FrameOval(RECT{x, y, x + 40, y + 30});
    ColorRecord green{30, 160, 60, 0};
    // The colour travels in the record passed in, so the current colour is not set for this oval.
    PaintOval(RECT{x + 50, y, x + 90, y + 30}, &green);
    GreyOval(RECT{x + 100, y, x + 140, y + 30});
    SetForeColorRGB(RGB(40, 90, 200));
    // The blue rectangle has to be painted first: the oval below inverts what already lies there,
    // 5 pixels in from each edge. The next inversion works on the bare page background instead.
    PaintRectangle(RECT{x + 150, y, x + 190, y + 30});
    SetSystemColor(kColorWindowText, 0);
    InvertOval(RECT{x + 155, y + 5, x + 185, y + 25});
    InvertRectangle(RECT{x + 200, y, x + 240, y + 30});
    DrawDottedFrame(RECT{x + 250, y, x + 290, y + 30});
    y += 38;
    SetForeColorRGB(RGB(200, 60, 40));
    PaintRectangle(RECT{x, y, x + 60, y + 30});
    SetForeColorRGB(RGB(40, 90, 200));
    // The fill is moved 30 right and 8 down from the red rectangle, so it covers a 30 by 22 corner
    // of it and runs on over the background. Both mixtures can then be compared in one figure.
    FillTranslucent(RECT{x + 30, y + 8, x + 90, y + 38}, 0.5);
    SetSystemColor(kColorWindowText, 0);
    DrawColoredLine(x + 100, y, x + 160, y + 30, 0xC0202000, 1);
    DrawColoredLine(x + 110, y + 30, x + 170, y, 0x2080C000, 3);
    // One pen path: each line starts where the last one ended, from x + 175 at the bottom up to x
    // + 190, then by 15 and 30 down to x + 205. A drawing call that moves the pen in between would
    // break the figure.
    MoveToPoint(x + 175, y + 30);
    LineToPoint(x + 190, y);
    LineBy(15, 30);
    RECT gradient{x + 210, y, x + 290, y + 40};
    FillGradient(&gradient, &gradient, RGB(250, 250, 255), RGB(70, 110, 190), 4, 0);
}

void Bevels(int x, int y) {
    Heading(x, y, "Bevel kinds 0-11 and coloured buttons");
    y += 22;
    for (int kind = 0; kind < 12; ++kind) {
        int bx = x + kind * 50;
        DrawBevelFrame(RECT{bx, y, bx + 44, y + 26}, kind, 0, 1, 0);
        Label(bx + 16, y + 32, std::to_string(kind));
    }
    // The twelve bevels end at 11 * 50 + 44 = 594, so 608 leaves a gap of 14. With x at 10 the
    // last coloured button ends at 618 + 136 = 754, and a narrower client area cuts it off.
    int cx = x + 12 * 50 + 8;
    DrawColorButton(RECT{cx, y, cx + 40, y + 26}, 3, RGB(200, 50, 120), 0);
    DrawColorButton(RECT{cx + 48, y, cx + 88, y + 26}, 4, RGB(200, 50, 120), 1);
    DrawColorButton(RECT{cx + 96, y, cx + 136, y + 26}, 3, RGB(60, 150, 90), 1);
}

void Buttons(int x, int y) {
    Heading(x, y, "Buttons");
    y += 20;
    const char* names[5] = {"Normal", "Pressed", "Disabled", "Default", "Focus"};
    for (int i = 0; i < 5; ++i) {
        RECT r{x + i * 76, y, x + i * 76 + 70, y + 24};
        // Just the second and third buttons differ in state. The default button is told apart by
        // its style bits and the last one by the i == 4 argument, both in the normal state.
        int state = i == 1 ? kStatePressed : i == 2 ? kStateDisabled : kStateNormal;
        uint32_t style = i == 2 ? kButtonDisabledCaption : i == 3 ? kButtonDefault : 0;
        PText caption(names[i]);
        CaptionRecord c;
        c.text = caption;
        // The caption is inset by 2 pixels at either side and centred by font height, so the
        // result follows the font that Texts left current.
        c.textRect = Centred(RECT{r.left + 2, r.top, r.right - 2, r.bottom});
        DrawPushButton(nullptr, r, state, 0, i == 4, style, 0, &c, nullptr, 0);
    }
    y += 32;
    const int states[4] = {kStateNormal, kStateNormal, kStatePressed, kStateNormal};
    const uint32_t styles[4] = {0, kButtonDefault, kButtonDefault, kButtonHeld};
    for (int i = 0; i < 4; ++i) {
        RECT r{x + i * 30, y, x + i * 30 + 26, y + 24};
        IconRecord icon;
        // The icon is 16 by 14 in a button of 26 by 24, which leaves 5 pixels on all four sides.
        icon.rect = RECT{r.left + 5, r.top + 5, r.left + 21, r.top + 19};
        icon.id = 15090;
        DrawPushButton(nullptr, r, states[i], 1, 0, styles[i], 0, nullptr, &icon, 0);
    }
    RECT coloured{x + 130, y, x + 220, y + 24};
    PText caption("Coloured");
    CaptionRecord c;
    c.text = caption;
    c.textRect = Centred(coloured);
    c.colour = 0xFFFFFF00;
    DrawPushButton(nullptr, coloured, kStateNormal, 0, 0, kButtonColoured, 0x3050A000, &c, nullptr, 0);
}

void Choices(int x, int y) {
    Heading(x, y, "Check boxes, radio buttons, spin arrows, expanders");
    y += 20;
    for (int i = 0; i < 4; ++i) {
        // Values 0, 1 and 2 are shown in the normal state, then 1 again while pressed, which the
        // label marks with a "p".
        int value = i < 3 ? i : 1;
        int state = i == 3 ? kStatePressed : kStateNormal;
        RECT box{x + i * 60, y, x + i * 60 + 13, y + 13};
        IconRecord icon;
        icon.rect = RECT{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
        DrawCheckBox(nullptr, box, box, state, 0, 0, value, nullptr, &icon);
        Label(box.right + 4, box.top, std::to_string(value) + (i == 3 ? "p" : ""));
    }
    y += 22;
    for (int i = 0; i < 4; ++i) {
        IconRecord icon;
        icon.rect = RECT{x + i * 60, y, x + i * 60 + 12, y + 12};
        // The low bit of i picks the pressed state and the next bit the value: 0 is normal off, 1
        // pressed off, 2 normal on, 3 pressed on.
        DrawRadioButton(nullptr, icon.rect, (i & 1) ? kStatePressed : kStateNormal, 0, 0, i >> 1, nullptr, &icon);
    }
    y += 22;
    for (int i = 0; i < 3; ++i) {
        IconRecord icon;
        icon.rect = RECT{x + i * 30, y, x + i * 30 + 11, y + 20};
        icon.id = kIconSpinArrows;
        DrawSpinArrows(nullptr, i, kStateNormal, &icon);
    }
    for (int i = 0; i < 2; ++i) {
        IconRecord icon;
        icon.rect = RECT{x + 100 + i * 20, y + 4, x + 109 + i * 20, y + 13};
        icon.id = int16_t(i ? 15032 : 15030);
        DrawTreeExpander(nullptr, nullptr, i, &icon);
    }
}

void Fields(int x, int y) {
    Heading(x, y, "Combo, progress, slider, scroll bar");
    y += 20;
    for (int i = 0; i < 2; ++i) {
        RECT frame{x, y + i * 26, x + 150, y + i * 26 + 21};
        // The button is 15 wide and 17 high, inside a frame 21 high, so 2 pixels of frame stay
        // visible above, below and to its right.
        RECT button{frame.right - 17, frame.top + 2, frame.right - 2, frame.bottom - 2};
        RECT text{frame.left + 3, frame.top + 3, frame.right, frame.bottom - 3};
        PText title(i ? "Disabled choice" : "Weekly report");
        DrawComboBox(nullptr, frame, button, text, i ? kStateDisabled : kStateNormal, i == 0, title);
    }
    DrawComboButton(nullptr, nullptr, RECT{x + 160, y, x + 177, y + 21}, kStatePressed);
    y += 56;
    DrawProgressBar(nullptr, RECT{x, y, x + 150, y + 14}, 0, 100, 50);
    y += 22;
    DrawSlider(nullptr, RECT{x, y, x + 150, y + 22}, 0, 100, 30, kStateNormal);
    // 78 is the sum of the two steps above, 56 and 22, so the bar starts level with the first
    // combo box and ends with the slider, 100 pixels tall. Changing either step means changing
    // this number too.
    DrawVScrollBar(nullptr, 100, 0, 100, 50, RECT{x + 200, y - 78, x + 211, y + 22}, kPartDownArrow, 0);
}

void Headers(int x, int y) {
    Heading(x, y, "Tabs, column titles, edit frames");
    y += 22;
    const int flags[4] = {kTabSelected | kTabFirst, 0, kTabDisabled, kTabLast};
    const char* titles[4] = {"Summary", "Hours", "Disabled", "Last"};
    int tx = x;
    for (int i = 0; i < 4; ++i) {
        PText t(titles[i]);
        // Measured in the current font, so a tab fits its title with 16 pixels to spare, and the
        // next tab starts one pixel after it.
        int w = PStringWidth(t) + 16;
        DrawTabItem(nullptr, RECT{tx, y, tx + w, y + 20}, flags[i], t);
        tx += w + 1;
    }
    y += 30;
    const char* columns[3] = {"Name", "Logins", "Pressed"};
    for (int i = 0; i < 3; ++i) {
        RECT r{x + i * 90, y, x + i * 90 + 88, y + 20};
        IconRecord icon;
        icon.rect = RECT{r.right - 14, r.top + 7, r.right - 5, r.top + 12};
        icon.id = int16_t(i == 1 ? kIconSortDescending : kIconSortAscending);
        DrawHeaderItem(nullptr, r, 0, i == 2, i < 2, i == 1, 0, i < 2 ? &icon : nullptr);
        // DrawHeaderItem is given no title, so the title is written here, after the item is drawn.
        // It stops at right - 16, 2 pixels short of the sort icon.
        Text(Centred(RECT{r.left + 4, r.top, r.right - 16, r.bottom}), columns[i]);
    }
    y += 30;
    DrawEditFrame(nullptr, RECT{x, y, x + 120, y + 20}, 0, 1, 1);
    DrawEditFrame(nullptr, RECT{x + 130, y, x + 250, y + 20}, 1, 1, 1);
    Label(x + 4, y + 3, "Edit frame");
    Label(x + 134, y + 3, "With focus");
}

}  // namespace

// Positions are fixed and no section reports its height, so a section that grows must be checked
// against its neighbours. Texts runs first because the later sections draw with the font it leaves
// behind.
void DrawProbePage(const RECT& client) {
    SetSystemColor(kColorWindowBack, 0);
    PaintRectangle(client);
    SetSystemColor(kColorWindowText, 0);
    Texts(10, 8);
    Shapes(320, 8);
    Bevels(10, 262);
    // The band is painted after the upper sections and before the lower four, which sit on it. Its
    // top at 332 just clears the bevel labels, which end at 262 + 22 + 32 + 14 = 330; painted
    // later, it would cover the controls.
    RECT band{0, 332, client.right, client.bottom};
    PaintDialogBackground(band);
    Buttons(10, 340);
    Choices(10, 436);
    Fields(440, 340);
    Headers(10, 540);
}
