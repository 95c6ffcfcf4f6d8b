// The instance socket and the run lock against other users and planted links: a runtime folder
// others may enter is not used, a listener of another user gets no command, and the lock file is
// never opened through a symbolic link.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/os/instance_socket.h"
#include "platform/os/run_lock.h"
#include "support/test_support.h"

namespace {

// A listener at `path` that accepts and keeps what it is sent, as a socket another program put
// there would. Listens in this process; gives the descriptor.
int Listen(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TEST(HostileFiles, ARuntimeFolderOthersMayEnterOrOwnIsNotUsed) {
    qntest::PrivateHome home;
    const std::string runtime = home.root().file("run");
    mkdir(runtime.c_str(), 0700);  // the private home may have made it
    ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(InstanceSocketPath("/state"), runtime + "/qn-log-vazozaza.sock");
    struct Case {
        mode_t mode;
        uid_t owner;  // -1: this user
    };
    for (const Case c : {Case{0755, static_cast<uid_t>(-1)}, Case{0777, static_cast<uid_t>(-1)},
                         Case{0710, static_cast<uid_t>(-1)}, Case{0700, 65534}}) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(chmod(runtime.c_str(), c.mode), 0);
        if (c.owner != static_cast<uid_t>(-1)) {
            if (geteuid() != 0) continue;  // only root can give a folder away
            ASSERT_EQ(chown(runtime.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        }
        EXPECT_EQ(InstanceSocketPath("/state"), "/state/qn-log-vazozaza.sock");
        if (c.owner != static_cast<uid_t>(-1)) {
            ASSERT_EQ(chown(runtime.c_str(), geteuid(), static_cast<gid_t>(-1)), 0);
        }
    }
    // A link to a good folder is no folder of ours either.
    ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
    const std::string link = home.root().file("run-link");
    ASSERT_EQ(symlink(runtime.c_str(), link.c_str()), 0);
    setenv("XDG_RUNTIME_DIR", link.c_str(), 1);
    EXPECT_EQ(InstanceSocketPath("/state"), "/state/qn-log-vazozaza.sock");
}

TEST(HostileFiles, AListenerOfAnotherUserGetsNoCommand) {
    if (geteuid() != 0) GTEST_SKIP() << "needs a second user: runs as root";
    qntest::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const std::string path = dir.file("qn-log-vazozaza.sock");
    int ready[2], got[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(got), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Another user's program listening under our name.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
        const int fd = Listen(path);
        const char c = fd >= 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        if (fd < 0) _exit(1);
        const int connection = accept(fd, nullptr, nullptr);
        char buffer[16] = {};
        const ssize_t n = connection >= 0 ? read(connection, buffer, sizeof buffer) : -1;
        (void)!write(got[1], buffer, n > 0 ? static_cast<size_t>(n) : 0);
        _exit(0);
    }
    close(got[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    InstanceListener listener;
    EXPECT_EQ(listener.ClaimOrHand(path, 371), InstanceListener::Claim::kFailed);
    EXPECT_FALSE(listener.Listening());
    char buffer[16] = {};
    EXPECT_EQ(read(got[0], buffer, sizeof buffer), 0) << buffer;  // nothing was sent
    int status = 0;
    waitpid(pid, &status, 0);
    close(ready[0]);
    close(ready[1]);
    close(got[0]);
}

TEST(HostileFiles, TheLockIsNeverOpenedThroughALink) {
    qntest::TempDir dir;
    const std::string target = dir.file("elsewhere");
    const std::string path = dir.file("scheduled.lock");
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    RunLock lock;
    EXPECT_EQ(lock.Acquire(path), RunLock::Result::kFailed);
    struct stat st {};
    EXPECT_NE(lstat(target.c_str(), &st), 0);  // nothing made through the link
    // A link to an existing file is refused too, and the file is left as it is.
    qntest::WriteFileBytes(target, "keep");
    EXPECT_EQ(lock.Acquire(path), RunLock::Result::kFailed);
    EXPECT_FALSE(IsRunLockHeld(path));
    EXPECT_EQ(qntest::ReadFileBytes(target), "keep");
}
