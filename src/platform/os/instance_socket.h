// The single running interactive instance: the first start listens on a UNIX socket; a later start
// connects, hands over a command line ("371\n") and ends. A socket file nobody accepts on is left
// over from an instance that ended without removing it.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

// $XDG_RUNTIME_DIR/qn-log-vazozaza.sock when that variable names a folder of this user with mode
// 0700, else the name in `fallbackFolder` ("" when that is empty too: no single-instance test).
// Commands pass only between processes of the same user (the peer's credentials are checked).
std::string InstanceSocketPath(const std::string& fallbackFolder);

class InstanceListener {
public:
    enum class Claim {
        kFirst,    // this process listens now
        kHanded,   // another instance took the command
        kFailed,   // neither (no socket could be made); the start goes on alone
    };

    InstanceListener() = default;
    ~InstanceListener();  // stops listening and removes the socket file
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    // Hands `command` to an instance listening at `path`, or, when none accepts, removes a stale
    // socket file there and listens on it (mode 0600). Something other than a socket at the path
    // is never removed: kFailed.
    Claim ClaimOrHand(const std::string& path, int command);
    bool Listening() const { return fd_ >= 0; }
    // Reads the commands of the instances that connected since the last call, without waiting.
    // Each connection sends one decimal number and a newline; anything else is dropped.
    std::vector<int> Poll();
    void Close();

private:
    int fd_ = -1;
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};
