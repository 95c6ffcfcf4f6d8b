// PICT pictures: the renderer that draws a version 1 or 2 picture's bitmap opcodes into a device
// context (every other opcode skipped by its length), and the decoder into a 32-bit bitmap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/codecs/image_write.h"
#include "graphics/dibitmap.h"

namespace qnimg {

// Draws the picture into dest on the device context, only inside clip. The answer is false when
// the picture was drawn to its end (or to the end of the data), true when it is no version 1 or 2
// picture or a bitmap opcode failed. Never reads past length. With substituteWhite, white pixels of
// colour bitmaps are drawn in the button-face colour.
bool DrawPICT(HDC dc, const uint8_t* data, size_t length, const RECT& dest, const RECT& clip, bool substituteWhite);
// Codec 5: the picture (behind a 512-byte file header or not) rendered at its frame's size.
// 0, or -1.
StatusCode ReadPICT(const uint8_t* data, size_t length, CDIBitmap* bitmap);

}  // namespace qnimg
