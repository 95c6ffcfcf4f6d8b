// Line reading and writing of the text file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "file_test_helpers.h"
#include "support/test_support.h"

using namespace filetest;

namespace {

// What one ReadLine call gave. consumed counts the bytes of the line end too, so "a\r\n" gives the
// text "a" with 3 consumed.
struct LineResult {
    std::string text;
    int32_t consumed;
    StatusCode status;
};

// Reads one line with the given capacity. length goes in as the capacity and comes back as the
// number of bytes consumed.
LineResult ReadOne(CTextFile* f, int32_t capacity) {
    // One byte more than the capacity, for the closing NUL. The fill of x makes a missing NUL show
    // up as extra text.
    std::string buffer(static_cast<size_t>(capacity) + 1, 'x');
    int32_t length = capacity;
    StatusCode s = f->ReadLine(buffer.data(), &length);
    return {std::string(buffer.c_str()), length, s};
}

class TextFileTest : public ::testing::Test {
protected:
    // Every call writes the same t.txt, so a test that opens several texts closes each file before
    // the next call. The check is EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    TextPtr Open(const std::string& bytes) {
        std::string path = dir.file("t.txt");
        qntest::WriteFileBytes(path, bytes);
        TextPtr f = TextAt(path);
        EXPECT_EQ(0, f->Open(fsRead, 0));
        return f;
    }
    qntest::TempDir dir;
};

TEST_F(TextFileTest, CrLfEndsOneLineAndEndOfFileFollows) {
    TextPtr f = Open("a\r\nb");
    LineResult r = ReadOne(f.get(), 400);
    EXPECT_EQ("a", r.text);
    EXPECT_EQ(3, r.consumed);
    EXPECT_EQ(0, r.status);
    // The last line has no line end and still comes back with status 0. The end of the file is
    // reported only by the read after it, with nothing consumed and an empty text.
    r = ReadOne(f.get(), 400);
    EXPECT_EQ("b", r.text);
    EXPECT_EQ(1, r.consumed);
    EXPECT_EQ(0, r.status);
    r = ReadOne(f.get(), 400);
    EXPECT_EQ(kFsEndOfFile, r.status);
    EXPECT_EQ(0, r.consumed);
    EXPECT_EQ("", r.text);
}

// A line end takes at most one CR and one LF, in either order. A second one of the same kind
// starts a new, empty line: "a\r\rb" is "a" with 2 bytes, "" with 1 and "b" with 1.
TEST_F(TextFileTest, LineEndCombinations) {
    struct Case {
        const char* bytes;
        std::vector<std::pair<std::string, int32_t>> lines;
    } cases[] = {
        {"a\r\rb", {{"a", 2}, {"", 1}, {"b", 1}}},
        {"a\n\rb", {{"a", 3}, {"b", 1}}},
        {"a\n\nb", {{"a", 2}, {"", 1}, {"b", 1}}},
        {"a\rb", {{"a", 2}, {"b", 1}}},
        {"\n", {{"", 1}}},
        {"a\r\n\r\nb\n", {{"a", 3}, {"", 2}, {"b", 2}}},
    };
    for (const Case& c : cases) {
        // PrintToString shows CR and LF as escapes, which keeps the trace of a failing case
        // readable.
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        TextPtr f = Open(c.bytes);
        for (const auto& [text, consumed] : c.lines) {
            LineResult r = ReadOne(f.get(), 400);
            EXPECT_EQ(0, r.status);
            EXPECT_EQ(text, r.text);
            EXPECT_EQ(consumed, r.consumed);
        }
        EXPECT_EQ(kFsEndOfFile, ReadOne(f.get(), 400).status);
        // The next case overwrites the same file, so this one is closed first.
        f->Close();
    }
}

// Pieces of a long line have status 0 just like whole lines. A caller can tell them apart by
// consumed: when it equals the length of the text, no line end was read.
TEST_F(TextFileTest, LongLineComesBackInPiecesOfTheCapacity) {
    std::string line(1000, 'q');
    TextPtr f = Open(line + "\r\nnext");
    LineResult r1 = ReadOne(f.get(), 400);
    LineResult r2 = ReadOne(f.get(), 400);
    LineResult r3 = ReadOne(f.get(), 400);
    EXPECT_EQ(400, r1.consumed);
    EXPECT_EQ(std::string(400, 'q'), r1.text);
    EXPECT_EQ(400, r2.consumed);
    EXPECT_EQ(202, r3.consumed);  // the last 200 bytes and the line end
    EXPECT_EQ(std::string(200, 'q'), r3.text);
    EXPECT_EQ("next", ReadOne(f.get(), 400).text);
}

TEST_F(TextFileTest, ThousandByteLineWithoutLineEndGivesFourHundredFourHundredTwoHundred) {
    TextPtr f = Open(std::string(1000, 'z'));
    EXPECT_EQ(400, ReadOne(f.get(), 400).consumed);
    EXPECT_EQ(400, ReadOne(f.get(), 400).consumed);
    LineResult last = ReadOne(f.get(), 400);
    EXPECT_EQ(200, last.consumed);
    EXPECT_EQ(0, last.status);
    EXPECT_EQ(kFsEndOfFile, ReadOne(f.get(), 400).status);
}

// Nothing is remembered between reads about a CR that ended the last one. The LF left over
// therefore counts as an empty line of its own, with 1 byte consumed.
TEST_F(TextFileTest, CrAtTheEndOfOneReadAndLfAtTheStartOfTheNext) {
    TextPtr f = Open("abc\r\nd");
    LineResult r = ReadOne(f.get(), 4);  // "abc" CR fills the capacity
    EXPECT_EQ("abc", r.text);
    EXPECT_EQ(4, r.consumed);
    r = ReadOne(f.get(), 4);
    EXPECT_EQ("", r.text);
    EXPECT_EQ(1, r.consumed);
    EXPECT_EQ("d", ReadOne(f.get(), 4).text);
}

TEST_F(TextFileTest, PositionIsJustAfterTheLine) {
    TextPtr f = Open("first\nsecond\n");
    ReadOne(f.get(), 400);
    // Five letters and the LF make 6. The position follows the line handed out, not the 400 bytes
    // that were asked for.
    EXPECT_EQ(6, f->Sense());
}

TEST_F(TextFileTest, ReadLimitStopsReading) {
    std::string bytes;
    for (int i = 0; i < 10; ++i) bytes += "123456789\n";
    TextPtr f = Open(bytes);
    // The limit is a position in the file: 10 is just after the first line's LF, so the second
    // read reports the end although 90 bytes follow.
    EXPECT_EQ(0, f->SetReadLimit(10));
    LineResult r = ReadOne(f.get(), 400);
    EXPECT_EQ("123456789", r.text);
    EXPECT_EQ(kFsEndOfFile, ReadOne(f.get(), 400).status);
    // A refused value leaves the limit as it was. The one negative value accepted is -1, which
    // means no limit.
    EXPECT_EQ(kFsBadArgument, f->SetReadLimit(-2));
    EXPECT_EQ(10, f->GetReadLimit());
}

TEST_F(TextFileTest, ReadLimitCutsALineThatCrossesIt) {
    TextPtr f = Open("abcdefghijklmnop\n");
    f->SetReadLimit(5);
    // Five of the sixteen letters lie before the limit. They come back as a line with status 0 and
    // no line end, and the next read reports the end.
    LineResult r = ReadOne(f.get(), 400);
    EXPECT_EQ("abcde", r.text);
    EXPECT_EQ(5, r.consumed);
    EXPECT_EQ(kFsEndOfFile, ReadOne(f.get(), 400).status);
}

TEST_F(TextFileTest, BadArgumentsAreRefusedAndLogged) {
    TextPtr f = Open("abc");
    // Capturing starts after the file is open, so the count below covers the four refused calls,
    // one log line for each.
    LogCapture log;
    char buffer[16];
    // 65536 is the first capacity refused; the largest one allowed is 65535.
    int32_t length = 65536;
    EXPECT_EQ(kFsInvalid, f->ReadLine(buffer, &length));
    length = -1;
    EXPECT_EQ(kFsInvalid, f->ReadLine(buffer, &length));
    EXPECT_EQ(kFsInvalid, f->ReadLine(nullptr, &length));
    EXPECT_EQ(kFsInvalid, f->ReadLine(buffer, nullptr));
    EXPECT_EQ(4u, log.lines().size());
    EXPECT_TRUE(log.Contains("*len >= 0 && *len < 0x10000L"));
    // A capacity of zero is a valid argument and is not logged as an error, but it gives the
    // end-of-file status even though "abc" is still unread.
    length = 0;
    EXPECT_EQ(kFsEndOfFile, f->ReadLine(buffer, &length));
}

TEST_F(TextFileTest, SetEOFLowersTheReadLimit) {
    std::string path = dir.file("w.txt");
    qntest::WriteFileBytes(path, std::string(100, 'a'));
    TextPtr f = TextAt(path);
    ASSERT_EQ(0, f->Open(fsRead | fsWrite, 0));
    f->SetReadLimit(10);
    // Cutting the file to 5 bytes pulls the limit down from 10 to 5, so that it does not point
    // past the end.
    EXPECT_EQ(0, f->SetEOF(5));
    EXPECT_EQ(5, f->GetReadLimit());
    // Without a limit there is nothing to lower: -1 stays -1 and does not turn into the new size
    // of 3.
    f->SetReadLimit(-1);
    EXPECT_EQ(0, f->SetEOF(3));
    EXPECT_EQ(-1, f->GetReadLimit());
}

class TextWriteTest : public ::testing::Test {
protected:
    // Makes the file and opens it for writing. The path is kept in the fixture because the tests
    // read the file back by name after closing it.
    TextPtr Create() {
        path = dir.file("out.txt");
        TextPtr f(NewTextFile());
        EXPECT_EQ(0, f->SetPathC(path.c_str()));
        EXPECT_EQ(0, f->Create());
        EXPECT_EQ(0, f->Open(fsWrite, 0));
        return f;
    }
    qntest::TempDir dir;
    std::string path;
};

TEST_F(TextWriteTest, WriteTextTurnsLfIntoTheTerminator) {
    TextPtr f = Create();
    // No terminator has been set, so the default CR LF is used, and the seven characters become
    // eight bytes.
    EXPECT_EQ(0, f->WriteText("one\ntwo"));
    f->Close();
    EXPECT_EQ(std::string("\x6F\x6E\x65\x0D\x0A\x74\x77\x6F"), qntest::ReadFileBytes(path));
}

TEST_F(TextWriteTest, WriteTextKeepsCrLfAsOneLineEnd) {
    TextPtr f = Create();
    // A CR LF already in the text is taken as one line end and does not grow into CR CR LF, while
    // the lone LF at the end is expanded.
    EXPECT_EQ(0, f->WriteText("one\r\ntwo\n"));
    f->Close();
    EXPECT_EQ(std::string("one\r\ntwo\r\n"), qntest::ReadFileBytes(path));
}

TEST_F(TextWriteTest, TerminatorRules) {
    TextPtr f = Create();
    // Three characters are too many for a terminator; the refused call leaves the old one in
    // force. An empty terminator is allowed and joins lines together, as x and y are in the
    // result.
    EXPECT_EQ(kFsBadArgument, f->SetLineTerminator("abc"));
    EXPECT_STREQ("\r\n", f->GetLineTerminator());
    EXPECT_EQ(0, f->SetLineTerminator(""));
    // n goes in as the length of the text and comes back as the bytes written, terminator
    // included: 1 with the empty terminator, 2 with LF.
    int64_t n = 1;
    EXPECT_EQ(0, f->WriteLine("x", &n));
    EXPECT_EQ(1, n);
    EXPECT_EQ(0, f->SetLineTerminator("\n"));
    n = 1;
    EXPECT_EQ(0, f->WriteLine("y", &n));
    EXPECT_EQ(2, n);
    EXPECT_EQ(kFsInvalid, f->WriteLine("y", nullptr));
    f->Close();
    EXPECT_EQ("xy\n", qntest::ReadFileBytes(path));
}

TEST_F(TextWriteTest, PrintFFormatsThroughWriteText) {
    TextPtr f = Create();
    // The formatted text goes the way of WriteText, so its \n reaches the file as CR LF.
    EXPECT_EQ(0, f->PrintF("%s=%d\n", "count", 42));
    f->Close();
    EXPECT_EQ("count=42\r\n", qntest::ReadFileBytes(path));
}

TEST(TextFileKind, KindFlagsAndCopyLocation) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("k.txt"), "k");
    TextPtr text = TextAt(dir.file("k.txt"));
    DiskPtr disk = DiskAt(dir.file("k.txt"));
    // A text file has the disk file's bit and one more, 3 against 1. That decides the copies
    // below: a text file refuses the location of a plain disk file, while a disk file accepts that
    // of a text file.
    EXPECT_EQ(3u, text->GetKindFlags());
    EXPECT_EQ(1u, disk->GetKindFlags());
    TextPtr other(NewTextFile());
    EXPECT_EQ(kFsInvalid, other->CopyLocationFrom(disk.get()));
    DiskPtr otherDisk(CDiskFile::New());
    EXPECT_EQ(0, otherDisk->CopyLocationFrom(text.get()));
    EXPECT_EQ(dir.file("k.txt"), otherDisk->FullPath());
}

}  // namespace
