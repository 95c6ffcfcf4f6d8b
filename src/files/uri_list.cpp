// text/uri-list parsing for drops and pastes. The list comes from another program: sizes are
// bounded, and only plain local paths become files.
#include "files/uri_list.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for any other character, which Decode takes
// as a bad escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in a single pass, so "%2541" becomes "%41" and not "A". On false, out may hold the part
// decoded so far; ParseUriList then drops it.
bool Decode(const std::string& in, std::string* out) {
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            *out += in[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, and 0 + 2 >= 2 refuses it.
        if (i + 2 >= in.size()) return false;
        const int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        const char c = static_cast<char>(hi * 16 + lo);
        // A NUL would end the path early wherever it is later used as a C string.
        if (c == '\0') return false;
        *out += c;
        i += 2;
    }
    return true;
}

// The scheme must start with a letter; digits, '+', '-' and '.' count only after it. "mailto:x"
// passes, "1a:x" and ":x" do not.
bool HasScheme(const std::string& s) {
    const size_t colon = s.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = s[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    return true;
}

// The local path of a file: address, or false.
bool FilePath(const std::string& uri, std::string* path) {
    if (uri.size() < 5 || strncasecmp(uri.c_str(), "file:", 5) != 0) return false;
    std::string rest = uri.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
        const size_t slash = rest.find('/', 2);
        if (slash == std::string::npos) return false;
        const std::string host = rest.substr(2, slash - 2);
        if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0) return false;
        rest = rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/') return false;
    // a query or fragment is no part of a local path
    if (rest.find_first_of("?#") != std::string::npos) return false;
    // Decoding comes after the '?' and '#' test, so a file name may still contain them as %3F and
    // %23.
    return Decode(rest, path);
}

}  // namespace

bool ParseUriList(const std::string& list, std::vector<std::string>* files, std::vector<std::string>* links) {
    files->clear();
    links->clear();
    if (list.size() > kUriListMaxBytes) return false;
    std::vector<std::string> entries;
    size_t start = 0;
    // In a CR LF pair the LF starts an empty line, which is skipped as blank.
    while (start <= list.size()) {
        size_t end = list.find_first_of("\r\n", start);
        if (end == std::string::npos) end = list.size();
        std::string line = list.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
        if (line.find('\0') != std::string::npos) continue;
        entries.push_back(std::move(line));
        if (entries.size() > kUriListMaxEntries) return false;
    }
    // Results are filled only after the entry count has passed, so a refused list leaves both
    // empty. A file: address that FilePath refuses is dropped and does not become a link.
    for (const std::string& e : entries) {
        std::string path;
        if (FilePath(e, &path)) files->push_back(std::move(path));
        else if (HasScheme(e) && strncasecmp(e.c_str(), "file:", 5) != 0) links->push_back(e);
    }
    return true;
}

uint32_t DragQueryFileMb(const DroppedFileList* drop, uint32_t index, char* buffer, uint32_t size) {
    if (!drop) return 0;
    if (index == 0xFFFFFFFFu) return static_cast<uint32_t>(drop->paths.size());
    if (index >= drop->paths.size()) return 0;
    const std::string& path = drop->paths[index];
    if (buffer && size > 0) {
        // One byte is kept for the NUL: "/tmp/a.txt" with size 5 gives "/tmp" and returns 10,
        // which tells the caller the text was cut.
        const size_t n = std::min<size_t>(path.size(), size - 1);
        std::memcpy(buffer, path.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<uint32_t>(path.size());
}
