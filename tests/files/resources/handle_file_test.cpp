// The handle file: lines, writes, seeks, detaching, and a container built in memory.
#include <gtest/gtest.h>

#include <string>

#include "files/resources/handle_file.h"
#include "files/resources/rez_fmt.h"
#include "rez_test_util.h"

using namespace reztest;

namespace {

// The file owns the handle after TakeHandle, so callers release both with Dispose and never free
// the handle themselves.
CHandleFile* FileOver(const std::string& bytes) {
    CHandleFile* f = new CHandleFile();
    MemHandle h = HandleOf(bytes);
    EXPECT_EQ(f->TakeHandle(&h), kNoErr);
    return f;
}

struct Line {
    std::string text;
    StatusCode result;
};

// The capacity counts the terminating zero and must not exceed the 64 bytes of buffer. The limit
// ends the loop should 4107 never come.
std::vector<Line> ReadLines(CHandleFile* f, int32_t capacity, int limit) {
    std::vector<Line> lines;
    char buffer[64];
    for (int i = 0; i < limit; ++i) {
        int32_t length = capacity;
        StatusCode r = f->ReadLine(buffer, &length);
        // The line is stored before the check for 4107, since the last line of a file without a
        // final line end comes with that result.
        lines.push_back({std::string(buffer, static_cast<size_t>(length)), r});
        if (r == 4107) break;
    }
    return lines;
}

// The pair \r\n counts as one line end, so no empty line appears between "a" and "b". Reading
// again at the end gives 4107 with length 0.
TEST(HandleFile, ReadLineSplitsAtLineEnds) {
    CHandleFile* f = FileOver("a\r\nb");
    char buffer[10];
    int32_t length = 10;
    EXPECT_EQ(f->ReadLine(buffer, &length), kNoErr);
    EXPECT_EQ(std::string(buffer), "a");
    length = 10;
    EXPECT_EQ(f->ReadLine(buffer, &length), 4107);
    EXPECT_EQ(std::string(buffer), "b");
    length = 10;
    EXPECT_EQ(f->ReadLine(buffer, &length), 4107);
    EXPECT_EQ(length, 0);
    f->Dispose();
}

// A capacity of 10 leaves nine characters a piece, so 20 characters come as 9, 9 and 2. Result
// 4103 means that the line goes on; the piece that reaches the line end gives kNoErr.
TEST(HandleFile, LongLinesComeInPiecesAndTheReaderAdvances) {
    CHandleFile* f = FileOver(std::string(20, 'x') + "\nend");
    std::vector<Line> lines = ReadLines(f, 10, 10);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, std::string(9, 'x'));
    EXPECT_EQ(lines[0].result, 4103);
    EXPECT_EQ(lines[1].text, std::string(9, 'x'));
    EXPECT_EQ(lines[1].result, 4103);
    EXPECT_EQ(lines[2].text, "xx");
    EXPECT_EQ(lines[2].result, kNoErr);
    EXPECT_EQ(lines[3].text, "end");
    EXPECT_EQ(lines[3].result, 4107);
    f->Dispose();
}

TEST(HandleFile, WritesSeeksAndLengths) {
    CHandleFile* f = FileOver("abcd");
    ASSERT_EQ(f->Seek(2, kSeekFromStart), 2);
    // Two bytes are overwritten and three appended: 2 + 5 = 7.
    EXPECT_EQ(f->Write("12345", 5), kNoErr);
    EXPECT_EQ(f->GetLength(), 7);
    EXPECT_EQ(BytesOf(f->GetHandle()), "ab12345");

    // An owned handle does not grow on a seek past its end; reading there gives nothing.
    EXPECT_EQ(f->Seek(100, kSeekFromStart), 100);
    EXPECT_EQ(f->GetLength(), 7);
    char buffer[4];
    int64_t count = 4;
    EXPECT_EQ(f->Read(buffer, &count), 4107);
    EXPECT_EQ(count, 0);
    // Writing there fills the gap with zero bytes.
    ASSERT_EQ(f->Seek(9, kSeekFromStart), 9);
    EXPECT_EQ(f->Write("z", 1), kNoErr);
    // The length is passed because the literal contains zero bytes, at which a plain conversion
    // would stop.
    EXPECT_EQ(BytesOf(f->GetHandle()), std::string("ab12345\0\0z", 10));
    EXPECT_EQ(f->Seek(-1, kSeekFromStart), -1);
    EXPECT_EQ(f->GetLengthResult(), 4128);
    f->Dispose();

    // A lent handle grows to the seek target.
    MemHandle lent = AllocHandleClear(10);
    CHandleFile* g = new CHandleFile();
    // SetHandle only borrows, unlike TakeHandle: Dispose leaves the handle alone and the test
    // frees it itself.
    ASSERT_EQ(g->SetHandle(lent), kNoErr);
    EXPECT_EQ(g->Seek(100, kSeekFromStart), 100);
    EXPECT_EQ(GetHandleLength(lent), 100u);
    g->Dispose();
    EXPECT_EQ(GetHandleLength(lent), 100u);  // still the lender's
    FreeHandle(&lent);
}

TEST(HandleFile, FileSystemOperationsAreRejected) {
    CHandleFile f;
    EXPECT_EQ(f.Open(fsRead, 0), 4105);
    EXPECT_EQ(f.SetHandle(0), 4111);
    EXPECT_EQ(f.Create(), 4110);
    EXPECT_EQ(f.Delete(), 4110);
    EXPECT_EQ(f.SetPathC("/tmp/x"), 4110);
    EXPECT_EQ(f.GetKindFlags(), 16u);
    EXPECT_TRUE(f.Exists());
}

TEST(HandleFile, ContainerBuiltInMemory) {
    CHandleFile* f = new CHandleFile();
    MemHandle empty = AllocHandle(0);
    ASSERT_EQ(f->TakeHandle(&empty), kNoErr);
    CRezFmt* rez = new CRezFmt();
    ASSERT_EQ(rez->CreateInFile(f, 0, 0), kNoErr);
    ASSERT_EQ(rez->AddResource(HandleOf("0123456789"), MakeFourCC("TEST"), 128, nullptr), kNoErr);
    ASSERT_EQ(rez->UpdateFile(), kNoErr);
    // The container goes first and the handle file lives on, so the finished bytes can still be
    // taken out of it.
    rez->Dispose();  // does not own the handle file

    // Detaching passes the handle to the caller, who must free it, and leaves the file closed for
    // good.
    MemHandle built = f->DetachHandle();
    EXPECT_FALSE(f->IsOpen());
    EXPECT_EQ(f->Open(fsRead, 0), 4105);
    // 256 bytes before the data, 14 of data (a four-byte length and ten bytes) and a map of 50
    // make 320. The header holds the same numbers: data at 0x100, map at 0x10E, lengths 0x0E and
    // 0x32.
    EXPECT_EQ(GetHandleLength(built), 320u);
    const std::string bytes = BytesOf(built);
    EXPECT_EQ(bytes.substr(0, 16), std::string("\0\0\1\0\0\0\1\x0E\0\0\0\x0E\0\0\0\x32", 16));
    // The literal is split because \x0A would otherwise take the digits that follow as part of the
    // escape.
    EXPECT_EQ(bytes.substr(256, 14), std::string("\0\0\0\x0A" "0123456789", 14));
    FreeHandle(&built);
    f->Dispose();
}

}  // namespace
