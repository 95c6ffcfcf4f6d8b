// What the text report tests look at in a report folder: its file names and the CR LF line ends.
#pragma once
#include <dirent.h>

#include <set>
#include <string>
#include <vector>

namespace textreporttest {

// The names in a folder, without "." and "..".
inline std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(dir);
    }
    return names;
}

// The lines of a file split at CR LF; false when a CR or LF stands alone or the last line has no end.
inline bool SplitCrLf(const std::string& bytes, std::vector<std::string>* lines) {
    lines->clear();
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') return false;
            lines->push_back(bytes.substr(start, i - start));
            start = i + 2;
            ++i;
        } else if (bytes[i] == '\n') {
            return false;
        }
    }
    return start == bytes.size();
}

}  // namespace textreporttest
