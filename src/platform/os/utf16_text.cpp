// The conversions between UTF-8 and UTF-16.
#include "platform/os/utf16_text.h"

#include <cstdint>

namespace qnos {

namespace {

// Fits one UTF-16 unit, so Utf8ToUtf16 can push it without a surrogate pair.
constexpr char32_t kReplacement = 0xFFFD;

// A byte that starts no whole character, as NextCharacter gives it.
constexpr char32_t kStray = 0xFFFFFFFFu;

// The character that starts at text[*at], moving *at past it; a byte that starts no whole character
// gives kStray and moves one byte.
char32_t NextCharacter(std::string_view text, size_t* at) {
    // Bytes are read as unsigned, since a negative char would spoil the masks and shifts below.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(*at);
    int extra;
    char32_t least;
    char32_t c;
    if (lead < 0x80) {
        ++*at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        // Here `least` is the smallest value that needs this length; the check after the loop uses
        // it to refuse overlong forms.
        extra = 1, least = 0x80, c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, least = 0x800, c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, least = 0x10000, c = lead & 0x07;
    } else {
        ++*at;
        return kStray;
    }
    // The bytes left include the lead, so a whole sequence needs more than `extra` of them. E2 82
    // at the end leaves 2 with extra 2 and is cut short. *at must lie inside the text, or the
    // subtraction would wrap.
    if (text.size() - *at <= static_cast<size_t>(extra)) {
        ++*at;
        return kStray;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char next = byte(*at + static_cast<size_t>(k));
        if ((next & 0xC0) != 0x80) {
            ++*at;
            return kStray;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        c = (c << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, below 0x80, and ED A0 80 to the surrogate 0xD800. Both are refused, and
    // only the lead byte is passed, so the bytes after it are judged on their own.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        ++*at;
        return kStray;
    }
    *at += static_cast<size_t>(extra) + 1;
    return c;
}

}  // namespace

void AppendUtf8(std::string* out, char32_t c) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | ((c >> 18) & 0x07)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::u16string Utf8ToUtf16(std::string_view text, StrayBytes stray) {
    std::u16string out;
    // Enough for any input: a sequence of one to three bytes gives one unit, one of four gives
    // two, and a stray byte gives one.
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t start = at;
        char32_t c = NextCharacter(text, &at);
        if (c == kStray) {
            // ASCII is never stray, so the byte is 0x80 or more and the unit falls in U+DC80 to
            // U+DCFF; 0xFF becomes U+DCFF.
            out.push_back(stray == StrayBytes::kKeep ? static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(text[start]))
                                                     : static_cast<char16_t>(kReplacement));
        } else if (c >= 0x10000) {
            // The 20 bits left are split in two halves of ten: U+1F600 leaves 0xF600, which gives
            // D83D and DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view units, StrayBytes stray) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // Pairs are tested before kept bytes, because the low half of a real pair may also lie in
        // U+DC80 to U+DCFF. Utf8ToUtf16 writes no high surrogate without its low one, so a byte it
        // kept is not mistaken for half a pair.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (stray == StrayBytes::kKeep && c >= 0xDC80 && c <= 0xDCFF) {
            // The byte goes out raw, past AppendUtf8, which would write the surrogate as three
            // bytes.
            out.push_back(static_cast<char>(c - 0xDC00));
            continue;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = kReplacement;
        }
        AppendUtf8(&out, c);
    }
    return out;
}

}  // namespace qnos
