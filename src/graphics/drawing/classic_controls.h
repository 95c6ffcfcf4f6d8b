// The framework's own controls drawn on the current drawing context: push and tool-bar buttons,
// check boxes, radio buttons, spin arrows, tree expanders, combo boxes, progress bars, sliders,
// the vertical scroll bar, tabs, column titles and edit frames. Themed drawing needs the theme
// library, which this platform lacks, so the classic forms are what is drawn.
#pragma once
#include <cstdint>

#include "graphics/drawing/drawing_types.h"
#include "runtime/pstring.h"

// State codes.
constexpr int kStateNormal = 0, kStatePressed = 1, kStateDisabled = 2, kStateHot = 3;
// Push-button style flags.
constexpr uint32_t kButtonDisabledCaption = 0x80, kButtonDefault = 0x8000, kButtonColoured = 0x20000,
                   kButtonMultiLine = 0x40000, kButtonHeld = 0x20000000, kButtonNoFill = 0x08000000;
// Tab flags.
constexpr int kTabFirst = 1, kTabLast = 2, kTabSelected = 0x100, kTabHot = 0x200, kTabDisabled = 0x400;
// Scroll-bar parts.
constexpr int kPartNone = 0, kPartUpArrow = 1, kPartDownArrow = 2, kPartPageUp = 3, kPartPageDown = 4,
              kPartThumb = 5;
// Glyphs the classic forms draw.
constexpr int kIconChoiceArrow = 135, kIconChoiceArrowDisabled = 136, kIconSliderThumb = 3060,
              kIconSliderThumbPressed = 3061, kIconSortAscending = 8000, kIconSortDescending = 8001,
              kIconSpinArrows = 9160, kIconCheckBase = 14999, kIconRadioBase = 15060, kIconScrollUp = 15090,
              kIconScrollDown = 15091, kIconScrollUpPressed = 15092, kIconScrollDownPressed = 15093;

struct CaptionRecord {
    ConstStringPtr text = nullptr;
    RECT textRect{0, 0, 0, 0};
    int32_t word = 0;
    uint32_t colour = 0;  // 0xRRGGBB00, with the coloured style
};

struct IconRecord {
    RECT rect{0, 0, 0, 0};
    int16_t id = 0;
};

void DrawPushButton(void* owner, const RECT& rect, int state, int toolBar, int focus, uint32_t style, uint32_t colour,
                    const CaptionRecord* caption, const IconRecord* icon, int gradient);
void DrawButtonFrame(int pressed, const RECT& rect, uint32_t style);
void DrawCheckBox(void* owner, const RECT& labelRect, const RECT& boxRect, int state, int compact, uint32_t style,
                  int value, ConstStringPtr label, const IconRecord* icon);
void DrawRadioButton(void* owner, const RECT& labelRect, int state, int unused, uint32_t style, int value,
                     ConstStringPtr label, const IconRecord* icon);
void DrawSpinArrows(void* owner, int pressedArrow, int state, const IconRecord* icon);
void DrawTreeExpander(void* owner, void* unused, int open, const IconRecord* icon);
void DrawComboBox(void* owner, const RECT& frame, const RECT& button, const RECT& textRect, int state, int focus,
                  ConstStringPtr text);
void DrawComboButton(void* owner, void* unused, const RECT& rect, int state);
void DrawProgressBar(void* owner, const RECT& rect, int minimum, int maximum, int position);
void DrawSlider(void* owner, const RECT& rect, int minimum, int maximum, int value, int state);
// The thumb rectangle of a slider.
RECT SliderThumbRect(const RECT& rect, int minimum, int maximum, int value);

// Vertical scroll bar layout shared by drawing, hit testing and dragging.
struct VScrollLayout {
    int arrow = 0;  // arrow size
    RECT upArrow{0, 0, 0, 0};
    RECT downArrow{0, 0, 0, 0};
    RECT track{0, 0, 0, 0};
    RECT thumb{0, 0, 0, 0};
};
VScrollLayout LayoutVScrollBar(int total, int minimum, int maximum, int position, const RECT& rect);
int GetVScrollBarWidth();
void DrawVScrollBar(void* owner, int total, int minimum, int maximum, int position, const RECT& rect, int pressedPart,
                    int hot);
int HitTestVScrollBar(int x, int y, int total, int minimum, int maximum, int position, const RECT& rect);
int ScrollBarPositionAt(void* owner, int y, int total, int minimum, int maximum, int position, const RECT& rect);

void DrawTabPane(void* owner, const RECT& rect);
void DrawTabItem(void* owner, const RECT& rect, int flags, ConstStringPtr title);
void DrawHeaderItem(void* owner, const RECT& rect, int themeAllowed, int pressed, int sort, int descending, int hot,
                    const IconRecord* icon);
// The five-row sort triangle of themed column titles, centred in the rectangle, in the shadow colour.
void DrawSortTriangle(const RECT& rect, int descending);
void DrawEditFrame(void* owner, const RECT& rect, int focus, int editable, int classic);

// The names some callers use for the same routines.
inline void DrawThemedCombo(void* owner, const RECT& frame, const RECT& button, const RECT& text, int state, int focus,
                            ConstStringPtr title) {
    DrawComboBox(owner, frame, button, text, state, focus, title);
}
inline void DrawThemedDropButton(const RECT&, const RECT& button, int state) { DrawComboButton(nullptr, nullptr, button, state); }
inline void DrawThemedProgress(const RECT& rect, int minimum, int maximum, int value) {
    DrawProgressBar(nullptr, rect, minimum, maximum, value);
}
inline void DrawThemedTrackBar(const RECT& rect, int minimum, int maximum, int value, int state) {
    DrawSlider(nullptr, rect, minimum, maximum, value, state);
}
// Glyph kind 9160 draws spin arrows (part 0 none, 1 up, 2 down pressed).
void DrawCheckBoxGlyph(void* owner, int part, int state, const RECT& rect, int glyphKind);
inline int ThumbToPosition(int, int y, int total, int minimum, int maximum, int position, const RECT& rect) {
    return ScrollBarPositionAt(nullptr, y, total, minimum, maximum, position, rect);
}
