// The memory data source: line breaks, header rows, separator choice, quoting, editing and points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fields/mem_data_source.h"
#include "runtime/debuglog.h"
#include "runtime/pstring.h"
#include "support/test_support.h"

namespace {

// The byte count goes along with the data, so a NUL inside the text reaches the handle like every
// other byte.
MemHandle TextHandle(const std::string& text) {
    MemHandle h = 0;
    EXPECT_EQ(HandleFromBytes(text.data(), &h, static_cast<uint32_t>(text.size())), 0);
    return h;
}

// On success LoadText takes the handle over and sets the caller's variable to 0, so nothing is
// freed here. A failed ASSERT leaves only this helper; the calling test goes on.
void Load(CMemDataSource* source, const std::string& text, uint8_t separator = 0) {
    MemHandle h = TextHandle(text);
    ASSERT_EQ(source->LoadText(&h, separator), 0);
    EXPECT_EQ(h, 0u);
}

// The same text taken as a string, which the source keeps without a copy.
void LoadString(CMemDataSource* source, const std::string& text, uint8_t separator = 0) {
    // LoadText empties the string it is given, so it gets a copy and the caller's text can be
    // loaded again by the next loader.
    std::string taken = text;
    ASSERT_EQ(source->LoadText(std::move(taken), separator), 0);
    EXPECT_TRUE(taken.empty());
}

using Loader = void (*)(CMemDataSource*, const std::string&, uint8_t);
// Tests that loop over this table hold both ways of keeping the text to the same expectations. A
// call through the pointer has no default argument, so the separator must be passed.
const Loader kLoaders[] = {Load, LoadString};

// The cell's text, or "<missing>" / "<status N>".
std::string Cell(CMemDataSource* source, int32_t row, int32_t column) {
    // The kind set on the value before the call decides what GetCell gives. Left as constructed it
    // yields the cell's text; the row point test sets kValueSigned and gets a coordinate.
    CTypedValue v;
    const int32_t s = source->GetCell(row, column, &v);
    // -1 means that the row exists but has no such column. Other codes keep their number in the
    // result, so a row outside the text shows as "<status -3>".
    if (s == -1) return "<missing>";
    if (s != 0) return "<status " + std::to_string(s) + ">";
    int32_t length = 0;
    const char* text = v.GetTextPointer(&length);
    // Built from the length, not up to a NUL, so cells with NUL bytes compare whole.
    return std::string(text, static_cast<size_t>(length));
}

std::string Name(CMemDataSource* source, int32_t column, int32_t maximum = 255) {
    // The name comes back as a length byte followed by its characters, so 256 bytes hold the
    // longest name of 255.
    unsigned char name[256] = {0};
    source->GetColumnName(column, name, maximum);
    return std::string(reinterpret_cast<char*>(name + 1), name[0]);
}

}  // namespace

TEST(MemDataSource, LinesHeadersSeparatorsAndQuoting) {
    struct Case {
        const char* what;
        std::string text;
        // With 0 the source chooses for itself: comma if the text has more commas than tabs,
        // otherwise tab.
        uint8_t separator;
        // columns is one more than the most separators on a line, and quoted separators count too:
        // a,"b,c",d has three commas and so 4 columns, though only 3 fields can be read. A
        // separator such as ; is not counted and leaves 0.
        int32_t rows, columns;
        // Row -1 is the header row, which is there only when the text begins with $. Without one,
        // -1 is outside like any row past the end.
        int32_t row, column;
        const char* cell;
    };
    const std::vector<Case> cases = {
        {"two rows ended by CR", "a\tb\rc\td\r", 0, 2, 2, 1, 1, "d"},
        {"without the final CR", "a\tb\rc\td", 0, 2, 2, 1, 1, "d"},
        {"CR LF is one break", "a\tb\r\nc\td\r\n", 0, 2, 2, 1, 0, "c"},
        {"lone LF", "a\tb\nc\td\n", 0, 2, 2, 1, 1, "d"},
        {"empty line: column 0 empty", "a\tb\r\rc\td\r", 0, 3, 2, 1, 0, ""},
        {"empty line: column 1 missing", "a\tb\r\rc\td\r", 0, 3, 2, 1, 1, "<missing>"},
        {"header row read as row -1", "$x\ty\r1\t2\r", 0, 1, 2, -1, 1, "y"},
        {"without a header row -1 is outside", "x\ty\r1\t2\r", 0, 2, 2, -1, 0, "<status -3>"},
        {"past the last row", "x\ty\r", 0, 1, 2, 1, 0, "<status -3>"},
        {"two commas and one tab choose comma", "a,b\tc,d\r", 0, 1, 3, 0, 1, "b\tc"},
        {"a tie keeps tab", "a,b\tc\r", 0, 1, 2, 0, 0, "a,b"},
        {"separator ; keeps the column count", "a;b;c\r", ';', 1, 0, 0, 1, "b"},
        {"a quoted field keeps its separator", "a,\"b,c\",d\r", ',', 1, 4, 0, 1, "b,c"},
        {"the field after a quoted one", "a,\"b,c\",d\r", ',', 1, 4, 0, 2, "d"},
        {"doubled quotes stay", "a,\"b\"\"c\",d\r", ',', 1, 3, 0, 1, "b\"\"c"},
        {"a,, field 2 is empty", "a,,\r", ',', 1, 3, 0, 2, ""},
        {"a field before a later quoted one", "a,b,\"c\"\r", ',', 1, 3, 0, 1, "b"},
        {"a quoted last field", "a,b,\"c\"\r", ',', 1, 3, 0, 2, "c"},
        {"an empty first field", ",b\r", ',', 1, 2, 0, 0, ""},
        {"a,b field 3 is missing", "a,b\r", ',', 1, 2, 0, 3, "<missing>"},
        {"an unclosed quote runs to the line end", "a,\"b,c\rd\r", ',', 2, 3, 0, 1, "b,c"},
        {"NUL and invalid UTF-8 are bytes", std::string("a\0\xff\tb\r", 6), 0, 1, 2, 0, 0, std::string("a\0\xff", 3).c_str()},
    };
    for (const Case& c : cases)
      for (Loader load : kLoaders) {
        // A new source for each pair, so that no row or separator is carried over from the case
        // before.
        CMemDataSource source;
        load(&source, c.text, c.separator);
        EXPECT_EQ(source.GetRowCount(), c.rows) << c.what;
        EXPECT_EQ(source.GetColumnCount(), c.columns) << c.what;
        // The expected cell holds a NUL, where a plain C string would end, so this case is
        // compared with a counted string of 3 bytes.
        if (std::string(c.what) == "NUL and invalid UTF-8 are bytes") {
            EXPECT_EQ(Cell(&source, c.row, c.column), std::string("a\0\xff", 3)) << c.what;
        } else {
            EXPECT_EQ(Cell(&source, c.row, c.column), c.cell) << c.what;
        }
    }
}

TEST(MemDataSource, ColumnNamesFromTheHeaderOrLetters) {
    CMemDataSource header;
    // The $ only marks the header row and is no part of the first name.
    Load(&header, "$Sender\tSize\rx\t1\r");
    EXPECT_EQ(Name(&header, 0), "Sender");
    // The maximum cuts the name: 3 leaves "Sen" of "Sender".
    EXPECT_EQ(Name(&header, 0, 3), "Sen");
    // With a header row, a column it does not name gets an empty name, not a letter.
    EXPECT_EQ(Name(&header, 5), "");
    CMemDataSource letters;
    Load(&letters, "x\t1\r");
    EXPECT_EQ(Name(&letters, 0), "A");
    EXPECT_EQ(Name(&letters, 25), "Z");
    // Letters are simply counted on from 'A' without a second letter after Z: 65 + 26 is 91, the
    // character [.
    EXPECT_EQ(Name(&letters, 26), "[");
}

// Replacing a cell by a text of another length moves all bytes behind it, so the starts of the
// later rows must move too. The test grows one cell, empties another, and after each change reads
// cells behind it.
TEST(MemDataSource, LengtheningSetCellLeavesLaterRowsReadable) {
  for (Loader load : kLoaders) {
    CMemDataSource source;
    load(&source, "$a\tb\r1\t2\r3\t4\r5\t6\r", 0);
    CTypedValue v;
    // "2" becomes 11 bytes, so the rows behind it must be found 10 bytes further on.
    v.SetTextPointer("longer text", 11);
    ASSERT_EQ(source.SetCell(0, 1, &v), 0);
    EXPECT_EQ(Cell(&source, 0, 1), "longer text");
    EXPECT_EQ(Cell(&source, 1, 0), "3");
    EXPECT_EQ(Cell(&source, 2, 1), "6");
    // Now the other direction: the row "3", "4" keeps its separator and begins with an empty cell,
    // so column 1 must still read "4".
    v.SetTextPointer("", 0);
    ASSERT_EQ(source.SetCell(1, 0, &v), 0);
    EXPECT_EQ(Cell(&source, 1, 0), "");
    EXPECT_EQ(Cell(&source, 1, 1), "4");
    EXPECT_EQ(Cell(&source, 2, 0), "5");
    // The header lies before the changed cells and keeps its text.
    EXPECT_EQ(Cell(&source, -1, 1), "b");
    // The three refusals differ: -1 for a column the row does not have, -3 for a row outside the
    // text, -2 for a value kind that cannot be stored as a cell.
    EXPECT_EQ(source.SetCell(0, 7, &v), -1);
    EXPECT_EQ(source.SetCell(9, 0, &v), -3);
    CTypedValue d;
    d.SetKind(kValueDouble);
    EXPECT_EQ(source.SetCell(0, 0, &d), -2);
  }
}

TEST(MemDataSource, ShortStringsAndRefusedLoadsKeepTheirText) {
    // A string short enough to hold its bytes in itself moves them: the source reads its own copy.
    CMemDataSource source;
    // Four bytes fit inside the string object in the usual standard libraries, so a move copies
    // them and a pointer into the old string would be of no use to the source.
    std::string shortText = "a\tb\r";
    ASSERT_EQ(source.LoadText(std::move(shortText), 0), 0);
    EXPECT_EQ(Cell(&source, 0, 1), "b");
    CTypedValue v;
    // The one-byte cell becomes 30 bytes and the whole text 33, too long to stay inside the string
    // object, so the source must also follow its text to a new place.
    v.SetTextPointer("a much longer cell than before", 30);
    ASSERT_EQ(source.SetCell(0, 0, &v), 0);
    EXPECT_EQ(Cell(&source, 0, 0), "a much longer cell than before");
    EXPECT_EQ(Cell(&source, 0, 1), "b");
    // Loading again replaces the rows; an empty string gives none.
    std::string empty;
    ASSERT_EQ(source.LoadText(std::move(empty), 0), 0);
    EXPECT_EQ(source.GetRowCount(), 0);
}

TEST(MemDataSource, RowPointsFollowTheLayoutUntilSet) {
    // The points as the rows are laid out one after another, a new line when one would pass 400.
    std::string text = "$h\r";
    for (int i = 0; i < 200; ++i) text += std::to_string(i) + "\r";
    for (Loader load : kLoaders) {
        CMemDataSource source;
        load(&source, text, 0);
        ASSERT_EQ(source.GetRowCount(), 200);
        // This is the first point, which the header row takes. The loop steps before it compares,
        // so row 0 gets (45, 40).
        int32_t h = 30, v = 40;
        for (int32_t record = 1; record <= 200; ++record) {
            h += 15;
            // Exactly 400 still fits. The first line ends at 390, because 405 would pass, and row
            // 24 starts the next at (10, 70). That line runs from 10 to 400, which makes 27
            // points.
            if (h > 400) {
                h = 10;
                v += 30;
            }
            int32_t gotH = 0, gotV = 0;
            // record counts the header as 0, so data row n is record n + 1.
            ASSERT_EQ(source.GetRowPoint(record - 1, &gotH, &gotV), 0);
            EXPECT_EQ(gotH, h) << "row " << record - 1;
            EXPECT_EQ(gotV, v) << "row " << record - 1;
        }
        // Setting one point leaves every other where it was.
        ASSERT_EQ(source.SetRowPoint(100, 5, 6), 0);
        int32_t a = 0, b = 0;
        ASSERT_EQ(source.GetRowPoint(100, &a, &b), 0);
        EXPECT_EQ(a, 5);
        EXPECT_EQ(b, 6);
        int32_t wantH = 0, wantV = 0;
        // Row 101 is asked for as 102 because the header row uses up the first place of the
        // layout.
        RowPointAt(102, &wantH, &wantV);
        ASSERT_EQ(source.GetRowPoint(101, &a, &b), 0);
        EXPECT_EQ(a, wantH);
        EXPECT_EQ(b, wantV);
    }
}

TEST(MemDataSource, RowPointsAgreeWithKindTwoWithAndWithoutHeader) {
    // Both texts have the same two data rows, so only the place taken by the header can make their
    // points differ.
    for (const char* text : {"$h\r1\r2\r", "1\r2\r"}) {
        CMemDataSource source;
        Load(&source, text);
        ASSERT_EQ(source.GetRowCount(), 2) << text;
        int32_t h = 0, v = 0;
        ASSERT_EQ(source.GetRowPoint(1, &h, &v), 0);
        // points run (30, 40), (45, 40), ...; a header row takes the first
        EXPECT_EQ(h, std::string(text)[0] == '$' ? 60 : 45) << text;
        EXPECT_EQ(v, 40);
        ASSERT_EQ(source.SetRowPoint(1, 123, 456), 0);
        ASSERT_EQ(source.GetRowPoint(1, &h, &v), 0);
        EXPECT_EQ(h, 123);
        EXPECT_EQ(v, 456);
        CTypedValue value;
        // For a signed value GetCell gives the row's vertical coordinate instead of the cell's
        // text: 456 here, not the "2" that stands in the row.
        value.SetKind(kValueSigned);
        ASSERT_EQ(source.GetCell(1, 0, &value), 0);
        EXPECT_EQ(value.IntValue(), 456);
        // Rows are 0 and 1, so 2 is just past the end. The header at -1 can be read as a cell, but
        // its point cannot be set.
        EXPECT_EQ(source.SetRowPoint(2, 0, 0), -3);
        EXPECT_EQ(source.SetRowPoint(-1, 0, 0), -3);
        CTypedValue other;
        // A double is neither text nor a coordinate, so even an existing cell counts as missing
        // for it.
        other.SetKind(kValueDouble);
        EXPECT_EQ(source.GetCell(0, 0, &other), -1);
    }
}

TEST(MemDataSource, EmptyAndFreshSourcesHaveNoRows) {
    CMemDataSource fresh;
    EXPECT_EQ(fresh.GetRowCount(), 0);
    EXPECT_EQ(Cell(&fresh, -1, 0), "<status -3>");
    CMemDataSource empty;
    Load(&empty, "");
    EXPECT_EQ(empty.GetRowCount(), 0);
    CMemDataSource dollar;
    // A lone $ is a header row without a name: there is no data row, and column 0 is named ""
    // instead of falling back to "A".
    Load(&dollar, "$");
    EXPECT_EQ(dollar.GetRowCount(), 0);
    EXPECT_EQ(Name(&dollar, 0), "");
}

TEST(MemDataSource, AMillionTabsOnOneLineIsOneRow) {
    CMemDataSource source;
    // A million tabs separate 1,000,001 fields, so "end" is at index 1,000,000.
    std::string text(1000000, '\t');
    text += "end\r";
    Load(&source, text);
    EXPECT_EQ(source.GetRowCount(), 1);
    EXPECT_EQ(source.GetColumnCount(), 1000001);
    EXPECT_EQ(Cell(&source, 0, 1000000), "end");
    // The index stays at two 32-bit numbers for this one row however many fields it has; nothing
    // is stored per column.
    EXPECT_EQ(source.IndexBytes(), 2 * sizeof(int32_t));
}

TEST(MemDataSource, LoadFromFileReadsTheWholeFile) {
    qntest::TempDir dir;
    const std::string path = dir.file("t.txt");
    // The first line begins with $ and becomes the header, so three lines give two rows.
    qntest::WriteFileBytes(path, "$n\tv\rone\t1\rtwo\t2\r");
    ZWFile* file = ZWFile::New();
    ASSERT_EQ(file->SetPathC(path.c_str()), 0);
    CMemDataSource source;
    EXPECT_EQ(source.LoadFromFile(file, 0), 0);
    EXPECT_EQ(source.GetRowCount(), 2);
    EXPECT_EQ(Cell(&source, 1, 0), "two");
    // LoadFromFile leaves the file object with the caller, who must dispose of it.
    file->Dispose();
}

TEST(MemDataSource, CompareRowsPutsEmptyAndMissingCellsLast) {
    CMemDataSource source;
    // Row 1 has an empty second cell, while row 2 has no second cell at all.
    Load(&source, "b\tx\ra\t\rc\r");
    // The result is the order of the first row against the second: "b" comes after "a", hence 1,
    // and -1 with the rows swapped.
    EXPECT_EQ(source.CompareRows(0, 1, 0, 0), 1);
    EXPECT_EQ(source.CompareRows(1, 0, 0, 0), -1);
    EXPECT_EQ(source.CompareRows(1, 0, 1, 0), 1);   // empty after text
    EXPECT_EQ(source.CompareRows(2, 0, 1, 0), 1);   // missing after text
    // A missing cell equals a missing cell, so a row without the column ties with itself.
    EXPECT_EQ(source.CompareRows(2, 2, 1, 0), 0);
}

TEST(MemDataSource, TextsOfTwoGigabytesAreRefusedBeforeAnyAllocation) {
    qntest::TempDir dir;
    const std::string path = dir.file("huge.txt");
    qntest::WriteFileBytes(path, "a\tb\r");
    std::filesystem::resize_file(path, 0x80000000ull);  // sparse: nothing is written
    ZWFile* file = ZWFile::New();
    ASSERT_EQ(file->SetPathC(path.c_str()), 0);
    CMemDataSource source;
    // Rows are loaded first so that the refused load can be seen to clear them.
    Load(&source, "x\ty\r");
    // The size is 0x80000000, one more than the largest signed 32-bit number, so offsets into such
    // a text would not fit int32_t.
    EXPECT_EQ(source.LoadFromFile(file, 0), 6001);
    EXPECT_EQ(source.GetRowCount(), 0);  // the old rows are gone, none came in
    // The file must be closed again on the refusing path too.
    EXPECT_FALSE(file->IsOpen());
    file->Dispose();
    // A handle of 0 is refused with the same code as a text that is too long.
    MemHandle none = 0;
    EXPECT_EQ(source.LoadText(&none, 0), 6001);
    EXPECT_EQ(source.GetRowCount(), 0);
}

// The rows, row starts, columns and separator counts of a text read byte by byte, to set against
// the source's reading of it (which takes long stretches without a line end many bytes at once).
struct ByteCounts {
    // The offset of each line's first byte, header line included.
    std::vector<int32_t> starts;
    // tabs and commas are totals over the whole text; the two maxima belong to the single line
    // with the most of each.
    int32_t tabs = 0, commas = 0, maxTabs = 0, maxCommas = 0;
};
// Walks the text once and closes a line at every break, noting its start and raising the maxima.
// It knows nothing of quotes or the $ header, so the caller has to allow for a header row.
ByteCounts CountBytes(const std::string& text) {
    ByteCounts c;
    int32_t lineTabs = 0, lineCommas = 0;
    size_t lineStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char b = text[i];
        if (b == '\t') ++c.tabs, ++lineTabs;
        if (b == ',') ++c.commas, ++lineCommas;
        if (b == '\r' || b == '\n') {
            // Steps over the LF of a CR LF before lineStart is set, so the pair ends one line. LF
            // CR is not a pair and leaves an empty line between the two.
            if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            c.starts.push_back(static_cast<int32_t>(lineStart));
            c.maxTabs = std::max(c.maxTabs, lineTabs);
            c.maxCommas = std::max(c.maxCommas, lineCommas);
            lineTabs = lineCommas = 0;
            lineStart = i + 1;
        }
    }
    // A last line without a break never reached the code above, so its counts are taken in here.
    c.maxTabs = std::max(c.maxTabs, lineTabs);
    c.maxCommas = std::max(c.maxCommas, lineCommas);
    // Only a last line with at least one byte is a row: "a\r" gives one start, not a second one at
    // offset 2.
    if (lineStart < text.size()) c.starts.push_back(static_cast<int32_t>(lineStart));
    return c;
}

TEST(MemDataSource, LongAndShortLinesCountAsByteByByte) {
    // Line ends of every kind at every offset of a 16-byte stretch, separators beside them.
    std::vector<std::string> texts;
    const char* const ends[] = {"\r", "\n", "\r\n", "\n\r"};
    for (int shift = 0; shift < 40; ++shift) {
        std::string t;
        for (int line = 0; line < 6; ++line) {
            // 7 and 37 have no common factor, so over 40 shifts the first line takes every length
            // from 0 to 36, which moves its break across more than two stretches of 16 bytes.
            t += std::string(static_cast<size_t>((shift * 7 + line * 5) % 37), 'x');
            // Odd lines have two tabs and one comma, even lines two commas and one tab, so mixing
            // up the two counters would show in the maxima.
            t += (line % 2) ? "\t,a\tb" : ",,\t";
            t += ends[(shift + line) % 4];
        }
        // Every third text ends without a break; the others must not gain an empty row after their
        // last one.
        if (shift % 3 == 0) t += "tail\twithout,end";
        texts.push_back(t);
    }
    texts.push_back(std::string(100, '\t'));
    // Three empty rows, then separators filling more than two stretches of 16 bytes.
    texts.push_back("\r\r\r" + std::string(33, ',') + "\n");
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        const ByteCounts want = CountBytes(text);
        CMemDataSource source;
        // The column count follows the chosen separator, so tab is fixed here and the same text is
        // loaded again below with comma.
        Load(&source, text, '\t');
        EXPECT_EQ(source.TabCount(), want.tabs);
        EXPECT_EQ(source.CommaCount(), want.commas);
        EXPECT_EQ(source.GetColumnCount(), want.maxTabs + 1);
        const int32_t header = !text.empty() && text[0] == '$' ? 1 : 0;
        ASSERT_EQ(source.GetRowCount(), static_cast<int32_t>(want.starts.size()) - header);
        for (int32_t r = 0; r < source.GetRowCount(); ++r) {
            RowRecord record{};
            ASSERT_EQ(source.GetRowSpan(r, &record, nullptr), 0);
            // starts counts the header line, whereas row 0 is the first data row, hence the shift
            // by header.
            EXPECT_EQ(record.start, want.starts[static_cast<size_t>(r + header)]) << "row " << r;
        }
        CMemDataSource commas;
        Load(&commas, text, ',');
        EXPECT_EQ(commas.GetColumnCount(), want.maxCommas + 1);
    }
}

TEST(MemDataSource, CellTextComparisonEqualsTheLocaleComparison) {
    // Case, equal keys, numbers as text, prefixes, accents, a combining mark after a common start,
    // full-width letters, invalid bytes and NUL; every pair in both orders.
    const std::vector<std::string> pieces = {
        "a", "A", "b", "B", "z", "Z", "0", "9", "10", "-", " ", "_", "~", "\x7f",
        "\xc3\xa9",      // é
        "\xc3\x89",      // É
        "e\xcc\x81",     // e and a combining acute accent
        "\xcc\x81",      // the accent alone
        "\xef\xbc\xa1",  // full-width A
        "\xff", std::string("\0", 1), "\xe2\x82\xac",  // an invalid byte, NUL, the euro sign
    };
    std::vector<std::string> texts = {"", "apple", "Apple", "APPLE", "apples", "apple\xcc\x81", "2", "10", "02",
                                      "x", "X", "xy", std::string(300, 'q'), std::string(300, 'q') + "\xc3\xa9"};
    // A fixed seed gives the same texts in every run, so a failing pair can be found again.
    uint32_t seed = 12345;
    for (int i = 0; i < 400; ++i) {
        std::string t;
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after a few
        // steps. The lengths run from 0 to 5 pieces.
        const int length = static_cast<int>((seed >> 16) % 6);
        for (int k = 0; k < length; ++k) {
            seed = seed * 1103515245u + 12345u;
            t += pieces[(seed >> 16) % pieces.size()];
        }
        texts.push_back(t);
    }
    for (const std::string& x : texts) {
        for (const std::string& y : texts) {
            const int want = CompareTextLocale(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()));
            const int got = CompareCellText(x.data(), static_cast<int32_t>(x.size()), y.data(), static_cast<int32_t>(y.size()));
            // CompareTextLocale is used only for its sign, but CompareCellText must give exactly
            // -1, 0 or 1. The assertion stops at the first wrong pair out of 414 times 414.
            ASSERT_EQ(got, want < 0 ? -1 : (want > 0 ? 1 : 0))
                << ::testing::PrintToString(x) << " against " << ::testing::PrintToString(y);
        }
    }
}

namespace {

// The log hook is a plain function and cannot carry an object, so the lines are kept here. They
// outlive a test and must be cleared before use.
std::vector<std::string>& LoggedLines() {
    static std::vector<std::string> lines;
    return lines;
}

void KeepLogLine(int32_t, int32_t, const char* format, va_list args) {
    // A longer message is cut to 511 characters and still ends in a NUL.
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    LoggedLines().push_back(line);
}

// A source over a handle reads its text and row starts through locked blocks; giving them back (a
// new load, or the source going with its window) frees no block while it is still locked.
TEST(MemDataSourceHandles, ClearingAndDisposingFreeNoLockedBlock) {
    LoggedLines().clear();
    // The hook is set before the source exists and removed only after the block below has
    // destroyed it, so messages from both the second load and the destructor are caught.
    SetLogHook(&KeepLogLine);
    {
        CMemDataSource source;
        Load(&source, "a\tb\r1\t2\r");
        // Loading over an existing text makes the source give back the blocks of the first one.
        Load(&source, "c\r3\r");
        EXPECT_EQ(source.GetRowCount(), 2);
    }
    SetLogHook(nullptr);
    for (const std::string& line : LoggedLines()) EXPECT_EQ(line.find("while it is locked"), std::string::npos) << line;
}

}  // namespace
