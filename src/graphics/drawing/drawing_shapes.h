// Rectangles, round rectangles, ovals, lines and clipping on the current drawing context.
#pragma once
#include <cstdint>

#include "graphics/drawing/drawing_types.h"

// As usual in GDI, the right and bottom edges lie outside the shape: {0, 0, 10, 10} covers pixels
// 0 to 9 both ways.
void FrameRectangle(const RECT& rect);
void PaintRectangle(const RECT& rect);
void EraseRectangle(const RECT& rect);
void InvertRectangle(const RECT& rect);
void InvertMacRect(int top, int left, int bottom, int right);
// Mind the argument order: (10, 20, 30, 40) gives left 20, top 10, right 40, bottom 30.
RECT MacRectToRect(int top, int left, int bottom, int right);
void FillTranslucent(const RECT& rect, double opacity);
// The alpha FillTranslucent gives a colour: 224 for light colours, else opacity x 255.
int TranslucentAlpha(COLORREF rgb, double opacity);
inline void TintRectangle(const RECT& rect, double opacity) { FillTranslucent(rect, opacity); }
void DrawDottedFrame(const RECT& rect);

// Corner sizes are the full width and height of the corner ellipse, so 10 and 10 round with a
// radius of 5.
void FrameRoundRect(const RECT& rect, int cornerWidth, int cornerHeight);
void PaintRoundRect(const RECT& rect, int cornerWidth, int cornerHeight);
void FramePaintRoundRect(const RECT& rect, int cornerWidth, int cornerHeight);
void WhiteRoundRect(const RECT& rect, int cornerWidth, int cornerHeight);
void GreyRoundRect(const RECT& rect, int cornerWidth, int cornerHeight);
void InvertRoundRect(const RECT& rect, int cornerWidth, int cornerHeight);
inline void FillRoundRect(const RECT& rect, int w, int h) { PaintRoundRect(rect, w, h); }

void FrameOval(const RECT& rect);
void GreyOval(const RECT& rect);
void WhiteOval(const RECT& rect);
void InvertOval(const RECT& rect);
// The outline uses the context's current pen; the colour affects the interior only.
void PaintOval(const RECT& rect, const ColorRecord* color);
inline void FillOval(const RECT& rect) { PaintOval(rect, nullptr); }

void GetPenPosition(POINT* out);
void MoveToPoint(int x, int y);
// The end pixel itself is not drawn, as with GDI's LineTo.
void LineToPoint(int x, int y);
void LineBy(int dx, int dy);
void MoveBy(int dx, int dy);
inline void DrawLineBy(int dx, int dy) { LineBy(dx, dy); }
void DrawColoredLine(int x1, int y1, int x2, int y2, uint32_t packedColor, int width);
void RectFromPoints(int x1, int y1, int x2, int y2, RECT* out);
void PointsToPixels(RECT* rect);
void PixelsToPoints(RECT* rect);
// Gives the bounding box of the clip region, which can be larger than the region when that is not
// a plain rectangle.
void GetClipRect(RECT* out);
void SetClipRect(const RECT* rect);
int GetVScrollWidth();
int GetHScrollHeight();
// Windows' MulDiv: the product divided with rounding, halves away from zero.
int MulDiv(int number, int numerator, int denominator);
