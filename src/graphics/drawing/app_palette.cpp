// The application palette and its nearest-entry cache; the extended system colours.
#include "graphics/drawing/app_palette.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/memhandle.h"

namespace {

// Keeps one logical palette for the application and remembers which entry is nearest to a colour.
// CreateAppPalette builds the palette and an empty cache, and NearestAppPaletteIndex fills the
// cache one cell at a time as colours are asked for. RefreshAppPalette rewrites the system colours
// at the end of the palette and empties the cache, because old answers may no longer hold. Before
// creation and after destruction lookups answer 0.
HPALETTE gPalette = nullptr;
MemHandle gCache = 0;  // 4096 cells of palette index + 1, 0 = not yet computed
// Counts cache misses only, and runs on through refreshes and destruction.
int gLookups = 0;

// The system colours the user interface needs, kept at the end of the palette.
const int kSystemEntries[8] = {32, 20, 15, 16, 13, 14, 5, 8};

PALETTEENTRY Entry(COLORREF c) { return PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0}; }

int CellOf(COLORREF color) {
    int r = GetRValue(color) >> 4, g = GetGValue(color) >> 4, b = GetBValue(color) >> 4;
    // Four bits per channel give 4096 cells. RGB(255, 128, 0) becomes 15, 8 and 0, so its cell is
    // 15 * 256 + 0 * 16 + 8 = 3848.
    return r * 256 + b * 16 + g;
}

}  // namespace

COLORREF GetSysColorEx(int index) {
    switch (index) {
    case 30: return GetSysColor(COLOR_WINDOW);
    case 31: return GetSysColor(COLOR_WINDOWTEXT);
    // The high byte 02 marks a palette-relative RGB value; the colour is red 0, green 160, blue
    // 160. Entry takes only the three colour bytes.
    case 32: return 0x02A0A000;
    default: return GetSysColor(index);
    }
}

void CreateAppPalette() {
    if (gPalette) return;
    // LOGPALETTE ends in an array of entries, so header and entries share one block.
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * kAppPaletteEntries);
    auto* pal = reinterpret_cast<LOGPALETTE*>(block.data());
    pal->palVersion = 0x300;
    int n = 0;
    for (int i = 0; i < 16; ++i) pal->palPalEntry[n++] = PALETTEENTRY{BYTE(i * 17), BYTE(i * 17), BYTE(i * 17), 0};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) {
                if ((r == 0 && g == 0 && b == 0) || (r == 5 && g == 5 && b == 5)) continue;  // among the greys
                pal->palPalEntry[n++] = PALETTEENTRY{BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0};
            }
    // The 16 greys and 6 * 6 * 6 - 2 = 214 cube colours come before these, so the system colours
    // take entries 230 to 237.
    for (int index : kSystemEntries) pal->palPalEntry[n++] = Entry(GetSysColorEx(index));
    if (n > kAppPaletteEntries) {
        std::fprintf(stderr, "assertion failed: iPal<=NUMENTRIES\n");
        std::abort();
    }
    pal->palNumEntries = WORD(n);
    gPalette = CreatePalette(pal);
    // The cells must start as zero, which stands for not yet computed.
    if (!gCache) gCache = AllocHandleClear(4096 * 2);
}

void RefreshAppPalette() {
    if (gPalette) {
        PALETTEENTRY entries[8];
        for (int i = 0; i < 8; ++i) entries[i] = Entry(GetSysColorEx(kSystemEntries[i]));
        // 230 is the position at which CreateAppPalette puts these eight; a change to the greys or
        // the cube must change it too.
        SetPaletteEntries(gPalette, 230, 8, entries);
    }
    if (gCache) {
        if (void* p = LockHandle(gCache)) {
            std::memset(p, 0, 4096 * 2);
            UnlockHandle(gCache);
        }
    }
}

void DestroyAppPalette() {
    if (gPalette) DeleteObject(gPalette);
    gPalette = nullptr;
    if (gCache) FreeHandle(&gCache);
    gCache = 0;
}

HPALETTE GetAppPalette() { return gPalette; }

int NearestAppPaletteIndex(COLORREF color) {
    auto* cells = gCache ? static_cast<uint16_t*>(LockHandle(gCache)) : nullptr;
    if (!cells) return 0;
    // Colours in the same cell share the answer of whichever was asked first, even if their exact
    // nearest entries differ.
    uint16_t& cell = cells[CellOf(color)];
    if (cell == 0) {
        ++gLookups;
        UINT index = GetNearestPaletteIndex(gPalette, color & 0x00FFFFFF);
        // The index is stored plus one, so entry 12 is kept as 13 and entry 0 differs from an
        // empty cell. A failed lookup is kept as entry 0.
        cell = index == CLR_INVALID ? 1 : uint16_t(index + 1);
    }
    int result = cell - 1;
    UnlockHandle(gCache);
    return result;
}

int GetPaletteLookupCount() { return gLookups; }

// Only looks: an empty cell is neither filled nor counted as a lookup.
bool IsPaletteCellCached(COLORREF color) {
    auto* cells = gCache ? static_cast<uint16_t*>(LockHandle(gCache)) : nullptr;
    if (!cells) return false;
    bool cached = cells[CellOf(color)] != 0;
    UnlockHandle(gCache);
    return cached;
}
