// Making, listing and pruning the dated copies of a saved analysis (see dated_saves.h).
#include "data/dated_saves.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "data/qnl_format.h"
#include "data/qnl_source.h"
#include "runtime/debuglog.h"
#include "runtime/services/settings.h"

namespace {

constexpr size_t kStampLength = 15;  // YYYYMMDD-HHMMSS

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string LastPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool AllDigits(const std::string& text, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// The stamp ("YYYYMMDD-HHMMSS") and number (0 when none) of a dated copy's name: `name` is
// "<stem>-" + stamp + ["-" + number] + ".qnl", the number 1 to kMostDatedNumber without leading
// zeros, as DatedSaveName writes it. False for any other name.
bool DatedParts(const std::string& name, const std::string& stem, std::string* stamp, long* number) {
    const std::string prefix = stem + "-";
    if (name.size() < prefix.size() + kStampLength + 4 || name.compare(0, prefix.size(), prefix) != 0) return false;
    if (name.compare(name.size() - 4, 4, ".qnl") != 0) return false;
    const std::string rest = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    if (rest[8] != '-' || !AllDigits(rest, 0, 8) || !AllDigits(rest, 9, kStampLength)) return false;
    *stamp = rest.substr(0, kStampLength);
    *number = 0;
    if (rest.size() == kStampLength) return true;
    const size_t digits = rest.size() - kStampLength - 1;
    if (rest[kStampLength] != '-' || digits == 0 || digits > std::to_string(kMostDatedNumber).size() ||
        rest[kStampLength + 1] == '0' || !AllDigits(rest, kStampLength + 1, rest.size())) {
        return false;
    }
    *number = std::strtol(rest.c_str() + kStampLength + 1, nullptr, 10);
    return *number >= 1 && *number <= kMostDatedNumber;
}

// A saved analysis that says it was saved under `savedName`: a copy the program kept of it.
bool IsSaveOf(const std::string& path, const std::string& savedName) {
    QnlSource source;
    std::string signature, name;
    return source.OpenFile(path) == 0 && source.Get(qnl::kVerh, 0, &signature) && signature == qnl::kSignature &&
           source.Get(qnl::kSvnm, 0, &name) && name == savedName;
}

}  // namespace

int DatedSavesToKeep() {
    char text[64] = {};
    GetSettingString("QNSetup", "KeepDatedSaves", "", text, sizeof text);
    const std::string value = text;
    // A whole number in decimal, with a sign at most; anything else is no number of copies.
    const size_t digitsFrom = !value.empty() && (value[0] == '-' || value[0] == '+') ? 1 : 0;
    if (value.size() > digitsFrom && AllDigits(value, digitsFrom, value.size())) {
        errno = 0;
        const long long n = std::strtoll(value.c_str(), nullptr, 10);
        if (errno == 0 && n >= INT_MIN && n <= INT_MAX) return static_cast<int>(n);
    }
    if (!value.empty()) {
        DebugPrint("KeepDatedSaves=%s is no number of copies: %d are kept\n", value.c_str(), kDatedSavesKept);
    }
    return kDatedSavesKept;
}

std::string DatedSaveName(const std::string& target, time_t when, int number) {
    struct tm local {};
    localtime_r(&when, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string base = target;
    if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".qnl") == 0) base.resize(base.size() - 4);
    base += stamp;
    if (number > 0) base += "-" + std::to_string(number);
    return base + ".qnl";
}

std::string ArchiveNameFor(const std::string& path) {
    struct stat st {};
    const time_t when = ::lstat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
    std::string name = DatedSaveName(path, when, 0);
    for (int i = 1; ::lstat(name.c_str(), &st) == 0 && i <= kMostDatedNumber; ++i) name = DatedSaveName(path, when, i);
    return name;
}

std::vector<std::string> DatedSavesOf(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string savedName = LastPart(target);
    if (savedName.size() < 5 || savedName.compare(savedName.size() - 4, 4, ".qnl") != 0) return {};
    const std::string stem = savedName.substr(0, savedName.size() - 4);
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
            // Only files this program made: a link or a folder of such a name is left alone.
            if (copy.path == target || ::lstat(copy.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            copies.push_back(std::move(copy));
        }
        ::closedir(dir);
    }
    // And of those only saves of this name: another analysis or a note named like a copy stays.
    copies.erase(std::remove_if(copies.begin(), copies.end(),
                                [&](const Copy& copy) { return !IsSaveOf(copy.path, savedName); }),
                 copies.end());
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
