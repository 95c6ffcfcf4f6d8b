// The shared state of themed against classic drawing, small colour functions, vertical gradients,
// background painting and the layout metrics of fields. There is no theme library here, so the
// themed flag stays off and every control is drawn in its classic form.
#pragma once
#include <cstdint>

#include "graphics/drawing/drawing_types.h"

// Theme classes, in the order their handles are kept.
enum ThemeClass {
    kThemeTab, kThemeWindow, kThemeHeader, kThemeToolBar, kThemeButton, kThemeSpin, kThemeTreeView,
    kThemeCombobox, kThemeProgress, kThemeScrollbar, kThemeEdit, kThemeTrackBar, kThemeClassCount
};

void InitThemes();
// Looks for the theme library once; there is none on this platform.
void LoadThemeLibrary();
void CloseThemeHandles();
void OpenThemeHandles();
void ShutdownThemes();
bool IsThemeLibraryLoaded();
bool IsThemeClassOpen(ThemeClass themeClass);
// Themed drawing flag: on only with a theme library that says the application is themed.
bool IsVisualThemeActive();
void SetVisualThemeActive(bool on);  // printing clears it for a job and restores it
// The modern look (1 at start); while 0 the classic drawing uses the older flat style.
int GetModernLook();
void SetModernLook(int on);
inline int Use3DColours() { return GetModernLook(); }
// The 8x8 checkerboard brush of scroll-bar tracks.
HBRUSH GetPatternBrush();
// Rectangle of the tab pane being painted (set by the windows layer), or null.
void SetTabPaneRect(const RECT* rect);
const RECT* GetTabPaneRect();

// The window background picture drawer (set by the image layer), or null: it tiles its picture
// over a rectangle from the picture's bounds moved by (dx, dy).
using BackgroundPictureProc = void (*)(const RECT& rect, int dx, int dy);
void SetBackgroundPicture(BackgroundPictureProc proc);
BackgroundPictureProc GetBackgroundPicture();

// Colour functions, channel by channel on RGB values.
COLORREF BlendColors(COLORREF a, COLORREF b, int weight);
COLORREF LightenColor(int amount, COLORREF color);
COLORREF DarkenColor(int amount, COLORREF color);
COLORREF MixColors(COLORREF a, COLORREF b);
void GetSystemGradientColors(ColorRecord* base, ColorRecord* light, int flag);

void FillGradient(const RECT* full, const RECT* fill, COLORREF top, COLORREF bottom, int radius, int squareBottom);
void FillSystemGradient(const RECT& rect);
void PaintDialogBackground(const RECT& rect);
void PaintBackground(const RECT& rect, int depth, int flag);
RECT* CopyRectangle(const RECT& source, RECT* destination);
RECT* IntersectInPlace(RECT* rect, const RECT& bounds);

// Metrics fields lay out with.
int GetCheckBoxGlyphWidth();
int GetCheckBoxGlyphHeight();
int GetCheckBoxGlyphOffset();
int GetPopupArrowWidth(const RECT& rect);
int GetPopupArrowHeight(const RECT& rect);
int GetPopupArrowInset();
int GetPopupArrowMargin();
int GetHeaderHeight();
inline int GetThemedHeaderHeight() { return GetHeaderHeight(); }
