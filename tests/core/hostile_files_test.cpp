// Log files and folders against the readers: lines of NUL runs of any length, files and folders
// that cannot be read, and folder entries that are no regular files.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "reader_fixture.h"

using enginetest::Header7;
using readertest::Header8;
using readertest::ReaderTest;

namespace {

// Feeds the readers damaged or unreachable input and checks the run's counters and status texts.
// Some tests hand one prepared log straight to the reader, others go through the collecting of a
// file or folder. The permission tests do their work in a forked child under another user and get
// the answer back as text through a pipe. Tests that loop over several inputs clear the analysis
// tables and state before each one, since the counts would otherwise add up.
class HostileFiles : public ReaderTest {
protected:
    // Runs `check` as a user other than root when the tests run as root (root reads every file);
    // gives what it wrote to its pipe.
    template <typename Check>
    std::string AsAnotherUser(Check check) {
        int out[2];
        if (pipe(out) != 0) return "(no pipe)";
        // A process that gives up root this way cannot take it back, so a child does it. The child
        // works on its own copy of app_, and nothing it changes there is seen by the parent; only
        // the text in the pipe comes back.
        const pid_t pid = fork();
        if (pid == 0) {
            close(out[0]);
            // The group goes first, because after setuid the process no longer has the right to
            // change it. If either call fails, the child leaves without writing and the caller
            // gets an empty text.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
            const std::string text = check();
            (void)!write(out[1], text.data(), text.size());
            // _exit skips the exit handlers and the output buffers copied from the parent, which
            // could otherwise be printed twice.
            _exit(0);
        }
        // The parent's own write end must be closed before the loop, or read would never report
        // the end of the pipe and the test would hang.
        close(out[1]);
        std::string text;
        char buffer[512];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
        close(out[0]);
        int status = 0;
        // Waiting comes after reading, so a child with a long answer cannot block on a full pipe
        // while the parent waits for it. The call also keeps the ended child from staying behind
        // as a zombie.
        waitpid(pid, &status, 0);
        return text;
    }
};

}  // namespace

TEST_F(HostileFiles, ARunOfNulsIsOneLineWhateverItsLength) {
    const std::string records7 = "Login\tanna\t20240304\t081502\tGUI\tMac\n";
    const std::string records8 = "20240304\t081502\t17\tLogin\tanna\tGUI\tWindows\n";
    for (const bool format8 : {false, true}) {
        // The lengths crowd around 65535 and its double, 131070, with one far above both.
        for (const size_t n : {size_t{1}, size_t{65533}, size_t{65534}, size_t{65535}, size_t{65536}, size_t{131070},
                               size_t{131071}, size_t{1000000}}) {
            SCOPED_TRACE(std::string(format8 ? "Format 8, " : "Format 7, ") + std::to_string(n) + " NULs");
            app_.ClearAnalysisTables();
            ClearAnalysisState(GetAnalysisState(), GetProcessingState());
            const std::string& record = format8 ? records8 : records7;
            // Header, three records, the NUL line, a record: six lines.
            InputFile& file = Prepare((format8 ? Header8(false, false) : Header7(false, false)) + record + record + record +
                                      std::string(n, '\0') + "\n" + record);
            ReadAll(file);
            EXPECT_EQ(Summary("lines"), "6");
            // The NUL line adds to the lines but not to the records: 3 before it and 1 after it.
            EXPECT_EQ(Summary("records"), "4");
        }
    }
}

TEST_F(HostileFiles, AnOverLongLineIsOneSkippedLineWhateverItsBytes) {
    const std::string record = "Login\tanna\t20240304\t081502\tGUI\tMac\n";
    for (const char fill : {'x', '\0', '\t'}) {
        SCOPED_TRACE(static_cast<int>(fill));
        app_.ClearAnalysisTables();
        ClearAnalysisState(GetAnalysisState(), GetProcessingState());
        // Taken before the read and subtracted later, so the check does not rely on the clearing
        // calls resetting this count.
        const int skipped = app_.SkippedLines();
        std::string line = "Login\tbob\t20240304\t081502\tGUI\tMac\t";
        // The line opens like a good Login record and is filled up to exactly 300000 bytes. Were
        // its front part taken for a record, the count below would be 3 instead of 2.
        line += std::string(300000 - line.size(), fill);
        line[70000] = '\0';
        InputFile& file = Prepare(Header7(false, false) + record + line + "\n" + record);
        ReadAll(file);
        EXPECT_EQ(Summary("lines"), "4");
        EXPECT_EQ(app_.SkippedLines() - skipped, 1);
        EXPECT_EQ(Summary("records"), "2");
    }
}

TEST_F(HostileFiles, AFileThatCannotBeReadIsSaidSo) {
    Write("a.log", Header7(false, false) + "Login\tanna\t20240304\t081502\tGUI\tMac\n");
    // The other user must be able to enter the folder, so that the refusal comes from the file's
    // own mode of 0.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir_.file("a.log").c_str(), 0), 0);
    const std::string path = dir_.file("a.log");
    const std::string status = AsAnotherUser([&] {
        app_.BeginProcessing(app_.CollectInputFiles(path, 0));
        return app_.LastStatus();
    });
    EXPECT_EQ(status, "The log file " + path + " cannot be read: Permission denied.");
    // The folder run says the same of the one file in it.
    const std::string folder = AsAnotherUser([&] {
        app_.BeginProcessing(app_.CollectInputFiles(dir_.path(), 0));
        // The child can hand back one text only, so the status and the count of rejected files are
        // joined by a bar.
        return app_.LastStatus() + "|" + std::to_string(app_.RejectedFiles());
    });
    EXPECT_EQ(folder, "The log file " + path + " cannot be read: Permission denied.|1");
}

TEST_F(HostileFiles, AFolderThatCannotBeReadIsSaidSo) {
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    const std::string folder = dir_.file("closed");
    // Mode 0700 lets the owner in, so a.log can still be written next, but shuts out the user that
    // a child started by root becomes.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    qntest::WriteFileBytes(folder + "/a.log", Header7(false, false));
    const std::string status = AsAnotherUser([&] {
        app_.BeginProcessing(app_.CollectInputFiles(folder, 0));
        return app_.LastStatus();
    });
    EXPECT_EQ(status, "The log folder " + folder + " cannot be read: Permission denied.");
}

TEST_F(HostileFiles, EntriesThatAreNoRegularFilesAreCountedAsRejected) {
    Write("a.log", Header7(false, false) + "Login\tanna\t20240304\t081502\tGUI\tMac\n");
    ASSERT_EQ(mkfifo(dir_.file("fifo.log").c_str(), 0600), 0);
    ASSERT_EQ(symlink("fifo.log", dir_.file("to-fifo.log").c_str()), 0);
    ASSERT_EQ(symlink("nowhere.log", dir_.file("dangling.log").c_str()), 0);
    // The two links point at each other, so following either one never reaches a file.
    ASSERT_EQ(symlink("loop2.log", dir_.file("loop1.log").c_str()), 0);
    ASSERT_EQ(symlink("loop1.log", dir_.file("loop2.log").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", dir_.file("device.log").c_str()), 0);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir_.file("socket.log");
    // sun_path has a fixed size. The strict comparison leaves room for the closing NUL, which the
    // zeroed address already holds.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing the descriptor does not remove the name that bind made, so the folder run still
    // meets the socket.
    close(fd);
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(Summary("files"), "1");
    // The pipe, the link to it, the dangling link, the two looped links, the device link and the
    // socket make 7.
    EXPECT_EQ(Summary("files.rejected"), "7");
    EXPECT_EQ(Summary("records"), "1");
}
