// INI settings files: reading values and name lists, and updating one key or section while
// keeping every other line of the file as it was.
#include "platform/os/profile.h"

#include "platform/os/regular_file.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A settings file is small; anything larger than this is not one we read.
constexpr size_t kMaxProfileBytes = 16u << 20;

ProfileReadHook gReadHook = nullptr;

// Reads a settings file that is a regular file (a FIFO or device is never opened in a way that
// could block or consume it) of at most kMaxProfileBytes.
ProfileFileState ReadWholeFile(const char* path, std::string* out, std::string* why) {
    out->clear();
    if (why) why->clear();
    if (!path || !*path) return ProfileFileState::kMissing;
    std::string what;
    switch (InspectFileName(path, &what)) {
    case FileNameKind::kMissing: return ProfileFileState::kMissing;
    case FileNameKind::kNotRegular:
        if (why) *why = what;
        return ProfileFileState::kRefused;
    case FileNameKind::kRegular: break;
    }
    int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) {
        if (errno == ENOENT) return ProfileFileState::kMissing;
        if (why) *why = errno == EINVAL ? "not a regular file" : strerror(errno);
        return errno == EINVAL ? ProfileFileState::kRefused : ProfileFileState::kUnreadable;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) > kMaxProfileBytes) {
        close(fd);
        if (why) *why = "larger than 16 MB";
        return ProfileFileState::kRefused;
    }
    if (gReadHook) gReadHook(path);
    char chunk[65536];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (why) *why = strerror(errno);
            close(fd);
            return ProfileFileState::kUnreadable;
        }
        if (n == 0) break;
        if (out->size() + static_cast<size_t>(n) > kMaxProfileBytes) {
            // It grew while being read.
            close(fd);
            out->clear();
            if (why) *why = "larger than 16 MB";
            return ProfileFileState::kRefused;
        }
        out->append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    return ProfileFileState::kReadable;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// One line of the file with what it means.
struct Line {
    enum Kind { kOther, kSection, kKey } kind = kOther;
    std::string text;       // without its line end
    std::string_view name;  // section or key name (into text)
    std::string_view value; // key value, trimmed (into text)
};

struct Profile {
    std::vector<Line> lines;
    bool crlf = false;
    bool endsWithNewline = true;
    bool bom = false;  // a UTF-8 byte-order mark in front, kept when the file is written back
};

void Classify(Line* line) {
    std::string_view t = Trim(line->text);
    line->kind = Line::kOther;
    if (t.empty() || t.front() == ';' || t.front() == '#') return;
    if (t.front() == '[') {
        size_t close = t.find(']');
        std::string_view name = t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
        line->kind = Line::kSection;
        line->name = Trim(name);
        return;
    }
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return;
    line->kind = Line::kKey;
    line->name = Trim(t.substr(0, eq));
    line->value = Trim(t.substr(eq + 1));
}

void Parse(const std::string& input, Profile* p) {
    p->lines.clear();
    p->bom = input.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const std::string bytes = p->bom ? input.substr(3) : input;
    p->crlf = bytes.find("\r\n") != std::string::npos;
    p->endsWithNewline = bytes.empty() || bytes.back() == '\n';
    size_t start = 0;
    while (start < bytes.size()) {
        size_t nl = bytes.find('\n', start);
        size_t end = nl == std::string::npos ? bytes.size() : nl;
        size_t textEnd = end;
        if (textEnd > start && bytes[textEnd - 1] == '\r') --textEnd;
        p->lines.emplace_back();
        p->lines.back().text.assign(bytes, start, textEnd - start);
        start = nl == std::string::npos ? bytes.size() : nl + 1;
    }
    for (Line& l : p->lines) Classify(&l);
}

// Index of the first line of the named section, or -1.
long FindSection(const Profile& p, std::string_view section) {
    for (size_t i = 0; i < p.lines.size(); ++i)
        if (p.lines[i].kind == Line::kSection && SameName(p.lines[i].name, section)) return static_cast<long>(i);
    return -1;
}

// One past the last line belonging to the section that starts at `header`.
size_t SectionEnd(const Profile& p, long header) {
    size_t i = static_cast<size_t>(header) + 1;
    while (i < p.lines.size() && p.lines[i].kind != Line::kSection) ++i;
    return i;
}

long FindKey(const Profile& p, long header, std::string_view key) {
    size_t end = SectionEnd(p, header);
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i)
        if (p.lines[i].kind == Line::kKey && SameName(p.lines[i].name, key)) return static_cast<long>(i);
    return -1;
}

// The last settings file read, parsed, kept until its identity, size or modification time
// changes or we write it ourselves: start-up asks for many keys, and re-reading a large file for
// each of them made start-up take seconds.
struct CachedProfile {
    bool valid = false;
    std::string path;
    struct stat st{};
    struct timespec readAt{};  // when it was read
    ProfileFileState state = ProfileFileState::kMissing;
    std::string why;
    Profile profile;  // parsed in place: its lines hold views into their own texts
};

// Kept to the very end: settings are still read by destructors that run at exit.
std::mutex& CacheLock() {
    static std::mutex* lock = new std::mutex();
    return *lock;
}
CachedProfile& Cache() {
    static CachedProfile* cache = new CachedProfile();
    return *cache;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mode == b.st_mode &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// File times advance in clock ticks of a few milliseconds: a file modified less than this before
// it was read could be modified again with the same time and size, so such a copy is not trusted.
constexpr int64_t kTimestampSlackNs = 50 * 1000 * 1000;

int64_t Nanoseconds(const struct timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

bool ModifiedWellBefore(const struct stat& st, const struct timespec& readAt) {
    return Nanoseconds(st.st_mtim) + kTimestampSlackNs < Nanoseconds(readAt);
}

// The parsed file; call with CacheLock() held. Null when the file is missing, refused or unreadable.
const Profile* LoadProfile(const char* path) {
    CachedProfile& cache = Cache();
    if (!path || !*path) return nullptr;
    struct stat st{};
    if (::stat(path, &st) != 0) {
        // Missing, or a dangling link: looked at again on every use, which costs one lstat.
        std::string why;
        std::string ignored;
        cache.valid = false;
        cache.path = path;
        cache.state = ReadWholeFile(path, &ignored, &why);
        cache.why = why;
        return nullptr;
    }
    if (!(cache.valid && cache.path == path && SameFile(cache.st, st) && ModifiedWellBefore(st, cache.readAt))) {
        std::string bytes;
        cache.valid = false;
        cache.path = path;
        cache.st = st;
        clock_gettime(CLOCK_REALTIME, &cache.readAt);
        cache.profile = Profile{};
        cache.state = ReadWholeFile(path, &bytes, &cache.why);
        if (cache.state == ProfileFileState::kReadable) Parse(bytes, &cache.profile);
        cache.valid = true;
    }
    return cache.state == ProfileFileState::kReadable ? &cache.profile : nullptr;
}

void ForgetCachedProfile() {
    std::lock_guard<std::mutex> lock(CacheLock());
    CachedProfile& cache = Cache();
    cache.valid = false;
    cache.profile = Profile{};
}

bool LookUp(const char* section, const char* key, const char* path, std::string* value) {
    if (!section || !key) return false;
    std::lock_guard<std::mutex> lock(CacheLock());
    const Profile* loaded = LoadProfile(path);
    if (!loaded) return false;
    const Profile& p = *loaded;
    long s = FindSection(p, Trim(section));
    if (s < 0) return false;
    long k = FindKey(p, s, Trim(key));
    if (k < 0) return false;
    value->assign(p.lines[static_cast<size_t>(k)].value);
    return true;
}

uint32_t CopyOut(std::string_view text, char* dest, uint32_t size) {
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    if (n) memcpy(dest, text.data(), n);
    dest[n] = '\0';
    return static_cast<uint32_t>(n);
}

// Writes a list of zero-terminated names ended by a second zero; cut lists give size - 2.
uint32_t CopyList(const std::vector<std::string>& names, char* dest, uint32_t size) {
    if (size < 2) {
        dest[0] = '\0';
        return 0;
    }
    size_t pos = 0;
    for (const std::string& name : names) {
        if (pos + name.size() + 1 > size - 1) {
            size_t room = size - 1 - pos;  // at least 1 since pos <= size - 2
            if (room > 0) {
                memcpy(dest + pos, name.data(), room - 1);
                dest[pos + room - 1] = '\0';
            }
            dest[size - 1] = '\0';
            return size - 2;
        }
        memcpy(dest + pos, name.data(), name.size());
        pos += name.size();
        dest[pos++] = '\0';
    }
    dest[pos] = '\0';
    return static_cast<uint32_t>(pos == 0 ? 0 : pos);
}

// Writes the file through a temporary file in the same folder, synced, renamed over the old one
// and the folder synced, so that a crash leaves either the old or the new file. A symbolic link
// to a settings file stays a link: the file it names is replaced.
bool WriteAtomically(const std::string& target, const std::string& bytes) {
    return ReplaceFileContents(target, bytes.data(), bytes.size()) == 0;
}

// A key the reader could never find again: empty, a section header or comment at the start of a
// line, or holding the separator or a line break.
bool IsWritableKey(std::string_view k) {
    if (k.empty() || k.front() == '[' || k.front() == ';' || k.front() == '#') return false;
    return k.find_first_of("=\r\n") == std::string_view::npos;
}

std::string Serialise(const Profile& p) {
    const char* eol = p.crlf ? "\r\n" : "\n";
    std::string out = p.bom ? "\xEF\xBB\xBF" : "";
    for (size_t i = 0; i < p.lines.size(); ++i) {
        out += p.lines[i].text;
        if (i + 1 < p.lines.size() || p.endsWithNewline) out += eol;
    }
    return out;
}

}  // namespace

int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* path) {
    std::string value;
    if (!LookUp(section, key, path, &value)) return defaultValue;
    const char* s = value.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    // Accumulate in 64 bits and wrap to 32 as the platform's reader does with long numbers.
    uint64_t acc = 0;
    while (*s >= '0' && *s <= '9') {
        acc = acc * 10 + static_cast<uint64_t>(*s - '0');
        acc &= 0xFFFFFFFFull;
        ++s;
    }
    uint32_t v = static_cast<uint32_t>(acc);
    if (negative) v = 0u - v;
    return static_cast<int>(v);
}

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                 char* dest, uint32_t size, const char* path) {
    if (!dest || size == 0) return 0;
    if (!section || !key) {
        std::vector<std::string> names;
        std::lock_guard<std::mutex> lock(CacheLock());
        if (const Profile* loaded = LoadProfile(path)) {
            const Profile& p = *loaded;
            if (!section) {
                for (const Line& l : p.lines)
                    if (l.kind == Line::kSection) names.emplace_back(l.name);
            } else {
                long s = FindSection(p, Trim(section));
                if (s >= 0) {
                    size_t end = SectionEnd(p, s);
                    for (size_t i = static_cast<size_t>(s) + 1; i < end; ++i)
                        if (p.lines[i].kind == Line::kKey) names.emplace_back(p.lines[i].name);
                }
            }
        }
        return CopyList(names, dest, size);
    }
    std::string value;
    if (LookUp(section, key, path, &value)) {
        std::string_view v(value);
        if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
            v = v.substr(1, v.size() - 2);
        return CopyOut(v, dest, size);
    }
    std::string_view def = defaultValue ? std::string_view(defaultValue) : std::string_view();
    while (!def.empty() && (def.back() == ' ' || def.back() == '\t')) def.remove_suffix(1);
    return CopyOut(def, dest, size);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path) {
    if (!section || !path || !*path) return false;
    if (key && !IsWritableKey(Trim(key))) return false;
    // Never written over: FIFOs, devices, folders, dangling links and links to any of them.
    std::string target;
    if (!ResolveWriteTarget(path, &target)) return false;
    std::string bytes;
    ProfileFileState state = ReadWholeFile(target.c_str(), &bytes, nullptr);
    if (state != ProfileFileState::kReadable) {
        if (state != ProfileFileState::kMissing) return false;  // there but unreadable or refused
        if (!key || !value) return true;                        // nothing to remove from a missing file
    }
    Profile p;
    Parse(bytes, &p);
    std::string_view sec = Trim(section);
    long s = FindSection(p, sec);
    if (!key) {
        if (s < 0) return true;
        size_t end = SectionEnd(p, s);
        p.lines.erase(p.lines.begin() + s, p.lines.begin() + static_cast<long>(end));
    } else {
        std::string_view k = Trim(key);
        std::string newText;
        if (value) {
            std::string_view v(value);
            if (v.find('\n') != std::string_view::npos || v.find('\r') != std::string_view::npos) return false;
            newText = std::string(k) + "=" + std::string(v);
        }
        if (s < 0) {
            if (!value) return true;
            if (sec.find(']') != std::string_view::npos || sec.find('\n') != std::string_view::npos) return false;
            if (!p.lines.empty() && !Trim(p.lines.back().text).empty()) p.lines.emplace_back();
            Line header;
            header.text = "[" + std::string(sec) + "]";
            p.lines.push_back(header);
            Line entry;
            entry.text = newText;
            p.lines.push_back(entry);
            p.endsWithNewline = true;
        } else {
            long found = FindKey(p, s, k);
            if (found >= 0) {
                if (value) p.lines[static_cast<size_t>(found)].text = newText;
                else p.lines.erase(p.lines.begin() + found);
            } else if (value) {
                // After the section's last non-blank line, so blank separators stay between sections.
                size_t end = SectionEnd(p, s);
                size_t at = end;
                while (at > static_cast<size_t>(s) + 1 && Trim(p.lines[at - 1].text).empty()) --at;
                Line entry;
                entry.text = newText;
                p.lines.insert(p.lines.begin() + static_cast<long>(at), entry);
                if (at == p.lines.size() - 1) p.endsWithNewline = true;
            }
        }
    }
    bool written = WriteAtomically(target, Serialise(p));
    ForgetCachedProfile();
    return written;
}

ProfileFileState InspectProfileFile(const char* path, std::string* why) {
    std::lock_guard<std::mutex> lock(CacheLock());
    LoadProfile(path);
    if (why) *why = Cache().why;
    return Cache().state;
}

ProfileReadHook SetProfileReadHook(ProfileReadHook hook) {
    ProfileReadHook previous = gReadHook;
    gReadHook = hook;
    return previous;
}
