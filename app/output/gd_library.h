// The chart library's calls the program does itself: a filled rectangle and a filled polygon of a
// palette colour.
#pragma once

#include <gd.h>

// Fills the rectangle (corners in either order) as gdImageFilledRectangle does, setting a row of
// palette pixels at a time; special colours and true-colour images are left to the library.
void FillChartRectangle(gdImagePtr im, int x1, int y1, int x2, int y2, int color);

// Fills the polygon as gdImageFilledPolygon does (the same scan lines, rounded the same way), setting
// each line's palette pixels at once; special colours, thick lines and true-colour images are left
// to the library.
void FillChartPolygon(gdImagePtr im, const gdPoint* points, int n, int color);
