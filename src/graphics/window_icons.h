// Window icons from the program's pictures: the colour icon ('cicn') of an id, or its 'PNGi'
// image when there is none, made into the icon a framed window takes as its small and big icon.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/win_types.h"

constexpr WPARAM kIconSmallSlot = 0, kIconBigSlot = 1;

// The 'cicn' record of the id; false when there is none.
bool GetColorIconResource(int16_t id, std::vector<uint8_t>* out);
// A mask (1 where transparent) and a colour bitmap (black under the mask) of the id's icon, made
// in the context; false (nothing made) when there is neither a 'cicn' nor a 'PNGi' of the id.
bool MakeIconBitmaps(int16_t id, HDC dc, HBITMAP* mask, HBITMAP* colour);
// The icon of the id made in the window's device context (the window takes it as its small and
// big icon); null when the picture, the context or the icon cannot be made.
HICON MakeWindowIcon(HWND window, int16_t id);
