// The readers' whole-line reading: lines taken where they lie in a block of the file's bytes give
// exactly what reading line by line gives (line ends, NULs, byte-order marks, over-long lines, the
// byte budget, an early stop, a file still being written), with and without the fields split, and
// with the handler called through std::function or directly.
#include <unistd.h>

#include <random>

#include "core/reader_lines_loop.h"
#include "core/reader_tables.h"
#include "engine_fixture.h"
#include "files/textfile.h"

using enginetest::EngineTest;

namespace {

// One line as a handler saw it: null for an over-long line.
struct SeenLine {
    int64_t offset;
    bool null;
    std::string text;
    std::vector<std::string> fields;  // when split, the fields the reader gave, else SplitRecordFields'
    bool operator==(const SeenLine&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SeenLine& l) {
    return out << l.offset << (l.null ? " null" : " \"" + l.text + "\"") << " fields " << l.fields.size();
}

class ReaderLines : public EngineTest {
protected:
    // Opens the file anew; `byLine` sets a read limit at the file's end, which makes every line go
    // through ReadLine, as the reader did before it read blocks.
    InputFile& OpenFile(const std::string& bytes, bool byLine) {
        Write("f.log", bytes);
        file_ = InputFile{};
        file_.path = dir_.file("f.log");
        file_.record.Delimiter[0] = '\t';
        lines_ = CReaderLines{};
        lines_.SetViewing(viewing_);
        EXPECT_TRUE(lines_.Start(app_, file_, false));
        if (byLine) file_.file->SetReadLimit(file_.file->GetLength());
        return file_;
    }
    static std::vector<std::string> Split(const char* line, size_t length) {
        std::string copy(line, length);
        SplitLine f;
        SplitRecordFields(copy.data(), copy.size(), '\t', &f);
        std::vector<std::string> out;
        for (int i = 0; i < f.count; ++i) out.emplace_back(f.field[i]);
        return out;
    }
    // Reads the whole file, `budget` bytes per call and at most `perCall` lines per call.
    std::vector<SeenLine> ReadAll(const std::string& bytes, bool byLine, bool split, int64_t budget = kBytesPerStep,
                                  int perCall = 1 << 30) {
        OpenFile(bytes, byLine);
        std::vector<SeenLine> seen;
        int calls = 0;
        bool ended = false;
        while (!ended && ++calls < 100000) {
            int n = 0;
            auto note = [&](char* line, size_t length, int64_t offset, const SplitLine* fields) {
                SeenLine l{offset, line == nullptr, {}, {}};
                if (line) {
                    l.text.assign(line, length);
                    if (fields) {
                        for (int i = 0; i < fields->count; ++i) l.fields.emplace_back(fields->field[i]);
                        // The delimiters that end fields are NULs already; the text before had none.
                        for (char& c : l.text) c = c == '\0' ? '\t' : c;
                    } else {
                        EXPECT_EQ(std::strlen(line), length);
                        l.fields = Split(line, length);
                    }
                }
                seen.push_back(l);
                return ++n < perCall;
            };
            if (split && direct_) {
                ended = lines_.ReadSplitWith(app_, file_, budget, note);
            } else if (split) {
                ended = lines_.ReadSplit(app_, file_, budget, note);
            } else {
                ended = lines_.Read(app_, file_, budget, [&](char* line, size_t length, int64_t offset) {
                    return note(line, length, offset, nullptr);
                });
            }
            EXPECT_EQ(lines_.LinesTaken(), n);
        }
        EXPECT_TRUE(ended);
        return seen;
    }
    InputFile file_;
    CReaderLines lines_;
    // Split lines go to the handler directly (ReadSplitWith), not through std::function.
    bool direct_ = false;
    // Split lines are taken from a view of the file where the processor allows it.
    bool viewing_ = true;
};

// Lines of every kind of end, NULs, marks and lengths, joined at random.
std::string MixedText(unsigned seed, size_t bytes) {
    const char* const kEnds[] = {"\n", "\r\n", "\n\r", "\r", "\r\r", "\n\n"};
    std::mt19937 random(seed);
    std::string text = "\xEF\xBB\xBF";
    while (text.size() < bytes) {
        const unsigned kind = random() % 100;
        size_t padding = random() % 120;
        if (kind < 2) padding = 1000 + random() % 3000;   // past the window searched for a line end
        if (kind == 2) padding = 65530 + random() % 12;   // about the longest line
        if (kind == 3) padding = 70000 + random() % 70000;  // over-long, in two or three pieces
        text += "a\tb\t\tc" + std::string(padding, 'x');
        if (random() % 30 == 0) text += std::string(1, '\0') + "\tafter\ta NUL";
        if (random() % 50 == 0) text += "\xEF\xBB\xBF";
        text += kEnds[random() % 6];
    }
    return text;
}

}  // namespace

TEST_F(ReaderLines, SmallCasesGiveTheirLines) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<SeenLine> lines;
    };
    const std::string longLine(70000, 'y');
    const std::vector<Case> cases = {
        {"lf", "a\tb\nc\n", {{0, false, "a\tb", {"a", "b"}}, {4, false, "c", {"c"}}}},
        {"cr lf", "a\r\nb", {{0, false, "a", {"a"}}, {3, false, "b", {"b"}}}},
        {"lf cr", "a\n\rb\n", {{0, false, "a", {"a"}}, {3, false, "b", {"b"}}}},
        {"cr cr", "a\r\rb\r", {{0, false, "a", {"a"}}, {2, false, "", {}}, {3, false, "b", {"b"}}}},
        {"lf lf", "a\n\n\nb", {{0, false, "a", {"a"}}, {2, false, "", {}}, {3, false, "", {}}, {4, false, "b", {"b"}}}},
        {"nul", std::string("a\tb\0c\td\nz\n", 10), {{0, false, "a\tb", {"a", "b"}}, {8, false, "z", {"z"}}}},
        {"mark first", "\xEF\xBB\xBFh\tx\nq\n", {{0, false, "h\tx", {"h", "x"}}, {7, false, "q", {"q"}}}},
        {"mark later", "p\n\xEF\xBB\xBFq\n", {{0, false, "p", {"p"}}, {2, false, "\xEF\xBB\xBFq", {"\xEF\xBB\xBFq"}}}},
        {"over-long", "a\n" + longLine + "\nb\n", {{0, false, "a", {"a"}}, {2, true, "", {}}, {70003, false, "b", {"b"}}}},
    };
    for (const Case& c : cases) {
        for (int mode = 0; mode < 3; ++mode) {
            const bool split = mode > 0;
            direct_ = mode == 2;
            for (bool byLine : {false, true}) {
                EXPECT_EQ(ReadAll(c.bytes, byLine, split), c.lines) << c.name << (split ? " split" : "")
                                                                    << (direct_ ? " direct" : "")
                                                                    << (byLine ? " by line" : "");
            }
        }
    }
}

TEST_F(ReaderLines, BlocksGiveWhatReadingByLineGives) {
    for (unsigned seed : {1u, 2u, 3u}) {
        const std::string text = MixedText(seed, 700 * 1024);
        const std::vector<SeenLine> byLine = ReadAll(text, true, false);
        ASSERT_GT(byLine.size(), 300u);
        const int64_t bytesBefore = app_.BytesRead();
        EXPECT_EQ(ReadAll(text, false, false), byLine) << seed;
        EXPECT_EQ(app_.BytesRead() - bytesBefore, static_cast<int64_t>(text.size()));
        EXPECT_EQ(ReadAll(text, false, true), byLine) << seed;
        // Small budgets and early stops end calls anywhere, over-long lines included.
        EXPECT_EQ(ReadAll(text, false, true, 5000, 7), byLine) << seed;
        EXPECT_EQ(ReadAll(text, false, false, 1, 1000), byLine) << seed;
        direct_ = true;
        EXPECT_EQ(ReadAll(text, false, true), byLine) << seed << " direct";
        EXPECT_EQ(ReadAll(text, true, true, 5000, 7), byLine) << seed << " direct";
        direct_ = false;
        // Split lines read into the buffer, as where lines are not taken from a view.
        viewing_ = false;
        EXPECT_EQ(ReadAll(text, false, true), byLine) << seed << " not viewed";
        EXPECT_EQ(ReadAll(text, false, true, 5000, 7), byLine) << seed << " not viewed";
        viewing_ = true;
    }
}

// A file cut short while its lines are read (a log rotated under the reader) ends where it now
// ends: the lines before the cut are the file's, none after it is read, and nothing faults,
// whether the lines come from a view of the file or are read into the buffer.
TEST_F(ReaderLines, AFileCutShortWhileItIsReadEndsWhereItNowEnds) {
    std::string text;
    while (text.size() < 3 * 1024 * 1024) text += "20261201\t000001\t7\tLogin\tuser" + std::to_string(text.size() % 977) + "\tx\r\n";
    constexpr int64_t kCut = 300 * 1024;
    for (bool viewing : {true, false}) {
        viewing_ = viewing;
        OpenFile(text, false);
        bool cut = false, ended = false;
        int64_t last = -1;
        for (int calls = 0; !ended && calls < 10000; ++calls) {
            ended = lines_.ReadSplitWith(app_, file_, kBytesPerStep,
                                         [&](char* line, size_t length, int64_t offset, const SplitLine*) {
                if (!cut && offset > 100 * 1024) {
                    EXPECT_EQ(truncate(file_.path.c_str(), kCut), 0);
                    cut = true;
                }
                std::string seen(line, length);
                for (char& c : seen) c = c == '\0' ? '\t' : c;
                EXPECT_EQ(seen, text.substr(static_cast<size_t>(offset), length)) << offset;
                EXPECT_GT(offset, last);
                last = offset;
                return true;
            });
        }
        EXPECT_TRUE(ended) << viewing;
        EXPECT_TRUE(cut);
        // Read into the buffer, the block read before the cut is still handed out.
        EXPECT_LT(last, kCut + kDirectReadBytes) << viewing;
        if (viewing) {
            EXPECT_LT(last, kCut);
        }
    }
    viewing_ = true;
}

TEST_F(ReaderLines, AnEarlyStopLeavesTheFileAfterThatLine) {
    OpenFile("one\r\ntwo\nthree\n", false);
    std::vector<std::string> seen;
    EXPECT_FALSE(lines_.Read(app_, file_, kBytesPerStep, [&](char* line, size_t, int64_t) {
        seen.emplace_back(line);
        return false;
    }));
    EXPECT_EQ(seen, std::vector<std::string>{"one"});
    EXPECT_EQ(file_.file->Sense(), 5);
    // The budget ends the call after the line that reaches it.
    EXPECT_FALSE(lines_.Read(app_, file_, 1, [&](char* line, size_t, int64_t) {
        seen.emplace_back(line);
        return true;
    }));
    EXPECT_EQ(file_.file->Sense(), 9);
    EXPECT_EQ(lines_.LinesTaken(), 1);
}

TEST_F(ReaderLines, FollowingLeavesTheUnfinishedLastLineUnread) {
    for (bool byLine : {false, true}) {
        OpenFile("a\nb\r\nunfinish", byLine);
        lines_.SetFollowing(true);
        std::vector<std::string> seen;
        EXPECT_TRUE(lines_.Read(app_, file_, kBytesPerStep, [&](char* line, size_t, int64_t) {
            seen.emplace_back(line);
            return true;
        }));
        EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(lines_.LinesTaken(), 2);
        EXPECT_EQ(file_.file->Sense(), 5);
    }
}
