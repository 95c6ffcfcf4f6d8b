// Checks on names before they are opened, replaced or set aside.
#include "platform/os/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
