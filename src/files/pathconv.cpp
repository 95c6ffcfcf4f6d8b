// The pass-through wrappers over the system's file calls.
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

// Passes UTF-8 paths to the system's file calls and reports failure in the form each call
// promises: -1 or false, a length of 0, or a small error number. Most functions are a single call
// with a null check. Moving is the exception: it tries a rename that refuses to replace, then a
// check followed by a rename, and across file systems a copy followed by a delete.
// MovePathNoReplace turns the errno left by a failed move into a system error number.
int CreateFileMb(const char* path, int openFlags, mode_t mode) {
    if (!path) {
        errno = EFAULT;
        return -1;
    }
    return open(path, openFlags | O_CLOEXEC, mode);
}

// A null path gives false here and in the next two without setting errno, unlike CreateFileMb and
// MoveFileMb, which set EFAULT.
bool DeleteFileMb(const char* path) { return path && unlink(path) == 0; }
bool RemoveDirectoryMb(const char* path) { return path && rmdir(path) == 0; }
bool CreateDirectoryMb(const char* path, mode_t mode) { return path && mkdir(path, mode) == 0; }

namespace {

bool CopyFileContents(const char* from, const char* to) {
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    fstat(in, &st);
    // O_EXCL keeps the no-replace rule of MoveFileMb: an existing target fails with EEXIST and is
    // left alone.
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
        // A write may take fewer bytes than offered: if 40000 of 65536 go out, the next round
        // offers the remaining 25536.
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
    // Some file systems report a failed write only at close; ignoring it would let MoveFileMb
    // delete the source.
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
        // lstat does not follow links, so a dangling symbolic link also counts as an existing
        // target.
        if (lstat(to, &st) == 0) {
            errno = EEXIST;
            return false;
        }
        return rename(from, to) == 0;
    }
    if (errno == EXDEV) {
        struct stat st;
        if (lstat(from, &st) != 0) return false;
        // Only regular files are copied; a folder or symbolic link keeps the EXDEV failure.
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
    // Too small or no buffer: nothing is written and the size needed, terminator included, is
    // returned. For "/tmp/" a size of 6 copies and returns 5, while a size of 5 returns 6.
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
    // The full length is returned even when the copy was cut, so a result of size or more means
    // truncation.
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
