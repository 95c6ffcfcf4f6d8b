// CDeviceImage: an image held as a GDI bitmap (normally a 32-bit top-down section with alpha),
// drawn blended, scaled, clipped or tiled, drawn into, hit-tested by pixel and written as BMP data;
// AlphaBlendBitmap and FixAlpha.
#pragma once
#include <cstdint>

#include "graphics/dibitmap.h"
#include "platform/gdi/gdi.h"
#include "runtime/memhandle.h"

// Draw flags: 1 blends at constant alpha 200; 4, 260 and 5 to 11 are the transitions (each drawn
// as its final frame at once); 0x80, low bits 3, 0x400 and 0x1000 the colour effects of
// ApplyImageEffect; 0x800 the embossed disabled form.
constexpr int32_t kImageTranslucent = 1;

class CDeviceImage {
public:
    CDeviceImage() = default;
    virtual ~CDeviceImage();
    CDeviceImage(const CDeviceImage&) = delete;
    CDeviceImage& operator=(const CDeviceImage&) = delete;

    // There are no metafiles here: -1.
    virtual int32_t CreateFromMetafile(const void* record);
    // Takes the bitmap (the old one is deleted even when the new one is no bitmap: -1 then).
    virtual int32_t SetBitmap(HBITMAP bitmap);
    virtual int32_t LoadFromData(MemHandle data, int32_t format);
    // 0, or -1 (nothing changes). 8-bit and 1-bit bitmaps keep their depth; one with a
    // transparent index becomes a premultiplied 32-bit section with alpha instead.
    virtual int32_t LoadFromDIBitmap(const CDIBitmap& dib);
    // A 32-bit top-down section of the rectangle's size with alpha; bounds = the rectangle.
    virtual int32_t CreateSection(const RECT& rect);
    virtual int32_t LoadPICTResource(int16_t id);
    virtual int32_t LoadNamedPICTResource(const char* name);
    // PICT data of the bitmap, through the hook the picture layer installs (-1 without it). A
    // null *handle receives a new handle; otherwise the data is appended.
    virtual int32_t AppendAsPICT(MemHandle* handle);
    // The BMP file image of the bitmap: a new handle when *handle is null, else resized.
    virtual int32_t WriteBMP(MemHandle* handle);
    virtual int32_t Reserved9();
    // A new 32-bit (or 8-bit) CDIBitmap of the bounds' size, or null.
    virtual CDIBitmap* ToDIBitmap();

    uint32_t GetByteSize() const { return byteSize_; }
    // Makes the image the current drawing context (origin at the bounds' top-left).
    void BeginDrawInto();
    // Gives the previous context back; what GDI drew (alpha 0) becomes opaque.
    void EndDrawInto();
    // Blends the image into dest (the bounds when null) on the current context, within clip.
    void Draw(const RECT& clip, const RECT* dest, int32_t flags);
    void DrawScaled(const RECT& clip, const RECT& dest, bool selected);
    void DrawClipped(const RECT& rect, bool erase, const RECT* dest);
    void DrawTiled(const RECT& rect, const RECT& origin);
    bool HitTest(int32_t x, int32_t y, const RECT& rect) const;

    HBITMAP GetBitmap() const { return bitmap_; }
    const RECT& GetBounds() const { return bounds_; }
    void SetBounds(const RECT& r) { bounds_ = r; }
    bool HasAlpha() const { return hasAlpha_ != 0; }
    int32_t Width() const { return bounds_.right - bounds_.left; }
    int32_t Height() const { return bounds_.bottom - bounds_.top; }

    int32_t value_ = 0;  // the first field: a caller's value
protected:
    RECT bounds_{0, 0, 0, 0};
    uint8_t* savedPixels_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HDC savedContext_ = nullptr;
    HDC memoryContext_ = nullptr;
    HGDIOBJ previousBitmap_ = nullptr;
    uint32_t byteSize_ = 0;
    uint8_t hasAlpha_ = 0;

private:
    void StretchAsBMP(HDC dc, const RECT& dest);
};

// Blends part of a bitmap onto the current context (per-pixel alpha when perPixel: premultiplied).
int32_t AlphaBlendBitmap(HBITMAP bitmap, const RECT& source, const RECT& dest, uint8_t constantAlpha, bool perPixel);
// Every 32-bit pixel with alpha 0 and some colour gets alpha 255.
void FixAlpha(HBITMAP bitmap);

// The picture layer's converter of bitmaps to PICT data (AppendAsPICT uses it).
using BitmapToPictProc = int32_t (*)(HBITMAP bitmap, MemHandle* handle);
void SetBitmapToPictHook(BitmapToPictProc proc);
