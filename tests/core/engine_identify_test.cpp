// Telling a file's kind from its first lines and checking the statistics header.
#include <dirent.h>
#include <sys/stat.h>

#include "engine_fixture.h"

using enginetest::EngineTest;
using enginetest::Header7;

namespace {

// Feeds small hand-made files to the identification step and checks both its result and the kind
// it records. In these tests a result of 1 accepts the file, 0 refuses it, 2 means the date filter
// excludes it and 3 marks a statistics header whose layout does not fit. Identify1 tests one file
// directly, while CollectInputFiles runs over a folder and registers what it accepts in the shared
// analysis data. The inherited SetUp resets preferences, filters and tables, so each test starts
// from defaults.
struct IdentifyCase {
    const char* name;
    std::string bytes;
    int result;
    int kind;
};

class Identify : public EngineTest {
protected:
    // Each call overwrites f.log and starts with a new InputFile, so only state held by app_, such
    // as HeaderKeys, carries over between calls within one test.
    int Identify1(const std::string& bytes, InputFile* out = nullptr) {
        Write("f.log", bytes);
        InputFile file;
        file.name = "f.log";
        file.path = dir_.file("f.log");
        const int result = app_.IdentifyInputFile(file, 0);
        if (out) *out = std::move(file);
        return result;
    }
};

}  // namespace

TEST_F(Identify, KindsFromTheFirstLines) {
    const std::string dbom = "\xEF\xBB\xBF";
    // With IP and OU columns, Header7 writes 12 delimiters, which make 13 fields counting the one
    // before the line end. The 12-field case has just one empty placeholder where two are due, so
    // it is refused although its kind is recognised. The UTF-16 text needs explicit lengths
    // because its zero bytes would end a plain literal.
    const IdentifyCase cases[] = {
        {"utf-8 mark and Format 7 header", dbom + Header7(false, false), 1, kKindStatsFormat7},
        {"utf-16 little-endian", std::string("\xFF\xFE", 2) + std::string("S\0t\0a\0t\0s\0", 10), 0, kKindDiskUse},
        {"IP and OU header with 13 fields", Header7(true, true), 1, kKindStatsFormat7},
        {"IP and OU header with 12 fields",
         "StatsFormat\tQ\t20240304\t000000\t\tFormat=7\tDelimiter=9\tDates=Fixed\tPeriod=D\tIP=Y\tOU=Y\t\n", 0,
         kKindStatsFormat7},
        {"request line without brackets",
         "GET /index.html 200\nGET /a.html 200\n", 0, kKindUnknown},
        {"request line with brackets", "1.2.3.4 - - [04/03/2024:10:00:00 +0000] GET /\t\t\t\t\t\t\n", 1, kKindWebLog},
        {"voice line", "INBOUND\t1\t2\n", 1, kKindVoice},
        {"disk-use line", "vol\tuser\t1\t2\t3\t4\n", 1, kKindDiskUse},
        {"disk-use line with a negative number", "vol\tuser\t1\t-2\t3\t4\n", 0, kKindDiskUse},
        {"empty file", "", 0, kKindUnknown},
        {"Format 7 header without any OU field", "StatsFormat\tQ\t20240304\t000000\tFormat=7\tDelimiter=9\tDates=F\tPeriod=D\tIP=N\tX\t\n",
         3, kKindStatsFormat7},
    };
    for (const IdentifyCase& c : cases) {
        InputFile file;
        EXPECT_EQ(Identify1(c.bytes, &file), c.result) << c.name;
        // The kind is left unchecked only where the file is refused and no kind is expected.
        if (c.result != 0 || c.kind != kKindUnknown) {
            EXPECT_EQ(file.record.Kind, c.kind) << c.name;
        }
    }
}

TEST_F(Identify, UnrecognisedLinesAreTriedUpToSixteen) {
    std::string fifteen;
    for (int i = 0; i < 15; ++i) fifteen += "GET /page.html\n";
    const std::string web = "1.2.3.4 [04/03/2024:10:00:00] GET /\n";
    // Here the web line is the sixteenth and is still read. With one more unrecognised line before
    // it, it is the seventeenth and comes too late.
    EXPECT_EQ(Identify1(fifteen + web), 1);
    EXPECT_EQ(Identify1(fifteen + "GET /one-more\n" + web), 0);
}

TEST_F(Identify, HeaderKeysAndTheWholeDelimiterNumber) {
    InputFile file;
    ASSERT_EQ(Identify1(Header7(true, false, ",", "44", "20240229"), &file), 1);
    // 44 is the character code of a comma, so both digits must be read; the first alone would give
    // code 4.
    EXPECT_EQ(file.delimiter(), ',');
    EXPECT_EQ(file.record.HasIpColumn, 1);
    EXPECT_EQ(file.record.HasOuColumn, 0);
    EXPECT_EQ(app_.HeaderKeys["Format"], "7");
    EXPECT_EQ(app_.HeaderKeys["Delimiter"], "44");
    // The header's date is its date field, not the action name.
    ASSERT_TRUE(file.fileDate.has_value());
    EXPECT_EQ(file.fileDate->year, 2024);
    EXPECT_EQ(file.fileDate->month, 2);
    EXPECT_EQ(file.fileDate->day, 29);
    // Days count from 1 for Sunday, which makes Thursday 5.
    EXPECT_EQ(file.fileDate->dayOfWeek, 5);  // a Thursday
    // A number that is no character code keeps the delimiter the header line showed.
    ASSERT_EQ(Identify1(Header7(false, false, ",", "x4"), &file), 1);
    EXPECT_EQ(file.delimiter(), ',');
    ASSERT_EQ(Identify1(Header7(false, false, ",", "300"), &file), 1);
    // 300 does not fit in one byte, so the comma seen in the header line stays in force.
    EXPECT_EQ(file.delimiter(), ',');
}

TEST_F(Identify, HeaderWithoutKeyFieldsKeepsTheKeys) {
    ASSERT_EQ(Identify1(Header7(false, false)), 1);
    // The header says Dates=Fixed, but only the first letter is kept.
    EXPECT_EQ(app_.HeaderKeys["Dates"], "F");
    // This header says Dates=Variable, so a stored "V" would show that a header with result 3 had
    // replaced the earlier keys.
    EXPECT_EQ(Identify1("StatsFormat\tQ\t20240304\tOU=Y\tFormat=7\tDelimiter=9\tDates=Variable\t\t\t\t\t\n"), 3);
    EXPECT_EQ(app_.HeaderKeys["Dates"], "F");
}

TEST_F(Identify, HeaderDateExcludedByTheDateFilter) {
    Preferences& prefs = GetPreferences();
    prefs.SetInt(pref::EnableFiltering, 1);
    // Filtering has to be switched on as a whole and for the date column as well.
    FilterSettings()[kColDate] = 1;
    DateRecord from{2024, 3, 1, 0, 0, 0, 0}, to{2024, 3, 31, 23, 59, 59, 0};
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(DateRecordToSeconds(&from, &a));
    ASSERT_TRUE(DateRecordToSeconds(&to, &b));
    prefs.SetUInt(pref::DateRanges, a);
    // A range takes two 32-bit values, its start and, four bytes further on, its end.
    prefs.SetUInt(pref::DateRanges + 4, b);
    prefs.SetInt(pref::DateRangeCount, 1);
    // The range covers March 2024 and excludes what falls inside it: 4 March gives 2, while 4
    // April passes.
    EXPECT_EQ(Identify1(Header7(false, false, "\t", "9", "20240304")), 2);
    EXPECT_EQ(Identify1(Header7(false, false, "\t", "9", "20240404")), 1);
}

TEST_F(Identify, RejectedFilesAreClosed) {
    auto openFiles = [] {
        // The count includes the directory's own descriptor and the "." and ".." entries. They
        // appear in both counts, so the comparison still shows any file left open.
        int n = 0;
        if (DIR* d = opendir("/proc/self/fd")) {
            while (readdir(d)) ++n;
            closedir(d);
        }
        return n;
    };
    for (int i = 0; i < 40; ++i) {
        Write("junk" + std::to_string(i), "\x01\x02 not a log\n");
        // A Format 7 header with one field too many.
        Write("odd" + std::to_string(i), "StatsFormat\tQ\tFormat=7\tDelimiter=9\tx\tx\tx\tx\tx\tx\tx\tx\n");
    }
    const int before = openFiles();
    EXPECT_EQ(app_.CollectInputFiles(dir_.path(), 0), 0);
    EXPECT_EQ(openFiles(), before);
    // Forty rounds write two files each, and all 80 are refused.
    EXPECT_EQ(app_.RejectedFiles(), 80);
}

TEST_F(Identify, FilesAreRegisteredInNameOrder) {
    // The files are created out of order, so the indexes below cannot simply follow creation.
    for (const char* name : {"c.log", "a.log", "b.log"}) Write(name, Header7(false, false));
    // The result is 1 although three files are registered: it reports success, not a count.
    ASSERT_EQ(app_.CollectInputFiles(dir_.path(), 0), 1);
    EXPECT_EQ(GetFileIndex("a.log"), 0);
    EXPECT_EQ(GetFileIndex("b.log"), 1);
    EXPECT_EQ(GetFileIndex("c.log"), 2);
    EXPECT_EQ(Analysis().InputFiles.at("c.log").record.Index, 2);
}

TEST_F(Identify, OnlyTheFirstDiskUseFileIsRegistered) {
    Write("d1", "vol\tuser\t1\t2\t3\t4\n");
    Write("d2", "vol\tuser\t5\t6\t7\t8\n");
    // The second disk-use file is passed over without making the whole collection fail.
    ASSERT_EQ(app_.CollectInputFiles(dir_.path(), 0), 1);
    ASSERT_EQ(Analysis().DiskUseFiles.size(), 1u);
    EXPECT_EQ(Analysis().DiskUseFiles.begin()->first, "d1");
}

TEST(StartArguments, QuotedLongPathIsKeptWhole) {
    // "/logs/" is 6 characters, so the path comes to 300, long enough to show a cut by a shorter
    // fixed buffer.
    const std::string path = "/logs/" + std::string(294, 'x');
    EXPECT_EQ(StripQuotes("\"" + path + "\""), path);
    // The closing quote ends the path: the space inside is kept and the text after it is dropped.
    EXPECT_EQ(StripQuotes("\"/a b/c.qnl\" rest"), "/a b/c.qnl");
}

TEST(BomLength, Marks) {
    const struct {
        std::string bytes;
        int length;
    } cases[] = {{"\xEF\xBB\xBFx", 3}, {"\xFE\xFFxx", 2}, {std::string("\0\0\xFE\xFF", 4), 4}, {"+/vx", 3},
                 {"\xFF\xFExx", 0}, {"abcd", 0}, {"\xEF\xBB", 0}};
    // The little-endian UTF-16 mark gives 0, unlike the big-endian one, and two of the three UTF-8
    // bytes do not count as a mark.
    for (const auto& c : cases) {
        EXPECT_EQ(GetBomLength(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.length);
    }
}

TEST_F(Identify, PipesAndFoldersAreNoLogFiles) {
    // An ordinary blocking open of a pipe with no writer waits for one, so treating it as a log
    // file could hang the run.
    ASSERT_EQ(mkfifo(dir_.file("pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir_.file("sub").c_str(), 0700), 0);
    EXPECT_EQ(app_.CollectInputFiles(dir_.path(), 0), 0);
    EXPECT_EQ(app_.LastStatus(), "No Log Files Found in this Folder.");
    Write("a.log", Header7(false, false));
    EXPECT_EQ(app_.CollectInputFiles(dir_.path(), 0), 1);
    // A path that is not a folder gives 0, the same result as a folder without logs.
    EXPECT_EQ(app_.CollectInputFiles(dir_.file("pipe"), 0), 0);
}
