// Bitmaps on the current drawing context: drawing into a rectangle, transparent drawing, bitmaps
// from packed device-independent data, and resource bitmaps (of which this platform has none).
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/drawing/drawing_types.h"
#include "runtime/pstring.h"

void DrawBitmapInRect(const RECT& rect, HBITMAP bitmap, int flags, int stretch);
void DrawBitmapTransparent(HDC dc, HBITMAP bitmap, int x, int y, COLORREF transparent);
// A device bitmap from a packed DIB (header, colour table, bits) of `length` bytes; null when the
// data does not hold what its header says.
HBITMAP CreateBitmapFromDib(HDC dc, const void* packed, size_t length);
// The pixel bits of a packed DIB, or null when the header is unknown or the header, colour table
// or bits do not fit in `length` bytes.
const uint8_t* GetDibBitsPointer(const void* packed, size_t length);
HBITMAP LoadBitmapResource(HDC dc, void* module, const char* name, int id);
HBITMAP LoadBitmapByIdOrName(int id, const char* name);
int GetBitmapResourceSize(const char* name, RECT* out);
void DrawPictureOrBitmap(const char* name, const RECT& rect, int id, int flags);
