// Read-only file views: the bytes where the file holds them, what a view covers, and a file that
// shrinks under its view (zeros past its new end, no fault), while a fault elsewhere still goes to
// the handler that was there before.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <setjmp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/os/file_window.h"
#include "support/test_support.h"

namespace {

// A file of `bytes` bytes, byte k being 'a' + k % 23, opened for reading (and writing, to shrink it).
int MakeFile(const qntest::TempDir& dir, const std::string& name, size_t bytes) {
    std::string text(bytes, 'a');
    for (size_t k = 0; k < bytes; ++k) text[k] = static_cast<char>('a' + k % 23);
    const int fd = open(dir.file(name).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    return fd;
}

char Expected(int64_t offset) { return static_cast<char>('a' + offset % 23); }

TEST(FileWindow, ShowsTheBytesWhereTheFileHoldsThem) {
    qntest::TempDir dir;
    const int fd = MakeFile(dir, "f", 50000);
    CFileWindow view;
    EXPECT_FALSE(view.Covers(fd, 0, 1));
    ASSERT_TRUE(view.Map(fd, 10001, 30000));  // from the middle of a page
    EXPECT_TRUE(view.IsMapped());
    for (int64_t offset : {10001, 10002, 12288, 40000}) EXPECT_EQ(*view.At(offset), Expected(offset)) << offset;
    EXPECT_TRUE(view.Covers(fd, 10001, 30000));
    EXPECT_TRUE(view.Covers(fd, 20000, 100));
    EXPECT_FALSE(view.Covers(fd, 39000, 1002));  // past its end
    EXPECT_FALSE(view.Covers(fd + 1, 20000, 100));  // another descriptor
    CFileWindow moved = std::move(view);
    EXPECT_FALSE(view.IsMapped());
    EXPECT_EQ(*moved.At(30000), Expected(30000));
    moved.Unmap();
    EXPECT_FALSE(moved.Covers(fd, 20000, 100));
    EXPECT_FALSE(moved.Map(-1, 0, 10));
    EXPECT_FALSE(moved.Map(fd, 0, 0));
    close(fd);
}

TEST(FileWindow, AFileThatShrinksReadsAsZerosPastItsNewEnd) {
    qntest::TempDir dir;
    const int fd = MakeFile(dir, "f", 8 * 4096);
    CFileWindow view;
    ASSERT_TRUE(view.Map(fd, 100, 8 * 4096 - 100));
    ASSERT_EQ(ftruncate(fd, 4096 + 10), 0);
    // Within the last page the system gives zeros past the end; the pages after it are gone, and
    // reading them would fault without the view's handler.
    EXPECT_EQ(*view.At(4096 + 9), Expected(4096 + 9));
    for (int64_t offset : {int64_t{4096 + 10}, int64_t{3 * 4096}, int64_t{3 * 4096 + 1}, int64_t{8 * 4096 - 1}}) {
        EXPECT_EQ(*view.At(offset), '\0') << offset;
    }
    EXPECT_EQ(*view.At(200), Expected(200));
    view.Unmap();
    close(fd);
}

sigjmp_buf gBack;
void JumpBack(int) { siglongjmp(gBack, 1); }

TEST(FileWindow, AFaultOutsideEveryViewGoesToTheHandlerBefore) {
    // A new process, so that the views' handler is installed over the one set here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct sigaction before = {};
            before.sa_handler = JumpBack;
            sigaction(SIGBUS, &before, nullptr);
            qntest::TempDir dir;
            const int viewed = MakeFile(dir, "viewed", 4 * 4096);
            CFileWindow view;
            if (!view.Map(viewed, 0, 4 * 4096)) _exit(3);
            // A mapping of another file, not a view, shrunk under it.
            const int other = MakeFile(dir, "other", 4 * 4096);
            auto* bytes = static_cast<volatile char*>(mmap(nullptr, 4 * 4096, PROT_READ, MAP_SHARED, other, 0));
            if (ftruncate(other, 0) != 0) _exit(4);
            if (sigsetjmp(gBack, 1) == 0) {
                (void)bytes[2 * 4096];
                _exit(5);  // no fault at all
            }
            _exit(42);  // the fault reached the handler set before the view's
        },
        testing::ExitedWithCode(42), "");
}

}  // namespace
