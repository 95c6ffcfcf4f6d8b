// A chart's image as the pixels its PNG decodes to, and a chart put into a picture box with them,
// so that a chart drawn for a window is not decoded again from the bytes just encoded.
#pragma once
#include <gd.h>

#include <cstdint>

#include "fields/image_ops.h"
#include "runtime/memhandle.h"

class CBox;

// The pixels of a palette image whose colours are all opaque, as the PNG decoder gives them
// (0xAARRGGBB, alpha 255); false for any other image (true colour, a transparent or translucent
// colour, a pixel of a colour not allocated), which is left to the decoder.
bool ChartImagePixels(gdImagePtr im, DecodedImage* out);

// Puts the PNG into the box (a picture field takes the pixels of `im` with it when they can be
// given); false when the box is missing or refused the bytes. The PNG stays the caller's.
bool PutChartIntoBox(CBox* box, MemHandle png, gdImagePtr im);
