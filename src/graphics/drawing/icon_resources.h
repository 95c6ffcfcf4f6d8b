// Icons and pictures by resource id (drawn by the image layer above through its hooks), the
// per-pixel highlight and dim effects, and small rectangle utilities: centring, fitting on the
// screen, inverted frames and visibility.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/drawing/drawing_types.h"

// Mode flags of DrawIconResource.
constexpr int kIconHighlight = 0x80, kIconToolBar = 0x100, kIconSmall = 0x200, kIconDim = 0x400,
              kIconDisabled = 0x800, kIconPressed = 0x1000;

// Limits for image data from resources (which may come from a localisation file).
constexpr size_t kMaxImageDataBytes = 16000000;
constexpr int kMaxImageSide = 4096;

int DrawIconResource(const RECT& rect, int id, int mode);
int GetPictureResourceBounds(RECT* out, int id, int keepSign);
int DrawIconCentred(int x, int y, int id, int mode, int shift);
int DrawIconPair(int x, int y, int firstId, int secondId, int shift);
void FitRectOnScreen(RECT* out, int x, int y, int width, int height, const RECT* bounds);
void InvertFrame(RECT* rect, int inset, int thickness);
int RectIsVisible(const RECT& rect);
void InflateDefaultButtonRect(RECT* rect, int unused);
void ApplyImageEffect(uint8_t* firstPixel, int rowStep, int rows, int perRow, int flags, int premultiplied);
int ScaleSpan(RECT* out, int position, int length, int total, int extent, int axes, int gap);
int PositionFromOffset(int* out, int offset, int total, int extent, int gap);

// What the image layer above installs at start-up: the image cache's pictures by id ('PNGi'),
// colour icons ('cicn') and 'PICT' pictures. Without it there are no pictures by id: icons draw
// nothing and their bounds are the default.
struct ImageLayerHooks {
    // Draws the image of the id into the rectangle with the mode flags; false when there is none.
    bool (*drawImage)(const RECT& rect, int id, int mode) = nullptr;
    // The natural bounds of the image of the id; false when there is none.
    bool (*imageBounds)(int id, RECT* out) = nullptr;
    // Draws the colour icon of the id; false when there is none.
    bool (*drawColorIcon)(const RECT& rect, int id, int flags) = nullptr;
    bool (*colorIconSize)(int id, RECT* out) = nullptr;
    // Draws the 'PICT' picture of the name or id into the rectangle; false when there is none.
    bool (*drawPicture)(const char* name, const RECT& rect, int id, int flags) = nullptr;
};
// Installs the hooks (a default record removes them); gives the previous ones.
ImageLayerHooks SetImageLayerHooks(const ImageLayerHooks& hooks);
const ImageLayerHooks& GetImageLayerHooks();

// Icons by id without a picture: the colour icon of the id; there are no platform icon resources,
// so the Windows icon step answers as for a missing icon.
int DrawIconById(const RECT& rect, int id, int flags);
int DrawWindowsIcon(const RECT& rect, int id, int flags);
int GetIconResourceSize(RECT* out, int id, int keepSign);
