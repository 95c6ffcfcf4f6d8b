// The settings file as a store: parsed once and kept, special files refused, and the writer's
// refusals and links.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "platform/os/profile.h"
#include "platform/os/regular_file.h"
#include "support/test_support.h"

namespace {

// Puts settings files of many kinds on disk in temporary folders, calls the store on them by path,
// then compares the value returned, the bytes left in the file and what the name still is. The
// read count is state shared by the tests: CountRead adds to it only while a ReadCounter has it
// installed as the hook, so a test that counts builds its ReadCounter before the first look-up.
// The last test goes below the store, to the calls that sort names and open only regular files.
int gReads = 0;
void CountRead(const char*) { ++gReads; }

// Zeroes the count before the hook goes in, and puts the previous hook back when the scope ends.
// That also happens when an ASSERT leaves the test early, so a later test does not run with this
// hook.
struct ReadCounter {
    ReadCounter() {
        gReads = 0;
        previous = SetProfileReadHook(&CountRead);
    }
    ~ReadCounter() { SetProfileReadHook(previous); }
    ProfileReadHook previous;
};

// Sets the file's times ten seconds back, as for a file written before the program started.
void Age(const std::string& path) {
    // Sets both the access and the modification time. A failed ASSERT here returns only from Age;
    // the calling test goes on.
    struct timespec times[2] = {{time(nullptr) - 10, 0}, {time(nullptr) - 10, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

TEST(ProfileStore, LargeFileIsParsedOnceForManyLookUps) {
    qntest::TempDir dir;
    const std::string path = dir.file("big.ini");
    std::string text = "[QNSetup]\r\nDEBUG=2\r\n[Keys]\r\n";
    // Each value is seven times its key's number, so a look-up can be checked from the key alone:
    // Key5 holds 35, Key12 holds 84.
    for (int i = 0; i < 100000; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
    qntest::WriteFileBytes(path, text);
    // A file written this instant could change again under the same modification time. The single
    // read expected below is for a file whose time lies clearly in the past.
    Age(path);
    ReadCounter counter;
    EXPECT_EQ(GetPrivateProfileInt("QNSetup", "DEBUG", 0, path.c_str()), 2);
    EXPECT_EQ(GetPrivateProfileInt("Keys", "Key99999", 0, path.c_str()), 99999 * 7);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(GetPrivateProfileInt("Keys", "Key5", -1, path.c_str()), 35);
    char value[32];
    EXPECT_EQ(GetPrivateProfileString("Keys", "Key12", "", value, sizeof value, path.c_str()), 2u);
    EXPECT_STREQ(value, "84");
    // Thirteen look-ups, whole numbers and a string alike, share one read.
    EXPECT_EQ(gReads, 1);

    // Our own write is seen at once.
    ASSERT_TRUE(WritePrivateProfileString("QNSetup", "DEBUG", "5", path.c_str()));
    EXPECT_EQ(GetPrivateProfileInt("QNSetup", "DEBUG", 0, path.c_str()), 5);
    EXPECT_EQ(GetPrivateProfileInt("Keys", "Key1", 0, path.c_str()), 7);
    // Once it is settled, one read again serves every look-up.
    Age(path);
    // Drops the reads made around the write. Age has changed the file's time, so the first look-up
    // reads once more and the other nine use what it kept.
    gReads = 0;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(GetPrivateProfileInt("QNSetup", "DEBUG", 0, path.c_str()), 5);
    EXPECT_EQ(gReads, 1);
}

TEST(ProfileStore, FileChangedInTheSameClockTickIsReadAgain) {
    qntest::TempDir dir;
    const std::string path = dir.file("a.ini");
    qntest::WriteFileBytes(path, "[S]\nK=1\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "K", 0, path.c_str()), 1);
    // Same size and, on a coarse clock, maybe the same modification time.
    qntest::WriteFileBytes(path, "[S]\nK=2\n");
    // Both texts are 8 bytes long and the file was not aged, so size and time alone may not tell
    // them apart. An answer of 1 would mean stale content was served.
    EXPECT_EQ(GetPrivateProfileInt("S", "K", 0, path.c_str()), 2);
}

TEST(ProfileStore, ChangeByAnotherWriterIsSeen) {
    qntest::TempDir dir;
    const std::string path = dir.file("a.ini");
    qntest::WriteFileBytes(path, "[S]\nK=1\n");
    ReadCounter counter;
    EXPECT_EQ(GetPrivateProfileInt("S", "K", 0, path.c_str()), 1);
    // Same size, new modification time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The size stays at 8 bytes, so after the pause only the modification time gives this change
    // away.
    qntest::WriteFileBytes(path, "[S]\nK=2\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "K", 0, path.c_str()), 2);
    // Another size.
    qntest::WriteFileBytes(path, "[S]\nK=300\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "K", 0, path.c_str()), 300);
    unlink(path.c_str());
    // The content kept from the earlier look-ups must not answer for a file that is gone; the
    // default does.
    EXPECT_EQ(GetPrivateProfileInt("S", "K", -1, path.c_str()), -1);
    // One read for each of the three contents; the look-up after the unlink adds none.
    EXPECT_EQ(gReads, 3);
}

TEST(ProfileStore, KeysThatCouldNotBeReadBackAreRefused) {
    qntest::TempDir dir;
    const std::string path = dir.file("a.ini");
    qntest::WriteFileBytes(path, "[S]\nK=1\n");
    // Written as a line, these would come back as something else: a section header, a comment, or
    // for "a=b" the key "a" with the value "b=x".
    for (const char* key : {"[Other]", ";note", "#note", "a=b", "", "  "}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(WritePrivateProfileString("S", key, "x", path.c_str()));
    }
    EXPECT_EQ(qntest::ReadFileBytes(path), "[S]\nK=1\n");
    // Brackets and a semicolon are harmful only at the start of a key, so this one is accepted.
    EXPECT_TRUE(WritePrivateProfileString("S", "a[b];c", "x", path.c_str()));
    char value[8];
    GetPrivateProfileString("S", "a[b];c", "", value, sizeof value, path.c_str());
    EXPECT_STREQ(value, "x");
}

TEST(ProfileStore, FifoIsRefusedWithoutBlockingAndNeverWritten) {
    qntest::TempDir dir;
    const std::string path = dir.file("fifo.ini");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // A plain blocking open for reading would wait here until some writer came. The default of 42
    // shows that the call returned without a value from the file.
    EXPECT_EQ(GetPrivateProfileInt("S", "K", 42, path.c_str()), 42);
    std::string why;
    EXPECT_EQ(InspectProfileFile(path.c_str(), &why), ProfileFileState::kRefused);
    EXPECT_EQ(why, "a FIFO");
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "1", path.c_str()));
    // A save that renames a new file over the old name would leave a regular file here, so the
    // type is checked as well as the refusal.
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(ProfileStore, LinkedSettingsFileStaysALink) {
    qntest::TempDir dir;
    const std::string real = dir.file("real.ini"), link = dir.file("link.ini");
    qntest::WriteFileBytes(real, "[S]\nK=1\n");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "2", link.c_str()));
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    // lstat looks at the link itself. Replacing the name that was passed in would have turned it
    // into a regular file and left K=1 in the real one.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(qntest::ReadFileBytes(real), "[S]\nK=2\n");
    // A dangling link is neither followed nor replaced.
    const std::string dangling = dir.file("dangling.ini");
    ASSERT_EQ(symlink(dir.file("missing.ini").c_str(), dangling.c_str()), 0);
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "2", dangling.c_str()));
    ASSERT_EQ(lstat(dangling.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_FALSE(qntest::FileExists(dir.file("missing.ini")));
}

TEST(RegularFile, NamesAreSortedByWhatTheyAre) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("plain"), "x");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink(dir.file("plain").c_str(), dir.file("good-link").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("fifo").c_str(), dir.file("fifo-link").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("none").c_str(), dir.file("dangling").c_str()), 0);
    struct Case {
        const char* name;
        FileNameKind kind;
        const char* what;
    } cases[] = {
        {"plain", FileNameKind::kRegular, ""},
        {"good-link", FileNameKind::kRegular, ""},
        {"fifo", FileNameKind::kNotRegular, "a FIFO"},
        {"fifo-link", FileNameKind::kNotRegular, "a link to a FIFO"},
        {"dangling", FileNameKind::kNotRegular, "a dangling link"},
        {"none", FileNameKind::kMissing, ""},
        {"", FileNameKind::kNotRegular, "a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new string for each case, so words left by the previous one cannot pass for this
        // one's.
        std::string what;
        EXPECT_EQ(InspectFileName(dir.file(c.name), &what), c.kind);
        EXPECT_EQ(what, c.what);
    }
    EXPECT_LT(OpenRegularFile(dir.file("fifo"), O_RDONLY), 0);  // returns at once, no writer needed
    int fd = OpenRegularFile(dir.file("good-link"), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The descriptor must come back in blocking mode, whatever flags were used to open it without
    // waiting on a FIFO.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    close(fd);
}
