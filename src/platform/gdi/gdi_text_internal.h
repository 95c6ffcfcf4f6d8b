// What the text calls (gdi_text_api.cpp) share with the face, layout and drawing machinery
// (gdi_text.cpp): the resolved face and the cores they call.
#pragma once
#include <pango/pango.h>

#include <memory>
#include <string>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_text_layouts.h"

namespace qn::gdi {

struct FontFace {
    std::string family;       // pinned family that draws
    std::string displayName;  // what GetTextFace answers
    PangoFontDescription* desc = nullptr;
    int em = 12;
    int ascent = 0, descent = 0, height = 0, internalLeading = 0, externalLeading = 0;
    int aveCharWidth = 0, maxCharWidth = 0;
    LONG weight = FW_NORMAL;
    bool italic = false, underline = false, strike = false;
    BYTE pitchAndFamily = 0;
    BYTE charSet = DEFAULT_CHARSET;
    // What shapes text alike in every face made from the same logical font values: the kept
    // layouts and widths are found by it.
    LayoutFace shaping;
    ~FontFace() {
        if (desc) pango_font_description_free(desc);
    }
};

// The face a logical font resolves to (kept by its bytes).
std::shared_ptr<FontFace> Resolve(const LOGFONTW& lf);
// The face of the device context's selected font.
std::shared_ptr<FontFace> FaceOf(Dc& dc);
// The width of the text's printable characters in the face.
int Measure(const FontFace& f, const std::u32string& text);
// ExtTextOut's work on decoded text; `underlineIndex` marks a mnemonic character (-1: none).
BOOL ExtTextOutCore(Dc& dc, int x, int y, UINT options, const RECT* rect, const std::u32string& text, const int* dx,
                    int underlineIndex = -1);
// DrawText's work on decoded text: the height drawn, as DrawText answers it.
int DrawTextCore(Dc& dc, const std::u32string& text, RECT* rect, UINT format);
// The face's classic text metrics.
void FillMetrics(const FontFace& f, TEXTMETRICW* tm);

}  // namespace qn::gdi
