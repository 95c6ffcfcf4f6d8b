// The one normalisation between a table pane's text export (as Save as text writes it) and the
// table tool's printout of the same table: the export's byte-order mark, its line of column titles
// (the tool prints none) and its CR LF line ends go; the tool's line ends become LF too.
#pragma once
#include <string>

namespace viewertest {

inline std::string NormaliseTableExport(const std::string& exported) {
    std::string text = exported;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    const size_t titles = text.find("\r\n");
    text.erase(0, titles == std::string::npos ? text.size() : titles + 2);
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        out += text.substr(at, end - at) + "\n";
        at = end + 2;
    }
    return out;
}

// The export's line of column titles.
inline std::string ExportTitleLine(const std::string& exported) {
    const size_t start = exported.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    const size_t end = exported.find("\r\n", start);
    return exported.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

inline std::string NormaliseToolTable(const std::string& printed) {
    std::string out;
    for (size_t i = 0; i < printed.size(); ++i) {
        if (printed[i] == '\r') {
            out += '\n';
            if (i + 1 < printed.size() && printed[i + 1] == '\n') ++i;
        } else {
            out += printed[i];
        }
    }
    return out;
}

}  // namespace viewertest
