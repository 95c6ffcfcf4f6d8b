// Text on the current drawing context: conversion to UTF-16, runs at the pen, aligned lines,
// word-wrapped boxes, measuring, and the hand-off to text capture.
#include "graphics/drawing/drawing_text.h"

#include <algorithm>

#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_hooks.h"
#include "graphics/drawing/drawing_shapes.h"
#include "runtime/encoding/wide_text.h"

namespace {

constexpr UINT kStandingAlign = TA_BASELINE | TA_UPDATECP;
constexpr int kMaxShrinkRounds = 16;
constexpr uint8_t kBulletByte = 0x95;

// Windows-1252 in 0x80-0x9F (the rest of its upper half is Latin-1); 0 where it has no character.
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A byte that does not start a UTF-8 character is taken in the classic Western code page, as the
// platform's text calls take it, so that converted and unconverted texts draw alike.
uint32_t SingleByte(uint32_t b) {
    if (b < 0x80 || b >= 0xA0) return b;
    return kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : 0xFFFD;
}

// UTF-16 units of UTF-8 text, or writes them when out is not null (at most `room` units).
int DecodeUtf8(const unsigned char* s, int length, WCHAR* out, int room) {
    int units = 0;
    auto put = [&](uint32_t c) {
        if (c >= 0x10000) {
            if (out && units + 2 <= room) {
                out[units] = WCHAR(0xD800 + ((c - 0x10000) >> 10));
                out[units + 1] = WCHAR(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
            units += 2;
        } else {
            if (out && units < room) out[units] = WCHAR(c);
            ++units;
        }
    };
    for (int i = 0; i < length;) {
        uint32_t c = s[i];
        int need = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (need == 0) {
            put(c);
            ++i;
            continue;
        }
        if (need < 0 || i + need >= length) {
            put(SingleByte(c));
            ++i;
            continue;
        }
        uint32_t v = need == 1 ? (c & 0x1F) : need == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k <= need; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            v = (v << 6) | (s[i + k] & 0x3F);
        }
        static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (!ok || v < kMin[need] || v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) {
            put(SingleByte(c));
            ++i;
            continue;
        }
        put(v);
        i += need + 1;
    }
    return units;
}

// The converted text in the shared scratch buffer; bullets for a masked password.
struct WideText {
    const WCHAR* units = nullptr;
    int count = 0;
};

// Short texts (nearly all) are converted on the stack, longer ones into the shared scratch buffer.
constexpr int kLocalUnits = 256;
struct LocalWide {
    WCHAR units[kLocalUnits];
};

WideText Convert(const char* text, int length, LocalWide* local) {
    WideText w;
    if (!text || length <= 0) return w;
    WCHAR* buffer = nullptr;
    size_t bytes = size_t(length) * 2 + 2;
    if (length < kLocalUnits) {
        buffer = local->units;
        bytes = sizeof local->units;
    } else {
        CScratchBlock* scratch = GetWideScratchBuffer(bytes);
        if (!scratch) return w;
        buffer = reinterpret_cast<WCHAR*>(scratch->Data());
    }
    if (uint8_t(text[0]) == kBulletByte) {
        // A masked password: one bullet per byte, whatever the look.
        for (int i = 0; i < length; ++i) buffer[i] = 0x2022;
        w.count = length;
    } else {
        int len = length;
        w.count = Utf8ToWide(text, &len, buffer, int(bytes)) / 2;
    }
    w.units = buffer;
    return w;
}

bool Masked(const char* text, int length) { return text && length > 0 && uint8_t(text[0]) == kBulletByte; }

// Texts go to the platform's UTF-8 calls as they are (the platform decodes them exactly as
// Utf8ToWide does, so nothing is converted twice); a masked password goes as its bullets.
int DrawTextAny(HDC dc, const char* text, int length, RECT* rect, UINT format) {
    if (!Masked(text, length)) return DrawTextUtf8(dc, text ? text : "", text ? length : 0, rect, format);
    LocalWide local;
    WideText w = Convert(text, length, &local);
    return DrawTextW(dc, w.units, w.count, rect, format);
}

// While the windows layer captures text, the text goes to it instead of being drawn.
bool Captured(const char* text, int length) {
    if (!IsTextCaptureOn()) return false;
    GetDrawingHooks().drawTextAtPen(text, length);
    return true;
}

}  // namespace

int Utf8ToWide(const char* text, int* length, WCHAR* buffer, int bufferBytes) {
    if (!text || !length || *length < 0 || !buffer || bufferBytes < 2) return 0;
    auto* s = reinterpret_cast<const unsigned char*>(text);
    int room = bufferBytes / 2;
    // Plain ASCII (most texts) goes straight across.
    int n = *length;
    if (n <= room) {
        int i = 0;
        while (i < n && s[i] < 0x80) {
            buffer[i] = WCHAR(s[i]);
            ++i;
        }
        if (i == n) return n * 2;
    }
    for (int round = 0; round < kMaxShrinkRounds; ++round) {
        int needed = DecodeUtf8(s, *length, buffer, room);
        if (needed <= room) return needed * 2;
        // Too long: cut the input in proportion to the room and try again.
        long long cut = (long long)bufferBytes * *length / ((long long)needed * 2);
        *length = int(std::min<long long>(cut, *length - 1));
        if (*length <= 0) {
            *length = 0;
            return 0;
        }
    }
    return 0;
}

void DrawTextRun(const char* text, int length) {
    if (Captured(text, length)) return;
    HDC dc = GetCurrentDrawingContext();
    if (!dc) return;
    RealizeCurrentFont();
    if (!text || length <= 0) return;
    if (!Masked(text, length)) {
        TextOutUtf8(dc, 0, 0, text, length);
        return;
    }
    LocalWide local;
    WideText w = Convert(text, length, &local);
    TextOutW(dc, 0, 0, w.units, w.count);
}

void DrawTabbedText(const char* text, int length, int tabWidth, int origin) {
    if (!text || length <= 0) return;
    int start = 0;
    for (int i = 0; i <= length; ++i) {
        if (i < length && text[i] != '\t') continue;
        if (i > start) DrawTextRun(text + start, i - start);
        start = i + 1;
        if (i == length || tabWidth < 1) continue;
        // The next stop strictly after the pen, so that two tabs in a row pass two stops.
        POINT pen{};
        GetPenPosition(&pen);
        const long long offset = static_cast<long long>(pen.x) - origin;
        long long stops = offset / tabWidth;
        if (offset < 0 && offset % tabWidth != 0) --stops;  // floor for a pen left of the origin
        MoveToPoint(static_cast<int>(origin + (stops + 1) * tabWidth), pen.y);
    }
}

void DrawPString(ConstStringPtr text) {
    if (text) DrawTextRun(reinterpret_cast<const char*>(text + 1), text[0]);
}

int DrawTextAligned(const RECT& rect, int baselineOffset, const char* text, int length, int code) {
    HDC dc = GetCurrentDrawingContext();
    int x = code == kAlignRight ? rect.right : code == kAlignCentre ? (rect.left + rect.right) / 2 : rect.left;
    if (RealizeCurrentFont() == 1 && text && length > 0 && text[0] == 'W') ++x;
    if (dc) MoveToEx(dc, x, rect.top + baselineOffset, nullptr);
    UINT format;
    switch (code) {
    case kAlignBaseline: format = DT_LEFT | DT_SINGLELINE | DT_WORD_ELLIPSIS | DT_NOPREFIX; break;
    case kAlignCentre: format = DT_CENTER | DT_SINGLELINE | DT_NOPREFIX; break;
    case kAlignLeftTop: format = DT_LEFT | DT_SINGLELINE | DT_NOPREFIX; break;
    case kAlignWrap: format = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX; break;
    case kAlignRight: format = DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX; break;
    default: return code + 1;
    }
    if (Captured(text, length)) return 0;
    if (!dc || !text || length <= 0) return 0;
    RECT r = rect;
    if (code != kAlignBaseline) SetTextAlign(dc, TA_LEFT | TA_TOP);
    DrawTextAny(dc, text, length, &r, format);
    if (code != kAlignBaseline) SetTextAlign(dc, kStandingAlign);
    return 0;
}

void DrawTextBox(const char* text, int length, const RECT& rect, int justification) {
    UINT just;
    switch (int8_t(justification)) {
    case -1: just = DT_RIGHT; break;
    case 1: just = DT_CENTER; break;
    case 0:
    case 2: just = DT_LEFT; break;
    default: return;
    }
    if (Captured(text, length)) return;
    HDC dc = GetCurrentDrawingContext();
    if (!dc) return;
    RealizeCurrentFont();
    if (!text || length <= 0) return;
    RECT r = rect;
    r.right += 1;
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    DrawTextAny(dc, text, length, &r, DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL | just);
    SetTextAlign(dc, kStandingAlign);
}

void MeasureTextBox(const char* text, int length, RECT* out, int width) {
    if (!out) return;
    *out = RECT{0, 0, width ? width : 0x7FFF, 0x7FFF};
    HDC dc = GetCurrentDrawingContext();
    RealizeCurrentFont();
    int height = 0;
    if (dc) height = DrawTextAny(dc, text, length > 0 ? length : 0, out, DT_CALCRECT | DT_WORDBREAK);
    out->bottom = out->top + height;
}

int MeasureTextHeightAnsi(const char* text, int length, const RECT& rect) {
    HDC dc = GetCurrentDrawingContext();
    if (!dc || !text || length <= 0) return 0;
    RealizeCurrentFont();
    RECT r = rect;
    r.right += 1;
    return DrawTextA(dc, text, length, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
}

int TextWidth(const char* text, int length) {
    HDC dc = GetCurrentDrawingContext();
    if (!dc) return 0;
    RealizeCurrentFont();
    if (!text || length <= 0) return 0;
    SIZE size{0, 0};
    if (!Masked(text, length)) {
        GetTextExtentPointUtf8(dc, text, length, &size);
        return size.cx;
    }
    LocalWide local;
    WideText w = Convert(text, length, &local);
    GetTextExtentPoint32W(dc, w.units, w.count, &size);
    return size.cx;
}

int PStringWidth(ConstStringPtr text) {
    return text ? TextWidth(reinterpret_cast<const char*>(text + 1), text[0]) : 0;
}

void DrawTextLines(const char* text, int length, const RECT& rect, int lineHeight) {
    if (!text || length <= 0 || lineHeight <= 0) return;
    RECT row = rect;
    int start = 0;
    for (int i = 0; i <= length && row.top <= rect.bottom; ++i) {
        if (i == length || text[i] == '\r') {
            row.bottom = row.top + lineHeight;
            DrawTextAligned(row, 0, text + start, i - start, kAlignLeftTop);
            row.top += lineHeight;
            start = i + 1;
        }
    }
}
