// Keyword-file tokenizer and parser.
#include "runtime/textops/tokenizer.h"

#include <cstring>

#include "runtime/pstring.h"

namespace {
inline bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
}  // namespace

// Returns the position just after the token, so callers pass the result back in to walk the text.
// A token longer than max is cut in out but still consumed whole, so its tail never turns up as
// the next token.
const char* NextTextToken(const char* text, char* out, int max) {
    if (max < 0) max = 0;
    out[0] = 0;
    if (!text) return text;
    const char* p = text;
    for (;;) {
        while (*p && IsWhite(*p)) ++p;
        // A slash starts a comment only where a token would begin: "a/b" stays one token, while "a
        // /b" gives "a" and skips the rest of that line.
        if (*p == '/') {
            while (*p && *p != '\r' && *p != '\n') ++p;
            continue;
        }
        break;
    }
    int n = 0;
    // The other kind of quote may stand inside, and backslashes are copied unchanged. An unclosed
    // quote runs to the end of the text.
    if (*p == '"' || *p == '\'') {
        const char quote = *p++;
        while (*p && *p != quote) {
            if (n < max) out[n++] = *p;
            ++p;
        }
        if (*p == quote) ++p;
    } else {
        while (*p && !IsWhite(*p)) {
            if (n < max) out[n++] = *p;
            ++p;
        }
    }
    out[n] = 0;
    return p;
}

const char* NextValue(const char* text, char* out) {
    const char* p = NextTextToken(text, out, 255);
    if (out[0] == '=') {
        if (out[1] == 0) return NextTextToken(p, out, 255);
        // strlen before the move equals the remaining characters plus the terminator: for "=12" it
        // is 3, which moves '1', '2' and the zero. The areas overlap, hence memmove.
        std::memmove(out, out + 1, std::strlen(out));  // "=value": keep the value
    }
    return p;
}

// Writes up to size characters plus a zero, so out needs size + 1 bytes. Returns the address of
// that zero.
char* UnescapeText(char* out, const char* text, int size) {
    int n = 0;
    const char* p = text ? text : "";
    while (*p && n < size) {
        char c = *p++;
        if (c == '\\') {
            if (!*p) break;  // a trailing backslash is dropped
            char e = *p++;
            c = e == 'n' ? '\n' : (e == 'r' ? '\r' : e);
        }
        out[n++] = c;
    }
    out[n] = 0;
    return out + n;
}

char* EscapeText(char* out, const char* text, int size) {
    int n = 0;
    const char* p = text ? text : "";
    while (*p && n < size) {
        char c = *p++;
        if (c == '\n' || c == '\r') {
            out[n++] = '\\';
            if (n < size) out[n++] = c == '\n' ? 'n' : 'r';
        } else {
            out[n++] = c;
        }
    }
    out[n] = 0;
    return out;
}

int ParseKeywords(const char* text, const KeywordEntry* table, void* record, bool unescape, KeywordCallback callback) {
    if (!text || !table) return 0;
    char keyword[256];
    char value[256];
    const char* p = text;
    for (;;) {
        p = NextTextToken(p, keyword, 255);
        if (!keyword[0]) break;
        // The value is read before the lookup, so an unknown keyword is skipped together with its
        // value.
        p = NextValue(p, value);
        const KeywordEntry* entry = nullptr;
        for (const KeywordEntry* e = table; e->name[0]; ++e) {
            // The bounded compare stays inside the 12-byte name field, and the length test refuses
            // keywords that could not fit there with their terminator.
            if (std::strncmp(e->name, keyword, sizeof e->name) == 0 && std::strlen(keyword) < sizeof e->name) {
                entry = e;
                break;
            }
        }
        if (!entry) continue;
        // With a callback the record is never written, even for entries whose callbackId is 0.
        if (callback) {
            if (entry->callbackId != 0) {
                unsigned char pv[256];
                CToPStr(pv, value);
                callback(entry->callbackId, static_cast<uint16_t>(entry->type), pv);
            }
            continue;
        }
        if (!record) continue;
        unsigned char* dest = static_cast<unsigned char*>(record) + entry->offset;
        if (entry->type == 0 || entry->type == 1) {
            unsigned char pv[256];
            CToPStr(pv, value);
            int32_t number = 0;
            PStrToInt(pv, &number);
            if (entry->type == 0) {
                int16_t v16 = static_cast<int16_t>(number);
                std::memcpy(dest, &v16, sizeof v16);
            } else {
                std::memcpy(dest, &number, sizeof number);
            }
        } else if (entry->type == 2) {
            // The length byte holds at most 255, so the limit is forced into 0 to 255.
            int size = entry->size < 0 ? 0 : (entry->size > 255 ? 255 : entry->size);
            if (unescape) {
                UnescapeText(reinterpret_cast<char*>(dest), value, size);
                CToPStrInPlace(reinterpret_cast<char*>(dest));
            } else {
                unsigned char pv[256];
                CToPStr(pv, value);
                PStrCopyMax(dest, pv, size);
            }
        }
    }
    return 0;
}
