// Theme state (no theme library on this platform, so the classic forms are drawn), colour
// functions, vertical gradients, background painting and field metrics.
#include "graphics/drawing/theme_state.h"

#include <cmath>

#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"

namespace {

// Keeps the drawing state that themed and classic controls share, and computes and paints colours,
// gradients and backgrounds from it. One ThemeState, reached through T(), holds everything; its
// libraryLoaded flag gates the class handles and the themed flag, and as it stays false, the
// metrics give their classic values. InitThemes sets the state up and ShutdownThemes releases the
// brush and bitmap. The colour functions feed GetSystemGradientColors, whose pair
// FillSystemGradient hands to FillGradient.
struct ThemeState {
    bool libraryLoaded = false;
    bool themed = false;
    bool handles[kThemeClassCount] = {};
    HBRUSH pattern = nullptr;
    HBITMAP patternBits = nullptr;
    int modernLook = 1;
    const RECT* tabPane = nullptr;
    BackgroundPictureProc background = nullptr;
};

// Built on the first call, so the state is ready whichever function is called first.
ThemeState& T() {
    static ThemeState state;
    return state;
}

// A COLORREF keeps red in its lowest byte, so shifts 0, 8 and 16 give red, green and blue.
int Channel(COLORREF c, int shift) { return int((c >> shift) & 0xFF); }
// The masks cut rather than clamp: a channel of 256 would become 0, so values must already lie in
// 0 to 255.
COLORREF FromChannels(int r, int g, int b) { return RGB(r & 0xFF, g & 0xFF, b & 0xFF); }

}  // namespace

void LoadThemeLibrary() {
    // The visual-styles library does not exist here: themed drawing stays off.
    T().libraryLoaded = false;
}

void CloseThemeHandles() {
    for (bool& h : T().handles) h = false;
}

void OpenThemeHandles() {
    if (!T().libraryLoaded) return;
    for (bool& h : T().handles) h = true;
}

// The library check comes first because OpenThemeHandles depends on its result. A repeated call
// resets the handles and the themed flag but keeps an existing brush.
void InitThemes() {
    LoadThemeLibrary();
    CloseThemeHandles();
    OpenThemeHandles();
    T().themed = false;
    if (!T().pattern) {
        static const uint8_t kRows[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
        // CreateBitmap takes rows padded to 16 bits, so eight rows of eight one-bit pixels need 16
        // bytes.
        T().patternBits = CreateBitmap(8, 8, 1, 1, kRows);
        T().pattern = T().patternBits ? CreatePatternBrush(T().patternBits) : nullptr;
    }
}

void ShutdownThemes() {
    if (T().pattern) DeleteObject(T().pattern);
    if (T().patternBits) DeleteObject(T().patternBits);
    // Clearing the handles prevents a second delete and lets GetPatternBrush build the brush anew.
    T().pattern = nullptr;
    T().patternBits = nullptr;
    CloseThemeHandles();
}

bool IsThemeLibraryLoaded() { return T().libraryLoaded; }
bool IsThemeClassOpen(ThemeClass c) { return c >= 0 && c < kThemeClassCount && T().handles[c]; }
bool IsVisualThemeActive() { return T().themed; }
// A request to switch on is dropped without the library, so read the flag back rather than assume
// it was set.
void SetVisualThemeActive(bool on) { T().themed = on && T().libraryLoaded; }
int GetModernLook() { return T().modernLook; }
void SetModernLook(int on) { T().modernLook = on; }
// The brush stays owned by this state, so callers must not delete it. It can be null when the
// bitmap or brush could not be made.
HBRUSH GetPatternBrush() {
    if (!T().pattern) InitThemes();
    return T().pattern;
}
// Only the pointer is kept, so the rectangle must live until another pointer or null replaces it.
void SetTabPaneRect(const RECT* rect) { T().tabPane = rect; }
const RECT* GetTabPaneRect() { return T().tabPane; }
void SetBackgroundPicture(BackgroundPictureProc proc) { T().background = proc; }
BackgroundPictureProc GetBackgroundPicture() { return T().background; }

// The weight w, 0 to 255, is the share of b: channels 0 and 255 at weight 220 give 56100 / 256 =
// 219. A b of -1 is no real colour and is passed straight on.
COLORREF BlendColors(COLORREF a, COLORREF b, int w) {
    if (b == COLORREF(-1)) return COLORREF(-1);
    int ch[3];
    for (int i = 0; i < 3; ++i) ch[i] = (Channel(a, i * 8) * (255 - w) + w * Channel(b, i * 8)) / 256;
    return FromChannels(ch[0], ch[1], ch[2]);
}

// Moves each channel n/255 of the way to 255: 155 with n 51 becomes 155 + 20 = 175.
COLORREF LightenColor(int n, COLORREF c) {
    int ch[3];
    for (int i = 0; i < 3; ++i) {
        int v = Channel(c, i * 8);
        ch[i] = v + MulDiv(255 - v, n, 255);
    }
    return FromChannels(ch[0], ch[1], ch[2]);
}

// Scales each channel by (255 - n)/255: 200 with n 51 becomes 160.
COLORREF DarkenColor(int n, COLORREF c) {
    int ch[3];
    for (int i = 0; i < 3; ++i) ch[i] = MulDiv(Channel(c, i * 8), 255 - n, 255);
    return FromChannels(ch[0], ch[1], ch[2]);
}

// Takes seven tenths of a and three tenths of b, each rounded on its own: 100 and 200 give 70 + 60
// = 130.
COLORREF MixColors(COLORREF a, COLORREF b) {
    int ch[3];
    for (int i = 0; i < 3; ++i) ch[i] = MulDiv(7, Channel(a, i * 8), 10) + MulDiv(3, Channel(b, i * 8), 10);
    return FromChannels(ch[0], ch[1], ch[2]);
}

// The flag matters only in the themed branch. Either result pointer may be null.
void GetSystemGradientColors(ColorRecord* base, ColorRecord* light, int flag) {
    COLORREF b, l;
    if (!IsVisualThemeActive()) {
        b = GetSysColor(COLOR_MENU);
        l = BlendColors(b, GetSysColor(COLOR_WINDOW), 220);
    } else {
        b = NearestColor(MixColors(DarkenColor(10, GetSysColor(COLOR_WINDOW)), GetSysColor(COLOR_ACTIVECAPTION)));
        if (b == RGB(172, 197, 240)) b = RGB(163, 194, 245);
        else if (b == RGB(230, 230, 230)) b = RGB(215, 215, 229);
        else if (b == RGB(214, 220, 204)) b = RGB(218, 218, 170);
        if (flag) {
            l = LightenColor(100, b);
        } else {
            // The light colour must be derived before the base is darkened, or it would come out
            // darker too.
            l = LightenColor(200, b);
            b = DarkenColor(20, b);
        }
    }
    if (base) *base = ColorRecord{GetRValue(b), GetGValue(b), GetBValue(b), 255};
    if (light) *light = ColorRecord{GetRValue(l), GetGValue(l), GetBValue(l), 255};
}

// Paints row by row, taking the colour from the row's place in full but the extent from fill, so a
// partial repaint matches the whole. With full from 0 to 100 and a channel going from 0 to 200,
// row 25 gets 50. Rows of fill should lie within full, since the formula does not clamp.
void FillGradient(const RECT* full, const RECT* fill, COLORREF top, COLORREF bottom, int radius, int squareBottom) {
    if (!full || !fill) return;
    COLORREF previous = SetForeColorRGB(RGB(0, 0, 0));
    int span = full->bottom - full->top;
    for (int y = fill->top; y < fill->bottom; ++y) {
        int ch[3];
        for (int i = 0; i < 3; ++i) {
            int t = Channel(top, i * 8), b = Channel(bottom, i * 8);
            // A full rectangle of no height would divide by zero, so it takes the top colour.
            ch[i] = span != 0 ? t + (y - full->top) * (b - t) / span : t;
        }
        RECT row{fill->left, y, fill->right, y + 1};
        if (radius > 0) {
            int d = 0;
            bool rounded = false;
            // Here d is the row's distance from the corner circle's centre, and the inset follows
            // from Pythagoras: with radius 5 the top row has d 5 and inset 5, the next d 4 and
            // inset 2.
            if (y < fill->top + radius) {
                d = fill->top + radius - y;
                rounded = true;
            } else if (!squareBottom && y > fill->bottom - 1 - radius) {
                d = y + radius - fill->bottom;
                rounded = true;
            }
            if (rounded) {
                double rest = double(radius) * radius - double(d) * d;
                int inset = int(std::floor(radius - std::sqrt(rest > 0 ? rest : 0) + 0.5));
                row.left += inset;
                row.right -= inset;
            }
        }
        SetForeColorRGB(FromChannels(ch[0], ch[1], ch[2]));
        // The insets can use up a narrow row entirely, and then nothing is painted.
        if (row.left < row.right) PaintRectangle(row);
    }
    SetForeColorRGB(previous);
}

void FillSystemGradient(const RECT& rect) {
    ColorRecord base, light;
    GetSystemGradientColors(&base, &light, 1);
    FillGradient(&rect, &rect, ColorRecordToRGB(base), ColorRecordToRGB(light), 0, 0);
}

void PaintDialogBackground(const RECT& rect) {
    // The themed tab body needs the theme library; the plain face colour stands in for it.
    SetSystemColor(COLOR_BTNFACE, 0);
    PaintRectangle(rect);
    // The caller is left with the window text colour, not the colour it had before.
    SetSystemColor(kColorWindowText, 0);
}

// An installed picture drawer replaces the plain face colour; the last two parameters are ignored.
void PaintBackground(const RECT& rect, int, int) {
    if (BackgroundPictureProc picture = GetBackgroundPicture()) {
        SetSystemColor(kColorWindowText, 0);
        picture(rect, 0, 0);
        return;
    }
    PaintDialogBackground(rect);
}

RECT* CopyRectangle(const RECT& source, RECT* destination) {
    if (destination) *destination = source;
    return destination;
}

// Rectangles that do not meet come out inverted: 0 to 10 cut by 20 to 30 gives left 20, right 10.
// Callers must test for that.
RECT* IntersectInPlace(RECT* rect, const RECT& bounds) {
    if (!rect) return rect;
    if (bounds.left > rect->left) rect->left = bounds.left;
    if (bounds.top > rect->top) rect->top = bounds.top;
    if (bounds.right < rect->right) rect->right = bounds.right;
    if (bounds.bottom < rect->bottom) rect->bottom = bounds.bottom;
    return rect;
}

int GetCheckBoxGlyphWidth() { return IsVisualThemeActive() ? 16 : 11; }
int GetCheckBoxGlyphHeight() { return IsVisualThemeActive() ? 16 : 12; }
int GetCheckBoxGlyphOffset() { return IsVisualThemeActive() ? 0 : 2; }
int GetPopupArrowWidth(const RECT&) { return IsVisualThemeActive() ? 12 : 13; }
int GetPopupArrowHeight(const RECT& rect) { return IsVisualThemeActive() ? 14 : rect.bottom - rect.top; }
int GetPopupArrowInset() { return IsVisualThemeActive() ? 2 : 4; }
int GetPopupArrowMargin() { return IsVisualThemeActive() ? 2 : 4; }
// 0 means there is no themed header; 17 needs both the themed flag and an open header class.
int GetHeaderHeight() {
    if (!IsVisualThemeActive() || !IsThemeClassOpen(kThemeHeader)) return 0;
    return 17;
}
