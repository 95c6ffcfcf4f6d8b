// The name tables, the readers' shared helpers and the analysed-file look-ups.
#include <gtest/gtest.h>

#include <cstring>

#include "core/analysis_data.h"
#include "core/code_tables.h"

namespace {

// Checks the look-up tables and small parsers that the log readers depend on. FillNameTables loads
// tables whose positions serve as codes, so an entry added or moved shifts the meaning of stored
// numbers. The date helpers depend on the preferences, which Defaults builds from zeroed bytes,
// and some keep state between calls, such as the last date parsed or the text being split. The
// file look-ups read the shared Analysis() object, so their test clears its maps before and after
// use.
Preferences Defaults() {
    Preferences p;
    std::memset(p.bytes, 0, sizeof p.bytes);
    InitPreferences(p, 0);
    return p;
}

}  // namespace

TEST(NameTables, IndexesAreCodes) {
    AnalysisData d;
    FillNameTables(d);
    EXPECT_EQ(d.ActionNames.GetCount(), 43);
    EXPECT_EQ(d.ActionNames.Find("Logout"), 2);
    EXPECT_EQ(d.ActionNames.Find("Performance"), 42);
    // Every event code of the event table is the index of its name.
    for (const NameCodeRow* row = EventNameTable; row->name; ++row) {
        EXPECT_EQ(d.ActionNames.Find(row->name), row->code) << row->name;
    }
    EXPECT_EQ(d.AccessMethodNames.Find("CIFS"), 13);
    EXPECT_EQ(d.AccessMethodNames.Find(""), 0);
    EXPECT_EQ(d.PlatformNames.Find("Utility"), 12);
    // The index is a single-bit value and the entry is that bit's number: 1 << 7 is 128, and entry
    // 128 holds 7.
    EXPECT_EQ(d.CallKindByBit[1 << 7], 7);
    EXPECT_EQ(d.PerfDefinitions.GetCount(), 14);
    EXPECT_EQ(d.PerfDefinitions.Find(int64_t{2}), -1);
    PerformanceRow row{};
    // Find turns the key 2030 into a position, and CopyRecordAt copies the row at that position.
    ASSERT_NE(d.PerfDefinitions.CopyRecordAt(&row, d.PerfDefinitions.Find(int64_t{2030})), nullptr);
    EXPECT_EQ(row.nameIndex, 13);
    EXPECT_EQ(d.CountryCodes.GetCount(), 245);
    // The position of a code is used directly in CountryNames, so the two tables must stay in the
    // same order.
    EXPECT_EQ(d.CountryNames.KeyAt(d.CountryCodes.Find("AD")), "ANDORRA");
    CountryRecord zw{};
    ASSERT_NE(d.CountryRecords.CopyRecordAt(&zw, d.CountryRecords.Find("ZW")), nullptr);
    EXPECT_EQ(zw.pictureId, 29391);
    EXPECT_TRUE(d.OuActionNames.count("Login"));
    EXPECT_FALSE(d.OuActionNames.count("Spam"));
}

TEST(ReaderHelpers, CutAtColonAndDigitDates) {
    char address[] = "10.0.0.1:8080";
    EXPECT_STREQ(CutAtColon(address), "10.0.0.1");
    char host[] = "host:80";
    EXPECT_STREQ(CutAtColon(host), "host:80");
    EXPECT_EQ(CutAtColon(nullptr), nullptr);
    EXPECT_TRUE(IsEightDigitDate("20240302"));
    EXPECT_FALSE(IsEightDigitDate("2024030"));
    EXPECT_FALSE(IsEightDigitDate("202403021"));
    EXPECT_TRUE(IsSixDigitDate("093000"));
    EXPECT_FALSE(IsSixDigitDate("09300"));
}

TEST(ReaderHelpers, DateTripleChecksTheDateOrder) {
    Preferences p = Defaults();
    // Order 0 puts the month first, so 31/12/2009 fails on month 31, while order 4 puts the day
    // first and takes it. Orders 6 and 7 start with the year, with two and four digits. Doubled
    // slashes count as one separator, but two numbers alone are too few.
    struct Case { int order; const char* text; bool ok; } cases[] = {
        {0, "12/31/2009", true}, {0, "31/12/2009", false}, {4, "31/12/09", true}, {6, "09/12/31", true},
        {7, "2009/12/31", true}, {7, "1899/12/31", false}, {2, "12/31/2009", false}, {9, "99/99/99", true},
        {0, "12/31", false}, {0, "12//31//2009", true},
    };
    for (const Case& c : cases) {
        p.SetInt(pref::DateFormat, c.order);
        EXPECT_EQ(ParseDateTriple(c.text, p), c.ok) << c.order << " " << c.text;
    }
    p.SetInt(pref::DateFormat, 0);
    // Parsed again because LastDateTriple gives the numbers of the latest parse, and the loop
    // ended on another text.
    ASSERT_TRUE(ParseDateTriple("12/31/2009", p));
    EXPECT_EQ(LastDateTriple().number(2), 2009);
}

TEST(ReaderHelpers, NextTokenKeepsEmptyTokens) {
    EXPECT_STREQ(NextToken("a,,b", ","), "a");
    // A null text continues the previous one from a position kept between calls. Unlike strtok,
    // two adjacent delimiters give an empty token.
    EXPECT_STREQ(NextToken(nullptr, ","), "");
    EXPECT_STREQ(NextToken(nullptr, ","), "b");
    EXPECT_EQ(NextToken(nullptr, ","), nullptr);
    TokenScanner scanner;
    EXPECT_STREQ(scanner.Next("x,", ","), "x");
    EXPECT_STREQ(scanner.Next(nullptr, ","), "");
    // The trailing comma gives one empty token, then the end, and asking again still gives null.
    EXPECT_EQ(scanner.Next(nullptr, ","), nullptr);
    EXPECT_EQ(scanner.Next(nullptr, ","), nullptr);
}

TEST(ReaderHelpers, NormalizeDateRollsOver) {
    DateRecord april31{2024, 4, 31, 0, 0, 0, 0};
    DateRecord may1{2024, 5, 1, 0, 0, 0, 0};
    const int weekday = NormalizeDate(&april31);
    // April has 30 days, so day 31 becomes May 1, and both records must give the same weekday.
    EXPECT_EQ(weekday, NormalizeDate(&may1));
    EXPECT_EQ(april31.month, 5);
    EXPECT_EQ(april31.day, 1);
    int32_t a[3] = {1, 2, 3}, b[3] = {10, 20, 30};
    AddCounts(a, b, 3);
    // The sums go into the second array: 3 + 30 = 33.
    EXPECT_EQ(b[2], 33);
}

TEST(AnalysedFiles, IndexAndNameLookUps) {
    AnalysisData& d = Analysis();
    d.InputFileNames.clear();
    d.InputFiles.clear();
    for (int16_t i : {0, 1}) {
        InputFile file;
        file.name = i == 0 ? "a.log" : "b.log";
        file.record.Index = i;
        // The name is copied into the index map before the next line moves the file away.
        d.InputFileNames[i] = file.name;
        d.InputFiles.emplace(file.name, std::move(file));
    }
    EXPECT_EQ(GetFileIndex("b.log"), 1);
    EXPECT_EQ(GetFileIndex("All Files"), -1);
    EXPECT_EQ(GetFileIndex(nullptr), -1);
    EXPECT_STREQ(GetFileNameByIndex(0), "a.log");
    EXPECT_STREQ(GetFileNameByIndex(5), "");
    // Asking for index 5 must not create an entry, as operator[] on a map would.
    EXPECT_EQ(d.InputFileNames.size(), 2u);
    d.InputFileNames.clear();
    d.InputFiles.clear();

    auto date = ParseDateDigits("20240302xyz");
    // Only the eight leading digits are used, so the trailing letters do no harm.
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(date->year, 2024);
    EXPECT_EQ(date->month, 3);
    EXPECT_EQ(date->day, 2);
    EXPECT_EQ(date->hour, 0);
    EXPECT_FALSE(ParseDateDigits(nullptr).has_value());
    EXPECT_EQ(ParseTwoDigits("7:"), 7);
    EXPECT_EQ(ParseTwoDigits(nullptr), -1);
    DateRecord t{};
    ParseTimeDigits(&t, "23");  // a short text reads no further than its end
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 0);
}
