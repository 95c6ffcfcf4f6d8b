// The runtime's whole-file readers and property-list streams reach files through the file layer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "files/runtime_file_hooks.h"
#include "files/zwfile.h"
#include "runtime/memblock.h"
#include "runtime/textops/whole_file.h"
#include "support/test_support.h"

TEST(RuntimeFileHooks, WholeFileReadersReadThroughTheFileLayer) {
    qntest::PrivateHome home;
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("whole.txt"), "line one\r\nline two");
    // The hooks go in before the first ReadWholeFile, which reaches the file through them.
    InstallRuntimeFileHooks();
    ZWFile* file = ZWFile::New();
    ASSERT_EQ(file->SetPathC(dir.file("whole.txt").c_str()), kNoErr);
    void* block = nullptr;
    ASSERT_EQ(ReadWholeFile(file, &block, 1000, true), kNoErr);
    ASSERT_NE(block, nullptr);
    // The comparison relies on a NUL after the text in the block. The CR LF comes through
    // unchanged.
    EXPECT_STREQ(static_cast<const char*>(block), "line one\r\nline two");
    // The block belongs to the caller, who frees it.
    FreeBlock(block);
    file->Dispose();

    // Naming an absent file succeeds; the failure comes with the read, which leaves block null, so
    // there is nothing to free.
    ZWFile* missing = ZWFile::New();
    ASSERT_EQ(missing->SetPathC(dir.file("absent.txt").c_str()), kNoErr);
    block = nullptr;
    EXPECT_NE(ReadWholeFile(missing, &block, 1000, true), kNoErr);
    EXPECT_EQ(block, nullptr);
    missing->Dispose();
}
