// Address and token utilities: switches and traces, quote-aware scanning, mail-address
// normalisation, thousands and hex formatting, the client URL, and small text tests.
#include "runtime/services/address_utils.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/debuglog.h"
#include "runtime/memblock.h"
#include "runtime/services/random_search.h"

namespace {

int gFlag1 = 1, gFlag2 = 1, gFlag3 = 1;
int gTraceLevel = 3;
// 20000 stands for "not chosen yet": GetDefaultCodePage replaces it with 65001 at the first
// request, and would do the same if SetConsoleCodePage stored 20000 again.
uint16_t gConsoleCodePage = 20000;
constexpr uint16_t kCurrentCodePage = 65001;

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

int GetFrameworkFlag1() { return gFlag1; }
int GetFrameworkFlag2() { return gFlag2; }
int GetFrameworkFlag3() { return gFlag3; }
void SetFrameworkFlag1(int value) { gFlag1 = value; }
void SetFrameworkFlag2(int value) { gFlag2 = value; }
void SetFrameworkFlag3(int value) { gFlag3 = value; }

// Replaceable at run time. The calls below go through it without a null check, so it must always
// point to a function.
TraceHookProc TraceHook = TracePrint;

// Prints the line and a line feed when level is at or below gTraceLevel. At the starting level of
// 3, the level 4 and 5 traces of ZWCleanAddress are therefore dropped. The result is 1 when the
// level passes, even with a null format that prints nothing.
int TracePrint(int level, const char* format, ...) {
    if (level > gTraceLevel) return 0;
    if (!format) return 1;
    va_list args;
    va_start(args, format);
    DebugPrintV(format, args);
    va_end(args);
    DebugPrint("\n");
    return 1;
}

int GetTraceLevel() { return gTraceLevel; }
void SetTraceLevel(int level) { gTraceLevel = level; }

uint16_t GetDefaultCodePage() {
    if (gConsoleCodePage == 20000) gConsoleCodePage = kCurrentCodePage;
    return gConsoleCodePage;
}

void SetConsoleCodePage(uint16_t codePage) { gConsoleCodePage = codePage; }

// --- Token scanning ---

const char* FindUnquoted(const char* text, char character) {
    if (!text) return nullptr;
    bool quoted = false;
    int depth = 0;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        // Tested before the quote and bracket handling, so a search for '"' or '(' itself finds
        // the first one that stands outside. In "a<b" <c>, with the quotes part of the text, a
        // search for '<' skips the first one and returns the second.
        if (!quoted && depth == 0 && c == character) return p;
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '(') {
            ++depth;
        } else if (!quoted && c == ')') {
            if (depth > 0) --depth;
        } else if ((quoted || depth > 0) && c == '\\' && p[1]) {
            // The test of p[1] keeps this step from jumping over the terminator. A backslash
            // outside quotes and parentheses has no effect on the scan.
            ++p;  // the next character is ordinary
        }
    }
    return nullptr;
}

const char* FindLastUnquoted(const char* text, char character) {
    const char* last = nullptr;
    // Each search starts afresh behind the last hit. For an ordinary character that is sound,
    // because a hit lies outside quotes and parentheses, which is the state a new scan begins
    // with.
    for (const char* hit = FindUnquoted(text, character); hit && *hit; hit = FindUnquoted(hit + 1, character)) last = hit;
    return last;
}

const char* SkipSpaces(const char* text) {
    if (!text) return nullptr;
    while (*text && IsSpace(*text)) ++text;
    return text;
}

// Works in place and keeps the first character even when it is a blank, so a text of three blanks
// becomes one blank.
char* TrimTrailingSpaces(char* text) {
    if (!text || !*text) return text;
    size_t n = strlen(text);
    while (n > 1 && IsSpace(text[n - 1])) --n;
    text[n] = '\0';
    return text;
}

char* StripEnclosing(char* text, char first, char last) {
    if (!text) return text;
    size_t n = strlen(text);
    // The length test stops a lone quote from counting as both its own opening and closing mark.
    // The move must be memmove, since source and destination overlap.
    if (n >= 2 && text[0] == first && text[n - 1] == last) {
        memmove(text, text + 1, n - 2);
        text[n - 2] = '\0';
    }
    return text;
}

// --- Addresses ---

namespace {

bool IsSpecial(char ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Control characters and all bytes from 0x7E up count as special, so a UTF-8 byte ends an
    // unquoted mailbox. This test also catches the zero byte, which strchr below would otherwise
    // find as the end of its set.
    if (c < 0x20 || c > 0x7D) return true;
    return strchr("<>()[]\\,;:@\" ", c) != nullptr;
}

size_t CountChar(const char* text, char c) {
    size_t n = 0;
    for (; *text; ++text) n += *text == c;
    return n;
}

bool IsLabelChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

// Reads the domain after the '@'; the end is the character after it, or null on failure.
const char* ReadDomain(const char* p) {
    // Each round reads one part of the domain, and a dot demands another, so "site..org" and
    // "site.org." both fail. The first character that is neither part of a label nor a dot ends a
    // good domain and is left for the caller to judge.
    for (;;) {
        if (*p == '#') {
            ++p;
            while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
            if (*p != '.') {
                TraceHook(4, "ZWCleanAddress: invalid '#IP' domain part");
                return nullptr;
            }
        } else if (*p == '[') {
            ++p;
            for (;;) {
                int digits = 0;
                long value = 0;
                while (std::isdigit(static_cast<unsigned char>(*p))) {
                    value = value * 10 + (*p - '0');
                    // Leaves before the digit is stepped over; the test below then rejects the
                    // number. Stopping at the fourth digit also keeps value small however long the
                    // run of digits is.
                    if (value > 255 || ++digits > 3) break;
                    ++p;
                }
                if (digits == 0 || value > 255 || digits > 3 || (*p != '.' && *p != ']')) {
                    TraceHook(4, "ZWCleanAddress: invalid [x.x.x.x] IP domain part");
                    return nullptr;
                }
                if (*p++ == ']') break;
            }
        } else if (IsLabelChar(*p)) {
            while (IsLabelChar(*p)) ++p;
        } else {
            TraceHook(4, "ZWCleanAddress: invalid character in domain part '%c'", *p);
            return nullptr;
        }
        if (*p != '.') return p;
        ++p;
    }
}

}  // namespace

// Finds the one '@' that counts, reads the domain forwards from it and the mailbox backwards from
// it, then checks the characters on both sides before writing the results. The input must be
// writable, because a '>' in it may be zeroed for a while. Callers must go by the return value:
// after an enclosure mismatch or a lack of room, outAddress can still hold text.
bool ZWCleanAddress(char* address, char* outAddress, size_t outSize, char* displayName, size_t displaySize) {
    if (!address) return false;
    TraceHook(4, "ZWCleanAddress attempting to normalize addr '%s'", address);
    char work[256];
    char* text = address;
    // With one buffer for input and output, clearing outAddress below would wipe the input, so the
    // scan runs on a copy of at most 255 bytes.
    if (outAddress == address) {
        CopyCStringMax(work, address, 255);
        text = work;
    }
    if (outAddress && outSize > 0) outAddress[0] = '\0';
    bool result = false;
    char* start = text;
    char* cut = nullptr;  // a '>' overwritten with a zero byte, put back at the end
    char* at = nullptr;
    char* end = nullptr;
    bool ok = true;

    // Narrows start until exactly one '@' is left or none. Each repeat moves start forward, behind
    // a route's ':' or behind a '<', so the loop ends.
    for (;;) {
        at = strchr(start, '@');
        // A bare mailbox without a domain is accepted. It ends at the unquoted '>' or at the end
        // of the text, so "Ann <bob>" gives "bob".
        if (!at) {
            const char* lt = FindUnquoted(start, '<');
            const char* gt = FindUnquoted(lt ? lt + 1 : start, '>');
            end = gt ? const_cast<char*>(gt) : start + strlen(start);
            break;
        }
        if (CountChar(start, '@') == 1) break;
        // A source route ("@relay,@relay:mailbox@domain") ends in ':' and is dropped.
        if (*start == '@') {
            char* colon = strchr(start, ':');
            if (colon && CountChar(colon + 1, '@') == 1) {
                TraceHook(5, "ZWCleanAddress:  culled routing info");
                start = colon + 1;
                continue;
            }
        }
        // The last bracketed part still had too many '@' signs. Its '>' goes back before the
        // search moves on to the next '<', which may lie beyond it.
        if (cut) {
            *cut = '>';
            cut = nullptr;
        }
        char* lt = strchr(start, '<');
        if (!lt) {
            TraceHook(4, "ZWCleanAddress: too many '@'signs");
            ok = false;
            break;
        }
        start = lt + 1;
        char* gt = strchr(start, '>');
        if (gt) {
            *gt = '\0';
            cut = gt;
        }
    }

    const char* domainEnd = nullptr;
    if (ok && at) {
        domainEnd = ReadDomain(at + 1);
        if (!domainEnd) {
            TraceHook(4, "ZWCleanAddress: unable to isolate valid domain name");
            ok = false;
        } else {
            end = const_cast<char*>(domainEnd);
        }
    }

    char* mailStart = nullptr;
    char* mailEnd = at ? at : end;
    // An empty mailbox, as in "@site.org", skips the whole block and leaves result false.
    if (ok && mailEnd && mailEnd > start) {
        bool mailboxOk = true;
        char* q = mailEnd - 1;
        // An unescaped quote right before the '@' means a quoted mailbox, which may hold blanks
        // and special characters. The scan goes back to the opening quote.
        if (*q == '"' && q != start && q[-1] != '\\') {
            char* r = q - 1;
            mailStart = nullptr;
            while (r >= start) {
                if (*r == '"') {
                    if (r > start && r[-1] == '\\') {
                        // Steps over the escaped quote and its backslash together, so it is not
                        // taken for the opening one.
                        r -= 2;
                        continue;
                    }
                    mailStart = r;
                    break;
                }
                if ((*r == '\r' || *r == '\n') && !(r > start && r[-1] == '\\')) {
                    TraceHook(4, "ZWCleanAddress: unescaped line break in mailbox");
                    mailboxOk = false;
                    break;
                }
                --r;
            }
            if (mailboxOk && !mailStart) {
                TraceHook(4, "ZWCleanAddress: unterminated quoted mailbox part");
                mailboxOk = false;
            }
        } else {
            char* r = mailEnd;
            while (r > start) {
                if (!IsSpecial(r[-1])) {
                    --r;
                } else if (r - 1 > start && r[-2] == '\\') {
                    r -= 2;  // an escaped special character belongs to the mailbox
                } else {
                    break;
                }
            }
            mailStart = r;
            // Not a single character was accepted before the '@' or the end.
            if (r == mailEnd) mailboxOk = false;
        }
        if (mailboxOk) {
            result = true;
        } else {
            TraceHook(4, "ZWCleanAddress: unable to isolate valid mailbox");
            // Gives the code below a valid, empty mailbox to work with, since mailStart may still
            // be null here.
            mailStart = mailEnd;
        }

        // Enclosure: what stands before the mailbox (B) must match what follows it (A).
        char A = *end;
        bool atStart = mailStart == start;
        char B = atStart ? '\0' : mailStart[-1];
        bool wrong = false;
        if (A != '\0' && !atStart && !(B == '<' && A == '>') && A != B && !(IsSpace(A) && IsSpace(B))) wrong = true;
        if (A == '\0' && !atStart && !IsSpace(B)) wrong = true;
        if (atStart && A != '\0' && !IsSpace(A)) wrong = true;
        if (wrong) {
            TraceHook(4, "ZWCleanAddress: Enclosing characters do not match");
            result = false;
        }

        // Output.
        bool stop = false;
        size_t room = outSize > 0 ? outSize - 1 : 0;
        size_t mailLen = static_cast<size_t>(mailEnd - mailStart);
        if (!outAddress || mailLen > room) {
            result = false;
            stop = true;
        } else {
            memcpy(outAddress, mailStart, mailLen);
            outAddress[mailLen] = '\0';
            if (at) {
                size_t len = mailLen;
                if (len < room) {
                    outAddress[len++] = '@';
                    outAddress[len] = '\0';
                }
                size_t domainLen = static_cast<size_t>(end - (at + 1));
                // The domain is copied whole or not at all, and only behind an '@' that was really
                // written; len equals mailLen + 1 just in that case.
                if (len + domainLen <= room && len == mailLen + 1) {
                    memcpy(outAddress + len, at + 1, domainLen);
                    outAddress[len + domainLen] = '\0';
                } else {
                    result = false;
                }
            }
        }

        // Display name: the text around the enclosed address.
        if (!stop && displayName && displaySize > 0 && outAddress != address) {
            std::string shown;
            if (!atStart && mailStart - 1 > start) shown.assign(start, static_cast<size_t>(mailStart - 1 - start));
            if (A != '\0') shown += end + 1;
            if (shown.size() > 255) shown.resize(255);
            char buf[256];
            CopyCStringMax(buf, shown.c_str(), 255);
            char* s = const_cast<char*>(SkipSpaces(buf));
            TrimTrailingSpaces(s);
            if (*s && IsSpace(*s)) *s = '\0';  // only blanks were left
            if (*s == '"') StripEnclosing(s, '"', '"');
            CopyCStringMax(displayName, s, displaySize - 1);
        }
    }

    // Must wait until here: A, the enclosure test and the display name all read the text with the
    // zero byte in place.
    if (cut) *cut = '>';
    if (result) TraceHook(4, "ZWCleanAddress succeeded, cleaned name is '%s'", outAddress);
    else TraceHook(4, "ZWCleanAddress failed");
    return result;
}

// --- Numbers and hex ---

void FormatThousands(uint64_t value, char* out) {
    // Splits off groups of three digits from the top. For 1234567 the divisor grows to 1000000 and
    // the groups are 1, 234 and 567, giving "1,234,567". The largest value takes 26 characters, so
    // out needs 27 bytes.
    if (!out) return;
    // Comparing the quotient, not a product, keeps the divisor from overflowing: it stops at 10^18
    // for the largest values. For a value below 1000 the first group is 0 and is skipped.
    uint64_t divisor = 1000;
    while (value / divisor >= 1000) divisor *= 1000;
    char* p = out;
    bool started = false;
    while (divisor != 0) {
        uint64_t group = value / divisor;
        value -= group * divisor;
        if (started) {
            // Later groups are padded to three digits, so 1005 gives "1,005". The limit of 5 is
            // exactly the comma, three digits and the terminator.
            p += snprintf(p, 5, ",%03u", static_cast<unsigned>(group));
        } else if (group != 0) {
            p += snprintf(p, 5, "%u", static_cast<unsigned>(group));
            started = true;
        }
        divisor /= 1000;
    }
    if (!started) *p++ = '0';
    *p = '\0';
}

// Fractions are cut off towards zero, so -0.5 prints "0" without a sign; a NaN also prints "0".
void FormatThousandsDouble(double value, char* out) {
    if (!out) return;
    if (std::isnan(value)) value = 0;
    double t = std::trunc(value);
    if (t < 0) {
        // Negative amounts keep their sign instead of wrapping round to huge numbers.
        uint64_t magnitude = t <= -9223372036854775808.0 ? 9223372036854775808ull : static_cast<uint64_t>(-t);
        out[0] = '-';
        FormatThousands(magnitude, out + 1);
        return;
    }
    // As a double the bound is 2^64, so each smaller value fits. From there on, infinity included,
    // the largest integer is used, because converting a double that is out of range is undefined.
    uint64_t v = t >= 18446744073709551615.0 ? ~0ull : static_cast<uint64_t>(t);
    FormatThousands(v, out);
}

// Writes eight digits with leading zeros and a terminator, 9 bytes in all; 0x1A gives "0000001A".
void HexWord(uint32_t value, char* out) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (!out) return;
    for (int i = 0; i < 8; ++i) out[i] = kDigits[(value >> (28 - 4 * i)) & 0xF];
    out[8] = '\0';
}

namespace {
int HexNibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Returns 0 for an invalid digit as well as for "00"; a caller cannot tell the two apart from the
// result.
uint8_t HexPairValue(char high, char low) {
    int h = HexNibble(high), l = HexNibble(low);
    if (h < 0 || l < 0) return 0;
    return static_cast<uint8_t>(h * 16 + l);
}

// Reads exactly four pairs, highest byte first, and ignores text after them. A pair with the value
// 0 makes the whole result 0, so "12003456" yields 0 just as bad digits do.
uint32_t ParseHex32(const char* text) {
    if (!text) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        // Checked pair by pair and from left to right, so nothing beyond the terminator of a short
        // text is read.
        if (!text[i * 2] || !text[i * 2 + 1]) return 0;
        uint8_t b = HexPairValue(text[i * 2], text[i * 2 + 1]);
        if (b == 0) return 0;
        v = (v << 8) | b;
    }
    return v;
}

void HexDump(const void* bytes, uint32_t count, uint32_t bytesPerLine, bool withText) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (!p || bytesPerLine == 0) return;
    for (uint32_t line = 0; line < count; line += bytesPerLine) {
        std::string text;
        for (uint32_t i = 0; i < bytesPerLine; ++i) {
            char cell[8];
            // Missing cells of the last line are filled with three blanks, the width of a real
            // cell, so that the text column stays aligned.
            if (line + i < count) snprintf(cell, sizeof cell, "%02x ", p[line + i]);
            else snprintf(cell, sizeof cell, "   ");
            text += cell;
        }
        if (withText)
            for (uint32_t i = 0; i < bytesPerLine && line + i < count; ++i)
                text += p[line + i] < 32 ? '.' : static_cast<char>(p[line + i]);
        DebugPrint("%s\n", text.c_str());
    }
}

// Has its own small set of conversions: F takes a double, N and u a 32-bit number, U a 64-bit
// number, P a 32-bit number shown in hex, S a C string. The argument types must match exactly,
// since they are read from the variable list. The text is cut to 255 bytes; the callback's result
// is returned, or 0 without a callback.
int FormatToCallback(int (*callback)(const char* text), const char* format, ...) {
    char buf[256];
    size_t n = 0;
    auto put = [&](const char* s) {
        while (*s && n < 255) buf[n++] = *s++;
    };
    va_list args;
    va_start(args, format);
    for (const char* f = format ? format : ""; *f && n < 255; ++f) {
        if (*f != '%' || !f[1]) {
            buf[n++] = *f;
            continue;
        }
        char conv = *++f;
        // The longest number, 26 characters and a terminator, fits.
        char tmp[32];
        switch (conv) {
        case 'F': FormatThousandsDouble(va_arg(args, double), tmp); put(tmp); break;
        case 'N':
        case 'u': FormatThousands(va_arg(args, uint32_t), tmp); put(tmp); break;
        case 'U': FormatThousands(va_arg(args, uint64_t), tmp); put(tmp); break;
        case 'P': HexWord(va_arg(args, uint32_t), tmp); put(tmp); break;
        case 'S': {
            const char* s = va_arg(args, const char*);
            put(s ? s : "");
            break;
        }
        default:
            // An unknown conversion is copied as it stands and takes no argument, so "%d" appears
            // literally and the next known conversion reads the argument meant for it. "%%" stays
            // two characters.
            buf[n++] = '%';
            if (n < 255) buf[n++] = conv;
            break;
        }
    }
    va_end(args);
    buf[n] = '\0';
    return callback ? callback(buf) : 0;
}

uint32_t SwapBytes32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
uint32_t SwapBytes32Alt(uint32_t v) { return SwapBytes32(v); }

// --- Client URLs ---

const char* const kClientUrlTokenMarkers[2] = {"qnt", "qns"};

namespace {

constexpr const char* kScheme = "qnp://";
constexpr size_t kUrlMax = 2048;
// The separators '@', ':', ',', ';' and '/' are absent and stay readable in the URL. '%' must be
// in the set so that decoding restores it, and '?' so that one inside a field is not taken for the
// start of the query.
constexpr const char* kEscapeSet = "<>\"`#%{}|\\^~[]'?+&";

std::string FromP(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string(); }

// max is the size of the whole buffer with its length byte, so at most max - 1 bytes of text are
// kept, and never more than 255.
void ToP(unsigned char* p, uint32_t max, const std::string& s) {
    if (!p) return;
    size_t limit = max > 0 ? max - 1 : 0;
    if (limit > 255) limit = 255;
    size_t n = s.size() < limit ? s.size() : limit;
    memcpy(p + 1, s.data(), n);
    p[0] = static_cast<unsigned char>(n);
}

void ToC(char* c, uint32_t max, const std::string& s) {
    if (!c || max == 0) return;
    CopyCStringMax(c, s.c_str(), max - 1);
}

std::string PercentEncode(const std::string& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // The first test also catches a zero byte, for which strchr would report a match with the
        // end of the set.
        if (c <= 0x20 || c >= 0x7F || strchr(kEscapeSet, c)) {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string PercentDecode(const char* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        // Both digits must lie within length. A '%' without two hex digits is kept as it is, so
        // "100%" survives.
        if (text[i] == '%' && i + 2 < length && HexNibble(text[i + 1]) >= 0 && HexNibble(text[i + 2]) >= 0) {
            out += static_cast<char>(HexNibble(text[i + 1]) * 16 + HexNibble(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

size_t FindFirstOf(const std::string& s, const char* set, size_t from) {
    size_t p = s.find_first_of(set, from);
    return p == std::string::npos ? s.size() : p;
}

}  // namespace

void BuildClientUrl(char* out, size_t outSize, const ClientUrl& url) {
    if (!out || outSize == 0) return;
    std::string t = kScheme;
    std::string user = FromP(url.userName), password = FromP(url.password);
    if (!user.empty()) {
        t += user;
        // The colon is written for an empty password too when emptyPassword is set, so the parser
        // can tell "ann:@" from "ann@".
        if (!password.empty() || url.emptyPassword) t += ":" + password;
        t += "@";
    } else if (!url.noUserPart) {
        t += "@";
    }
    // The first item comes first, so that the parser reads every field back into its place.
    std::string first = FromP(url.firstItem), name = FromP(url.itemName), value = FromP(url.itemValue);
    t += first;
    if (!name.empty()) {
        t += "," + name;
        if (!value.empty()) t += ":" + value;
    }
    // 0 stands for "no number": it is left out here, and the parser reports 0 when it finds none.
    if (url.number != 0) {
        char num[24];
        snprintf(num, sizeof num, ",#%lld", static_cast<long long>(url.number));
        t += num;
    }
    std::string parameter = FromP(url.parameter);
    if (!parameter.empty()) t += ";" + parameter;
    if (url.path && url.path[0]) t += std::string("/") + url.path;
    // The limit applies before encoding; escapes can triple the length, and then only outSize
    // bounds the result.
    if (t.size() > kUrlMax) t.resize(kUrlMax);
    std::string encoded = kScheme + PercentEncode(t.substr(strlen(kScheme)));
    CopyCStringMax(out, encoded.c_str(), outSize - 1);
}

// The text fields are emptied first, so a text with another scheme returns false with nothing left
// over from an earlier call. In contrast, tokenKind and emptyPassword keep the caller's values
// unless the text sets them, and should be initialised before the call.
bool ParseClientUrl(const char* text, ClientUrl* url) {
    if (!url) return false;
    ToP(url->firstItem, url->firstItemMax, "");
    ToP(url->itemName, url->itemNameMax, "");
    ToP(url->itemValue, url->itemValueMax, "");
    ToP(url->userName, url->userNameMax, "");
    ToP(url->password, url->passwordMax, "");
    ToP(url->parameter, url->parameterMax, "");
    ToC(url->path, url->pathMax, "");
    ToC(url->query, url->queryMax, "");
    // The old token is freed here, so the pointer must be null or come from AllocBlock, as the one
    // stored below does.
    if (url->token && *url->token) {
        FreeBlock(*url->token);
        *url->token = nullptr;
    }
    if (!text || !StartsWithText(text, kScheme, false)) return false;

    const char* rest = text + strlen(kScheme);
    // Searched before decoding, so an encoded '?' stays part of its field. The query is stored
    // without decoding.
    const char* question = strchr(rest, '?');
    if (question) ToC(url->query, url->queryMax, question + 1);
    size_t restLength = question ? static_cast<size_t>(question - rest) : strlen(rest);
    // Decoding comes before the split at separators. This is needed for the number, whose "#"
    // BuildClientUrl writes as "%23"; it also means that an encoded '/' or ',' separates like a
    // plain one.
    std::string t = PercentDecode(rest, restLength);
    if (t.size() > kUrlMax - 1) t.resize(kUrlMax - 1);
    url->number = 0;

    size_t slash = t.find('/');
    if (slash != std::string::npos) ToC(url->path, url->pathMax, t.substr(slash + 1));
    size_t semi = t.find(';');
    if (semi != std::string::npos) {
        // The parameter must stand before the path, so "unit/a;b" is refused. Path and query are
        // already filled in by then.
        if (slash != std::string::npos && slash < semi) return false;
        size_t stop = slash == std::string::npos ? t.size() : slash;
        ToP(url->parameter, url->parameterMax, t.substr(semi + 1, stop - semi - 1));
    }

    url->noUserPart = true;
    url->noUserName = false;
    size_t head = slash == std::string::npos ? t.size() : slash;  // an '@' in the path is not a user part
    size_t at = t.find('@');
    size_t itemStart = 0;
    if (at != std::string::npos && at < head) {
        url->noUserPart = false;
        // A colon also separates an item's name from its value, so only one before the '@' belongs
        // to the user part.
        size_t colon = t.find(':');
        bool colonFirst = colon != std::string::npos && colon < at;
        if (colonFirst) {
            std::string pw = t.substr(colon + 1, at - colon - 1);
            int kind = 0;
            // A marker needs at least one character behind it. "qntabc" gives kind 1 and the token
            // "abc"; "qnt" alone is an ordinary password.
            if (pw.size() > 3) {
                if (StartsWithText(pw.c_str(), kClientUrlTokenMarkers[0], false)) kind = 1;
                else if (StartsWithText(pw.c_str(), kClientUrlTokenMarkers[1], false)) kind = 2;
            }
            if (kind != 0) {
                url->tokenKind = kind;
                // The token goes into a new block with its terminator, which belongs to the caller
                // until the next parse with the same record frees it. Without a place for the
                // token only its kind is reported.
                if (url->token) {
                    std::string token = pw.substr(3);
                    auto* block = static_cast<char*>(AllocBlock(token.size() + 1));
                    if (block) memcpy(block, token.c_str(), token.size() + 1);
                    *url->token = block;
                }
            } else {
                ToP(url->password, url->passwordMax, pw);
            }
            if (pw.empty()) url->emptyPassword = true;
            if (colon == 0 && url->tokenKind != 2) url->noUserName = true;
        }
        ToP(url->userName, url->userNameMax, t.substr(0, colonFirst ? colon : at));
        itemStart = at + 1;
    }

    // The first item runs to the next ',', ';' or '/', so a colon in it is kept. For
    // "ann@unit,box:5,#7;x/p" itemStart is 4, and the fields become "unit", "box", "5" and the
    // number 7.
    size_t firstEnd = FindFirstOf(t, ",;/", itemStart);
    ToP(url->firstItem, url->firstItemMax, t.substr(itemStart, firstEnd - itemStart));
    size_t pos = firstEnd;
    // Goes on while another comma follows. With several names the last one wins, as each round
    // overwrites itemName.
    while (pos < t.size() && t[pos] == ',') {
        size_t item = pos + 1;
        if (item < t.size() && t[item] == '#') {
            size_t numEnd = FindFirstOf(t, ",;/", item + 1);
            url->number = static_cast<int32_t>(strtol(t.substr(item + 1, numEnd - item - 1).c_str(), nullptr, 10));
            // The number ends the list, so items behind it are not read.
            break;
        }
        size_t nameEnd = FindFirstOf(t, ":,;/", item);
        ToP(url->itemName, url->itemNameMax, t.substr(item, nameEnd - item));
        pos = nameEnd;
        if (nameEnd < t.size() && t[nameEnd] == ':') {
            size_t valueEnd = FindFirstOf(t, ",;/", nameEnd + 1);
            ToP(url->itemValue, url->itemValueMax, t.substr(nameEnd + 1, valueEnd - nameEnd - 1));
            pos = valueEnd;
        }
    }
    return true;
}

// --- Pointers and telephone numbers ---

intptr_t PointerDistance(const void* a, const void* b) {
    // Subtracts as integers and counts in bytes, because C++ defines pointer subtraction only
    // within one array.
    return reinterpret_cast<intptr_t>(a) - reinterpret_cast<intptr_t>(b);
}
intptr_t PointerDistanceAlt(const void* a, const void* b) { return PointerDistance(a, b); }
intptr_t ElementDistance(const void* a, const void* b, size_t elementSize) {
    intptr_t d = PointerDistance(a, b);
    // The cast keeps the division signed; with an unsigned divisor a distance of -8 would turn
    // into a huge number instead of -2 for elements of 4 bytes. An element size of 0 returns the
    // distance in bytes.
    return elementSize ? d / static_cast<intptr_t>(elementSize) : d;
}

bool IsPhoneNumber(const unsigned char* pString) {
    if (!pString || pString[0] == 0) return false;
    bool digit = false;
    for (int i = 1; i <= pString[0]; ++i) {
        char c = static_cast<char>(pString[i]);
        // strchr also matches the terminator of its set, so a zero byte inside the string has to
        // be refused separately.
        if (c == '\0' || !strchr("0123456789#*+-() .x,;", c)) return false;
        digit |= std::isdigit(static_cast<unsigned char>(c)) != 0;
    }
    // Punctuation alone is not enough: "+49 (30) 12" passes, "---" does not.
    return digit;
}
