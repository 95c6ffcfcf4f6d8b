// Fonts and text: logical fonts resolved to pinned font files through our own fontconfig set,
// measured with the classic cell metrics, laid out and drawn with PangoCairo. The calls that
// programs make for fonts, metrics, extents, text out and DrawText are in gdi_text_api.cpp;
// the font families are enumerated here, beside the names they come from.
#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/gdi/gdi_font_set.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_text_internal.h"
#include "platform/gdi/gdi_text_layouts.h"

#if defined(__SANITIZE_ADDRESS__)
#define QN_GDI_TEXT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QN_GDI_TEXT_ASAN 1
#endif
#endif
#if defined(QN_GDI_TEXT_ASAN)
// Fontconfig links its patterns and character sets through encoded offsets that the leak checker
// cannot follow, and Pango matches fonts on a thread of its own: the font sets they keep for the
// life of the process would all be reported as lost.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace qn::gdi {

// ---------------------------------------------------------------------------------------------
// Unicode

std::u32string DecodeUtf16(const WCHAR* s, int count) {
    std::u32string out;
    if (!s) return out;
    if (count < 0) {
        count = 0;
        while (s[count]) ++count;
    }
    for (int i = 0; i < count; ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        out.push_back(c);
    }
    return out;
}

// Windows-1252 in 0x80-0x9F (the rest of its upper half is Latin-1); 0 where it has no character.
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::u32string DecodeUtf8(const char* s, int count) {
    std::u32string out;
    if (!s) return out;
    size_t n = count < 0 ? std::strlen(s) : size_t(count);
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    for (size_t i = 0; i < n;) {
        unsigned char b = p[i];
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = 0;
        bool ok = len > 0 && i + size_t(len) <= n;
        if (ok) {
            c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
            for (int k = 1; k < len; ++k) {
                if ((p[i + k] & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                c = (c << 6) | (p[i + k] & 0x3F);
            }
            if (ok && ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
                       (c >= 0xD800 && c <= 0xDFFF)))
                ok = false;
        }
        if (!ok) {
            // Not UTF-8: the byte is taken in the classic Western code page, so that older
            // single-byte texts (a masked password's 0x95 bullets) still show.
            char32_t c1252 = b >= 0x80 && b < 0xA0 ? char32_t(kCp1252High[b - 0x80]) : char32_t(b);
            out.push_back(c1252 ? c1252 : char32_t(0xFFFD));
            ++i;
            continue;
        }
        out.push_back(c);
        i += size_t(len);
    }
    return out;
}

std::string EncodeUtf8(const std::u32string& s, size_t begin, size_t end) {
    std::string out;
    end = std::min(end, s.size());
    for (size_t i = begin; i < end; ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string EncodeUtf8(const std::u32string& s) { return EncodeUtf8(s, 0, s.size()); }

// ---------------------------------------------------------------------------------------------
// The pinned font set

namespace {

// Face names the framework and its users ask for, the name reported back for them, and the
// metric-compatible family that draws them.
struct Alias {
    const char* name;
    const char* family;
};
const Alias kAliases[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},
    {"Segoe UI", "Liberation Sans"},
    {"System", "Liberation Sans"},
    {"Arial Unicode MS", "Liberation Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"MS Serif", "Liberation Serif"},
    {"Georgia", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Lucida Console", "Liberation Mono"},
    {"Consolas", "Liberation Mono"},
    {"Fixedsys", "Liberation Mono"},
    {"Terminal", "Liberation Mono"},
    {"Liberation Sans", "Liberation Sans"},
    {"Liberation Serif", "Liberation Serif"},
    {"Liberation Mono", "Liberation Mono"},
    {"DejaVu Sans", "DejaVu Sans"},
    {"DejaVu Serif", "DejaVu Serif"},
    {"DejaVu Sans Mono", "DejaVu Sans Mono"},
};

// The families EnumFontFamiliesW reports, in name order.
const char* const kEnumerated[] = {"Arial",           "Courier New",      "DejaVu Sans",     "DejaVu Sans Mono",
                                   "DejaVu Serif",    "Liberation Mono",  "Liberation Sans", "Liberation Serif",
                                   "Tahoma",          "Times New Roman",  "Verdana"};

bool EqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char ca = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
        char cb = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
        if (ca != cb) return false;
    }
    return *a == *b;
}

const Alias* FindAlias(const char* face) {
    for (const Alias& a : kAliases)
        if (EqualNoCase(a.name, face)) return &a;
    return nullptr;
}

const char* FallbackFamily(const char* face, BYTE pitchAndFamily) {
    BYTE fam = pitchAndFamily & 0xF0, pitch = pitchAndFamily & 0x03;
    bool empty = !face || !*face;
    if (fam == FF_ROMAN) return empty ? "Liberation Serif" : "DejaVu Serif";
    if (fam == FF_MODERN || pitch == FIXED_PITCH) return empty ? "Liberation Mono" : "DejaVu Sans Mono";
    return empty ? "Liberation Sans" : "DejaVu Sans";
}

// Shaped texts kept: enough for the words of a few windows (a form's labels, a menu bar, a table's
// visible cells), each a layout of a few kilobytes.
constexpr size_t kKeptLayouts = 1024;

struct FontSystem {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    std::recursive_mutex lock;
    TextLayoutCache layouts{kKeptLayouts};
    std::unordered_map<std::string, int> widths;  // measured widths by face key and text
    std::unordered_map<std::string, std::shared_ptr<FontFace>> faces;  // by logical font bytes
};

FontSystem& Fonts() {
    static FontSystem* fs = [] {
        auto* f = new FontSystem();
        // No FcInit: it would parse the machine's whole configuration and font caches, which the
        // set below replaces at once (a third of a headless start-up's instructions). With a
        // current set in place, the FcInit that the font map runs finds nothing to load.
        // The pinned files' kept patterns stand for scanning each file (see gdi_font_set.h).
        FcConfig* config = MakePinnedFontConfig(&KeptFontPatterns());
        // Our set becomes the process's current one before any font map exists, so that every
        // look-up sees only these files, whatever the machine has installed or configured.
        FcConfigSetCurrent(config);
        f->map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        FcConfigDestroy(config);  // the current-config slot keeps its own reference
        f->context = pango_font_map_create_context(f->map);
        cairo_font_options_t* opts = cairo_font_options_create();
        cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_ON);
        cairo_font_options_set_subpixel_order(opts, CAIRO_SUBPIXEL_ORDER_DEFAULT);
        pango_cairo_context_set_font_options(f->context, opts);
        cairo_font_options_destroy(opts);
        pango_cairo_context_set_resolution(f->context, 96.0);
        pango_context_set_round_glyph_positions(f->context, TRUE);
        return f;
    }();
    return *fs;
}

// Design values of a face, read from its tables (size-independent).
struct FaceTables {
    int upem = 2048;
    int winAscent = 1854, winDescent = 434;
    int hheaAscent = 1854, hheaDescent = 434, lineGap = 67;
    int avgWidth = 904, maxAdvance = 4096;
    int weightClass = 400;
};

int Be16(const char* d, unsigned len, unsigned off, bool sign) {
    if (off + 2 > len) return 0;
    unsigned v = (unsigned(uint8_t(d[off])) << 8) | uint8_t(d[off + 1]);
    return sign ? int(int16_t(v)) : int(v);
}

FaceTables ReadTables(PangoFont* font) {
    FaceTables t;
    hb_font_t* hf = font ? pango_font_get_hb_font(font) : nullptr;
    if (!hf) return t;
    hb_face_t* face = hb_font_get_face(hf);
    t.upem = std::max(16u, hb_face_get_upem(face));
    hb_blob_t* os2 = hb_face_reference_table(face, HB_TAG('O', 'S', '/', '2'));
    unsigned len = 0;
    const char* d = hb_blob_get_data(os2, &len);
    if (d && len >= 78) {
        t.avgWidth = Be16(d, len, 2, true);
        t.weightClass = Be16(d, len, 4, false);
        t.winAscent = Be16(d, len, 74, false);
        t.winDescent = Be16(d, len, 76, false);
    }
    hb_blob_destroy(os2);
    hb_blob_t* hhea = hb_face_reference_table(face, HB_TAG('h', 'h', 'e', 'a'));
    d = hb_blob_get_data(hhea, &len);
    if (d && len >= 12) {
        t.hheaAscent = Be16(d, len, 4, true);
        t.hheaDescent = -Be16(d, len, 6, true);
        t.lineGap = Be16(d, len, 8, true);
        t.maxAdvance = Be16(d, len, 10, false);
        if (!(d && len >= 78)) {
            t.winAscent = t.hheaAscent;
            t.winDescent = t.hheaDescent;
        }
    }
    hb_blob_destroy(hhea);
    if (t.winAscent + t.winDescent <= 0) {
        t.winAscent = t.upem * 9 / 10;
        t.winDescent = t.upem / 5;
    }
    return t;
}

int Scaled(int v, int em, int upem) { return static_cast<int>(std::lround(double(v) * em / upem)); }

// Every call into Pango and fontconfig goes through one of these.
struct FontCall {
    std::lock_guard<std::recursive_mutex> guard{Fonts().lock};
};

std::shared_ptr<FontFace> ResolveAnew(const LOGFONTW& lf) {
    auto& fs = Fonts();
    FontCall call;
    std::u32string face32;
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) face32.push_back(lf.lfFaceName[i]);
    std::string face = EncodeUtf8(face32);
    auto f = std::make_shared<FontFace>();
    const Alias* alias = FindAlias(face.c_str());
    f->family = alias ? alias->family : FallbackFamily(face.c_str(), lf.lfPitchAndFamily);
    f->displayName = alias ? alias->name : f->family;
    f->weight = lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<LONG>(lf.lfWeight, 100, 1000);
    f->italic = lf.lfItalic != 0;
    f->underline = lf.lfUnderline != 0;
    f->strike = lf.lfStrikeOut != 0;
    f->charSet = lf.lfCharSet;
    f->pitchAndFamily = lf.lfPitchAndFamily;

    // Table values are the same at every size; they are cached by family, weight and slant.
    static std::map<std::string, FaceTables> tableCache;
    std::string key = f->family + "|" + std::to_string(f->weight) + "|" + (f->italic ? "i" : "r");
    f->desc = pango_font_description_new();
    pango_font_description_set_family(f->desc, f->family.c_str());
    pango_font_description_set_weight(f->desc, static_cast<PangoWeight>(f->weight));
    pango_font_description_set_style(f->desc, f->italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    auto it = tableCache.find(key);
    if (it == tableCache.end()) {
        // The tables are the file's, the same at every size. A font asked for by its character
        // height is loaded at that size, the one its text is shaped in next, so that the font map
        // matches and makes one font for both (a match starts two threads and a font opens its
        // file); a cell height needs the tables first.
        const long knownEm = lf.lfHeight < 0 ? std::clamp<long>(-static_cast<long>(lf.lfHeight), 1, 1024)
                             : lf.lfHeight == 0 ? 12
                                                : 64;
        pango_font_description_set_absolute_size(f->desc, double(knownEm) * PANGO_SCALE);
        PangoFont* font = pango_font_map_load_font(fs.map, fs.context, f->desc);
        it = tableCache.emplace(key, ReadTables(font)).first;
        if (font) g_object_unref(font);
    }
    const FaceTables& t = it->second;
    int cellUnits = t.winAscent + t.winDescent;
    // Negative heights give the character (em) height, positive ones the cell height.
    long em;
    if (lf.lfHeight < 0)
        em = -static_cast<long>(lf.lfHeight);
    else if (lf.lfHeight > 0)
        em = std::lround(double(lf.lfHeight) * t.upem / cellUnits);
    else
        em = 12;
    f->em = static_cast<int>(std::clamp<long>(em, 1, 1024));
    pango_font_description_set_absolute_size(f->desc, double(f->em) * PANGO_SCALE);
    f->ascent = Scaled(t.winAscent, f->em, t.upem);
    f->descent = Scaled(t.winDescent, f->em, t.upem);
    f->height = f->ascent + f->descent;
    f->internalLeading = std::max(0, f->height - f->em);
    int extUnits = t.hheaAscent + t.hheaDescent + t.lineGap - cellUnits;
    f->externalLeading = std::max(0, Scaled(extUnits, f->em, t.upem));
    f->aveCharWidth = std::max(1, Scaled(t.avgWidth, f->em, t.upem));
    f->maxCharWidth = std::max(f->aveCharWidth, Scaled(t.maxAdvance, f->em, t.upem));
    f->shaping.key = f->family + '|' + std::to_string(f->weight) + (f->italic ? "i" : "r") + std::to_string(f->em) +
                     (f->underline ? "u" : "") + (f->strike ? "s" : "");
    f->shaping.desc = f->desc;
    f->shaping.underline = f->underline;
    f->shaping.strike = f->strike;
    return f;
}

// Fonts are made and deleted around each drawing of a box, with the same few logical values: the
// faces resolved are kept by those values (a face does not change once made) and shared by every
// font made alike. The store starts afresh when it grows large; fonts keep the faces they hold.
}  // namespace

std::shared_ptr<FontFace> Resolve(const LOGFONTW& lf) {
    LOGFONTW key{};
    std::memcpy(&key, &lf, offsetof(LOGFONTW, lfFaceName));
    for (int i = 0; i < LF_FACESIZE - 1 && lf.lfFaceName[i]; ++i) key.lfFaceName[i] = lf.lfFaceName[i];
    std::string bytes(reinterpret_cast<const char*>(&key), sizeof key);
    FontCall call;
    auto& faces = Fonts().faces;
    if (auto it = faces.find(bytes); it != faces.end()) return it->second;
    std::shared_ptr<FontFace> face = ResolveAnew(key);
    if (faces.size() >= 512) faces.clear();
    faces.emplace(std::move(bytes), face);
    return face;
}

namespace {

std::shared_ptr<FontFace> FaceOf(const std::shared_ptr<Font>& font) {
    auto fnt = font ? font : DefaultFont();
    // A font (the stock ones above all) may be first used on two threads at once.
    FontCall call;
    if (!fnt->face) fnt->face = Resolve(fnt->lf);
    return fnt->face;
}

}  // namespace

std::shared_ptr<FontFace> FaceOf(Dc& dc) { return FaceOf(dc.st.font); }

namespace {

// Characters below the space are not drawn and take no room.
std::u32string Printable(const std::u32string& s) {
    std::u32string out;
    out.reserve(s.size());
    for (char32_t c : s)
        if (c >= 0x20 && !(c >= 0x7F && c < 0xA0)) out.push_back(c);
    return out;
}

// The text's printable characters shaped in the face: the same text in the same face is shaped
// once while it stays among the kept layouts (a window's labels are drawn at every paint, menu
// items measured at every bar layout). Called under the font lock; the layout stays the store's
// and serves until the next call.
const ShapedText& FaceLayout(const FontFace& f, const std::u32string& text) {
    const std::string utf8 = EncodeUtf8(Printable(text));
    FontCall call;
    return Fonts().layouts.Shape(Fonts().context, f.shaping, utf8);
}

}  // namespace

int Measure(const FontFace& f, const std::u32string& text) {
    std::u32string p = Printable(text);
    if (p.empty()) return 0;
    // Layouts measure the same words again and again (wrapping, ellipses, table cells): widths
    // are kept by font and text apart from the layouts, many more of them, and the store starts
    // afresh when it grows large.
    std::unordered_map<std::string, int>& cache = Fonts().widths;
    std::string utf8 = EncodeUtf8(p);
    std::string key;
    key.reserve(f.shaping.key.size() + 1 + utf8.size());
    key.append(f.shaping.key).push_back('\0');
    key.append(utf8);
    FontCall call;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    const int width = Fonts().layouts.Shape(Fonts().context, f.shaping, utf8).width;
    if (cache.size() >= 8192) cache.clear();
    cache.emplace(std::move(key), width);
    return width;
}

namespace {

// Draws one run with its cell's top-left at (x, top) in surface coordinates, through the target's
// clip and an optional extra clip rectangle.
void DrawRun(Target& t, const FontFace& f, long x, long top, const std::u32string& text, COLORREF color,
             const RECT* extraClip, const int* dx) {
    if (!t.Valid() || text.empty()) return;
    std::vector<RECT> clip = t.clip;
    if (extraClip) clip = RegionCombine(clip, {*extraClip}, RGN_AND);
    if (clip.empty()) return;
    FontCall call;
    cairo_t* cr = cairo_create(TargetSurface(t));
    for (const RECT& r : clip) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
    auto show = [&](const std::u32string& s, long px) {
        const ShapedText& shaped = FaceLayout(f, s);
        double baseline = double(shaped.baseline) / PANGO_SCALE;
        cairo_move_to(cr, double(px), std::round(double(top) + f.ascent - baseline));
        pango_cairo_show_layout(cr, shaped.layout);
    };
    if (dx) {
        long px = x;
        for (size_t i = 0; i < text.size(); ++i) {
            show(std::u32string(1, text[i]), px);
            px += dx[i];
        }
    } else {
        show(text, x);
    }
    cairo_destroy(cr);
    cairo_surface_flush(t.surface);
}

struct TextDrawer {
    Dc* dc = nullptr;
    bool ok = false;
    explicit TextDrawer(HDC hdc) : dc(LookupDc(hdc)), ok(dc != nullptr) {}
};

// Text on a page: the font's sizes are in logical units, so the run is drawn at the device point
// of its logical position and scaled by the mapping; the PDF gets real text with its glyphs.
BOOL PdfTextOut(Dc& dc, const FontFace& face, int x, int y, UINT options, const RECT* rect, const std::u32string& run,
                const int* dx, int width, int underlineIndex) {
    UINT align = dc.st.textAlign;
    if (align & TA_UPDATECP) {
        x = dc.st.pos.x;
        y = dc.st.pos.y;
    }
    long lx = x, ly = y;
    UINT h = align & (TA_CENTER | TA_RIGHT | TA_LEFT);
    if ((align & TA_CENTER) == TA_CENTER)
        lx -= width / 2;
    else if (h & TA_RIGHT)
        lx -= width;
    UINT v = align & TA_BASELINE;
    if (v == TA_BASELINE)
        ly -= face.ascent;
    else if (v == TA_BOTTOM)
        ly -= face.height;
    const bool clipped = rect && (options & ETO_CLIPPED);
    RECT deviceRect{};
    if (rect) deviceRect = ToDeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom);
    if (rect && (options & ETO_OPAQUE)) PdfFillPaint(dc, deviceRect, SolidPaint(dc.st.bkColor), R2_COPYPEN);
    if (dc.st.bkMode == OPAQUE && width > 0) {
        RECT cell = ToDeviceRect(dc, int(lx), int(ly), int(lx + width), int(ly + face.height));
        if (clipped) cell = RectIntersect(cell, deviceRect);
        PdfFillPaint(dc, cell, SolidPaint(dc.st.bkColor), R2_COPYPEN);
    }
    if (!run.empty()) {
        // A run whose cell lies inside the clip rectangle needs no clip of its own; leaving it out
        // keeps the page's clip unchanged from cell to cell, so the file does not restate it.
        bool clipRun = clipped;
        if (clipRun && !dx) {
            const RECT cell = ToDeviceRect(dc, int(lx), int(ly), int(lx + width), int(ly + face.height));
            clipRun = !(cell.left >= deviceRect.left && cell.top >= deviceRect.top && cell.right <= deviceRect.right &&
                        cell.bottom <= deviceRect.bottom);
        }
        if (cairo_t* cr = PdfBegin(dc)) {
            if (clipRun) {
                cairo_rectangle(cr, deviceRect.left, deviceRect.top, deviceRect.right - deviceRect.left,
                                deviceRect.bottom - deviceRect.top);
                cairo_clip(cr);
            }
            FontCall call;
            PdfSetColor(cr, dc.st.textColor);
            const POINT d = ToDevice(dc, int(lx), int(ly));
            cairo_translate(cr, d.x, d.y);
            cairo_scale(cr, PdfScaleX(dc), PdfScaleY(dc));
            auto show = [&](const std::u32string& s, long px) {
                const ShapedText& shaped = FaceLayout(face, s);
                double baseline = double(shaped.baseline) / PANGO_SCALE;
                cairo_move_to(cr, double(px), double(face.ascent) - baseline);
                pango_cairo_show_layout(cr, shaped.layout);
            };
            if (dx) {
                long px = 0;
                for (size_t i = 0; i < run.size(); ++i) {
                    show(std::u32string(1, run[i]), px);
                    px += dx[i];
                }
            } else {
                show(run, 0);
            }
            PdfEnd(cr);
        }
    }
    if (underlineIndex >= 0 && size_t(underlineIndex) < run.size()) {
        int before = Measure(face, run.substr(0, size_t(underlineIndex)));
        int w = Measure(face, run.substr(size_t(underlineIndex), 1));
        RECT line = ToDeviceRect(dc, int(lx + before), int(ly + face.ascent + 1), int(lx + before + w), int(ly + face.ascent + 2));
        if (clipped) line = RectIntersect(line, deviceRect);
        PdfFillPaint(dc, line, SolidPaint(dc.st.textColor), R2_COPYPEN);
    }
    if (align & TA_UPDATECP) {
        if ((align & TA_CENTER) == TA_CENTER) {
        } else if (h & TA_RIGHT) {
            dc.st.pos.x = x - width;
        } else {
            dc.st.pos.x = x + width;
        }
    }
    return TRUE;
}

// Text output honouring the context's alignment, background mode and current position.
}  // namespace

BOOL ExtTextOutCore(Dc& dc, int x, int y, UINT options, const RECT* rect, const std::u32string& text, const int* dx,
                    int underlineIndex) {
    auto face = FaceOf(dc);
    Target t = MakeTarget(dc);
    if (!t.Valid() && !t.pdf) return FALSE;
    std::u32string run = dx ? text : Printable(text);
    int width = 0;
    if (dx) {
        for (size_t i = 0; i < text.size(); ++i) width += dx[i];
    } else {
        width = Measure(*face, run);
    }
    if (t.pdf) return PdfTextOut(dc, *face, x, y, options, rect, run, dx, width, underlineIndex);
    UINT align = dc.st.textAlign;
    if (align & TA_UPDATECP) {
        x = dc.st.pos.x;
        y = dc.st.pos.y;
    }
    POINT d = ToDevice(dc, x, y);
    long sx = long(d.x) + t.ox, sy = long(d.y) + t.oy;
    UINT h = align & (TA_CENTER | TA_RIGHT | TA_LEFT);
    if ((align & TA_CENTER) == TA_CENTER)
        sx -= width / 2;
    else if (h & TA_RIGHT)
        sx -= width;
    UINT v = align & TA_BASELINE;
    if (v == TA_BASELINE)
        sy -= face->ascent;
    else if (v == TA_BOTTOM)
        sy -= face->height;

    RECT surfRect{};
    bool haveRect = rect != nullptr;
    if (haveRect) {
        RECT dr = ToDeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom);
        surfRect = RECT{static_cast<LONG>(dr.left + t.ox), static_cast<LONG>(dr.top + t.oy),
                        static_cast<LONG>(dr.right + t.ox), static_cast<LONG>(dr.bottom + t.oy)};
    }
    const RECT* clip = haveRect && (options & ETO_CLIPPED) ? &surfRect : nullptr;
    Paint bk = SolidPaint(dc.st.bkColor);
    if (haveRect && (options & ETO_OPAQUE)) FillSurfaceRect(t, surfRect, bk, R2_COPYPEN);
    if (dc.st.bkMode == OPAQUE && width > 0) {
        RECT cell{static_cast<LONG>(sx), static_cast<LONG>(sy), static_cast<LONG>(sx + width), static_cast<LONG>(sy + face->height)};
        if (clip) cell = RectIntersect(cell, *clip);
        FillSurfaceRect(t, cell, bk, R2_COPYPEN);
    }
    if (t.surface) cairo_surface_mark_dirty(t.surface);
    DrawRun(t, *face, sx, sy, run, dc.st.textColor, clip, dx);
    if (underlineIndex >= 0 && size_t(underlineIndex) < run.size()) {
        // The mnemonic's underline: one pixel below the baseline, as wide as the character.
        int before = Measure(*face, run.substr(0, size_t(underlineIndex)));
        int w = Measure(*face, run.substr(size_t(underlineIndex), 1));
        long uy = sy + face->ascent + 1;
        RECT line{static_cast<LONG>(sx + before), static_cast<LONG>(uy), static_cast<LONG>(sx + before + w), static_cast<LONG>(uy + 1)};
        if (clip) line = RectIntersect(line, *clip);
        FillSurfaceRect(t, line, SolidPaint(dc.st.textColor), R2_COPYPEN);
    }
    FinishTarget(t);
    if (align & TA_UPDATECP) {
        if ((align & TA_CENTER) == TA_CENTER) {
        } else if (h & TA_RIGHT) {
            dc.st.pos.x = x - width;
        } else {
            dc.st.pos.x = x + width;
        }
    }
    return TRUE;
}

namespace {

// ---------------------------------------------------------------------------------------------
// DrawText

struct TextLine {
    std::u32string text;
    int underline = -1;  // index of the mnemonic character in text
};

int TabWidth(const FontFace& f, UINT format) {
    int chars = (format & DT_TABSTOP) ? int((format >> 8) & 0xFF) : 8;
    if (chars <= 0) chars = 8;
    return std::max(1, chars * f.aveCharWidth);
}

int LineWidth(const FontFace& f, const std::u32string& s, UINT format) {
    if (!(format & DT_EXPANDTABS) || s.find(U'\t') == std::u32string::npos) return Measure(f, s);
    int tab = TabWidth(f, format);
    int x = 0;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == U'\t') {
            x += Measure(f, s.substr(start, i - start));
            if (i < s.size()) x = (x / tab + 1) * tab;
            start = i + 1;
        }
    }
    return x;
}

std::u32string Ellipsize(const FontFace& f, const std::u32string& s, int maxWidth, UINT format) {
    if (LineWidth(f, s, format) <= maxWidth) return s;
    const std::u32string dots = U"...";
    std::u32string tail;
    std::u32string head = s;
    if (format & DT_PATH_ELLIPSIS) {
        size_t slash = s.find_last_of(U"/\\");
        if (slash != std::u32string::npos && slash > 0) {
            tail = s.substr(slash);
            head = s.substr(0, slash);
        }
    }
    // Longest head that fits with the dots (and the kept tail).
    size_t lo = 0, hi = head.size();
    while (lo < hi) {
        size_t mid = (lo + hi + 1) / 2;
        if (LineWidth(f, head.substr(0, mid) + dots + tail, format) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    size_t keep = lo;
    if ((format & DT_WORD_ELLIPSIS) && keep < head.size()) {
        size_t sp = head.find_last_of(U' ', keep);
        if (sp != std::u32string::npos && sp > 0) keep = sp;
    }
    return head.substr(0, keep) + dots + tail;
}

std::vector<TextLine> BreakLines(const FontFace& f, const std::u32string& clean, int underline, int maxWidth, UINT format) {
    std::vector<TextLine> lines;
    auto push = [&](size_t b, size_t e) {
        TextLine l;
        l.text = clean.substr(b, e - b);
        if (underline >= 0 && size_t(underline) >= b && size_t(underline) < e) l.underline = int(size_t(underline) - b);
        lines.push_back(std::move(l));
    };
    if (format & DT_SINGLELINE) {
        TextLine l;
        for (size_t i = 0; i < clean.size(); ++i) {
            if (clean[i] == U'\r' || clean[i] == U'\n') continue;
            if (int(i) == underline) l.underline = int(l.text.size());
            l.text.push_back(clean[i]);
        }
        lines.push_back(std::move(l));
        return lines;
    }
    size_t i = 0;
    while (i <= clean.size()) {
        size_t e = i;
        while (e < clean.size() && clean[e] != U'\r' && clean[e] != U'\n') ++e;
        if (!(format & DT_WORDBREAK)) {
            push(i, e);
        } else {
            // Greedy filling at spaces; a word wider than the line stays whole unless the caller
            // asked for edit-control breaking.
            size_t pos = i;
            do {
                size_t lineEnd = pos, j = pos;
                while (j < e) {
                    size_t wordEnd = j;
                    while (wordEnd < e && clean[wordEnd] == U' ') ++wordEnd;
                    while (wordEnd < e && clean[wordEnd] != U' ') ++wordEnd;
                    int w = LineWidth(f, clean.substr(pos, wordEnd - pos), format);
                    if (w <= maxWidth || lineEnd == pos) {
                        if (w > maxWidth && lineEnd == pos && (format & DT_EDITCONTROL)) {
                            size_t k = pos + 1;
                            while (k < wordEnd && LineWidth(f, clean.substr(pos, k + 1 - pos), format) <= maxWidth) ++k;
                            lineEnd = k;
                            j = k;
                            break;
                        }
                        lineEnd = wordEnd;
                        j = wordEnd;
                        if (w > maxWidth) break;
                    } else {
                        break;
                    }
                }
                size_t trimmed = lineEnd;
                while (trimmed > pos && clean[trimmed - 1] == U' ') --trimmed;
                push(pos, trimmed);
                pos = lineEnd;
                while (pos < e && clean[pos] == U' ') ++pos;
            } while (pos < e);
        }
        if (e >= clean.size()) break;
        if (clean[e] == U'\r' && e + 1 < clean.size() && clean[e + 1] == U'\n') ++e;
        i = e + 1;
        if (i == clean.size()) break;  // a final line end adds no empty line
    }
    return lines;
}

}  // namespace

int DrawTextCore(Dc& dc, const std::u32string& text, RECT* rect, UINT format) {
    if (!rect) return 0;
    auto face = FaceOf(dc);
    if (text.empty()) {
        if (format & DT_CALCRECT) {
            rect->right = rect->left;
            rect->bottom = rect->top;
        }
        return 0;
    }
    // Mnemonic prefixes: "&&" is an ampersand, "&x" underlines x.
    std::u32string clean;
    int underline = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(format & DT_NOPREFIX) && text[i] == U'&') {
            if (i + 1 < text.size() && text[i + 1] == U'&') {
                clean.push_back(U'&');
                ++i;
                continue;
            }
            if (i + 1 < text.size()) underline = int(clean.size());
            continue;
        }
        clean.push_back(text[i]);
    }
    if (format & DT_HIDEPREFIX) underline = -1;
    int lineHeight = face->height + ((format & DT_EXTERNALLEADING) ? face->externalLeading : 0);
    int rectWidth = rect->right - rect->left;
    auto lines = BreakLines(*face, clean, underline, rectWidth, format);
    bool ellipsis = format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS);
    int maxWidth = 0;
    std::vector<int> widths;
    for (auto& l : lines) {
        if (ellipsis) {
            std::u32string e = Ellipsize(*face, l.text, rectWidth, format);
            if (e != l.text) {
                l.text = e;
                if (l.underline >= int(e.size()) - 3) l.underline = -1;
            }
        }
        int w = LineWidth(*face, l.text, format);
        widths.push_back(w);
        maxWidth = std::max(maxWidth, w);
    }
    int total = lineHeight * int(lines.size());
    if (format & DT_CALCRECT) {
        rect->right = rect->left + maxWidth;
        rect->bottom = rect->top + total;
        return total;
    }
    long y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = (long(rect->top) + rect->bottom - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = long(rect->bottom) - lineHeight;
    }
    UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    for (size_t i = 0; i < lines.size(); ++i) {
        long x = rect->left;
        if (format & DT_CENTER)
            x = (long(rect->left) + rect->right - widths[i]) / 2;
        else if (format & DT_RIGHT)
            x = long(rect->right) - widths[i];
        const std::u32string& s = lines[i].text;
        if ((format & DT_EXPANDTABS) && s.find(U'\t') != std::u32string::npos) {
            int tab = TabWidth(*face, format);
            int off = 0;
            size_t start = 0;
            for (size_t k = 0; k <= s.size(); ++k) {
                if (k == s.size() || s[k] == U'\t') {
                    std::u32string seg = s.substr(start, k - start);
                    int u = lines[i].underline >= int(start) && lines[i].underline < int(k) ? lines[i].underline - int(start) : -1;
                    ExtTextOutCore(dc, int(x + off), int(y), options, rect, seg, nullptr, u);
                    off += Measure(*face, seg);
                    if (k < s.size()) off = (off / tab + 1) * tab;
                    start = k + 1;
                }
            }
        } else {
            ExtTextOutCore(dc, int(x), int(y), options, rect, s, nullptr, lines[i].underline);
        }
        y += lineHeight;
    }
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM))) return int(y - rect->top);
    return total;
}

void FillMetrics(const FontFace& f, TEXTMETRICW* tm) {
    std::memset(tm, 0, sizeof(*tm));
    tm->tmHeight = f.height;
    tm->tmAscent = f.ascent;
    tm->tmDescent = f.descent;
    tm->tmInternalLeading = f.internalLeading;
    tm->tmExternalLeading = f.externalLeading;
    tm->tmAveCharWidth = f.aveCharWidth;
    tm->tmMaxCharWidth = f.maxCharWidth;
    tm->tmWeight = f.weight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = f.italic ? 1 : 0;
    tm->tmUnderlined = f.underline ? 1 : 0;
    tm->tmStruckOut = f.strike ? 1 : 0;
    bool fixed = f.family.find("Mono") != std::string::npos;
    // As on the classic system, the low bit set means a variable pitch; TrueType faces add 4.
    tm->tmPitchAndFamily = static_cast<BYTE>((fixed ? 0 : 1) | 4 |
                                             (fixed ? FF_MODERN : f.family.find("Serif") != std::string::npos ? FF_ROMAN : FF_SWISS));
    tm->tmCharSet = f.charSet;
}

}  // namespace qn::gdi

using namespace qn::gdi;

int EnumFontFamiliesW(HDC hdc, const WCHAR* family, FONTENUMPROCW proc, LPARAM data) {
    if (!proc || (hdc && !LookupDc(hdc))) return 0;
    std::string wanted;
    if (family) wanted = EncodeUtf8(DecodeUtf16(family, -1));
    int result = 1;
    for (const char* name : kEnumerated) {
        if (!wanted.empty() && !EqualNoCase(name, wanted.c_str())) continue;
        ENUMLOGFONTW elf{};
        LOGFONTW& lf = elf.elfLogFont;
        for (int i = 0; name[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = WCHAR(name[i]);
        for (int i = 0; name[i] && i < 63; ++i) elf.elfFullName[i] = WCHAR(name[i]);
        const char* style = "Regular";
        for (int i = 0; style[i]; ++i) elf.elfStyle[i] = WCHAR(style[i]);
        lf.lfHeight = 16;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = ANSI_CHARSET;
        lf.lfOutPrecision = 3;
        lf.lfClipPrecision = 2;
        lf.lfQuality = 1;
        auto face = Resolve(lf);
        TEXTMETRICW tm;
        FillMetrics(*face, &tm);
        bool fixed = face->family.find("Mono") != std::string::npos;
        lf.lfPitchAndFamily = BYTE((fixed ? FIXED_PITCH : VARIABLE_PITCH) |
                                   (fixed ? FF_MODERN : face->family.find("Serif") != std::string::npos ? FF_ROMAN : FF_SWISS));
        result = proc(&elf.elfLogFont, &tm, TRUETYPE_FONTTYPE, data);
        if (!result) break;
    }
    return result;
}

const char* GdiResolveFaceName(const char* face, BYTE pitchAndFamily) {
    if (face) {
        if (const Alias* a = FindAlias(face)) return a->family;
    }
    return FallbackFamily(face, pitchAndFamily);
}

GdiTextLayoutFigures GdiGetTextLayoutFigures() {
    FontCall call;
    const TextLayoutFigures f = Fonts().layouts.Figures();
    return GdiTextLayoutFigures{f.entries, f.capacity, f.hits, f.shaped};
}

void GdiSetTextLayoutCapacity(size_t capacity) {
    FontCall call;
    Fonts().layouts.SetCapacity(capacity);
    Fonts().widths.clear();
}
