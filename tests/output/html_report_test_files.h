// What the HTML report tests look at in a report folder: its files, the pages' local links and
// whether each names a file that is there, and the external links a page must not hold.
#pragma once
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "output/text_report_test_files.h"
#include "support/test_support.h"

namespace htmlreporttest {

using textreporttest::FilesIn;

inline bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

inline int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%20" and the like back to their bytes; false for a broken escape.
inline bool UrlDecode(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0) return false;
        *out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
        i += 2;
    }
    return true;
}

// The values of every ` attribute="..."` as the templates write it.
inline std::vector<std::string> AttributeValues(const std::string& text, const std::string& attribute) {
    std::vector<std::string> values;
    const std::string needle = " " + attribute + "=\"";
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        const size_t start = at + needle.size();
        const size_t end = text.find('"', start);
        if (end == std::string::npos) break;
        values.push_back(text.substr(start, end - start));
    }
    return values;
}

inline std::vector<std::string> CssUrls(const std::string& text) {
    std::vector<std::string> values;
    for (size_t at = text.find("url("); at != std::string::npos; at = text.find("url(", at + 1)) {
        const size_t end = text.find(')', at);
        if (end == std::string::npos) break;
        std::string value = text.substr(at + 4, end - at - 4);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) value = value.substr(1, value.size() - 2);
        values.push_back(value);
    }
    return values;
}

// Every local reference of a page (href, src, background, CSS url()) and of the style sheets it
// links that names no file (relative to the page's or the sheet's folder, URL-decoded), and every
// external link; empty when all is well.
inline std::vector<std::string> BadReferences(const std::string& folder, const std::string& page) {
    std::vector<std::string> bad;
    const std::string text = qntest::ReadFileBytes(folder + "/" + page);
    std::vector<std::string> refs;
    for (const char* attribute : {"href", "src", "background"}) {
        for (const std::string& v : AttributeValues(text, attribute)) refs.push_back(v);
    }
    for (const std::string& v : CssUrls(text)) refs.push_back(v);
    for (const std::string& ref : refs) {
        if (!ref.empty() && ref[0] == '#') continue;
        if (ref.find(':') != std::string::npos || ref.rfind("//", 0) == 0) {
            bad.push_back(page + ": external " + ref);
            continue;
        }
        std::string decoded;
        if (!UrlDecode(ref, &decoded) || !IsFile(folder + "/" + decoded)) {
            bad.push_back(page + ": missing " + ref);
            continue;
        }
        if (decoded.size() > 4 && decoded.substr(decoded.size() - 4) == ".css") {
            const std::string sheetFolder = folder + "/" + decoded.substr(0, decoded.rfind('/') == std::string::npos ? 0 : decoded.rfind('/'));
            for (const std::string& url : CssUrls(qntest::ReadFileBytes(folder + "/" + decoded))) {
                std::string file;
                if (!UrlDecode(url, &file) || !IsFile(sheetFolder + "/" + file)) bad.push_back(decoded + ": missing " + url);
            }
        }
    }
    return bad;
}

// The number of times `needle` stands in `text`.
inline size_t CountOf(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

}  // namespace htmlreporttest
