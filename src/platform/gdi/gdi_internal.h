// Inside the drawing layer: the objects behind the handles, device-context state and the pixel
// targets that the raster, shape and text code share.
#pragma once
#include <cairo.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace qn::gdi {

enum class Kind { Pen, Brush, Font, Bitmap, Region, Icon, Palette };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    UINT style = PS_SOLID;  // full style, with end cap and geometric bits
    int width = 1;
    COLORREF color = 0;
    bool dcPen = false;  // the DC_PEN stock object: colour comes from the context
    UINT BaseStyle() const { return style & PS_STYLE_MASK; }
};

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    bool dcBrush = false;  // the DC_BRUSH stock object
    // Pattern brushes: pixels (0x00RRGGBB) of a colour pattern, or bits (1 = background colour)
    // of a monochrome one, tiled from the brush origin.
    int patWidth = 0, patHeight = 0;
    bool monoPattern = false;
    std::vector<uint32_t> pattern;
};

struct Region : Object {
    Region() : Object(Kind::Region) {}
    std::vector<RECT> rects;  // disjoint, in bands ordered by top then left
};

struct FontFace;  // resolved face and metrics (gdi_text.cpp)

struct Font : Object {
    Font() : Object(Kind::Font) {}
    LOGFONTW lf{};
    std::shared_ptr<FontFace> face;  // made on first use
};

// Frees a bitmap's pixel memory: a block of the window pixel pool (its granted size kept here)
// or an array of the heap (pooled 0).
struct PixelMemoryFree {
    size_t pooled = 0;
    bool borrowed = false;  // the caller's memory (GdiCreateDIBSectionOver): not ours to free
    void operator()(uint32_t* pixels) const;
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    ~Bitmap() override;
    int width = 0, height = 0;
    int bpp = 32;       // 1 for monochrome device bitmaps, else 32; a DIB section keeps its own depth
    bool mono = false;  // monochrome device bitmap: colour conversions use text and background colours
    // RGB24 pixels (0x00RRGGBB, top byte kept as the alpha byte), `width` to a row. The Cairo
    // surface over them is made when something draws through Cairo (text) or asks for it: a
    // bitmap only filled and copied by this layer never has one.
    std::unique_ptr<uint32_t[], PixelMemoryFree> pixels;
    cairo_surface_t* surface = nullptr;  // null until Surface()
    cairo_surface_t* Surface();
    // Cairo's view of the pixels is to be read again (they were written here).
    void MarkDirty() {
        if (surface) cairo_surface_mark_dirty(surface);
    }
    // DIB sections
    bool dib = false;
    int dibBpp = 32;
    std::unique_ptr<uint8_t[]> dibBits;  // raw bits for 1- and 8-bit sections (32-bit use pixels)
    size_t dibStride = 0;
    std::vector<uint32_t> dibPalette;  // 0x00RRGGBB
    BITMAPINFOHEADER dibHeader{};
    void* BitsPointer() const;
};

struct Palette : Object {
    Palette() : Object(Kind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

struct Icon : Object {
    Icon() : Object(Kind::Icon) {}
    std::shared_ptr<Bitmap> color;  // may be null: then mask is twice the height (AND over XOR)
    std::shared_ptr<Bitmap> mask;
    int width = 0, height = 0;
    BOOL isIcon = TRUE;
    DWORD hotX = 0, hotY = 0;
};

// Handle table: every live object by its handle; lookups of unknown handles give null.
std::shared_ptr<Object> Lookup(const void* handle);
template <class T>
std::shared_ptr<T> LookupAs(const void* handle, Kind kind) {
    auto o = Lookup(handle);
    if (!o || o->kind != kind) return nullptr;
    return std::static_pointer_cast<T>(o);
}
void* Register(std::shared_ptr<Object> obj);
// Not registered; zero-filled unless the caller fills every pixel itself (`filled`).
std::shared_ptr<Bitmap> NewBitmap(int width, int height, bool mono, bool filled = false);

struct DcState {
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Brush> brush;
    std::shared_ptr<Font> font;
    std::shared_ptr<Bitmap> bitmap;  // memory contexts
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    COLORREF dcBrushColor = 0xFFFFFF;
    COLORREF dcPenColor = 0;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = 0;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    int mapMode = MM_TEXT;
    POINT pos{0, 0};
    POINT vpOrg{0, 0}, winOrg{0, 0};
    SIZE vpExt{1, 1}, winExt{1, 1};
    POINT brushOrg{0, 0};
    bool hasClip = false;
    std::vector<RECT> clip;  // device units
    std::shared_ptr<Palette> palette;  // selected; DIB_PAL_COLORS indexes name its entries
};

struct Printer;  // the page device of a printer context (gdi_pdf.cpp)

struct Dc {
    bool memory = false;
    std::shared_ptr<Printer> printer;  // printer contexts: draw vectors on the current page
    cairo_surface_t* surface = nullptr;  // surface contexts: the caller's surface
    int originX = 0, originY = 0;         // device (0,0) on the surface
    bool hasBase = false;
    RECT base{};  // surface coordinates
    DcState st;
    std::vector<DcState> saved;
};

Dc* LookupDc(HDC hdc);

// Logical to device and device to logical for points (device = before the surface origin).
POINT ToDevice(const Dc& dc, int x, int y);
POINT ToLogical(const Dc& dc, int x, int y);
RECT ToDeviceRect(const Dc& dc, int l, int t, int r, int b);  // normalised

// A pixel target: where a context draws, with its effective clip, in surface coordinates.
struct Target {
    uint32_t* px = nullptr;
    int width = 0, height = 0;
    int stride = 0;      // in pixels
    bool argb = false;   // surface keeps alpha: written pixels get 0xFF alpha
    bool mono = false;   // monochrome bitmap: written pixels become black or white
    int ox = 0, oy = 0;  // device (0,0) in surface coordinates
    cairo_surface_t* surface = nullptr;  // null for a bitmap until TargetSurface
    std::shared_ptr<Bitmap> bitmap;  // when the target is a bitmap
    std::vector<RECT> clip;          // visible and clipped area, surface coordinates
    RECT bounds{};                   // box of clip
    Dc* pdf = nullptr;               // printer contexts: no pixels, drawing goes to the page
    bool Valid() const { return px != nullptr; }
};
// Prepares a context's target; the visible area (surface and base clip) with the clip region.
Target MakeTarget(Dc& dc);
// Marks pixels changed (flushes to Cairo and writes back low-depth DIB sections).
void FinishTarget(Target& t);
// The Cairo surface over a valid target's pixels, made for a bitmap on first need.
cairo_surface_t* TargetSurface(Target& t);
// Reads a bitmap's pixels for use as a source (refreshes low-depth DIB sections).
void PrepareBitmapRead(Bitmap& b);
void CommitBitmapWrite(Bitmap& b);

// Coordinates stay within a range where sums and differences cannot overflow.
constexpr LONG kCoordLimit = 1 << 29;
inline LONG ClampCoord(int64_t v) {
    return static_cast<LONG>(v < -kCoordLimit ? -kCoordLimit : v > kCoordLimit ? kCoordLimit : v);
}
inline LONG AddClamped(LONG a, int64_t b) { return ClampCoord(int64_t(a) + b); }

// Colour helpers
inline uint32_t ToPixel(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF ToColorRef(uint32_t px) {
    return ((px >> 16) & 0xFF) | (px & 0xFF00) | ((px & 0xFF) << 16);
}
inline COLORREF PlainColor(COLORREF c) { return c & 0xFFFFFF; }
inline uint32_t MonoOf(uint32_t px) {
    unsigned sum = ((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF);
    return sum >= 384 ? 0xFFFFFF : 0;
}
inline void WritePixel(const Target& t, uint32_t* p, uint32_t rgb) {
    if (t.mono) rgb = MonoOf(rgb);
    *p = (rgb & 0xFFFFFF) | (t.argb ? 0xFF000000u : 0u);
}
uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dst);
uint32_t ApplyRop3(DWORD rop, uint32_t pat, uint32_t src, uint32_t dst);

// A coverage mask in surface coordinates, limited to a box.
struct Mask {
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<uint8_t> a;
    void Init(const RECT& box);
    bool Empty() const { return w <= 0 || h <= 0; }
    void Set(int x, int y) {
        if (x >= x0 && y >= y0 && x < x0 + w && y < y0 + h) a[size_t(y - y0) * w + (x - x0)] = 1;
    }
    bool Get(int x, int y) const {
        return x >= x0 && y >= y0 && x < x0 + w && y < y0 + h && a[size_t(y - y0) * w + (x - x0)];
    }
    void FillRect(const RECT& r);
    void Subtract(const Mask& other);
};

// What paints through a mask: a solid colour or a brush (pattern needs the context's colours).
struct Paint {
    bool none = false;
    bool solid = true;
    uint32_t color = 0;  // pixel form
    const Brush* brush = nullptr;
    uint32_t textPx = 0, bkPx = 0xFFFFFF;
    bool transparentBk = false;  // hatch background not drawn
    int orgX = 0, orgY = 0;      // pattern origin, surface coordinates
    // Colour at a surface pixel; false when nothing is painted there.
    bool At(int x, int y, uint32_t* out) const;
};
Paint BrushPaint(const Dc& dc, const Target& t, const Brush* brush);
Paint SolidPaint(COLORREF c);
void Composite(Target& t, const Mask& m, const Paint& p, int rop2);
void FillSurfaceRect(Target& t, const RECT& r, const Paint& p, int rop2);
// Pattern blit with a three-operand raster operation that reads no source.
void PatBltSurface(Target& t, const RECT& rect, const Paint& p, DWORD rop);
std::shared_ptr<Brush> SysBrush(int index);
std::shared_ptr<Brush> ResolveBrush(HBRUSH h);  // also accepts COLOR_x + 1 values

// Region arithmetic on rectangle lists (results are canonical bands).
std::vector<RECT> RegionCombine(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode);
bool RectEmpty(const RECT& r);
RECT RectIntersect(const RECT& a, const RECT& b);
RECT BoxOf(const std::vector<RECT>& rects);
int RegionKind(const std::vector<RECT>& rects);

// Printer contexts. Drawing goes to the open page in device units (300 dpi); without an open
// page, or on other contexts, PdfBegin gives null and nothing is drawn.
cairo_t* PdfBegin(Dc& dc);  // state saved, the context's clip applied; end with PdfEnd
void PdfEnd(cairo_t* cr);
void PdfSetColor(cairo_t* cr, COLORREF color);
// A brush fill of a device rectangle (patterns and hatches print as their colour).
void PdfFill(Dc& dc, const RECT& device, const Brush* brush);
// The whole page in device units.
RECT PdfPageRect(const Dc& dc);
// A paint through a mask, drawn as the rectangles its rows make.
void PdfComposite(Dc& dc, const Mask& m, const Paint& p, int rop2);
void PdfFillPaint(Dc& dc, const RECT& device, const Paint& p, int rop2);
void PdfPatBlt(Dc& dc, const RECT& device, const Paint& p, DWORD rop);
// A pen stroke through device points.
void PdfStroke(Dc& dc, const std::vector<POINT>& device, bool closed);
// Places RGB pixels (0x00RRGGBB rows) on a device rectangle.
void PdfPlacePixels(Dc& dc, const RECT& device, const uint32_t* px, int width, int height);
// An inversion or XOR that a page cannot do: counted, nothing drawn.
void PdfNoteInversion(Dc& dc);
bool PdfRopInverts(int rop2);
// Device units per logical unit on each axis.
double PdfScaleX(const Dc& dc);
double PdfScaleY(const Dc& dc);

// Unicode helpers for the text calls
std::u32string DecodeUtf16(const WCHAR* s, int count);
std::u32string DecodeUtf8(const char* s, int count);
std::string EncodeUtf8(const std::u32string& s);
std::string EncodeUtf8(const std::u32string& s, size_t begin, size_t end);

// Stock font used when a context has none selected.
std::shared_ptr<Font> DefaultFont();
// The 1x1 monochrome bitmap a new memory context starts with.
std::shared_ptr<Bitmap> DefaultMonoBitmap();

}  // namespace qn::gdi
