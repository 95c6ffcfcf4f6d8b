// Path text conversion (UTF-8 and UTF-16) and the pass-through wrappers over the system's file
// calls.
#include "files/pathconv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "files/drives.h"
#include "files/folderlist.h"
#include "files/fs_internal.h"
#include "files/fserrors.h"
#include "files/pathutil.h"

namespace {

// Decodes one UTF-8 character; invalid bytes become U+FFFD and count one byte.
char32_t DecodeUtf8(const unsigned char* s, size_t n, size_t* used) {
    unsigned char c = s[0];
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || len > n) {
        *used = 1;
        return c < 0x80 ? c : 0xFFFD;
    }
    char32_t v = len == 1 ? c : c & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            *used = 1;
            return 0xFFFD;
        }
        v = (v << 6) | (s[i] & 0x3F);
    }
    *used = len;
    return v;
}

size_t EncodeUtf8(char32_t v, char* out) {
    if (v < 0x80) {
        out[0] = static_cast<char>(v);
        return 1;
    }
    if (v < 0x800) {
        out[0] = static_cast<char>(0xC0 | (v >> 6));
        out[1] = static_cast<char>(0x80 | (v & 0x3F));
        return 2;
    }
    if (v < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (v >> 12));
        out[1] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (v & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (v >> 18));
    out[1] = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (v & 0x3F));
    return 4;
}

}  // namespace

size_t ConvertPathText(const void* source, size_t sourceBytes, void* destination, size_t capacity, int direction) {
    if (!source || !destination) return 0;
    size_t written = 0;
    if (direction == kPathToWide) {
        const unsigned char* s = static_cast<const unsigned char*>(source);
        char16_t* out = static_cast<char16_t*>(destination);
        size_t units = capacity / 2;
        size_t i = 0;
        while (i < sourceBytes) {
            size_t used = 1;
            char32_t v = DecodeUtf8(s + i, sourceBytes - i, &used);
            size_t need = v >= 0x10000 ? 2 : 1;
            if (written + need > units) break;
            if (need == 2) {
                v -= 0x10000;
                out[written++] = static_cast<char16_t>(0xD800 + (v >> 10));
                out[written++] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
            } else {
                out[written++] = static_cast<char16_t>(v);
            }
            i += used;
        }
        return written * 2;
    }
    const char16_t* s = static_cast<const char16_t*>(source);
    size_t units = sourceBytes / 2;
    char* out = static_cast<char*>(destination);
    for (size_t i = 0; i < units; ++i) {
        char32_t v = s[i];
        if (v >= 0xD800 && v < 0xDC00 && i + 1 < units && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            v = 0x10000 + ((v - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (v >= 0xD800 && v < 0xE000) {
            v = 0xFFFD;
        }
        char tmp[4];
        size_t n = EncodeUtf8(v, tmp);
        if (written + n > capacity) break;
        std::memcpy(out + written, tmp, n);
        written += n;
    }
    return written;
}

size_t PathToWide(const char* text, char16_t* wide, size_t capacityBytes) {
    if (!wide) return 0;
    if (!text) {
        std::memset(wide, 0, capacityBytes);
        return 0;
    }
    size_t n = ConvertPathText(text, std::strlen(text), wide, capacityBytes >= 2 ? capacityBytes - 2 : 0, kPathToWide);
    if (capacityBytes >= 2) wide[n / 2] = 0;
    return n;
}

size_t PathFromWide(const char16_t* wide, char* buffer, size_t length) {
    if (!wide) return 0;
    if (!buffer) length = 0;
    size_t units = 0;
    while (wide[units]) ++units;
    std::string scratch(units * 3 + 4, '\0');
    size_t n = ConvertPathText(wide, units * 2, scratch.data(), scratch.size(), kPathFromWide);
    if (n < length) {
        std::memcpy(buffer, scratch.data(), n);
        buffer[n] = 0;
    } else if (length != 0) {
        size_t m = ConvertPathText(wide, units * 2, buffer, length - 1, kPathFromWide);
        buffer[m] = 0;
    }
    return n;
}

int CreateFileMb(const char* path, int openFlags, mode_t mode) {
    if (!path) {
        errno = EFAULT;
        return -1;
    }
    return open(path, openFlags | O_CLOEXEC, mode);
}

bool DeleteFileMb(const char* path) { return path && unlink(path) == 0; }
bool RemoveDirectoryMb(const char* path) { return path && rmdir(path) == 0; }
bool CreateDirectoryMb(const char* path, mode_t mode) { return path && mkdir(path, mode) == 0; }

namespace {

bool CopyFileContents(const char* from, const char* to) {
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    fstat(in, &st);
    int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        int e = errno;
        close(in);
        errno = e;
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    int e = errno;
    close(in);
    if (close(out) != 0) ok = false;
    if (!ok) {
        unlink(to);
        errno = e ? e : EIO;
    }
    return ok;
}

}  // namespace

bool MoveFileMb(const char* from, const char* to) {
    if (!from || !to) {
        errno = EFAULT;
        return false;
    }
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno == EINVAL || errno == ENOSYS) {
        // The file system cannot refuse to replace: check first.
        struct stat st;
        if (lstat(to, &st) == 0) {
            errno = EEXIST;
            return false;
        }
        return rename(from, to) == 0;
    }
    if (errno == EXDEV) {
        struct stat st;
        if (lstat(from, &st) != 0) return false;
        if (!S_ISREG(st.st_mode)) {
            errno = EXDEV;
            return false;
        }
        if (!CopyFileContents(from, to)) return false;
        return unlink(from) == 0;
    }
    return false;
}

uint32_t MovePathNoReplace(const char* from, const char* to) {
    return MoveFileMb(from, to) ? 0 : SystemErrorFromErrno(errno);
}

size_t GetModuleFileNameMb(char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return 0;
    size_t m = std::min(static_cast<size_t>(n), size - 1);
    std::memcpy(buffer, path, m);
    buffer[m] = 0;
    return m;
}

size_t GetTempPathMb(size_t size, char* buffer) {
    std::string folder;
    if (!GetTempFolder(&folder)) return 0;
    if (folder.back() != '/') folder.push_back('/');
    if (!buffer || folder.size() >= size) return folder.size() + 1;
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return folder.size();
}

uint32_t GetFileAttributesMb(const char* path) {
    FolderEntry entry;
    if (!path || StatEntry(path, &entry) != 0) return 0xFFFFFFFFu;
    return entry.attributes;
}

size_t GetShortPathNameMb(const char* path, char* buffer, size_t size) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return 0;
    size_t n = std::strlen(path);
    if (buffer && size > 0) {
        size_t m = std::min(n, size - 1);
        std::memcpy(buffer, path, m);
        buffer[m] = 0;
    }
    return n;
}

int32_t GetDriveTypeMb(const char* root) {
    int16_t drive = 0;
    if (DriveNumberFromPath(root, &drive) != 0) return kDriveAbsent;
    return GetDriveKind(drive);
}

intptr_t ShellExecuteMb(const char*, const char* file, const char* parameters, const char*) {
    StatusCode e = ShellOpenFile(file, parameters);
    if (e == 0) return 42;
    switch (e) {
    case kFsNotFound:
        return 2;
    case kFsAccessDenied:
        return 5;
    case kFsNoMemory:
        return 8;
    default:
        return 31;
    }
}
