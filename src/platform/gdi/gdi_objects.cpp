// Drawing objects behind the handles: the handle table, stock objects, pens, brushes, bitmaps'
// descriptions, system colours and device capabilities.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>

#include "platform/gdi/gdi_depth.h"
#include "platform/gdi/gdi_internal.h"

namespace qn::gdi {
namespace {

// Keeps GDI objects alive behind opaque handles and answers the calls that create, describe and
// delete them. A handle is the object's own address, and the map here holds a shared reference
// under that address until DeleteObject erases it. Creation calls fill an object and pass it to
// Register; later calls come back through Lookup, which builds the stock set first so that stock
// handles are found too. Stock objects, system colour brushes included, are flagged so that
// deletion leaves them in place. System colours, screen size and screen depth are process-wide
// values that the setters change and the query calls read. The map is allocated once and never
// freed, so handles still resolve while other statics are being destroyed.
std::unordered_map<const void*, std::shared_ptr<Object>>& Table() {
    static auto* table = new std::unordered_map<const void*, std::shared_ptr<Object>>();
    return *table;
}

// Classic scheme: the colours every control of the framework was designed against.
COLORREF g_sysColors[GDI_SYSCOLOR_COUNT] = {
    RGB(200, 200, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128),
    RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240),
    RGB(192, 192, 192), RGB(10, 36, 106),   RGB(212, 208, 200)};

// Screen metrics reported by GetDeviceCaps for contexts the printer code does not claim.
int g_screenWidth = 1280;
int g_screenHeight = 1024;
int g_screenBits = 32;

// Makes the brush without registering it, so the caller decides whether it enters the table
// through Register or as part of the stock set.
std::shared_ptr<Brush> MakeSolid(COLORREF c, bool stock) {
    auto b = std::make_shared<Brush>();
    b->style = BS_SOLID;
    b->color = PlainColor(c);
    b->stock = stock;
    return b;
}

std::shared_ptr<Pen> MakePen(UINT style, int width, COLORREF c, bool stock) {
    auto p = std::make_shared<Pen>();
    p->style = style;
    // Widths of zero or less become one pixel, so no pen made here has an empty width.
    p->width = width < 1 ? 1 : width;
    p->color = PlainColor(c);
    p->stock = stock;
    return p;
}

// Owns the predefined objects. `objects` is indexed by the GetStockObject constants, and slots
// without an object stay null; `sysBrushes` is indexed by system colour.
struct Stock {
    std::shared_ptr<Object> objects[20];
    std::shared_ptr<Brush> sysBrushes[GDI_SYSCOLOR_COUNT];
    std::shared_ptr<Bitmap> defaultBitmap;
};

// Only the description is filled in; the face is left unresolved. By the usual GDI convention a
// positive height is the cell height and a negative one the character height, which is why the -11
// font differs in kind from the others.
std::shared_ptr<Font> StockFont(const char* face, LONG height, LONG weight, BYTE pitch) {
    auto f = std::make_shared<Font>();
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfPitchAndFamily = pitch;
    f->lf.lfCharSet = DEFAULT_CHARSET;
    // Stops one short of the array; the zeroed LOGFONTW then supplies the terminator.
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) f->lf.lfFaceName[i] = static_cast<WCHAR>(face[i]);
    f->stock = true;
    return f;
}

// Built once, on first use. Code run inside the initialiser must not call Lookup, SysBrush or
// DefaultFont: each comes back here while the static is still being initialised. That is why the
// entries are written straight into Table().
Stock& Stocks() {
    static Stock* s = [] {
        auto* st = new Stock();
        st->objects[WHITE_BRUSH] = MakeSolid(RGB(255, 255, 255), true);
        st->objects[LTGRAY_BRUSH] = MakeSolid(RGB(192, 192, 192), true);
        st->objects[GRAY_BRUSH] = MakeSolid(RGB(128, 128, 128), true);
        st->objects[DKGRAY_BRUSH] = MakeSolid(RGB(64, 64, 64), true);
        st->objects[BLACK_BRUSH] = MakeSolid(RGB(0, 0, 0), true);
        auto nullBrush = std::make_shared<Brush>();
        nullBrush->style = BS_NULL;
        nullBrush->stock = true;
        st->objects[NULL_BRUSH] = nullBrush;
        st->objects[WHITE_PEN] = MakePen(PS_SOLID, 1, RGB(255, 255, 255), true);
        st->objects[BLACK_PEN] = MakePen(PS_SOLID, 1, RGB(0, 0, 0), true);
        st->objects[NULL_PEN] = MakePen(PS_NULL, 1, 0, true);
        st->objects[OEM_FIXED_FONT] = StockFont("Terminal", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        st->objects[ANSI_FIXED_FONT] = StockFont("Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        st->objects[ANSI_VAR_FONT] = StockFont("MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
        st->objects[SYSTEM_FONT] = StockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
        st->objects[DEVICE_DEFAULT_FONT] = StockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
        st->objects[SYSTEM_FIXED_FONT] = StockFont("Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        st->objects[DEFAULT_GUI_FONT] = StockFont("MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
        auto dcBrush = MakeSolid(RGB(255, 255, 255), true);
        // The flag tells users of the brush to take the colour from the context's dcBrushColor
        // instead of the white stored here.
        dcBrush->dcBrush = true;
        st->objects[DC_BRUSH] = dcBrush;
        auto dcPen = MakePen(PS_SOLID, 1, 0, true);
        dcPen->dcPen = true;
        st->objects[DC_PEN] = dcPen;
        for (auto& o : st->objects)
            if (o) Table()[o.get()] = o;
        // Takes the colours as they stand at first use, so changes made through GdiSetSysColor
        // before then are included.
        for (int i = 0; i < GDI_SYSCOLOR_COUNT; ++i) {
            st->sysBrushes[i] = MakeSolid(g_sysColors[i], true);
            Table()[st->sysBrushes[i].get()] = st->sysBrushes[i];
        }
        // NewBitmap does not register its result, so the entry is added by hand below.
        st->defaultBitmap = NewBitmap(1, 1, true);
        st->defaultBitmap->stock = true;
        Table()[st->defaultBitmap.get()] = st->defaultBitmap;
        return st;
    }();
    return *s;
}

// Follows the GetObject convention: a null buffer asks for the full size, a buffer of zero or
// negative size gets nothing, and a short one gets the leading bytes. The result is the number of
// bytes copied, or needed when `out` is null.
template <class T>
int CopyOut(const T& value, int size, void* out) {
    if (!out) return static_cast<int>(sizeof(T));
    if (size <= 0) return 0;
    size_t n = std::min(static_cast<size_t>(size), sizeof(T));
    std::memcpy(out, &value, n);
    return static_cast<int>(n);
}

// Builds the public structure for the object's kind on the stack and lets CopyOut trim it to the
// caller's buffer. `wide` matters for fonts alone. Regions, icons and palettes give 0, as do
// unknown handles.
int GetObjectImpl(HGDIOBJ obj, int size, void* out, bool wide) {
    auto o = Lookup(obj);
    if (!o) return 0;
    switch (o->kind) {
    case Kind::Pen: {
        auto& p = static_cast<Pen&>(*o);
        // LOGPEN carries the width in the x of a POINT; y is unused and left zero.
        LOGPEN lp{p.style, POINT{p.width, 0}, p.color};
        return CopyOut(lp, size, out);
    }
    case Kind::Brush: {
        auto& b = static_cast<Brush&>(*o);
        LOGBRUSH lb{b.style, b.color, static_cast<uintptr_t>(b.hatch)};
        return CopyOut(lb, size, out);
    }
    case Kind::Font: {
        auto& f = static_cast<Font&>(*o);
        if (wide) return CopyOut(f.lf, size, out);
        LOGFONTA a{};
        // The two LOGFONT forms share their layout up to the face name, so those fields are copied
        // as one block and just the name is converted.
        std::memcpy(&a, &f.lf, offsetof(LOGFONTA, lfFaceName));
        std::u32string face;
        for (int i = 0; i < LF_FACESIZE && f.lf.lfFaceName[i]; ++i) face.push_back(f.lf.lfFaceName[i]);
        std::string utf8 = EncodeUtf8(face);
        // Leaves at least one zero byte of the cleared structure after the name as its terminator.
        if (utf8.size() > LF_FACESIZE - 1) utf8.resize(LF_FACESIZE - 1);
        std::memcpy(a.lfFaceName, utf8.data(), utf8.size());
        return CopyOut(a, size, out);
    }
    case Kind::Bitmap: {
        auto& b = static_cast<Bitmap&>(*o);
        BITMAP bm{};
        bm.bmWidth = b.width;
        bm.bmHeight = b.height;
        bm.bmPlanes = 1;
        if (b.dib) {
            bm.bmBitsPixel = static_cast<WORD>(b.dibBpp);
            // 32-bit sections keep their bits in the pixel array, which has no row padding; the
            // other depths use the stride of their separate bit buffer.
            bm.bmWidthBytes = static_cast<LONG>(b.dibBpp == 32 ? b.width * 4 : b.dibStride);
            bm.bmBits = b.BitsPointer();
        } else {
            bm.bmBitsPixel = static_cast<WORD>(b.bpp);
            // Monochrome rows are rounded up to whole 16-bit words: a width of 17 gives (17 + 15)
            // / 16 = 2 words, so 4 bytes.
            bm.bmWidthBytes = b.mono ? ((b.width + 15) / 16) * 2 : b.width * 4;
        }
        // The longer structure is given only when the buffer holds all of it. A size query with a
        // null buffer therefore reports sizeof(BITMAP), even for a DIB section.
        if (b.dib && out && size >= static_cast<int>(sizeof(DIBSECTION))) {
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih = b.dibHeader;
            return CopyOut(ds, size, out);
        }
        return CopyOut(bm, size, out);
    }
    default:
        return 0;
    }
}

}  // namespace

// The returned reference keeps the object alive for the caller even if its handle is deleted
// meanwhile.
std::shared_ptr<Object> Lookup(const void* handle) {
    if (!handle) return nullptr;
    // Stock objects enter the table only when the set is built, so this has to come before the
    // search.
    Stocks();
    auto& t = Table();
    auto it = t.find(handle);
    return it == t.end() ? nullptr : it->second;
}

void* Register(std::shared_ptr<Object> obj) {
    // The address is read before the move, which leaves `obj` null.
    void* h = obj.get();
    Table()[h] = std::move(obj);
    return h;
}

std::shared_ptr<Brush> SysBrush(int index) {
    if (index < 0 || index >= GDI_SYSCOLOR_COUNT) return nullptr;
    return Stocks().sysBrushes[index];
}

// Small values are read as a system colour index plus one before the table is tried: 1 means index
// 0, and GDI_SYSCOLOR_COUNT means the last index. Zero falls through to the lookup and gives null.
std::shared_ptr<Brush> ResolveBrush(HBRUSH h) {
    auto v = reinterpret_cast<uintptr_t>(h);
    if (v >= 1 && v <= GDI_SYSCOLOR_COUNT) return SysBrush(static_cast<int>(v) - 1);
    return LookupAs<Brush>(h, Kind::Brush);
}

std::shared_ptr<Font> DefaultFont() {
    return std::static_pointer_cast<Font>(Stocks().objects[SYSTEM_FONT]);
}

std::shared_ptr<Bitmap> DefaultMonoBitmap() { return Stocks().defaultBitmap; }

}  // namespace qn::gdi

using namespace qn::gdi;

// The bound 20 is the length of Stock::objects and must change with it.
HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index >= 20) return nullptr;
    auto& o = Stocks().objects[index];
    return o ? o.get() : nullptr;
}

BOOL DeleteObject(HGDIOBJ obj) {
    auto o = Lookup(obj);
    if (!o) return FALSE;
    // Deleting a stock object reports success but does nothing, so shared handles survive callers
    // that delete whatever they were given.
    if (o->stock) return TRUE;
    Table().erase(obj);  // contexts that still hold it keep it alive until they let go
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ obj) {
    // Contexts are not in the object table, so they are asked for first.
    if (LookupDc(static_cast<HDC>(obj))) return LookupDc(static_cast<HDC>(obj))->memory ? OBJ_MEMDC : OBJ_DC;
    auto o = Lookup(obj);
    if (!o) return 0;
    switch (o->kind) {
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Region: return OBJ_REGION;
    case Kind::Palette: return OBJ_PAL;
    default: return 0;
    }
}

int GetObjectW(HGDIOBJ obj, int size, void* out) { return GetObjectImpl(obj, size, out, true); }
int GetObjectA(HGDIOBJ obj, int size, void* out) { return GetObjectImpl(obj, size, out, false); }

HPEN CreatePen(int style, int width, COLORREF color) {
    // Only the style bits under the mask are range-checked; end cap and geometric bits pass
    // through into the pen.
    if (style < 0 || (static_cast<UINT>(style) & PS_STYLE_MASK) > PS_INSIDEFRAME) return nullptr;
    return static_cast<HPEN>(Register(MakePen(static_cast<UINT>(style), width, color, false)));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) return nullptr;
    return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD, const DWORD*) {
    if (!brush || (style & PS_STYLE_MASK) > PS_INSIDEFRAME) return nullptr;
    // Capped before the cast to int: 0xFFFFFFFF would otherwise become -1, and MakePen would turn
    // that into a width of 1.
    if (width > 4096) width = 4096;
    auto p = MakePen(style, static_cast<int>(width), brush->lbColor, false);
    // A null brush makes a pen that draws nothing; the bits outside the style mask are kept.
    if (brush->lbStyle == BS_NULL) p->style = (style & ~PS_STYLE_MASK) | PS_NULL;
    return static_cast<HPEN>(Register(p));
}

HBRUSH CreateSolidBrush(COLORREF color) { return static_cast<HBRUSH>(Register(MakeSolid(color, false))); }

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    auto b = std::make_shared<Brush>();
    b->style = BS_HATCHED;
    b->hatch = hatch;
    b->color = PlainColor(color);
    return static_cast<HBRUSH>(Register(b));
}

// Copies the pixels into the brush, so the bitmap can be changed or deleted afterwards without
// affecting it. A 12x4 bitmap gives an 8x4 pattern of 32 entries.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto bm = LookupAs<Bitmap>(bitmap, Kind::Bitmap);
    if (!bm || bm->width <= 0 || bm->height <= 0) return nullptr;
    // Low-depth DIB sections hold their data in separate bits, so the pixel array must be
    // refreshed before it is read below.
    PrepareBitmapRead(*bm);
    auto b = std::make_shared<Brush>();
    b->style = BS_PATTERN;
    // Larger bitmaps tile by their top-left 8x8 pixels, as the classic pattern brushes did.
    b->patWidth = std::min(bm->width, 8);
    b->patHeight = std::min(bm->height, 8);
    b->monoPattern = bm->mono;
    b->pattern.resize(static_cast<size_t>(b->patWidth) * b->patHeight);
    for (int y = 0; y < b->patHeight; ++y)
        for (int x = 0; x < b->patWidth; ++x)
            b->pattern[size_t(y) * b->patWidth + x] = bm->pixels[size_t(y) * bm->width + x] & 0xFFFFFF;
    return static_cast<HBRUSH>(Register(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return nullptr;
    switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    // Gives the shared stock handle and not a new object; DeleteObject on it is harmless because
    // of the stock flag.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    // For pattern brushes lbHatch carries a bitmap handle instead of a hatch index.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    default: return nullptr;
    }
}

DWORD GetSysColor(int index) {
    if (index < 0 || index >= GDI_SYSCOLOR_COUNT) return 0;
    return g_sysColors[index];
}

HBRUSH GetSysColorBrush(int index) {
    auto b = SysBrush(index);
    // The handle outlives the local reference because the stock set keeps its own.
    return b ? static_cast<HBRUSH>(static_cast<void*>(b.get())) : nullptr;
}

void GdiSetSysColor(int index, COLORREF color) {
    if (index < 0 || index >= GDI_SYSCOLOR_COUNT) return;
    // Stored before SysBrush is called: if that call is what builds the stock set, the brush
    // already starts with the new colour. Otherwise the next line recolours the existing brush in
    // place, so handles given out earlier show the change.
    g_sysColors[index] = PlainColor(color);
    if (auto b = SysBrush(index)) b->color = PlainColor(color);
}

void GdiSetScreenSize(int width, int height) {
    // The pair is taken only when both values are positive; otherwise the old size stays whole.
    if (width > 0 && height > 0) {
        g_screenWidth = width;
        g_screenHeight = height;
    }
}

int GdiPrinterDeviceCaps(HDC hdc, int index, bool* handled);  // gdi_pdf.cpp

// Depths outside 1 to 32 fall back to 32, which also keeps the shift in NUMCOLORS within range.
void GdiSetScreenDepth(int bits) { g_screenBits = bits >= 1 && bits <= 32 ? bits : 32; }

int GetDeviceCaps(HDC hdc, int index) {
    bool printer = false;
    // The printer code gets the first say, and its flag, not the value, decides: a printer may
    // validly answer 0.
    const int value = GdiPrinterDeviceCaps(hdc, index, &printer);
    if (printer) return value;
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at 96 dots per inch, since 25.4 / 96 equals 254 / 960. A width of 1280 gives 338
    // after integer division.
    case HORZSIZE: return g_screenWidth * 254 / 960;
    case VERTSIZE: return g_screenHeight * 254 / 960;
    case HORZRES: return g_screenWidth;
    case VERTRES: return g_screenHeight;
    case BITSPIXEL: return g_screenBits;
    case PLANES: return 1;
    case NUMBRUSHES: return -1;
    case NUMPENS: return -1;
    case NUMFONTS: return 0;
    // Depths up to 8 report their colour count, for example 256 at 8 bits; deeper screens report
    // -1.
    case NUMCOLORS: return g_screenBits <= 8 ? 1 << g_screenBits : -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DI_BITMAP;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    default: return 0;
    }
}

// Colours are not reduced to the screen depth; the top byte alone is dropped.
COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    if (!LookupDc(hdc)) return CLR_INVALID;
    return PlainColor(color);
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palNumEntries == 0 || palette->palNumEntries > 1024) return nullptr;
    auto p = std::make_shared<Palette>();
    // The caller's structure must really hold palNumEntries entries after its header, as they are
    // copied from there.
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return Register(p);
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
    auto p = LookupAs<Palette>(palette, Kind::Palette);
    if (!p) return 0;
    UINT n = static_cast<UINT>(p->entries.size());
    // A null buffer asks for the total number of entries, whatever `start` is.
    if (!out) return n;
    if (start >= n) return 0;
    // `start` is known to be below n here, so the subtraction cannot wrap. With 16 entries, start
    // 10 and count 20, six are copied.
    count = std::min(count, n - start);
    std::copy(p->entries.begin() + start, p->entries.begin() + start + count, out);
    return count;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    auto p = LookupAs<Palette>(palette, Kind::Palette);
    UINT n = p ? static_cast<UINT>(p->entries.size()) : 0;
    if (!p || !entries || start >= n) return 0;
    count = std::min(count, n - start);
    // Writes into the shared palette object, so contexts that have it selected see the new entries
    // without selecting it again.
    std::copy(entries, entries + count, p->entries.begin() + start);
    return count;
}

// Linear search by squared RGB distance. Between black and white, RGB(100, 100, 100) lies 30000
// from black and 72075 from white, so black's index wins.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    auto p = LookupAs<Palette>(palette, Kind::Palette);
    if (!p) return CLR_INVALID;
    UINT best = 0;
    long bestD = -1;
    for (size_t i = 0; i < p->entries.size(); ++i) {
        const PALETTEENTRY& e = p->entries[i];
        long dr = long(e.peRed) - GetRValue(color), dg = long(e.peGreen) - GetGValue(color),
             db = long(e.peBlue) - GetBValue(color);
        long d = dr * dr + dg * dg + db * db;
        // A negative bestD means nothing has been compared yet; the strict comparison lets the
        // lowest index win a tie.
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = static_cast<UINT>(i);
        }
    }
    return best;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
    Dc* dc = LookupDc(hdc);
    if (!dc) return palette;
    std::shared_ptr<Palette> previous = dc->st.palette;
    // A null handle, or one that is not a palette, leaves the context with no palette selected.
    dc->st.palette = palette ? LookupAs<Palette>(palette, Kind::Palette) : nullptr;
    return previous ? static_cast<HPALETTE>(static_cast<void*>(previous.get())) : nullptr;
}
// No system palette is kept, so no entries are ever remapped.
UINT RealizePalette(HDC) { return 0; }
