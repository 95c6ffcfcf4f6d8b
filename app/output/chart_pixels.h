// A chart's image as the pixels its PNG decodes to, and a chart put into a picture box with them,
// so that a chart drawn for a window is not decoded again from the bytes just encoded.
#pragma once
#include <gd.h>

#include <cstdint>
#include <memory>

#include "fields/image_ops.h"
#include "runtime/memhandle.h"

class CBox;
class CChart;

// The pixels of a palette image whose colours are all opaque, as the PNG decoder gives them
// (0xAARRGGBB, alpha 255); false for any other image (true colour, a transparent or translucent
// colour, a pixel of a colour not allocated), which is left to the decoder.
bool ChartImagePixels(gdImagePtr im, DecodedImage* out);

// Puts the PNG into the box (a picture field takes the pixels of `im` with it when they can be
// given); false when the box is missing or refused the bytes. The PNG stays the caller's.
bool PutChartIntoBox(CBox* box, MemHandle png, gdImagePtr im);

// A chart to draw for a window's picture box: it keeps its image, and its PNG is made when the
// box's bytes are first asked for, not to show it (pngLater set).
std::shared_ptr<CChart> ChartForBox();

// A chart into a picture box (`png` is what its drawing returned): a picture field takes the
// pixels of the chart's image, and when the chart was drawn with pngLater set its PNG is encoded
// from the kept image only when the field's bytes are first asked for (a drag, a save, the form's
// properties), the same bytes as at once. A box that refuses the picture is left empty. True when
// the box took it. *png may be replaced by the bytes made now; it stays the caller's.
bool PutChartIntoPictureBox(CBox* box, MemHandle* png, const std::shared_ptr<CChart>& chart);

// Makes now the PNG a chart drawn with pngLater set left for later, into *png (the empty handle
// freed), for a box that takes bytes rather than pixels; nothing for a chart that made its bytes.
void MakeChartBytesNow(MemHandle* png, CChart& chart);
