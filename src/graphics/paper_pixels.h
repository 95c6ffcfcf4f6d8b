// Pictures with clear parts on a printed page: a page has no alpha and nothing beneath to blend
// with, so such a picture is laid on white paper first; copied straight, its clear parts would
// print black.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"

// A premultiplied 32-bit pixel laid over white: opaque, each channel raised by what is clear.
uint32_t OverWhitePaper(uint32_t premultiplied);

// Stretches `width` x `height` premultiplied pixels (top-down rows) onto `dest` of `dc`, laid over
// white.
void StretchOnWhitePaper(HDC dc, const RECT& dest, const uint32_t* pixels, int width, int height);
