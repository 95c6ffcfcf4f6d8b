// The program's folders: settings and state folders under the XDG base folders, the documents
// folder, the program's own folder and the temporary folder.
#include "platform/os/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Works out where the program keeps and finds its files. Each folder comes from an environment
// variable where that holds a usable value, and otherwise from a fallback, mostly below the home
// folder; the program's own folder is read from /proc instead. JoinPath and GetHomeFolder serve
// the other look-ups, and MakeFolderPath creates what is missing. Asking for the settings folder
// does not create it, while asking for the state folder does.
constexpr const char* kProductFolder = "Quillane";

// An unset variable and an empty one look the same to the callers, who fall back for both.
std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? std::string(v) : std::string();
}

// XDG base folders must be absolute; relative values are ignored as the XDG rules say.
std::string XdgBase(const char* variable, const char* fallbackUnderHome) {
    std::string v = Env(variable);
    if (!v.empty() && v[0] == '/') return v;
    return JoinPath(GetHomeFolder(), fallbackUnderHome);
}

bool IsFolder(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A lone "/" is kept, since stripping it would leave no path at all.
std::string StripTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

}  // namespace

// Climbs from the path to the first folder that exists, at worst "/". With only /data there,
// /data//new/logs gives /data. An empty or relative path gives an empty answer.
std::string NearestExistingFolder(const std::string& path) {
    if (path.empty() || path[0] != '/') return {};
    std::string at = StripTrailingSlashes(path);
    while (at != "/" && !IsFolder(at)) {
        const size_t slash = at.rfind('/');
        // A slash at 0 means the parent is the root, which the cut would turn into an empty
        // string.
        at = slash == 0 ? std::string("/") : StripTrailingSlashes(at.substr(0, slash));
    }
    return at;
}

namespace {

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs ("$HOME/..." or an absolute path), or empty.
std::string DocumentsFromUserDirs() {
    std::string file = JoinPath(XdgBase("XDG_CONFIG_HOME", ".config"), "user-dirs.dirs");
    std::ifstream in(file);
    if (!in) return {};
    std::string line;
    int lines = 0;
    // Gives up after 999 lines, so that an endless file cannot hold the program.
    while (std::getline(in, line) && ++lines < 1000) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(start, key.size(), key) != 0) continue;
        std::string v = line.substr(start + key.size());
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.pop_back();
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // Only the five characters of $HOME are replaced: "$HOME/Papers" becomes the home folder
        // followed by "/Papers".
        if (v.rfind("$HOME", 0) == 0) v = GetHomeFolder() + v.substr(5);
        // The first line with the key decides; if its value is not absolute, later lines are not
        // tried.
        if (v.empty() || v[0] != '/') return {};
        return StripTrailingSlashes(v);
    }
    return {};
}

}  // namespace

// Puts exactly one slash at the joint when both parts have one: "/a/" and "/b" give "/a/b". A
// leading slash in the name does not make it replace the folder.
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (name.empty()) return folder;
    std::string out = folder;
    if (out.back() != '/') out += '/';
    size_t skip = 0;
    while (skip < name.size() && name[skip] == '/') ++skip;
    out.append(name, skip, std::string::npos);
    return out;
}

std::string GetHomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty()) return StripTrailingSlashes(home);
    struct passwd pw{};
    struct passwd* result = nullptr;
    std::vector<char> buf(16384);
    // Without HOME the user database is asked; it writes its strings into buf, so the path is
    // copied out before buf goes.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
        return StripTrailingSlashes(result->pw_dir);
    return "/";
}

bool MakeFolderPath(const std::string& path, mode_t mode) {
    if (path.empty()) return false;
    if (IsFolder(path)) return true;
    std::string partial;
    size_t pos = 0;
    // Goes through the prefixes from the left: for "/a/b" these are "", "/a" and "/a/b". The empty
    // one is skipped and mkdir is called for those that are not folders yet.
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        partial = path.substr(0, slash);
        if (!partial.empty() && !IsFolder(partial)) {
            // Another process may have made the folder since the test, so EEXIST is no failure;
            // the check at the end catches a plain file of that name.
            if (mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return false;
        }
        pos = slash + 1;
    }
    return IsFolder(path);
}

std::string GetSettingsFolder() { return JoinPath(XdgBase("XDG_CONFIG_HOME", ".config"), kProductFolder); }

bool EnsureSettingsFolder() { return MakeFolderPath(GetSettingsFolder(), 0700); }

std::string GetStateFolder() {
    std::string folder = JoinPath(XdgBase("XDG_STATE_HOME", ".local/state"), kProductFolder);
    if (!MakeFolderPath(folder, 0700)) return {};
    // Logs and crash reports may hold user data: the folder is the user's alone.
    struct stat st{};
    // The mode given to mkdir does not touch a folder that was already there, so group and other
    // rights are removed here, and only if the folder belongs to the user.
    if (stat(folder.c_str(), &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 0077) != 0)
        chmod(folder.c_str(), 0700);
    return folder;
}

// The environment comes first, then the user-dirs file, then Documents in the home folder, which
// is answered whether or not it exists.
std::string GetDocumentsFolder() {
    std::string v = Env("XDG_DOCUMENTS_DIR");
    if (!v.empty() && v[0] == '/') return StripTrailingSlashes(v);
    std::string fromFile = DocumentsFromUserDirs();
    if (!fromFile.empty()) return fromFile;
    return JoinPath(GetHomeFolder(), "Documents");
}

std::string GetProgramFolder() {
    std::vector<char> buf(4096);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n > 0) {
        // readlink writes no closing NUL, so the string is built from the length it answers.
        std::string exe(buf.data(), static_cast<size_t>(n));
        size_t slash = exe.rfind('/');
        if (slash != std::string::npos) return slash == 0 ? "/" : exe.substr(0, slash);
    }
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) return cwd;
    return ".";
}

std::string GetTemporaryFolder() {
    std::string v = Env("TMPDIR");
    // A TMPDIR that is relative or names no existing folder is passed over for /tmp.
    if (!v.empty() && v[0] == '/' && IsFolder(v)) return StripTrailingSlashes(v);
    return "/tmp";
}
