// The text calls programs make: logical fonts, metrics and face names, extents, text out and
// DrawText, over the faces and layouts of gdi_text.cpp (which also enumerates the font families).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_text_internal.h"

using namespace qn::gdi;

// Carries out the GDI calls for fonts, metrics, extents and text output. The font calls end in
// CreateFontIndirectW, which copies the caller's values into a Font, forces the face name to end
// in a NUL and answers the handle it registers. The measuring and drawing calls look up the device
// context, turn down bad arguments and decode UTF-16 or UTF-8 to char32_t, so that both kinds of
// text share the same cores. Narrow text is read as UTF-8. Failure is answered by FALSE, 0 or a
// null handle.
HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) return nullptr;
    auto f = std::make_shared<Font>();
    f->lf = *font;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(Register(f));
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
    if (!font) return nullptr;
    LOGFONTW w{};
    // The two structures agree in the fields before the face name, so those bytes are copied as
    // they stand and only the name is converted.
    std::memcpy(&w, font, offsetof(LOGFONTA, lfFaceName));
    // A name may fill its array without a NUL, so the search for its end stops at LF_FACESIZE.
    size_t n = strnlen(font->lfFaceName, LF_FACESIZE);
    std::u32string face = DecodeUtf8(font->lfFaceName, int(n));
    size_t k = 0;
    for (char32_t c : face) {
        // Stops one short of the array; as w started out zeroed, the name keeps its closing NUL. A
        // name of 40 characters is cut to 31.
        if (k + 1 >= LF_FACESIZE) break;
        // A character above U+FFFF does not fit one unit and becomes U+FFFD.
        w.lfFaceName[k++] = c < 0x10000 ? WCHAR(c) : WCHAR(0xFFFD);
    }
    return CreateFontIndirectW(&w);
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, const WCHAR* face) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Compared with 0 rather than cast, as a cast to BYTE would turn a flag of 0x100 into 0.
    lf.lfItalic = BYTE(italic != 0);
    lf.lfUnderline = BYTE(underline != 0);
    lf.lfStrikeOut = BYTE(strikeOut != 0);
    lf.lfCharSet = BYTE(charSet);
    lf.lfOutPrecision = BYTE(outPrecision);
    lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&lf);
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* out) {
    Dc* dc = LookupDc(hdc);
    if (!dc || !out) return FALSE;
    FillMetrics(*FaceOf(*dc), out);
    return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* out) {
    TEXTMETRICW w;
    if (!out || !GetTextMetricsW(hdc, &w)) return FALSE;
    // From tmFirstChar on the wide structure holds WCHARs where the narrow one holds bytes, so the
    // offsets part and the rest is set field by field.
    std::memcpy(out, &w, offsetof(TEXTMETRICA, tmFirstChar));
    out->tmFirstChar = 0x20;
    out->tmLastChar = 0xFF;
    out->tmDefaultChar = 0x1F;
    out->tmBreakChar = 0x20;
    out->tmItalic = w.tmItalic;
    out->tmUnderlined = w.tmUnderlined;
    out->tmStruckOut = w.tmStruckOut;
    out->tmPitchAndFamily = w.tmPitchAndFamily;
    out->tmCharSet = w.tmCharSet;
    return TRUE;
}

// Without a buffer the answer counts the closing NUL, with one it does not. For a five-letter name
// a null face gives 6, while a count of 4 copies three letters and gives 3.
int GetTextFaceW(HDC hdc, int count, WCHAR* face) {
    Dc* dc = LookupDc(hdc);
    if (!dc) return 0;
    std::u32string name = DecodeUtf8(FaceOf(*dc)->displayName.c_str(), -1);
    if (!face) return int(name.size()) + 1;
    // A count of 1 still gets the NUL; at 0 or less there is no room even for that, and count - 1
    // would index before the buffer.
    if (count <= 0) return 0;
    int n = std::min<int>(int(name.size()), count - 1);
    for (int i = 0; i < n; ++i) face[i] = WCHAR(name[size_t(i)]);
    face[n] = 0;
    return n;
}

int GetTextFaceA(HDC hdc, int count, char* face) {
    Dc* dc = LookupDc(hdc);
    if (!dc) return 0;
    const std::string& name = FaceOf(*dc)->displayName;
    if (!face) return int(name.size()) + 1;
    if (count <= 0) return 0;
    int n = std::min<int>(int(name.size()), count - 1);
    std::memcpy(face, name.data(), size_t(n));
    face[n] = 0;
    return n;
}

namespace {

// The height is the face's and does not depend on the text, so an empty text still has the height
// of a line.
BOOL ExtentOf(HDC hdc, const std::u32string& text, SIZE* size) {
    Dc* dc = LookupDc(hdc);
    if (!dc || !size) return FALSE;
    auto f = FaceOf(*dc);
    size->cx = Measure(*f, text);
    size->cy = f->height;
    return TRUE;
}

}  // namespace

BOOL GetTextExtentPoint32W(HDC hdc, const WCHAR* text, int count, SIZE* size) {
    if (count < 0 || (!text && count > 0)) return FALSE;
    return ExtentOf(hdc, DecodeUtf16(text, count), size);
}

BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int count, SIZE* size) {
    if (count < 0 || (!text && count > 0)) return FALSE;
    return ExtentOf(hdc, DecodeUtf8(text, count), size);
}

BOOL GetTextExtentPointUtf8(HDC hdc, const char* text, int bytes, SIZE* size) {
    if (!text && bytes > 0) return FALSE;
    return ExtentOf(hdc, DecodeUtf8(text, bytes), size);
}

// Measures each prefix afresh instead of adding up character widths, since shaping can make a run
// wider or narrower than its parts. That costs one measuring per UTF-16 unit. With prefix widths
// 7, 15 and 22 and a maxExtent of 16, fit is 2, partialExtents gets all three values and size->cx
// is 22, the width of the whole text and not of the part that fits.
BOOL GetTextExtentExPointW(HDC hdc, const WCHAR* text, int count, int maxExtent, int* fit, int* partialExtents,
                           SIZE* size) {
    Dc* dc = LookupDc(hdc);
    if (!dc || count < 0 || (!text && count > 0)) return FALSE;
    auto f = FaceOf(*dc);
    std::u16string units(text ? text : u"", size_t(count));
    int fits = 0;
    int total = 0;
    for (int i = 1; i <= count; ++i) {
        total = Measure(*f, DecodeUtf16(units.data(), i));
        if (partialExtents) partialExtents[i - 1] = total;
        // The loop goes on past a prefix that is too wide, as the later extents and the total are
        // still wanted. A negative maxExtent sets no limit.
        if (maxExtent < 0 || total <= maxExtent) fits = i;
    }
    if (fit) *fit = fits;
    if (size) {
        size->cx = total;
        size->cy = f->height;
    }
    return TRUE;
}

BOOL GetCharWidth32W(HDC hdc, UINT first, UINT last, int* widths) {
    Dc* dc = LookupDc(hdc);
    // The caller's array must hold last - first + 1 values; the bound keeps that to 65537 at most.
    if (!dc || !widths || last < first || last - first > 0x10000) return FALSE;
    auto f = FaceOf(*dc);
    // Each character is measured alone, so kerning with a neighbour is not in these widths.
    for (UINT c = first; c <= last; ++c) widths[c - first] = Measure(*f, std::u32string(1, char32_t(c)));
    return TRUE;
}

BOOL GetCharWidthW(HDC hdc, UINT first, UINT last, int* widths) { return GetCharWidth32W(hdc, first, last, widths); }

BOOL TextOutW(HDC hdc, int x, int y, const WCHAR* text, int count) {
    Dc* dc = LookupDc(hdc);
    if (!dc || count < 0 || (!text && count > 0)) return FALSE;
    return ExtTextOutCore(*dc, x, y, 0, nullptr, DecodeUtf16(text, count), nullptr);
}

BOOL TextOutA(HDC hdc, int x, int y, const char* text, int count) {
    Dc* dc = LookupDc(hdc);
    if (!dc || count < 0 || (!text && count > 0)) return FALSE;
    return ExtTextOutCore(*dc, x, y, 0, nullptr, DecodeUtf8(text, count), nullptr);
}

BOOL TextOutUtf8(HDC hdc, int x, int y, const char* text, int bytes) {
    Dc* dc = LookupDc(hdc);
    if (!dc || (!text && bytes > 0)) return FALSE;
    return ExtTextOutCore(*dc, x, y, 0, nullptr, DecodeUtf8(text, bytes), nullptr);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count, const int* dx) {
    Dc* dc = LookupDc(hdc);
    // The bound on count also keeps the cast to int below from giving a negative length.
    if (!dc || (!text && count > 0) || count > 0x100000) return FALSE;
    std::u32string s = DecodeUtf16(text, int(count));
    std::vector<int> dx32;
    if (dx) {
        // Advances are given per UTF-16 unit; a surrogate pair's two advances add up.
        for (UINT i = 0; i < count; ++i) {
            // Units D83D DE00 with advances 9 and 3 give one advance of 12. Testing i + 1 first
            // keeps a lead unit at the very end from reading past the text.
            bool pairStart = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 &&
                             text[i + 1] <= 0xDFFF;
            dx32.push_back(dx[i] + (pairStart ? dx[i + 1] : 0));
            // The second half's advance is already in the sum, so it must not get an entry of its
            // own.
            if (pairStart) ++i;
        }
    }
    return ExtTextOutCore(*dc, x, y, options, rect, s, dx ? dx32.data() : nullptr);
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const int* dx) {
    Dc* dc = LookupDc(hdc);
    if (!dc || (!text && count > 0) || count > 0x1000000) return FALSE;
    std::u32string s = DecodeUtf8(text, int(count));
    // Byte advances only line up with characters for single-byte text.
    const int* use = dx && s.size() == count ? dx : nullptr;
    // A text of 3 bytes with one two-byte character decodes to 2 characters, so its advances are
    // dropped and null is passed.
    return ExtTextOutCore(*dc, x, y, options, rect, s, use);
}

BOOL ExtTextOutUtf8(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT bytes) {
    return ExtTextOutA(hdc, x, y, options, rect, text, bytes, nullptr);
}

int DrawTextW(HDC hdc, const WCHAR* text, int count, RECT* rect, UINT format) {
    Dc* dc = LookupDc(hdc);
    // A negative count goes on to the decoder, which takes it as NUL-terminated text; null text is
    // therefore let through only with a count of 0.
    if (!dc || !rect || (!text && count != 0)) return 0;
    return DrawTextCore(*dc, DecodeUtf16(text, count), rect, format);
}

int DrawTextA(HDC hdc, const char* text, int count, RECT* rect, UINT format) {
    Dc* dc = LookupDc(hdc);
    if (!dc || !rect || (!text && count != 0)) return 0;
    return DrawTextCore(*dc, DecodeUtf8(text, count), rect, format);
}

int DrawTextUtf8(HDC hdc, const char* text, int bytes, RECT* rect, UINT format) {
    return DrawTextA(hdc, text, bytes, rect, format);
}

int DrawTextExW(HDC hdc, const WCHAR* text, int count, RECT* rect, UINT format, DRAWTEXTPARAMS* params) {
    if (!params) return DrawTextW(hdc, text, count, rect, format);
    // A structure of another size is refused before anything is drawn or written back.
    if (!rect || params->cbSize != sizeof(DRAWTEXTPARAMS)) return 0;
    // The margins narrow a copy, so plain drawing leaves the caller's rectangle alone.
    RECT r = *rect;
    r.left += params->iLeftMargin;
    r.right -= params->iRightMargin;
    if (params->iTabLength > 0 && params->iTabLength < 256) format = (format & ~0xFF00u) | DT_TABSTOP | (UINT(params->iTabLength) << 8);
    int h = DrawTextW(hdc, text, count, &r, format);
    if (format & DT_CALCRECT) {
        // The right margin is added back. With a rectangle from 0 to 100 and margins 4 and 6 the
        // text gets 4 to 94, and a calculated right edge of 50 is answered as 56.
        rect->right = r.right + params->iRightMargin;
        rect->bottom = r.bottom;
    }
    params->uiLengthDrawn = count < 0 ? UINT(DecodeUtf16(text, -1).size()) : UINT(count);
    return h;
}

// Cuts the text at its tabs and draws the pieces one by one. off is the distance from x covered so
// far: a piece adds its width, and a tab then moves it on to the next stop.
LONG TabbedTextOutW(HDC hdc, int x, int y, const WCHAR* text, int count, int tabPositions, const int* tabStops,
                    int tabOrigin) {
    Dc* dc = LookupDc(hdc);
    if (!dc || count < 0 || (!text && count > 0)) return 0;
    auto f = FaceOf(*dc);
    std::u32string s = DecodeUtf16(text, count);
    // A single tab position is the spacing of evenly set stops, not one stop; without it they lie
    // eight average characters apart.
    int defaultTab = (tabPositions == 1 && tabStops) ? tabStops[0] : 8 * f->aveCharWidth;
    if (defaultTab <= 0) defaultTab = 8 * f->aveCharWidth;
    UINT savedAlign = dc->st.textAlign;
    // Each piece is placed by x + off, so drawing from the current position is switched off for
    // the loop and the alignment put back afterwards.
    dc->st.textAlign &= ~TA_UPDATECP;
    int off = 0;
    size_t start = 0;
    // k runs one past the last character so that the piece after the last tab is drawn too.
    for (size_t k = 0; k <= s.size(); ++k) {
        if (k == s.size() || s[k] == U'\t') {
            std::u32string seg = s.substr(start, k - start);
            ExtTextOutCore(*dc, x + off, y, 0, nullptr, seg, nullptr);
            off += Measure(*f, seg);
            if (k < s.size()) {
                // Stops are counted from tabOrigin while off is counted from x, so the position is
                // converted here and back again once the stop is found.
                int pos = x + off - tabOrigin;
                int next = -1;
                if (tabPositions > 1 && tabStops) {
                    // Takes the first stop beyond the position, so the stops must be given in
                    // ascending order.
                    for (int i = 0; i < tabPositions; ++i)
                        if (tabStops[i] > pos) {
                            next = tabStops[i];
                            break;
                        }
                }
                // Past the last given stop, or with none given, the even spacing applies. With a
                // spacing of 64, position 70 goes to 128, and so does 64, as a tab always moves
                // on.
                if (next < 0) next = (pos / defaultTab + 1) * defaultTab;
                off = next + tabOrigin - x;
            }
            start = k + 1;
        }
    }
    dc->st.textAlign = savedAlign;
    // The width goes in the low word, held to 0xFFFF so that it cannot wrap, and the line height
    // in the high word.
    return MAKELONG(WORD(std::clamp(off, 0, 0xFFFF)), WORD(f->height));
}
