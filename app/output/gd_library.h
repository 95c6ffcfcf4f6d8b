// The chart library's one call the program does itself: a filled rectangle of a palette colour.
#pragma once

#include <gd.h>

// Fills the rectangle (corners in either order) as gdImageFilledRectangle does, setting a row of
// palette pixels at a time; special colours and true-colour images are left to the library.
void FillChartRectangle(gdImagePtr im, int x1, int y1, int x2, int y2, int color);
