// UTF-8 text as UTF-16 and back, for the calls that speak UTF-16 (the window system's texts, lists
// of dropped files): the one conversion each way.
#pragma once
#include <string>
#include <string_view>

namespace qnos {

// What becomes of a byte that is not UTF-8: text shown to the user takes the replacement character
// U+FFFD; a path, which must name the same file after the way there and back, keeps the byte as
// the lone low surrogate U+DC80 to U+DCFF, which the way back turns into the byte again.
enum class StrayBytes { kReplace, kKeep };

// UTF-8 as UTF-16 units (a character above U+FFFF as a surrogate pair). A byte that does not begin
// a whole, shortest UTF-8 sequence of a character (a stray continuation byte, a sequence cut short,
// an overlong form, an encoded surrogate, a value past U+10FFFF) is a stray byte; the text goes on
// at the next byte.
std::u16string Utf8ToUtf16(std::string_view text, StrayBytes stray = StrayBytes::kReplace);

// UTF-16 units as UTF-8. A surrogate without its partner becomes U+FFFD, but with kKeep one of
// U+DC80 to U+DCFF gives back the stray byte it holds.
std::string Utf16ToUtf8(std::u16string_view units, StrayBytes stray = StrayBytes::kReplace);

// One code point (up to U+10FFFF) appended as UTF-8, written as it is: a surrogate value takes its
// three bytes. The bytes of a larger value sort after those of a smaller one.
void AppendUtf8(std::string* out, char32_t c);

}  // namespace qnos
