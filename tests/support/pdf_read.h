// Reading back the PDFs the printing writes, with poppler's pdfinfo and pdftotext: the page
// count, the page size line and the text of a page.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qntest {

// Output of a command (test helper; the paths are the test's own temporary ones).
inline std::string Capture(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

// Runs of blanks as one blank.
inline std::string Collapsed(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(c);
    }
    return out;
}

inline int PdfPages(const std::string& path) {
    const std::string info = Capture("pdfinfo '" + path + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

inline std::string PdfPageSize(const std::string& path) {
    const std::string info = Capture("pdfinfo '" + path + "' 2>/dev/null");
    const size_t at = info.find("Page size:");
    if (at == std::string::npos) return std::string();
    const size_t end = info.find('\n', at);
    std::string line = info.substr(at + 10, end - at - 10);
    line.erase(0, line.find_first_not_of(' '));
    return line;
}

// The text of one page (1-based), or of all pages (0).
inline std::string PdfText(const std::string& path, int page = 0) {
    std::string range = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : std::string();
    return Capture("pdftotext -layout" + range + " '" + path + "' - 2>/dev/null");
}

}  // namespace qntest
