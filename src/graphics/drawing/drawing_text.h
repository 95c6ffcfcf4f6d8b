// Text on the current drawing context: runs at the pen, aligned lines, word-wrapped boxes and
// measuring. Texts are UTF-8 with a byte length.
#pragma once
#include <cstdint>

#include "graphics/drawing/drawing_types.h"
#include "runtime/pstring.h"

// Alignment codes of DrawTextAligned.
constexpr int kAlignBaseline = 0, kAlignCentre = 1, kAlignLeftTop = 2, kAlignWrap = 3, kAlignRight = -1;

void DrawTextRun(const char* text, int length);
// Draws text at the pen run by run, split at its tabs: each tab moves the pen on to the next tab
// stop, the stops lying at multiples of `tabWidth` from x = `origin` (a width below 1 sets no
// stops: the tab is skipped).
void DrawTabbedText(const char* text, int length, int tabWidth, int origin);
void DrawPString(ConstStringPtr text);
// One line in a rectangle (codes above); gives 0, or code + 1 for an unknown code (nothing drawn).
int DrawTextAligned(const RECT& rect, int baselineOffset, const char* text, int length, int code);
// Word-wrapped text; justification -1 right, 1 centre, 0 and 2 left; others draw nothing.
void DrawTextBox(const char* text, int length, const RECT& rect, int justification);
void MeasureTextBox(const char* text, int length, RECT* out, int width);
int MeasureTextHeightAnsi(const char* text, int length, const RECT& rect);
int TextWidth(const char* text, int length);
int PStringWidth(ConstStringPtr text);
// UTF-8 to UTF-16: *length is cut until the output fits; gives the bytes written (units x 2).
int Utf8ToWide(const char* text, int* length, WCHAR* buffer, int bufferBytes);
// Draws text split at CR characters, one line per row of lineHeight pixels.
void DrawTextLines(const char* text, int length, const RECT& rect, int lineHeight);
