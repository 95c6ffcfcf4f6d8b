// File type codes from the extension list, and 8.3 short names.
#include "files/filetypes.h"

#include <cstring>
#include <string>

#include "runtime/resource_hooks.h"

namespace {

// Looks up type and creator codes by a name's extension, and cuts names down to short form. The
// lookup tries list entries from 1 upward until one fits or the list ends; its length test on the
// entry is what lets Pack read four characters without checking. The shortening filters byte by
// byte, over the whole text or once per path part.
FourCC Pack(const std::string& s, size_t at) {
    return MakeFourCC(s[at], s[at + 1], s[at + 2], s[at + 3]);
}

bool IsShortNameChar(unsigned char c) {
    if (c >= 128) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // The zero test is needed because strchr also finds the string's own terminator.
    return c != 0 && std::strchr("_^$~!#%&-{}()@`", c) != nullptr;
}

// Only the last dot survives, and it restarts the count with a limit of 3: "my.long name.html"
// becomes "mylongna.htm".
std::string ShortenOne(const std::string& name) {
    size_t lastDot = name.rfind('.');
    std::string out;
    size_t kept = 0;
    size_t limit = 8;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (lastDot != std::string::npos && i == lastDot) {
            out.push_back('.');
            kept = 0;
            limit = 3;
            continue;
        }
        if (!IsShortNameChar(c)) continue;
        if (kept >= limit) continue;
        out.push_back(static_cast<char>(c));
        ++kept;
    }
    return out;
}

}  // namespace

int GetFileTypeForName(const unsigned char* name, FourCC* type, FourCC* creator) {
    if (type) *type = kDefaultFileType;
    if (creator) *creator = 0;
    if (!name) return 0;
    std::string n(reinterpret_cast<const char*>(name + 1), name[0]);
    for (int index = 1;; ++index) {
        std::string item;
        if (!HookedListString(10, index, &item)) break;
        if (item.size() > 31) continue;
        size_t eq = item.find('=');
        // After '=' come exactly 13 characters, 4 for each code and 5 more, so an entry for "htm"
        // has 17.
        if (eq == std::string::npos || eq < 1 || eq > 4 || item.size() != eq + 14) continue;
        size_t extLen = eq;
        if (n.size() < extLen + 1 || n[n.size() - extLen - 1] != '.') continue;
        bool match = true;
        for (size_t i = 0; i < extLen; ++i) {
            char e = item[i];
            char c = n[n.size() - extLen + i];
            // A lowercase letter in the entry matches either case, an uppercase one only itself.
            char upper = (e >= 'a' && e <= 'z') ? static_cast<char>(e - 32) : e;
            if (c != e && c != upper) {
                match = false;
                break;
            }
        }
        if (!match) continue;
        if (type) *type = Pack(item, extLen + 1);
        if (creator) *creator = Pack(item, extLen + 5);
        return 1;
    }
    return 0;
}

void MakeShortFileName(char* text, bool severalNames) {
    if (!text) return;
    std::string in(text);
    std::string out;
    if (!severalNames) {
        out = ShortenOne(in);
    } else {
        size_t start = 0;
        for (size_t i = 0; i <= in.size(); ++i) {
            if (i == in.size() || in[i] == ':' || in[i] == '/' || in[i] == '\\') {
                out += ShortenOne(in.substr(start, i - start));
                if (i < in.size()) out.push_back(in[i]);
                start = i + 1;
            }
        }
        if (out.size() > 259) out.resize(259);
    }
    // Shortening only drops characters and keeps separators one for one, so the result fits the
    // caller's buffer.
    std::memcpy(text, out.c_str(), out.size() + 1);
}
