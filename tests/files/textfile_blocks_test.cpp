// Line reading straight from the read cache: lines and line ends that cross cache blocks give what
// a byte-by-byte reading of the same text gives, and a file read through line by line lets each
// block go once it has been read.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "file_test_helpers.h"
#include "files/readcache.h"
#include "support/test_support.h"

using namespace filetest;

namespace {

struct Line {
    std::string text;  // up to the first NUL, as a caller sees it
    int32_t consumed;
    StatusCode status;
    int64_t positionAfter;
};

// The line rules read one byte at a time: text up to the first CR or LF, then at most one CR and
// one LF in either order; the line ends at the first byte that is neither, or at a second CR or
// LF, or when the capacity is full, or at the end of the file (or of the read limit).
std::vector<Line> ByteByByte(const std::string& bytes, int32_t capacity, int64_t limit) {
    std::vector<Line> lines;
    size_t pos = 0;
    const size_t end = limit < 0 ? bytes.size() : std::min<size_t>(bytes.size(), static_cast<size_t>(limit));
    for (;;) {
        if (pos >= end) {
            lines.push_back({"", 0, kFsEndOfFile, static_cast<int64_t>(pos)});
            return lines;
        }
        std::string text;
        bool cr = false, lf = false, textDone = false;
        size_t i = pos;
        while (i < end && static_cast<int32_t>(i - pos) < capacity) {
            const char c = bytes[i];
            if (c == '\n') {
                if (lf) break;
                lf = true;
                textDone = true;
            } else if (c == '\r') {
                if (cr) break;
                cr = true;
                textDone = true;
            } else if (cr || lf) {
                break;
            } else if (!textDone) {
                text += c;
            }
            ++i;
        }
        lines.push_back({text, static_cast<int32_t>(i - pos), 0, static_cast<int64_t>(i)});
        pos = i;
    }
}

std::string MixedText(size_t size, unsigned seed) {
    static const char* const kEnds[] = {"\r\n", "\n", "\r", "\n\r", "\r\r", "\n\n", "\r\n\r\n", ""};
    std::mt19937 random(seed);
    std::string s;
    while (s.size() < size) {
        s.append(random() % 300, static_cast<char>('a' + random() % 26));
        s += kEnds[random() % 8];
    }
    return s;
}

TEST(TextFileBlocks, LinesAcrossCacheBlocksReadAsByteByByte) {
    qntest::TempDir dir;
    // A line end split across the first block boundary, and mixed lines after it.
    std::string bytes(kCacheBlockSize - 1, 'p');
    bytes += "\r\nnext line\n\r";
    bytes += MixedText(3 * kCacheBlockSize, 11);
    const std::string path = dir.file("mixed.txt");
    qntest::WriteFileBytes(path, bytes);
    struct Case {
        int32_t capacity;
        int64_t limit;
    } cases[] = {{65535, -1}, {1, -1}, {3, -1}, {200, -1}, {16384, -1}, {65535, kCacheBlockSize + 5}, {50, 40000}};
    for (const Case& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity) + ", limit " + std::to_string(c.limit));
        const std::vector<Line> expected = ByteByByte(bytes, c.capacity, c.limit);
        TextPtr f = TextAt(path);
        ASSERT_EQ(0, f->Open(fsRead, 0));
        if (c.limit >= 0) {
            ASSERT_EQ(0, f->SetReadLimit(c.limit));
        }
        std::string buffer(static_cast<size_t>(c.capacity) + 1, 'x');
        for (size_t n = 0; n < expected.size(); ++n) {
            int32_t length = c.capacity;
            const StatusCode status = f->ReadLine(buffer.data(), &length);
            ASSERT_EQ(status, expected[n].status) << "line " << n;
            ASSERT_EQ(length, expected[n].consumed) << "line " << n;
            ASSERT_EQ(std::string(buffer.c_str()), expected[n].text) << "line " << n;
            ASSERT_EQ(f->Sense(), expected[n].positionAfter) << "line " << n;
        }
    }
}

TEST(TextFileBlocks, BlocksReadThroughLineByLineAreLetGo) {
    qntest::TempDir dir;
    const std::string path = dir.file("long.txt");
    std::string bytes;
    while (bytes.size() < 20 * static_cast<size_t>(kCacheBlockSize)) bytes += "a line of a log\r\n";
    qntest::WriteFileBytes(path, bytes);
    TextPtr f = TextAt(path);
    ASSERT_EQ(0, f->Open(fsRead, 0));
    char buffer[1025];
    uint64_t most = 0, lines = 0;
    for (;;) {
        int32_t length = 1024;
        if (f->ReadLine(buffer, &length) != 0) break;
        ++lines;
        most = std::max(most, CachedBlockCount(f.get()));
    }
    EXPECT_EQ(lines, bytes.size() / 17);
    EXPECT_LE(most, 2u);
    // Reads of other kinds keep their blocks as before.
    int64_t count = 10;
    ASSERT_EQ(0, f->ReadAt(buffer, &count, 0, 0));
    count = 10;
    ASSERT_EQ(0, f->ReadAt(buffer, &count, 5 * kCacheBlockSize, 0));
    EXPECT_GE(CachedBlockCount(f.get()), 2u);
}

}  // namespace
