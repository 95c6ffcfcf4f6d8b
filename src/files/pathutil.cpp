// Path texts: joining, splitting and cleaning, and the program, Documents, shell and temporary
// folders. Paths are UTF-8 with '/' separators and are never cut to a fixed width in memory.
#include "files/pathutil.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "files/fserrors.h"
#include "platform/os/folders.h"

// Joins, splits and cleans path texts byte by byte, and finds the program, shell and temporary
// folders. AppendPathName is where joined paths meet the kMaxPathBytes limit, and BuildFilePath
// ends in it, so "/usr/" with "/lib" gives "/usr/lib" with a single separator. Splitting cuts at
// the last '/' and treats the root specially, so that it never shrinks to an empty text. The
// folder functions fill a string and return false when nothing was found; Documents falls back to
// the program's folder.
bool AppendPathName(std::string* path, const char* name) {
    if (!path || !name) return true;
    if (path->empty()) {
        if (std::strlen(name) > kMaxPathBytes) return false;
        path->assign(name);
        StripTrailingSeparator(path);
        return true;
    }
    if (path->back() != kPathSeparator) path->push_back(kPathSeparator);
    if (*name == kPathSeparator) ++name;
    if (path->size() + std::strlen(name) > kMaxPathBytes) return false;
    path->append(name);
    StripTrailingSeparator(path);
    return true;
}

void CompleteDriveRoot(std::string*) {}

void StripTrailingSeparator(std::string* path) {
    if (path && path->size() > 1 && path->back() == kPathSeparator) path->pop_back();
}

void TruncateToDriveRoot(std::string* path) {
    if (path && !path->empty() && (*path)[0] == kPathSeparator) path->assign("/");
}

void StripLastComponent(std::string* path) {
    if (!path) return;
    // After a trailing separator the last component is empty: "/dir/prog/" becomes "/dir/prog",
    // not "/dir".
    size_t slash = path->rfind(kPathSeparator);
    if (slash == std::string::npos) {
        path->clear();
    } else if (slash == 0) {
        path->assign("/");
    } else {
        path->resize(slash);
    }
}

void SplitFilePath(const char* path, std::string* folder, std::string* name) {
    // Working on a copy lets the path point into the text of either output string.
    std::string copy(path ? path : "");
    size_t slash = copy.rfind(kPathSeparator);
    if (slash == std::string::npos) {
        if (folder) folder->clear();
        if (name) *name = copy;
        return;
    }
    if (folder) {
        *folder = slash == 0 ? std::string("/") : copy.substr(0, slash);
        // This matters after a doubled separator: "/a//b" is cut to "/a/" and then to "/a".
        StripTrailingSeparator(folder);
    }
    if (name) *name = copy.substr(slash + 1);
}

void SplitPath(const char* path, std::string* folder, std::string* name) {
    SplitFilePath(path, folder, name);
}

bool BuildFilePath(std::string* out, const char* folder, const char* name, const char* extension) {
    if (!out) return false;
    std::string base;
    if (folder) {
        *out = folder;
    } else {
        GetProgramFolder(out);
    }
    if (name) {
        base = name;
    } else {
        GetProgramName(&base, true);
    }
    if (extension) {
        // Only the last dot counts. "report.txt" with ".pdf" is cut to "report." and becomes
        // "report.pdf"; "a.tar.gz" with an empty extension becomes "a.tar".
        size_t dot = base.rfind('.');
        if (*extension == 0) {
            if (dot != std::string::npos) base.resize(dot);
        } else {
            if (*extension == '.') ++extension;
            if (dot != std::string::npos) base.resize(dot + 1);
            else base.push_back('.');
            base.append(extension);
        }
    }
    return AppendPathName(out, base.c_str());
}

int IsValidNameChar(unsigned char c) {
    if (c == 0) return 0;
    return std::strchr(":/\\<>|\"*?", c) ? 0 : 1;
}

namespace {
// Length of the UTF-8 sequence that begins with `lead` (1 for a stray byte).
size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    // Bytes of 0xF8 and above fail the first test and arrive here, where they count as one stray
    // byte.
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}
}  // namespace

// The limit is counted in bytes examined, not bytes kept, so removed characters use it up as well.
void MakeValidFileName(std::string* text, bool pathAllowed) {
    if (!text) return;
    size_t limit = pathAllowed ? kMaxPathBytes : kMaxNameBytes;
    std::string out;
    size_t counted = 0;
    size_t i = 0;
    while (i < text->size()) {
        unsigned char c = static_cast<unsigned char>((*text)[i]);
        size_t n = Utf8SequenceLength(c);
        // A sequence cut off by the end of the text falls through to the single-byte path below,
        // which keeps its bytes because they are 0x80 or above.
        if (n > 1 && i + n <= text->size()) {
            // A sequence that does not fit ends the result: with 254 bytes counted, a three-byte
            // character is left out whole rather than split.
            if (counted + n > limit) break;
            out.append(*text, i, n);
            counted += n;
            i += n;
            continue;
        }
        if (counted + 1 > limit) break;
        counted += 1;
        if (c >= 0x80 || IsValidNameChar(c) || (pathAllowed && c == '/')) out.push_back(static_cast<char>(c));
        ++i;
    }
    *text = out;
}

void MakeValidFileName(char* text, bool pathAllowed) {
    if (!text) return;
    std::string s(text);
    MakeValidFileName(&s, pathAllowed);
    // Cleaning only removes bytes, so the result and its terminator fit in the caller's buffer.
    std::memcpy(text, s.c_str(), s.size() + 1);
}

namespace {
bool IsBadNameChar(unsigned char c) {
    // strchr also finds the terminator, so a zero byte counts as bad. That matters only for the
    // length-prefixed form, where such a byte can lie inside the text.
    return (c >= 1 && c <= 31) || std::strchr("<>:\"\\/|?*", c) != nullptr;
}
}  // namespace

// A removed character is replaced by the one after it, which is not examined again: "a**b"
// keeps one '*'. The behaviour is kept as the callers know it.
void RemoveBadNameChars(char* text) {
    if (!text) return;
    size_t len = std::strlen(text);
    for (size_t i = 0; i < len; ++i) {
        if (IsBadNameChar(static_cast<unsigned char>(text[i]))) {
            // The len - i bytes moved include the terminator, so the text stays terminated after
            // each removal.
            std::memmove(text + i, text + i + 1, len - i);
            --len;
        }
    }
}

// Works on a text whose first byte holds its length, without a terminator; the length is written
// back at the end. The bytes 3, 'a', '*', 'b' become 2, 'a', 'b'.
void RemoveBadNameCharsP(unsigned char* ptext) {
    if (!ptext) return;
    size_t len = ptext[0];
    unsigned char* s = ptext + 1;
    for (size_t i = 0; i < len; ++i) {
        if (IsBadNameChar(s[i])) {
            std::memmove(s + i, s + i + 1, len - i - 1);
            --len;
        }
    }
    ptext[0] = static_cast<unsigned char>(len);
}

// In UTF-8 a byte below 0x80 never occurs inside a longer character, so a byte search is exact.
const char* FindLastCharMb(const char* text, char c) {
    if (!text) return nullptr;
    return std::strrchr(text, c);
}

int PathStartsWith(const char* folder, const char* path) {
    if (!folder || !path) return 0;
    size_t fl = std::strlen(folder);
    size_t pl = std::strlen(path);
    if (fl > 1 && folder[fl - 1] == kPathSeparator) --fl;
    if (pl > 1 && path[pl - 1] == kPathSeparator) --pl;
    if (pl < fl) return 0;
    if (std::memcmp(folder, path, fl) != 0) return 0;
    if (pl == fl) return 1;
    // The root "/" holds every absolute path.
    if (fl == 1 && folder[0] == kPathSeparator) return 1;
    // The match must end at a component boundary: "/dir" holds "/dir/x" but not "/directory",
    // whose byte after the match is 'e'.
    return path[fl] == kPathSeparator ? 1 : 0;
}

// Walks the path one separator at a time, and the output stays empty on failure. For "/usr/lib",
// index 1 gives "usr", index 2 gives "lib" and index 3 gives kFsEndOfFile. In a relative path
// index 0 succeeds with an empty text and index 1 is the first name.
StatusCode GetPathComponent(const char* path, int index, std::string* out) {
    if (out) out->clear();
    if (!path || !out || index < 0) return kFsInvalid;
    const char* p = path;
    if (*p == kPathSeparator) {
        if (index == 0) {
            out->assign("/");
            return 0;
        }
        ++p;
    } else if (index == 0) {
        return 0;
    }
    for (int n = 1;; ++n) {
        const char* end = std::strchr(p, kPathSeparator);
        size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n == index) {
            // The empty component after the trailing '/' of "/usr/" reports the end, so a caller
            // counting upwards stops there.
            if (len == 0) return kFsEndOfFile;
            out->assign(p, len);
            return 0;
        }
        if (!end) return kFsEndOfFile;
        p = end + 1;
    }
}

bool GetProgramFolder(std::string* out) {
    if (!out) return false;
    *out = GetProgramFolder();
    return !out->empty();
}

bool GetProgramName(std::string* out, bool stripExtension) {
    if (!out) return false;
    out->clear();
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) return false;
    // readlink writes no terminator; reading one byte less than the buffer holds leaves room for
    // it.
    buffer[n] = 0;
    const char* slash = std::strrchr(buffer, '/');
    *out = slash ? slash + 1 : buffer;
    if (stripExtension) {
        // Everything from the last dot goes, whatever follows it: a program called "tool-1.2" is
        // reported as "tool-1".
        size_t dot = out->rfind('.');
        if (dot != std::string::npos) out->resize(dot);
    }
    return true;
}

namespace {
std::string XdgFolder(const char* variable, const char* fallbackUnderHome) {
    const char* value = std::getenv(variable);
    // Only an absolute value is accepted; an unset, empty or relative one gives the fallback under
    // the home folder.
    if (value && value[0] == '/') return value;
    return JoinPath(GetHomeFolder(), fallbackUnderHome);
}
}  // namespace

bool GetShellFolderPath(int csidl, std::string* out) {
    if (!out) return false;
    out->clear();
    switch (csidl) {
    // The call without an argument is the platform's function; the overload below that takes a
    // string calls back into this one and would recurse.
    case kCsidlPersonal:
        *out = ::GetDocumentsFolder();
        break;
    case kCsidlLocalAppData:
        *out = XdgFolder("XDG_DATA_HOME", ".local/share");
        break;
    case kCsidlAppData:
        *out = XdgFolder("XDG_CONFIG_HOME", ".config");
        break;
    case kCsidlCommonAppData:
        *out = "/var/lib";
        break;
    default:
        return false;
    }
    StripTrailingSeparator(out);
    return !out->empty();
}

bool GetDocumentsFolder(std::string* out) {
    if (!out) return false;
    if (GetShellFolderPath(kCsidlPersonal, out)) return true;
    return GetProgramFolder(out);
}

bool GetTempFolder(std::string* out) {
    if (!out) return false;
    *out = GetTemporaryFolder();
    StripTrailingSeparator(out);
    // Success guarantees a non-empty text, which GetTempPathMb relies on when it looks at the last
    // character.
    return !out->empty();
}
