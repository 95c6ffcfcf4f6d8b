// The one normalisation between a table pane's text export (as Save as text writes it) and the
// table tool's printout of the same table: the export's byte-order mark, its group column's cell
// at the start of each row, each row's trailing tab and CR LF line ends go; the tool's line ends
// become LF too.
#pragma once
#include <string>

namespace viewertest {

inline std::string NormaliseTableExport(const std::string& exported) {
    std::string text = exported;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(at, end - at);
        // The group (row-title) column comes first and is empty in every row.
        if (!row.empty() && row[0] == '\t') row.erase(0, 1);
        if (!row.empty() && row.back() == '\t') row.pop_back();
        out += row + "\n";
        at = end + 2;
    }
    return out;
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
