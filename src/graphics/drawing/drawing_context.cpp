// The current drawing state: context, logical font, colours and pen, and the font settings.
#include "graphics/drawing/drawing_context.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include <strings.h>

#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/drawing_hooks.h"
#include "graphics/drawing/font_table.h"
#include "graphics/drawing/theme_state.h"
#include "platform/ui/colordlg.h"
#include "platform/ui/input.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "runtime/encoding/codepage_registry.h"
#include "runtime/services/settings.h"

namespace {

// Holds the program's one set of drawing state and carries it to the current device context.
// Colours reach the context as soon as they are set, while font setters only edit the logical font
// and mark it changed. RealizeCurrentFont later turns a marked font into a real one and selects
// it, and GetFontMetrics calls it first so that its figures fit the latest settings. Settings are
// read before the font state is set up, because the size, family and precision are copied from
// them. Most calls also work without a context, updating just the stored values.
struct DrawingState {
    HDC dc = nullptr;
    LOGFONTA font{};
    bool fontChanged = true;
    int32_t fontNumber = -1;
    // The size as requested, where 0 stands for the default; the pixel height derived from it is
    // in font.lfHeight.
    double size = 0;
    int32_t style = 0;
    ColorRecord fore{};
    ColorRecord back{0xFF, 0xFF, 0xFF, 0xFF};
    // Owned here: SetSystemColor replaces it and ShutdownDrawing deletes it.
    HPEN pen = nullptr;
    int16_t magnification = 0;
    int16_t family = 0;
    int16_t outPrecision = 0;
    int16_t defaultSize = 10;
    int16_t editorSize = 10;
    int hres = 72;
    int vres = 72;
    COLORREF custom[16] = {};
    bool customSet = false;
    bool printing = false;
    // Counts fonts successfully created, including those dropped at once for want of a context.
    int created = 0;
    int isDefaultArial = 0;  // RealizeCurrentFont's answer for the font last realised
};

// One instance for the program; a plain global, so that the text calls pay no guard on each use.
DrawingState gState;
inline DrawingState& S() { return gState; }

DrawingHooks gHooks;

// Colours draw by their low 24 bits: the top byte (palette-relative marks, stray bytes of swapped
// colour words) never changes what is drawn.
COLORREF Plain(COLORREF c) { return c & 0x00FFFFFF; }

// Turns a counted string into a terminated one, cut to the LF_FACESIZE - 1 bytes that leave room
// for the zero.
void CopyFace(char* dest, const unsigned char* pstr) {
    int n = std::min<int>(PStrLength(pstr), LF_FACESIZE - 1);
    if (n > 0) std::memcpy(dest, pstr + 1, size_t(n));
    dest[n] = 0;
}

}  // namespace

// Returns the former hooks so that a caller can put them back.
DrawingHooks SetDrawingHooks(const DrawingHooks& hooks) {
    DrawingHooks old = gHooks;
    gHooks = hooks;
    return old;
}
const DrawingHooks& GetDrawingHooks() { return gHooks; }
// Capture counts as on only when there is also a function to receive the text.
bool IsTextCaptureOn() { return gHooks.isTextCaptureOn && gHooks.drawTextAtPen && gHooks.isTextCaptureOn(); }

// ---- Start and end

void ReadFontSettings() {
    DrawingState& s = S();
    int mag = GetSettingInt("QNSetup", "Magnification", 0);
    s.magnification = int16_t(mag > 0 ? mag : 0);
    s.family = int16_t(GetSettingInt("QNSetup", "Family", 0) & 0x3F);
    s.outPrecision = int16_t(GetSettingInt("QNSetup", "OUTPRECISION", 4));
    s.defaultSize = int16_t(GetSettingInt("QNSetup", "FONTSIZE", 10));
    // A negative value, including the -1 used when the setting is absent, means the editor follows
    // the default size.
    int16_t editor = int16_t(GetSettingInt("QNSetup", "TEXTEDITORFONTSIZE", -1));
    s.editorSize = editor < 0 ? s.defaultSize : editor;
    if (s.magnification != 0) {
        HDC desktop = GetDC(nullptr);
        int dpiY = desktop ? GetDeviceCaps(desktop, LOGPIXELSY) : 72;
        int dpiX = desktop ? GetDeviceCaps(desktop, LOGPIXELSX) : 72;
        if (desktop) ReleaseDC(nullptr, desktop);
        // Magnification is a percentage of the screen's resolution: 96 dots per inch at 150 gives
        // 144.
        s.vres = MulDivInt(dpiY, s.magnification, 100);
        s.hres = MulDivInt(dpiX, s.magnification, 100);
    } else {
        s.hres = s.vres = 72;  // one point is one pixel
    }
    // Comes after the settings, since InitFontState builds the first font from the default size,
    // family and precision just read.
    CreateAppPalette();
    InitFontState();
    InitThemes();
}

void InitFontState() {
    // The font table is loaded once; later calls keep it and only reset the logical font.
    static CFontTable* table = nullptr;
    if (!table) {
        table = new CFontTable();
        if (table) {
            table->LoadSystemFonts();
            SetCurrentFontTable(table);
            table->Sort();
        }
    }
    DrawingState& s = S();
    s.font = LOGFONTA{};
    Str255 face{};
    CFontTable* current = GetCurrentFontTable();
    if (current && current->GetFontInfo(1, 1, face, nullptr, nullptr)) CopyFace(s.font.lfFaceName, face);
    // A negative height asks for character height rather than cell height. This first value is not
    // scaled by the resolution, so SetTextSize normally replaces it: size 10 starts as -10 and
    // becomes -11 at 72 dots per inch.
    s.font.lfHeight = -s.defaultSize;
    s.font.lfWeight = FW_NORMAL;
    s.font.lfPitchAndFamily = BYTE(s.family);
    s.font.lfCharSet = BYTE(ClassifyCodePage(GetCurrentCodePage()) & 0xFF);
    s.font.lfOutPrecision = BYTE(s.outPrecision);
    s.fontChanged = true;
}

// The same start-up as the end of ReadFontSettings but without reading any settings, so it uses
// the values already in the state, at first size 10 and 72 dots per inch.
void StartDrawingWithDefaults() {
    CreateAppPalette();
    InitFontState();
    InitThemes();
}

void ShutdownDrawing() {
    DrawingState& s = S();
    if (s.pen) {
        // GDI does not delete a pen that is still selected, so a stock pen takes its place first.
        if (s.dc && GetCurrentObject(s.dc, OBJ_PEN) == s.pen) SelectObject(s.dc, GetStockObject(BLACK_PEN));
        DeleteObject(s.pen);
        s.pen = nullptr;
    }
    DestroyAppPalette();
    ShutdownThemes();
}

// ---- The context

HDC GetCurrentDrawingContext() { return S().dc; }
// Swaps only the handle; the stored font, colours and pen are not selected into the new context.
// MarkFontChanged makes the next RealizeCurrentFont do so for the font. The old context is
// returned so that the caller can restore it.
HDC SetCurrentDrawingContext(HDC dc) {
    HDC old = S().dc;
    S().dc = dc;
    return old;
}
const LOGFONTA& GetLogicalFont() { return S().font; }
// Leaves the stored font number alone, so a later SetTextFont with that same number returns early
// and keeps the face given here.
void SetLogicalFont(const LOGFONTA& font) {
    S().font = font;
    S().fontChanged = true;
}
int32_t GetCurrentFontNumber() { return S().fontNumber; }
// Records the number only; no face is looked up and the font is not marked changed.
void SetCurrentFontNumber(int32_t number) { S().fontNumber = number; }
void MarkFontChanged() { S().fontChanged = true; }
bool IsFontChanged() { return S().fontChanged; }

int16_t GetDefaultTextSize() { return S().defaultSize; }
int16_t GetTextEditorSize() { return S().editorSize; }
int16_t GetMagnification() { return S().magnification; }
int GetHorizontalResolution() { return S().hres; }
int GetVerticalResolution() { return S().vres; }
void SetDefaultTextSize(int16_t points) { S().defaultSize = points; }

// ---- Font state

void SetTextFont(int32_t number) {
    DrawingState& s = S();
    // Saves a table lookup and a new font when nothing changes.
    if (number == s.fontNumber) return;
    s.fontNumber = number;
    s.fontChanged = true;
    CFontTable* table = GetCurrentFontTable();
    Str255 face{};
    uint8_t flag = 0, charSet = 0;
    // An unknown number falls back to font 1. If that fails too, the face is left blank with the
    // ANSI character set.
    if (table && (table->GetFontInfo(1, number, face, &flag, &charSet) ||
                  table->GetFontInfo(1, 1, face, &flag, &charSet))) {
        CopyFace(s.font.lfFaceName, face);
        s.font.lfPitchAndFamily = flag;
        s.font.lfCharSet = charSet;
    } else {
        s.font.lfFaceName[0] = 0;
        s.font.lfPitchAndFamily = 0;
        s.font.lfCharSet = ANSI_CHARSET;
    }
}

void SetTextSize(int16_t size) {
    DrawingState& s = S();
    s.size = size;
    // Size 0 means 9 points when printing and the default size otherwise. GetTextSize still
    // reports the 0.
    int points = size != 0 ? size : (s.printing ? 9 : s.defaultSize);
    // Points become pixels at the current resolution, plus one: 10 points at 72 give -11, and 12
    // points at 144 give -25.
    LONG height = int16_t(-(MulDivInt(points, s.vres, 72) + 1));
    if (height != s.font.lfHeight) {
        s.font.lfHeight = height;
        s.fontChanged = true;
    }
}

int GetTextSize() { return int(S().size); }

int SetTextStyle(int bits) {
    DrawingState& s = S();
    // Bold wins when both bold and thin are set.
    LONG weight = (bits & kStyleBold) ? FW_BOLD : (bits & kStyleThin) ? FW_THIN : FW_NORMAL;
    BYTE italic = (bits & kStyleItalic) ? 1 : 0, underline = (bits & kStyleUnderline) ? 1 : 0;
    if (weight != s.font.lfWeight) s.fontChanged = true;
    if (italic != s.font.lfItalic) s.fontChanged = true;
    if (underline != s.font.lfUnderline) s.fontChanged = true;
    s.font.lfWeight = weight;
    s.font.lfItalic = italic;
    s.font.lfUnderline = underline;
    // The whole word is kept for GetTextStyle, including bits that have no effect on the font.
    s.style = bits;
    return bits;
}

int GetTextStyle() { return S().style; }

// Only the low byte of the classification is the character set; the full result goes back to the
// caller.
int SetTextCharSetFromCodePage(uint16_t codePage) {
    int result = ClassifyCodePage(codePage);
    BYTE charSet = BYTE(result & 0xFF);
    if (charSet != S().font.lfCharSet) {
        S().font.lfCharSet = charSet;
        S().fontChanged = true;
    }
    return result;
}

uint16_t GetFontCodePage(int32_t number) {
    CFontTable* table = GetCurrentFontTable();
    if (!table) return 1252;
    uint16_t cp = CharSetToCodePage(table->GetCharSet(1, number));
    // The value 20000 is passed over: the search goes from the font itself to font 1 and ends at
    // 1252.
    if (cp != 20000) return cp;
    cp = CharSetToCodePage(table->GetCharSet(1, 1));
    return cp != 20000 ? cp : 1252;
}

// Does its work only when the font is marked changed; otherwise it returns the answer kept from
// the last time. The result is 1 for Arial at height -11, which is what 10 points give at 72 dots
// per inch.
int RealizeCurrentFont() {
    DrawingState& s = S();
    if (s.fontChanged) {
        WCHAR face[LF_FACESIZE] = {};
        // Face names are UTF-8 (the framework's code page); only ASCII and two- and three-byte
        // sequences occur in family names.
        int n = 0;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(s.font.lfFaceName);
        // Bytes C3 A9 become (3 << 6) | 0x29 = 0xE9. A byte that starts no complete sequence is
        // copied as it is, and the closing zero fails the continuation test, so decoding does not
        // run past the end.
        while (*p && n < LF_FACESIZE - 1) {
            uint32_t c = *p++;
            if (c >= 0xC0 && c < 0xE0 && (*p & 0xC0) == 0x80) {
                c = ((c & 0x1F) << 6) | (*p++ & 0x3F);
            } else if (c >= 0xE0 && c < 0xF0 && (p[0] & 0xC0) == 0x80 && (p[1] & 0xC0) == 0x80) {
                c = ((c & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F);
                p += 2;
            }
            face[n++] = WCHAR(c);
        }
        const LOGFONTA& f = s.font;
        HFONT font = CreateFontW(f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight, f.lfItalic,
                                 f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                                 f.lfQuality, f.lfPitchAndFamily, face);
        if (font) {
            ++s.created;
            if (s.dc) {
                // The new font is selected before the old one is deleted, as a font still in use
                // must not be. The context thus holds the one live font; the stock system font is
                // spared.
                HGDIOBJ old = SelectObject(s.dc, font);
                if (old && old != GetStockObject(SYSTEM_FONT)) DeleteObject(old);
            } else {
                DeleteObject(font);
            }
        }
        s.fontChanged = false;
        s.isDefaultArial = s.font.lfHeight == -11 && strcasecmp(s.font.lfFaceName, "Arial") == 0 ? 1 : 0;
    }
    return s.isDefaultArial;
}

int GetRealizedFontCount() { return S().created; }

void GetFontMetrics(FontInfo* info) {
    if (!info) return;
    // Without this the figures would describe the font selected before the latest change.
    RealizeCurrentFont();
    TEXTMETRICA tm{};
    // With no context, or when the query fails, the caller gets zeros rather than old values.
    if (!S().dc || !GetTextMetricsA(S().dc, &tm)) {
        *info = FontInfo{};
        return;
    }
    info->ascent = int16_t(tm.tmAscent);
    info->descent = int16_t(tm.tmDescent);
    info->widMax = int16_t(tm.tmMaxCharWidth);
    info->leading = int16_t(tm.tmInternalLeading);
    info->height = int16_t(tm.tmAscent + tm.tmDescent);
}

bool IsPrinting() { return S().printing; }
// Affects the size that SetTextSize(0) chooses and the depth GetDrawingDepth reports.
void SetPrinting(bool on) { S().printing = on; }

// ---- Colours and pen

COLORREF SetForeColorRGB(COLORREF rgb) {
    DrawingState& s = S();
    // The previous colour comes from the stored record, not from the context, so a colour set by
    // SetDimTextColor is not what is returned. Unlike SetSystemColor, this leaves the pen as it
    // is.
    COLORREF previous = ColorRecordToRGB(s.fore);
    if (s.dc) SetTextColor(s.dc, Plain(rgb));
    s.fore = RGBToColorRecord(rgb);
    return previous;
}

COLORREF SetBackColorRGB(COLORREF rgb) {
    DrawingState& s = S();
    COLORREF previous = ColorRecordToRGB(s.back);
    if (s.dc) SetBkColor(s.dc, Plain(rgb));
    s.back = RGBToColorRecord(rgb);
    return previous;
}

COLORREF GetForeColorRGB() { return ColorRecordToRGB(S().fore); }
COLORREF GetBackColorRGB() { return ColorRecordToRGB(S().back); }

void SetSystemColor(int index, int toBackground) {
    DrawingState& s = S();
    COLORREF c = Plain(GetSysColorEx(index));
    // The background form changes the context alone; the stored background record and the pen stay
    // as they were.
    if (toBackground) {
        if (s.dc) SetBkColor(s.dc, c);
        return;
    }
    if (s.dc) SetTextColor(s.dc, c);
    s.fore.red = GetRValue(c);
    s.fore.green = GetGValue(c);
    s.fore.blue = GetBValue(c);
    HPEN pen = CreatePen(PS_INSIDEFRAME, 1, c);
    // If no pen can be made, the old one stays selected and owned.
    if (!pen) return;
    // The new pen is selected first so that the old one is free to be deleted.
    if (s.dc) SelectObject(s.dc, pen);
    if (s.pen) DeleteObject(s.pen);
    s.pen = pen;
}

// Reports 1 whatever the index, and accepts a null record.
int GetSystemColorRGB(int index, ColorRecord* out) {
    COLORREF c = GetSysColorEx(index);
    if (out) {
        out->red = GetRValue(c);
        out->green = GetGValue(c);
        out->blue = GetBValue(c);
    }
    return 1;
}

// The colour chooser is the window system's dialog answer hook ("colour"): the request is the
// starting colour as "RRGGBB", the answer the chosen one in the same form. Without a hook that
// answers, nothing is chosen.
int ChooseColorDialog(ColorRecord* color) {
    DrawingState& s = S();
    // The custom colours start white once, then persist between calls because the dialog is handed
    // this same array.
    if (!s.customSet) {
        std::fill(std::begin(s.custom), std::end(s.custom), RGB(255, 255, 255));
        s.customSet = true;
    }
    if (!color) return 0;
    char request[8];
    // Red 255, green 128 and blue 0 make "FF8000"; six digits and the terminator fit the buffer.
    std::snprintf(request, sizeof request, "%02X%02X%02X", color->red, color->green, color->blue);
    std::string answer;
    bool handled = false;
    const bool answered = qnui::AskDialogHook("colour", request, &answer, &handled);
    if (!handled) {
        // No hook: the window system's colour dialog asks the user (cancelled when headless).
        COLORREF chosen = RGB(color->red, color->green, color->blue);
        if (!qnui::ChooseColour(GetActiveWindow(), &chosen, s.custom)) return 0;
        *color = ColorRecord{GetRValue(chosen), GetGValue(chosen), GetBValue(chosen), 0};
        return 1;
    }
    // A hook that handled the request without answering means cancel: the colour is left untouched
    // and the dialog is not shown.
    if (!answered) return 0;
    unsigned r = 0, g = 0, b = 0;
    // The length and digits are checked first because sscanf alone would accept spaces, signs or
    // trailing text. "FF80" is refused for its length.
    if (answer.size() != 6 || !std::all_of(answer.begin(), answer.end(), [](char c) { return std::isxdigit(uint8_t(c)); }) ||
        std::sscanf(answer.c_str(), "%2x%2x%2x", &r, &g, &b) != 3)
        return 0;
    *color = ColorRecord{uint8_t(r), uint8_t(g), uint8_t(b), 0};
    return 1;
}

void SetBackMode(int mode) {
    if ((mode == TRANSPARENT || mode == OPAQUE) && S().dc) SetBkMode(S().dc, mode);
}

COLORREF NearestColor(COLORREF rgb) {
    // With no context to ask, the colour itself is the answer, cut to its low 24 bits.
    if (!S().dc) return rgb & 0x00FFFFFF;
    return GetNearestColor(S().dc, Plain(rgb)) & 0x00FFFFFF;
}

void SetDimTextColor() {
    // Goes to the context only, so GetForeColorRGB keeps reporting the colour set before.
    if (S().dc) SetTextColor(S().dc, RGB(127, 127, 127));
}
void SetBlackTextColor() {
    if (S().dc) SetTextColor(S().dc, RGB(0, 0, 0));
}

// Returns bits per pixel, or 0 without a context. A context with one bit per pixel is judged by
// its planes, so four planes count as 4.
int GetDrawingDepth() {
    HDC dc = S().dc;
    if (!dc) return 0;
    if (S().printing) return 4;  // raster printers
    int bits = GetDeviceCaps(dc, BITSPIXEL);
    return bits == 1 ? GetDeviceCaps(dc, PLANES) : bits;
}

void ShowMouseCursor() { ShowCursor(TRUE); }
