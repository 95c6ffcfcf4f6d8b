// The console's text ring: control characters, wrapping, the ring and its copy file, line input and
// whole UTF-8 characters in cells.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "diagnostics/console/console_buffer.h"

namespace {

ConsoleBuffer Make(int lines = 25, int length = 40) {
    ConsoleBuffer b;
    b.Allocate(lines, length);
    b.visibleColumns = length;
    b.visibleRows = 10;
    return b;
}

void Put(ConsoleBuffer& b, const std::string& s) { b.Write(s.data(), s.size()); }

}  // namespace

TEST(ConsoleText, ControlCharactersActOnTheCurrentLine) {
    struct Case {
        std::string text;
        std::string line;
        int column;
    };
    const Case cases[] = {
        {"abc\rX", "Xbc", 1},
        {"ab\b\bX", "X", 1},
        {"a\tb", "a b", 3},
        {"abc\b", "ab", 2},
        {"\bq", "q", 1},            // nothing to step back over at column 0
        {"x\ay", "xy", 2},           // the bell stores nothing
        {"\xE6\xBC\xA2\bZ", "Z", 1}, // a backspace steps back over a wide character whole
    };
    for (const auto& c : cases) {
        ConsoleBuffer b = Make();
        Put(b, c.text);
        EXPECT_EQ(b.LogicalLine(0), c.line) << c.text;
        EXPECT_EQ(b.cursorColumn, c.column) << c.text;
    }
    ConsoleBuffer b = Make();
    Put(b, "ab\b\bX");
    const ConsoleCell& blank = b.CellAt(1, 0);
    EXPECT_EQ(blank.bytes[0], ' ');  // the backspace blanked the cell it stepped back over
}

TEST(ConsoleText, AFullLineStartsANewOneAndTheNextLineFeedLeavesItEmpty) {
    ConsoleBuffer b = Make(25, 40);
    Put(b, std::string(40, 'x'));
    EXPECT_EQ(b.cursorLine, 1);
    EXPECT_EQ(b.cursorColumn, 0);
    Put(b, "\nnext");
    EXPECT_EQ(b.LogicalLine(0), std::string(40, 'x'));
    EXPECT_EQ(b.LogicalLine(1), "");
    EXPECT_EQ(b.LogicalLine(2), "next");
    EXPECT_EQ(b.lastLine, 2);
}

TEST(ConsoleText, The250thLineFeedMovesTheFirstLineToTheCopyFile) {
    std::string path = ::testing::TempDir() + "console_copy.txt";
    ConsoleBuffer b = Make(250, 40);
    ASSERT_TRUE(b.OpenCopyFile(path.c_str()));
    for (int i = 0; i < 249; ++i) Put(b, "line " + std::to_string(i) + "   \n");
    EXPECT_EQ(b.firstLine, 0);
    EXPECT_EQ(b.LogicalLine(0), "line 0");
    Put(b, "line 249\n");
    EXPECT_EQ(b.firstLine, 1);
    EXPECT_EQ(b.cursorLine, 249);
    EXPECT_EQ(b.LogicalLine(0), "line 1");
    EXPECT_EQ(b.LogicalLine(248), "line 249");
    EXPECT_EQ(b.GetLine(0), "");  // ring slot 0 now holds the new, blank last line
    std::ifstream copy(path, std::ios::binary);
    std::stringstream first;
    first << copy.rdbuf();
    EXPECT_EQ(first.str(), "line 0\r\n");
    b.CloseCopyFile();  // the lines still held follow, oldest first
    std::ifstream all(path, std::ios::binary);
    std::stringstream whole;
    whole << all.rdbuf();
    EXPECT_EQ(whole.str().substr(0, 16), "line 0\r\nline 1\r\n");
    remove(path.c_str());
}

TEST(ConsoleText, ReadLineStoresTheEndOnlyWhenThereIsRoom) {
    struct Case {
        uint16_t size;
        int stored;
        std::string bytes;
    };
    for (const Case& c : {Case{10, 7, "hello\r\n"}, Case{6, 5, "hello"}}) {
        ConsoleBuffer b = Make();
        for (char ch : std::string("hello\r")) b.PushTyped(ch);
        char buffer[16] = {};
        int n = b.ReadLine(buffer, c.size, nullptr);
        EXPECT_EQ(n, c.stored);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), c.bytes);
        EXPECT_EQ(b.LogicalLine(0), "hello");  // echoed
    }
}

TEST(ConsoleText, TypeAheadHoldsSixtyFourCharacters) {
    ConsoleBuffer b = Make();
    for (int i = 0; i < 64; ++i) EXPECT_TRUE(b.PushTyped('a'));
    EXPECT_FALSE(b.PushTyped('b'));
    EXPECT_EQ(b.ReadKey(nullptr), 'a');
}

TEST(ConsoleText, CellsHoldWholeUtf8CharactersAndWideOnesTakeTwo) {
    ConsoleBuffer b = Make(25, 40);
    Put(b, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");  // é € 😀
    EXPECT_EQ(b.cursorColumn, 3);
    EXPECT_EQ(b.LogicalLine(0), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    Put(b, "\n\xE6\xBC\xA2z");  // 漢 takes two cells
    EXPECT_EQ(b.cursorColumn, 3);
    EXPECT_EQ(b.CellAt(1, 1).kind, kCellWideTrail);
    // A wide character that would end at or beyond the last column starts a new line.
    Put(b, "\n" + std::string(38, '-') + "\xE6\xBC\xA2");
    EXPECT_EQ(b.LogicalLine(2), std::string(38, '-'));
    EXPECT_EQ(b.LogicalLine(3), "\xE6\xBC\xA2");
    // A byte that starts no character is shown as the replacement character.
    Put(b, "\n\xFFok");
    EXPECT_EQ(b.LogicalLine(4), "\xEF\xBF\xBDok");
}

TEST(ConsoleText, TheViewFollowsTheCursorWhileAutoScrollIsOn) {
    ConsoleBuffer b = Make(100, 40);
    int scrolls = 0;
    ConsoleView view;
    view.scrolledOneLine = [&] { ++scrolls; };
    b.SetView(view);
    for (int i = 0; i < 15; ++i) Put(b, "x\n");
    EXPECT_EQ(b.origin, 6);  // rows 6..15 are visible
    EXPECT_EQ(scrolls, 6);
    EXPECT_EQ(b.VerticalMax(), 6);
    b.autoScroll = false;
    Put(b, "y\n");
    EXPECT_EQ(b.origin, 6);
    b.SetCursor(1, 1);
    EXPECT_EQ(b.cursorLine, 6);
    EXPECT_EQ(b.CursorRow(), 1);
}
