// The scheduled-run lock (flock) and the single-instance socket.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "platform/os/instance_socket.h"
#include "platform/os/run_lock.h"
#include "support/test_support.h"

namespace {

// lstat() does not follow links, so a symbolic link to a socket gives false, and so does a path
// where nothing exists.
bool IsSocket(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// A socket file that nobody accepts on, as an instance that was killed leaves it.
void MakeStaleSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the field is copied into the zeroed address, so the path is ended by a
    // NUL whatever its length.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing does not remove the file that bind() made, and listen() was never called, so the
    // path stays while a connect to it is refused.
    close(fd);
}

// Connects and sends raw bytes, as a foreign program might.
void SendRaw(const std::string& path, const std::string& bytes) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // On a listening Unix socket connect() returns once the connection is queued, before it is
    // accepted. That lets one thread send here and call Poll() afterwards.
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

}  // namespace

TEST(RunLock, SecondHolderIsRefusedUntilTheFirstLetsGo) {
    qntest::TempDir dir;
    const std::string path = dir.file("scheduled.lock");
    EXPECT_FALSE(IsRunLockHeld(path));
    // An flock belongs to the open file, not to the process, so two locks in the same process can
    // stand in for two programs.
    RunLock first, second;
    ASSERT_EQ(first.Acquire(path), RunLock::Result::kAcquired);
    EXPECT_TRUE(IsRunLockHeld(path));
    EXPECT_EQ(second.Acquire(path), RunLock::Result::kHeldElsewhere);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    first.Release();
    // Asking must not leave the lock taken: the Acquire() that follows would then be refused.
    EXPECT_FALSE(IsRunLockHeld(path));
    EXPECT_EQ(second.Acquire(path), RunLock::Result::kAcquired);
}

TEST(RunLock, GoesWithTheProcessThatHeldIt) {
    qntest::TempDir dir;
    const std::string path = dir.file("scheduled.lock");
    // The child reports through this pipe once it has tried the lock. Without it the parent could
    // call Acquire() first and take the lock itself.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        RunLock lock;
        const char c = lock.Acquire(path) == RunLock::Result::kAcquired ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        pause();  // killed while holding the lock: no release of its own
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    RunLock mine;
    EXPECT_EQ(mine.Acquire(path), RunLock::Result::kHeldElsewhere);
    kill(pid, SIGKILL);
    // kill() only sends the signal. Waiting until the child has ended makes sure its descriptors
    // are closed and the lock is gone before the next Acquire(); it also reaps the child.
    waitpid(pid, nullptr, 0);
    // The same object is used again, so a refused Acquire() must leave it fit for another try.
    EXPECT_EQ(mine.Acquire(path), RunLock::Result::kAcquired);
    close(ready[0]);
    close(ready[1]);
}

TEST(RunLock, RefusesWhatIsNotARegularFile) {
    qntest::TempDir dir;
    RunLock lock;
    EXPECT_EQ(lock.Acquire(dir.path()), RunLock::Result::kFailed);
    // The parent folder is not created for the lock, and the answer is kFailed, so a caller can
    // tell this from a lock held by another run.
    EXPECT_EQ(lock.Acquire(dir.file("missing/x.lock")), RunLock::Result::kFailed);
}

TEST(InstanceSocket, FirstListensSecondHandsOverTheCommand) {
    qntest::TempDir dir;
    const std::string path = dir.file("qn.sock");
    {
        InstanceListener first;
        ASSERT_EQ(first.ClaimOrHand(path, 371), InstanceListener::Claim::kFirst);
        ASSERT_TRUE(IsSocket(path));
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // The first instance's own 371 is not queued for itself; Poll() returns what others hand
        // over.
        EXPECT_TRUE(first.Poll().empty());
        InstanceListener second;
        // Both listeners live in one thread, so handing over has to finish before the first one
        // polls; waiting for its answer here would hang.
        EXPECT_EQ(second.ClaimOrHand(path, 371), InstanceListener::Claim::kHanded);
        EXPECT_FALSE(second.Listening());
        EXPECT_EQ(first.Poll(), std::vector<int>{371});
        EXPECT_TRUE(first.Poll().empty());
    }
    // Leaving the block destroyed the listener without a call to Close(), and the socket file must
    // be gone all the same.
    EXPECT_FALSE(qntest::FileExists(path));
}

TEST(InstanceSocket, StaleSocketIsReplaced) {
    qntest::TempDir dir;
    const std::string path = dir.file("qn.sock");
    MakeStaleSocket(path);
    ASSERT_TRUE(IsSocket(path));
    InstanceListener listener;
    EXPECT_EQ(listener.ClaimOrHand(path, 371), InstanceListener::Claim::kFirst);
    EXPECT_TRUE(listener.Listening());
    listener.Close();
    EXPECT_FALSE(qntest::FileExists(path));
}

TEST(InstanceSocket, NeverRemovesWhatIsNotASocket) {
    qntest::TempDir dir;
    const std::string path = dir.file("qn.sock");
    qntest::WriteFileBytes(path, "keep me");
    InstanceListener listener;
    // The refusal must come before anything is unlinked or written, which the unchanged bytes
    // below confirm.
    EXPECT_EQ(listener.ClaimOrHand(path, 371), InstanceListener::Claim::kFailed);
    EXPECT_EQ(qntest::ReadFileBytes(path), "keep me");
    // A path too long for a socket address is refused, not cut.
    EXPECT_EQ(listener.ClaimOrHand(dir.file(std::string(200, 'x')), 371), InstanceListener::Claim::kFailed);
}

TEST(InstanceSocket, ForeignLinesAreDropped) {
    qntest::TempDir dir;
    const std::string path = dir.file("qn.sock");
    InstanceListener listener;
    ASSERT_EQ(listener.ClaimOrHand(path, 371), InstanceListener::Claim::kFirst);
    // A command counts once its line is ended: "371" without a newline is dropped, while
    // "2\nextra" gives one command and loses the rest. 1234567890 would fit an int, so its refusal
    // is not a matter of overflow.
    const struct {
        const char* bytes;
        bool taken;
    } cases[] = {
        {"371\n", true}, {"371", false}, {"\n", false}, {"37a\n", false}, {"-1\n", false},
        {"1234567890\n", false}, {"99999999999999999999999999\n", false}, {"2\nextra", true},
    };
    for (const auto& c : cases) {
        SendRaw(path, c.bytes);
        // Polling after each sender keeps the cases apart, and shows that the listener still takes
        // commands after a dropped line.
        const std::vector<int> got = listener.Poll();
        EXPECT_EQ(got.size(), c.taken ? 1u : 0u) << c.bytes;
    }
}

TEST(InstanceSocket, PathFollowsTheRuntimeFolder) {
    qntest::PrivateHome home;
    const std::string runtime = home.root().file("run");
    mkdir(runtime.c_str(), 0700);
    EXPECT_EQ(InstanceSocketPath("/state"), runtime + "/qn-log-vazozaza.sock");
    // This folder is named but never made, so the variable being set is not enough: the path falls
    // back to the state folder passed in.
    setenv("XDG_RUNTIME_DIR", home.root().file("none").c_str(), 1);
    EXPECT_EQ(InstanceSocketPath("/state"), "/state/qn-log-vazozaza.sock");
    EXPECT_EQ(InstanceSocketPath(""), "");
    InstanceListener listener;
    EXPECT_EQ(listener.ClaimOrHand("", 371), InstanceListener::Claim::kFailed);
}
