// Listing and pruning the dated copies of a saved analysis (see dated_saves.h).
#include "data/dated_saves.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "runtime/services/settings.h"

namespace {

// The stamp ("YYYYMMDD-HHMMSS") and number (0 when none) of a dated copy's name: `name` is
// "<stem>-" + stamp + ["-" + number] + ".qnl". False for any other name.
bool DatedParts(const std::string& name, const std::string& stem, std::string* stamp, long* number) {
    const std::string prefix = stem + "-";
    if (name.size() < prefix.size() + 15 + 4 || name.compare(0, prefix.size(), prefix) != 0) return false;
    if (name.compare(name.size() - 4, 4, ".qnl") != 0) return false;
    const std::string rest = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    for (size_t i = 0; i < 15; ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(rest[i])) != 0;
        if (i == 8 ? rest[i] != '-' : !digit) return false;
    }
    *stamp = rest.substr(0, 15);
    *number = 0;
    if (rest.size() == 15) return true;
    if (rest[15] != '-' || rest.size() == 16 || rest.size() > 16 + 6) return false;
    for (size_t i = 16; i < rest.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
    }
    *number = std::strtol(rest.c_str() + 16, nullptr, 10);
    return *number > 0;
}

}  // namespace

int DatedSavesToKeep() { return GetSettingInt("QNSetup", "KeepDatedSaves", kDatedSavesKept); }

std::vector<std::string> DatedSavesOf(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : target.substr(0, slash);
    std::string stem = slash == std::string::npos ? target : target.substr(slash + 1);
    if (stem.size() < 5 || stem.compare(stem.size() - 4, 4, ".qnl") != 0) return {};
    stem.resize(stem.size() - 4);
    struct Copy {
        std::string stamp;
        long number;
        std::string path;
    };
    std::vector<Copy> copies;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            Copy copy;
            if (!DatedParts(e->d_name, stem, &copy.stamp, &copy.number)) continue;
            copy.path = (folder == "/" ? std::string() : folder) + "/" + e->d_name;
            struct stat st {};
            // Only files this save made: a link or a folder of such a name is left alone.
            if (copy.path == target || ::lstat(copy.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            copies.push_back(std::move(copy));
        }
        ::closedir(dir);
    }
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.number > b.number;
    });
    std::vector<std::string> paths;
    for (Copy& copy : copies) paths.push_back(std::move(copy.path));
    return paths;
}

std::vector<std::string> PruneDatedSaves(const std::string& target, int keep, const std::string& spare) {
    std::vector<std::string> removed;
    if (keep < 0) return removed;
    std::vector<std::string> copies = DatedSavesOf(target);
    // The spare goes first: it is kept whatever its name says of its age.
    const auto found = std::find(copies.begin(), copies.end(), spare);
    if (!spare.empty() && found != copies.end()) {
        std::rotate(copies.begin(), found, found + 1);
        keep = std::max(keep, 1);
    }
    for (size_t i = static_cast<size_t>(keep); i < copies.size(); ++i) {
        if (::unlink(copies[i].c_str()) == 0) removed.push_back(copies[i]);
    }
    return removed;
}
