// Checks on names before they are opened, replaced or set aside.
#include "platform/os/regular_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace {

const char* DescribeMode(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    return "not a regular file";
}

}  // namespace

FileNameKind InspectFileName(const std::string& path, std::string* what) {
    if (what) what->clear();
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return FileNameKind::kMissing;
    if (S_ISREG(st.st_mode)) return FileNameKind::kRegular;
    if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        if (::stat(path.c_str(), &target) != 0) {
            if (what) *what = "a dangling link";
            return FileNameKind::kNotRegular;
        }
        if (S_ISREG(target.st_mode)) return FileNameKind::kRegular;
        if (what) *what = std::string("a link to ") + DescribeMode(target.st_mode);
        return FileNameKind::kNotRegular;
    }
    if (what) *what = DescribeMode(st.st_mode);
    return FileNameKind::kNotRegular;
}

int OpenRegularFile(const std::string& path, int flags, int mode) {
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

bool ResolveWriteTarget(const std::string& path, std::string* target) {
    switch (InspectFileName(path)) {
    case FileNameKind::kMissing: *target = path; return true;
    case FileNameKind::kNotRegular: return false;
    case FileNameKind::kRegular: break;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        *target = path;
        return true;
    }
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return false;
    *target = real;
    std::free(real);
    return InspectFileName(*target) == FileNameKind::kRegular;
}

int CreateSiblingTempFile(const std::string& path, std::string* tempPath) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string name = folder + "/." + base + ".XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd >= 0) *tempPath = name;
    return fd;
}

int OpenFolderOf(const std::string& path, std::string* name) {
    const size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name->empty()) {
        errno = EINVAL;
        return -1;
    }
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int CreateSiblingTempFileAt(int folderFd, const std::string& name, std::string* tempName) {
    // mkstemp's letters and tries, with the name looked up in the open folder.
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local uint64_t state = 0;
    if (state == 0) {
        timespec t{};
        ::clock_gettime(CLOCK_REALTIME, &t);
        state = (static_cast<uint64_t>(t.tv_nsec) << 20) ^ static_cast<uint64_t>(t.tv_sec) ^
                (static_cast<uint64_t>(::getpid()) << 40) ^ reinterpret_cast<uintptr_t>(&state);
        state |= 1;
    }
    std::string candidate = "." + name + ".XXXXXX";
    const size_t at = candidate.size() - 6;
    for (int attempt = 0; attempt < 238328; ++attempt) {
        // xorshift: enough to spread the names; O_EXCL decides.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        uint64_t bits = state;
        for (size_t i = 0; i < 6; ++i, bits /= 62) candidate[at + i] = kLetters[bits % 62];
        const int fd = ::openat(folderFd, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *tempName = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

std::vector<std::string> RemoveStaleSiblingTemps(const std::string& filePath) {
    std::vector<std::string> removed;
    std::string path;
    if (filePath.empty() || !ResolveWriteTarget(filePath, &path)) return removed;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const std::string prefix = "." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return removed;
    std::vector<std::string> candidates;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        bool pattern = true;
        for (size_t i = prefix.size(); i < name.size(); ++i)
            pattern = pattern && std::isalnum(static_cast<unsigned char>(name[i]));
        if (pattern) candidates.push_back(folder + "/" + name);
    }
    ::closedir(dir);
    if (candidates.empty()) return removed;
    // The files this process holds open, by identity.
    std::vector<std::pair<dev_t, ino_t>> open;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* e = ::readdir(fds)) {
            struct stat st {};
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            if (e->d_name[0] != '.' && ::stat(link.c_str(), &st) == 0) open.emplace_back(st.st_dev, st.st_ino);
        }
        ::closedir(fds);
    }
    const time_t limit = ::time(nullptr) - 60;
    for (const std::string& candidate : candidates) {
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            st.st_mtime > limit)
            continue;
        bool inUse = false;
        for (const auto& id : open) inUse = inUse || (id.first == st.st_dev && id.second == st.st_ino);
        if (inUse) continue;
        if (::unlink(candidate.c_str()) == 0) removed.push_back(candidate);
    }
    return removed;
}

mode_t NewFileMode() {
    // The kernel reports the umask in the process's status (Linux 4.7 and later).
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(0666 & ~mask & 0777);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}
