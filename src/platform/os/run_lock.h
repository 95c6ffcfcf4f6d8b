// An exclusive lock on a file for as long as a process holds it (flock), so that two unattended runs
// never overlap; the kernel drops it with the process, however the process ends.
#pragma once
#include <string>

class RunLock {
public:
    enum class Result { kAcquired, kHeldElsewhere, kFailed };

    RunLock() = default;
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Creates the file (mode 0600) when missing and takes the lock without waiting. A regular file
    // only; the descriptor is closed on exec, so that programs started from here never inherit it.
    Result Acquire(const std::string& path);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// True when another open of the file holds its lock now (a missing file is not locked).
bool IsRunLockHeld(const std::string& path);
