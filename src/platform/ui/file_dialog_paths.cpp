// The text of paths in the file dialogs: file-system bytes to UTF-16 and back (bytes that are not
// UTF-8 kept as lone surrogates), typed paths resolved against a folder, and names matched against
// a filter's patterns.
#include <fnmatch.h>

#include <string>
#include <vector>

#include "platform/os/utf16_text.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/file_dialog_parts.h"

namespace qnui {

// A path's bytes that are not UTF-8 come back as the same bytes, so the name chosen is the file's.
std::u16string DialogPathToWide(const std::string& bytes) { return qnos::Utf8ToUtf16(bytes, qnos::StrayBytes::kKeep); }

std::string DialogPathFromWide(const std::u16string& wide) { return qnos::Utf16ToUtf8(wide, qnos::StrayBytes::kKeep); }

std::string ResolveTypedPath(const std::string& folder, const std::string& typed) {
    std::string whole;
    if (typed == "~" || typed.rfind("~/", 0) == 0) whole = GetHomeFolder() + "/" + typed.substr(1);
    else if (!typed.empty() && typed[0] == '/') whole = typed;
    else whole = (folder.empty() ? std::string("/") : folder) + "/" + typed;
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= whole.size()) {
        size_t slash = whole.find('/', at);
        if (slash == std::string::npos) slash = whole.size();
        const std::string part = whole.substr(at, slash - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

bool NameMatchesPatterns(const std::string& name, const std::string& patterns) {
    size_t at = 0;
    while (at <= patterns.size()) {
        size_t end = patterns.find(';', at);
        if (end == std::string::npos) end = patterns.size();
        std::string p = patterns.substr(at, end - at);
        while (!p.empty() && p.front() == ' ') p.erase(p.begin());
        while (!p.empty() && p.back() == ' ') p.pop_back();
        if (p == "*" || p == "*.*") return true;
        if (!p.empty() && ::fnmatch(p.c_str(), name.c_str(), 0) == 0) return true;
        at = end + 1;
    }
    return false;
}

}  // namespace qnui
