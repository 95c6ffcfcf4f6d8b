// Sections over memory the caller owns: a picture drawn through a device context lands straight in
// its final pixels, without a second block of their size.
#pragma once
#include "platform/gdi/gdi.h"

// A 32-bit top-down section (negative height, no compression) drawn in place in `bits`, width x 4
// bytes a row. The memory must outlive the bitmap and is never freed here. Null for any other
// layout or size.
HBITMAP GdiCreateDIBSectionOver(const BITMAPINFO* info, void* bits);
