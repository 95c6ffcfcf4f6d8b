// The instance socket: connect-or-listen over an AF_UNIX stream socket.
#include "platform/os/instance_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/folders.h"

namespace {

constexpr const char* kSocketName = "qn-log-vazozaza.sock";
// A second instance's line is a few digits; more is not one of ours.
constexpr size_t kMaxLine = 15;

bool MakeAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size());
    return true;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads one short line from an accepted connection, waiting at most a moment for it.
bool ReadCommand(int fd, int* command) {
    std::string line;
    char buffer[kMaxLine + 1];
    while (line.size() <= kMaxLine) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 200);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        line.append(buffer, static_cast<size_t>(n));
        if (line.find('\n') != std::string::npos) break;
    }
    const size_t end = line.find('\n');
    if (end == std::string::npos || end == 0 || end > 9) return false;
    int value = 0;
    for (size_t i = 0; i < end; ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
        value = value * 10 + (line[i] - '0');
    }
    *command = value;
    return true;
}

// The user at the other end of a connected socket is this process's user.
bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer && peer.uid == geteuid();
}

}  // namespace

std::string InstanceSocketPath(const std::string& fallbackFolder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    // Only a runtime folder of this user that nobody else may enter: in any other, another user
    // could have put a socket of their own under our name.
    if (runtime && runtime[0] == '/' && lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 0777) == 0700) {
        return JoinPath(runtime, kSocketName);
    }
    return fallbackFolder.empty() ? std::string() : JoinPath(fallbackFolder, kSocketName);
}

InstanceListener::~InstanceListener() { Close(); }

InstanceListener::Claim InstanceListener::ClaimOrHand(const std::string& path, int command) {
    Close();
    sockaddr_un address;
    if (!MakeAddress(path, &address)) return Claim::kFailed;
    const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0) return Claim::kFailed;
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // The command goes to an instance of this user only; a listener of another user is no
        // instance of ours, and the start goes on alone.
        if (!PeerIsThisUser(client)) {
            close(client);
            return Claim::kFailed;
        }
        const bool sent = WriteAll(client, std::to_string(command) + "\n");
        close(client);
        if (sent) return Claim::kHanded;
        return Claim::kFailed;
    }
    const int error = errno;
    close(client);
    if (error == ECONNREFUSED) {
        // Only a socket file is ours to clear away.
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return Claim::kFailed;
        if (unlink(path.c_str()) != 0) return Claim::kFailed;
    } else if (error != ENOENT) {
        return Claim::kFailed;
    }
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server < 0) return Claim::kFailed;
    // The socket file is made with the mode the umask leaves: nobody else may connect.
    const mode_t previous = umask(0177);
    const int bound = bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
    umask(previous);
    struct stat st;
    if (bound != 0 || listen(server, 8) != 0 || lstat(path.c_str(), &st) != 0) {
        if (bound == 0) unlink(path.c_str());
        close(server);
        return Claim::kFailed;
    }
    fd_ = server;
    path_ = path;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return Claim::kFirst;
}

std::vector<int> InstanceListener::Poll() {
    std::vector<int> commands;
    if (fd_ < 0) return commands;
    for (int accepted = 0; accepted < 16; ++accepted) {
        const int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) break;
        int command = 0;
        if (PeerIsThisUser(connection) && ReadCommand(connection, &command)) commands.push_back(command);
        close(connection);
    }
    return commands;
}

void InstanceListener::Close() {
    if (fd_ < 0) return;
    close(fd_);
    fd_ = -1;
    // Another instance may have taken the name since; only our own socket file goes.
    struct stat st;
    if (lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) unlink(path_.c_str());
    path_.clear();
}
