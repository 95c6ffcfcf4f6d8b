// The application palette (grey ramp, colour cube and eight system colours), its nearest-entry
// cache, and the extended system colour indexes 30, 31 and 32.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"

constexpr int kAppPaletteEntries = 238;

// The colour of an extended or platform system colour index.
COLORREF GetSysColorEx(int index);
void CreateAppPalette();
void RefreshAppPalette();
// The frame window calls this when the system colours change.
inline void SyncSystemColours() { RefreshAppPalette(); }
void DestroyAppPalette();
HPALETTE GetAppPalette();
// Nearest palette entry of a colour, cached per 4-bit-per-channel cell; 0 without a cache.
int NearestAppPaletteIndex(COLORREF color);
// How many nearest-entry questions reached the palette itself (tests check the cache).
int GetPaletteLookupCount();
// Whether the cache holds an answer for the colour's cell.
bool IsPaletteCellCached(COLORREF color);
