// The exclusive run lock over flock.
#include "platform/os/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/regular_file.h"

RunLock::~RunLock() { Release(); }

RunLock::Result RunLock::Acquire(const std::string& path) {
    Release();
    // Never through a symbolic link: the lock file is ours, in our own folder.
    const int fd = OpenRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0) return Result::kFailed;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? Result::kHeldElsewhere : Result::kFailed;
    }
    fd_ = fd;
    return Result::kAcquired;
}

void RunLock::Release() {
    if (fd_ < 0) return;
    close(fd_);  // closing the only descriptor of the open file drops the lock
    fd_ = -1;
}

bool IsRunLockHeld(const std::string& path) {
    const int fd = OpenRegularFile(path, O_RDONLY | O_NOFOLLOW);
    if (fd < 0) return false;
    bool held = false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        held = errno == EWOULDBLOCK;
    } else {
        flock(fd, LOCK_UN);
    }
    close(fd);
    return held;
}
