// The one current drawing context: the device context every drawing call targets, its logical
// font (rebuilt lazily), fore colour and pen, background colour, and the font settings read at
// start-up.
#pragma once
#include <cstdint>

#include "graphics/drawing/drawing_types.h"
#include "runtime/pstring.h"

// ---- Start and end
// Reads "Magnification", "Family", "OUTPRECISION", "FONTSIZE" and "TEXTEDITORFONTSIZE" from the
// settings, sets the resolution, then builds the palette, the font state and the theme state.
void ReadFontSettings();
// Builds the font table (once) and the default logical font.
void InitFontState();
// Starts the palette, font state and theme state with the built-in settings, for tools and tests
// that must not depend on the user's settings file.
void StartDrawingWithDefaults();
// Deletes the pen, the palette and the theme state.
void ShutdownDrawing();

// ---- The context
HDC GetCurrentDrawingContext();
// Makes a context current; gives the previous one. The windows layer and printing call this.
HDC SetCurrentDrawingContext(HDC dc);

// The logical font and font number, saved and restored by the windows layer around nested drawing.
const LOGFONTA& GetLogicalFont();
void SetLogicalFont(const LOGFONTA& font);
int32_t GetCurrentFontNumber();
void SetCurrentFontNumber(int32_t number);  // stores the number only
void MarkFontChanged();
bool IsFontChanged();

// ---- Font settings
int16_t GetDefaultTextSize();
int16_t GetTextEditorSize();
int16_t GetMagnification();
int GetHorizontalResolution();
int GetVerticalResolution();
// Overrides what ReadFontSettings read (tests and the settings window).
void SetDefaultTextSize(int16_t points);
// Dots per inch used to turn points into pixels, horizontal and vertical.
inline void GetScreenResolution(int* horizontal, int* vertical) {
    if (horizontal) *horizontal = GetHorizontalResolution();
    if (vertical) *vertical = GetVerticalResolution();
}

// ---- Font state
void SetTextFont(int32_t number);
void SetTextSize(int16_t size);
int GetTextSize();  // as last given (0 stays 0)
int SetTextStyle(int bits);
int GetTextStyle();
int SetTextCharSetFromCodePage(uint16_t codePage);
uint16_t GetFontCodePage(int32_t number);
// Creates and selects the font when it changed; 1 when it is "Arial" at height -11.
int RealizeCurrentFont();
void GetFontMetrics(FontInfo* info);
// How many fonts RealizeCurrentFont has created (tests check the laziness).
int GetRealizedFontCount();

// ---- Printing (the printing layer sets the flag while a job draws)
bool IsPrinting();
void SetPrinting(bool on);

// ---- Colours and pen
COLORREF SetForeColorRGB(COLORREF rgb);  // gives the previous fore colour
COLORREF SetBackColorRGB(COLORREF rgb);  // gives the previous background colour
COLORREF GetForeColorRGB();
COLORREF GetBackColorRGB();
void SetSystemColor(int index, int toBackground);
// The current text colour and pen from a system colour index.
inline void SetSystemForeColor(int index) { SetSystemColor(index, 0); }
int GetSystemColorRGB(int index, ColorRecord* out);
int ChooseColorDialog(ColorRecord* color);
void SetBackMode(int mode);
COLORREF NearestColor(COLORREF rgb);
void SetDimTextColor();
void SetBlackTextColor();
int GetDrawingDepth();
inline int GetDrawingDepth(const RECT&) { return GetDrawingDepth(); }
void ShowMouseCursor();
