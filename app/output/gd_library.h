// The chart library's calls the program does itself: a filled rectangle and a filled polygon of a
// palette colour, and a PNG decoded only when its header declares a picture of a bounded size.
#pragma once

#include <gd.h>

#include <cstddef>

// Fills the rectangle (corners in either order) as gdImageFilledRectangle does, setting a row of
// palette pixels at a time; special colours and true-colour images are left to the library.
void FillChartRectangle(gdImagePtr im, int x1, int y1, int x2, int y2, int color);

// Fills the polygon as gdImageFilledPolygon does (the same scan lines, rounded the same way), setting
// each line's palette pixels at once; special colours, thick lines and true-colour images are left
// to the library.
void FillChartPolygon(gdImagePtr im, const gdPoint* points, int n, int color);

// Decodes PNG bytes with the chart library when their header declares a picture of at most
// `maxWidth` x `maxHeight` pixels; null for anything else. The pictures a chart or report draws
// come from resource files a user may replace, and the library would otherwise make whatever
// size the header asks for (a 20,000-pixel square of a few kilobytes takes gigabytes).
gdImagePtr DecodeBoundedPng(const void* bytes, size_t size, int maxWidth, int maxHeight);
// The width and height a PNG's header declares; false when the bytes do not start as a PNG does.
bool PngHeaderSize(const void* bytes, size_t size, int* width, int* height);
