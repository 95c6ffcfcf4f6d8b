// The readers' record splitting: the one-pass splitter gives exactly the fields, NULs and count of
// the plain splitter over the NUL-terminated text, whatever the text's length, delimiters and NULs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "core/reader_tables.h"
#include "core/vozeveva_app.h"

namespace {

using Splitter = void (*)(char*, size_t, char, SplitLine*);

// The plain splitter and each fast one (the one the readers take, the portable one, the one for
// wide registers where the processor has them) over copies of the same bytes; the fields (as
// offsets and lengths), the count and the bytes after splitting must agree.
void ExpectSameSplit(const std::string& bytes, char delimiter) {
    std::string plain = bytes;
    const size_t textLength = std::string(bytes.c_str()).size();  // up to the first NUL
    SplitLine expected;
    SplitFieldsInPlace(plain.data(), textLength, delimiter, &expected);
    const Splitter splitters[] = {SplitRecordFields, SplitRecordFieldsPortable, SplitRecordFieldsWide};
    for (Splitter split : splitters) {
        std::string fast = bytes;
        SplitLine got;
        split(fast.data(), fast.size(), delimiter, &got);
        ASSERT_EQ(got.count, expected.count) << "line of " << bytes.size() << " bytes";
        for (int i = 0; i < got.count; ++i) {
            EXPECT_EQ(got.field[i].data() - fast.data(), expected.field[i].data() - plain.data()) << "field " << i;
            EXPECT_EQ(got.field[i], expected.field[i]) << "field " << i;
        }
        EXPECT_EQ(fast, plain);
    }
}

TEST(RecordFields, TableOfLines) {
    const std::string fourteen = "a\tb\tc\td\te\tf\tg\th\ti\tj\tk\tl\tm\tn";
    const std::string cases[] = {
        "",
        "\t",
        "a",
        "a\t",
        "\ta",
        "Login\tanna\t20240304\t081500\t192.0.2.10\tSales\tGUI\tWindows\tWS-1\t\t\t1100",
        fourteen,
        fourteen + "\to\tp",                     // text after the 14th field is ignored
        std::string(15, '\t'),                   // fifteen empty fields' worth of delimiters
        std::string(40, '\t') + "x",             // more delimiters in one block than it has room for
        std::string("ab\tcd") + '\0' + "\tef",   // a NUL ends the text
        std::string(16, 'x') + '\0' + "\t\t",    // a NUL at the start of a block
        std::string(31, 'y') + "\t" + std::string(16, 'z'),
        std::string(17, 'q'),                    // no delimiter over more than one block
        std::string(33, 'r') + "\t",            // a wide register's block and one byte more
        std::string(20, '\t') + std::string(40, 's') + "\t",
        std::string(63, 'u') + '\0' + "\tv",   // a NUL in the last byte of a wide block
    };
    for (const std::string& line : cases) ExpectSameSplit(line, '\t');
    ExpectSameSplit("a,b,,c,", ',');
}

TEST(RecordFields, RandomLinesAgreeWithThePlainSplitter) {
    std::mt19937 random(2026);
    const char alphabet[] = {'a', 'b', '\t', '\t', ',', '\0', '1', ' '};
    for (int n = 0; n < 4000; ++n) {
        std::string line(random() % 130, 'a');
        for (char& c : line) c = alphabet[random() % sizeof alphabet];
        ExpectSameSplit(line, n % 2 ? '\t' : ',');
    }
}

}  // namespace

// Both ways give the same fields on whatever processor runs the tests; which ones ran is said, so
// that a run on a processor without wide registers is not mistaken for a test of them.
TEST(RecordFields, WideRegistersAreTakenOnlyWhereThereAreAny) {
    std::string line = "Login\tanna\t20240304\t081500\t192.0.2.10\tSales\tGUI\tWindows\tWS-1\t\t\t1100";
    SplitLine f;
    SplitRecordFieldsWide(line.data(), line.size(), '\t', &f);
    ASSERT_EQ(f.count, 12);
    EXPECT_EQ(f[4], "192.0.2.10");
    EXPECT_EQ(f[11], "1100");
    if (!SplitterHasWideRegisters()) GTEST_SKIP() << "this processor has no wide registers: the portable splitter ran";
}

// Taking a line and splitting it in one pass gives exactly what taking it and then splitting it
// gives: the bytes taken (or none), the NULs written, the fields. Lines end in CR, LF, CR LF or
// LF CR, hold NULs, delimiters and more fields than are kept, and lie across the window's end.
TEST(RecordFields, TakingAndSplittingAtOnceAgreesWithTakingThenSplitting) {
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', '\t', '\t', '\t', ',', '\0', '\r', '\n', '1', ' '};
    int taken = 0;
    for (int n = 0; n < 20000; ++n) {
        // Mostly short lines; some long enough to end past the window or to reach it exactly.
        size_t size = random() % 8 == 0 ? 1000 + random() % 60 : random() % 200;
        std::string bytes(size, 'x');
        const int endChance = 2 + static_cast<int>(random() % 60);
        for (char& c : bytes) c = random() % endChance == 0 ? alphabet[random() % sizeof alphabet] : alphabet[random() % 7];
        const char delimiter = n % 3 ? '\t' : ',';
        std::string twoSteps = bytes;
        const int32_t got = TakeLineInPlace(twoSteps.data(), static_cast<int32_t>(twoSteps.size()));
        SplitLine expected, fields;
        // The text's length up to its first NUL, before the delimiters become NULs.
        const int32_t length = static_cast<int32_t>(std::strlen(twoSteps.data()));
        if (got > 0) SplitRecordFields(twoSteps.data(), static_cast<size_t>(got), delimiter, &expected);
        for (auto take : {TakeAndSplitLine, TakeAndSplitLinePortable}) {
            std::string onePass = bytes;
            fields.count = -1;
            int32_t textLength = -1;
            ASSERT_EQ(take(onePass.data(), static_cast<int32_t>(onePass.size()), delimiter, &fields, &textLength), got);
            ASSERT_EQ(onePass, twoSteps);
            if (got == 0) {
                EXPECT_EQ(fields.count, -1);
                EXPECT_EQ(textLength, -1);
                continue;
            }
            ++taken;
            ASSERT_EQ(textLength, length);
            ASSERT_EQ(fields.count, expected.count);
            for (int i = 0; i < fields.count; ++i) {
                EXPECT_EQ(fields.field[i].data() - onePass.data(), expected.field[i].data() - twoSteps.data());
                EXPECT_EQ(fields.field[i], expected.field[i]);
            }
        }
    }
    EXPECT_GT(taken, 20000);
}

// Taking a line from bytes that stay as they are (a read-only view of a file) writes exactly the
// bytes that taking it in place leaves, and gives the same fields, where the processor has the
// registers for it.
TEST(RecordFields, TakingFromAViewAgreesWithTakingInPlace) {
    const TakeAndSplitFromFunction takeFrom = ChooseTakeAndSplitLineFrom();
    if (!takeFrom) GTEST_SKIP() << "this processor has no wide registers: lines are not taken from views";
    std::mt19937 random(11);
    const char alphabet[] = {'a', 'b', '\t', '\t', '\t', ',', '\0', '\r', '\n', '1', ' '};
    int taken = 0;
    for (int n = 0; n < 20000; ++n) {
        // Mostly short lines, some with more fields than are kept, some ending past the window.
        const int kind = static_cast<int>(random() % 10);
        size_t size = kind == 0 ? 1000 + random() % 60 : kind == 1 ? 64 + random() % 64 : random() % 200;
        std::string bytes(size, 'x');
        const int endChance = 2 + static_cast<int>(random() % 60);
        for (char& c : bytes) c = random() % endChance == 0 ? alphabet[random() % sizeof alphabet] : alphabet[random() % 7];
        if (kind == 2) bytes.replace(0, std::min<size_t>(bytes.size(), 20), std::string(std::min<size_t>(bytes.size(), 20), '\t'));
        const char delimiter = n % 3 ? '\t' : ',';
        std::string inPlace = bytes;
        SplitLine expected, fields;
        int32_t expectedLength = -1, textLength = -1;
        const int32_t got = TakeAndSplitLine(inPlace.data(), static_cast<int32_t>(inPlace.size()), delimiter, &expected,
                                             &expectedLength);
        const std::string source = bytes;
        std::string text(kLineWindow, '\x55');
        fields.count = -1;
        ASSERT_EQ(takeFrom(source.data(), static_cast<int32_t>(source.size()), text.data(), delimiter, &fields,
                           &textLength),
                  got);
        ASSERT_EQ(source, bytes);
        if (got == 0) {
            EXPECT_EQ(fields.count, -1);
            continue;
        }
        ++taken;
        ASSERT_EQ(text.substr(0, static_cast<size_t>(got)), inPlace.substr(0, static_cast<size_t>(got)));
        ASSERT_EQ(textLength, expectedLength);
        ASSERT_EQ(fields.count, expected.count);
        for (int i = 0; i < fields.count; ++i) {
            EXPECT_EQ(fields.field[i].data() - text.data(), expected.field[i].data() - inPlace.data());
            EXPECT_EQ(fields.field[i], expected.field[i]);
        }
    }
    EXPECT_GT(taken, 10000);
}

// The field search ahead finds a raw line's field within its first 64 bytes, as the splitter
// would split it, and gives nothing where it cannot (too few bytes, a field past 64 or past the
// line's end).
TEST(RecordFields, FieldAheadFindsTheFieldTheSplitterFinds) {
    struct Case {
        const char* line;
        int k;
        const char* want;
    };
    const Case cases[] = {
        {"20261201\t000000\t7\tLogin\tyuri.quade1\t192.0.2.35\tLegal1\r\nnext\tline", 4, "yuri.quade1"},
        {"20261201\t000000\t7\tLogout\tbob\r\n", 4, "bob"},
        {"20261201\t000000\t7\tLogout\tbob\n", 4, "bob"},
        {"MsgDelete\tbob.frost\t20261201\t000000\t10.0.3.45\r\n", 1, "bob.frost"},
        {"MsgDelete\tbob.frost\t20261201\r\n", 0, "MsgDelete"},
        {"a\tb\tc\r\nd\te\tf\tg\th\ti\r\n", 4, ""},      // the line ends before its fifth field
        {"a\t\tc\td\t\tf\r\n", 4, ""},                  // an empty field
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\tuser\r\n", 1, ""},
    };
    for (const Case& c : cases) {
        // The bytes after the line stand for the rest of a block.
        std::string block = std::string(c.line) + std::string(80, 'x');
        const std::string_view got = FieldAhead(block.data(), static_cast<int32_t>(block.size()), '\t', c.k);
        EXPECT_EQ(std::string(got), c.want) << c.line;
    }
    const std::string shortBlock = "20261201\t000000\t7\tLogin\tyuri\r\n";
    EXPECT_TRUE(FieldAhead(shortBlock.data(), static_cast<int32_t>(shortBlock.size()), '\t', 4).empty());
}
