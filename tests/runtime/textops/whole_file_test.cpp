// Whole-file readers over fake file operations.
#include <gtest/gtest.h>

#include <string>

#include "runtime/memblock.h"
#include "runtime/textops/whole_file.h"

namespace {

// One fake file: its bytes, how far reading got and whether it is open.
struct FakeFile {
    std::string bytes;
    size_t position = 0;
    bool open = false;
    // Counted separately, so a test can tell that a file was closed once and not merely left
    // closed.
    int opens = 0, closes = 0;
    int32_t fork = 0;
};

// The readers receive a FakeFile under the ZWFile pointer type. This works only while nothing but
// the hooks looks behind the pointer.
FakeFile* AsFake(ZWFile* f) { return reinterpret_cast<FakeFile*>(f); }

WholeFileHooks FakeHooks() {
    WholeFileHooks h;
    h.open = [](ZWFile* f, int32_t, int32_t) -> StatusCode {
        AsFake(f)->open = true;
        AsFake(f)->position = 0;
        ++AsFake(f)->opens;
        return 0;
    };
    h.getLength = [](ZWFile* f) -> int64_t { return int64_t(AsFake(f)->bytes.size()); };
    h.read = [](ZWFile* f, void* buffer, int64_t* count) -> StatusCode {
        FakeFile* ff = AsFake(f);
        // Near the end fewer bytes are left than were asked for. The count then returns the
        // smaller number with status 0, so a short read is not an error.
        size_t n = std::min<size_t>(size_t(*count), ff->bytes.size() - ff->position);
        ff->bytes.copy(static_cast<char*>(buffer), n, ff->position);
        ff->position += n;
        *count = int64_t(n);
        return 0;
    };
    h.close = [](ZWFile* f) -> StatusCode {
        AsFake(f)->open = false;
        ++AsFake(f)->closes;
        return 0;
    };
    h.getFork = [](ZWFile* f) -> int32_t { return AsFake(f)->fork; };
    h.setFork = [](ZWFile* f, int32_t fork) -> StatusCode {
        AsFake(f)->fork = fork;
        return 0;
    };
    return h;
}

struct HookScope {
    // The member is initialised before the body runs, so the old hooks are saved before the new
    // ones replace them.
    explicit HookScope(const WholeFileHooks& h) : saved(GetWholeFileHooks()) { SetWholeFileHooks(h); }
    ~HookScope() { SetWholeFileHooks(saved); }
    WholeFileHooks saved;
};

TEST(WholeFile, ReadsWithinTheMaximum) {
    HookScope scope(FakeHooks());
    FakeFile file;
    file.bytes = std::string(12000, 'x');
    void* block = nullptr;
    // The maximum includes the terminator: of 10000 bytes, 9999 are file data and the last is
    // zero.
    ASSERT_EQ(ReadWholeFile(reinterpret_cast<ZWFile*>(&file), &block, 10000, true), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(file.position, 9999u);
    EXPECT_EQ(static_cast<char*>(block)[9999], 0);
    EXPECT_FALSE(file.open);
    // The block belongs to the caller after a successful read.
    FreeBlock(block);
}

TEST(WholeFile, HandleGetsATerminator) {
    HookScope scope(FakeHooks());
    FakeFile file;
    file.bytes = "abc";
    file.fork = 0;
    MemHandle h = AllocHandle(0);
    // The handle starts empty and is resized by the reader, to 3 bytes of data plus the
    // terminator.
    ASSERT_EQ(ReadStreamIntoHandle(reinterpret_cast<ZWFile*>(&file), h, 1000, true, true), 0);
    EXPECT_EQ(GetHandleLength(h), 4u);
    {
        HandleLock lock(h);
        // The explicit length of 4 keeps the zero byte in the comparison; a plain literal would
        // end before it.
        EXPECT_EQ(std::string(lock.as<char>(), 4), std::string("abc\0", 4));
    }
    EXPECT_EQ(file.fork, 0);  // put back
    EXPECT_EQ(file.closes, 1);
    // Reusing the handle shows that contents are replaced, not appended: the length drops from 4
    // to 3.
    ASSERT_EQ(ReadStreamIntoHandle(reinterpret_cast<ZWFile*>(&file), h, 1000, false, false), 0);
    EXPECT_EQ(GetHandleLength(h), 3u);
    FreeHandle(&h);
}

TEST(WholeFile, WithoutHooksNothingIsRead) {
    // Default hooks hold no functions, so the reader must fail before it allocates anything.
    HookScope scope{WholeFileHooks()};
    FakeFile file;
    void* block = nullptr;
    EXPECT_EQ(ReadWholeFile(reinterpret_cast<ZWFile*>(&file), &block, 100, false), -1);
    EXPECT_EQ(block, nullptr);
}

}  // namespace
