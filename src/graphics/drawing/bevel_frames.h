// Classic bevel frames in all their kinds, coloured buttons and one-pixel separators.
#pragma once
#include <cstdint>

#include "graphics/drawing/drawing_types.h"

// Kinds: 0, 1, 2 tab headers; 3 raised; 4 sunken; 5 etched; 6 plain frame; 7 background only;
// 8 raised button; 9 pressed button; 10 thin sunken; 11 thin raised.
void DrawBevelFrame(const RECT& rect, int kind, int erase, int look, int noFill);
// Coloured button: kind 3 raised, 4 sunken, in the colour with lighter and darker edges.
void DrawColorButton(const RECT& rect, int kind, COLORREF color, int frame);
// The lighter and darker edges DrawColorButton uses.
COLORREF ColorButtonLighter(COLORREF color);
COLORREF ColorButtonDarker(COLORREF color);
void FillRectXYWH(int x, int y, int width, int height);
void DrawVSeparator(int x, int y, int length);
void DrawHSeparator(int x, int y, int length);
