// The dates of records: an impossible fixed date counts in one month, dates the calendar cannot
// place and times no clock shows skip their record whole, and Format 7 files keep FileIndex 0.
#include <string>

#include "core/record_filters.h"
#include "reader_fixture.h"

using enginetest::Header7;
using readertest::Header8;
using readertest::ReaderTest;

namespace {

// Feeds short hand-written logs through the reader and compares what was counted with what was
// skipped. In the record tests Prepare turns a text into an input file, ReadAll runs it, and the
// newest FileAnalysis, the summary and the app's skipped-line count are then checked. The app and
// the global analysis state outlive a single read, so tests that loop over cases clear them before
// each one. The last two tests go other ways: one calls the date parser directly, the other runs a
// whole folder.
class RecordDates : public ReaderTest {
protected:
    // A file's logins in each month, over every protocol block.
    int MonthLogins(const FileAnalysis& fa, int month) {
        int n = 0;
        for (const auto& block : fa.MonthlyLogins) n += block[month];
        return n;
    }
    int AllLogins(const FileAnalysis& fa) {
        int n = 0;
        // Slot 0 is added too, so a login filed under no real month would still show up in the
        // sum.
        for (int m = 0; m < kMonthSlots; ++m) n += MonthLogins(fa, m);
        return n;
    }
};

}  // namespace

TEST_F(RecordDates, AnImpossibleFixedDateCountsInItsRolledMonthForEveryRecord) {
    // 2023 is no leap year, so 29 February rolls to 1 March. Three such rows and the real 1 March
    // row give four logins in month 3. The real date between them also makes the reader leave the
    // impossible date and come back to it, and the answer must not change.
    InputFile& file = Prepare(Header7(false, false) +
                              "Login\tanna\t20230229\t081502\tGUI\tMac\n"
                              "Login\tbob\t20230229\t091502\tGUI\tMac\n"
                              "Login\tcarl\t20230301\t101502\tGUI\tMac\n"
                              "Login\tdora\t20230229\t111502\tGUI\tMac\n");
    ReadAll(file);
    const FileAnalysis& fa = GetFileAnalyses().back();
    EXPECT_EQ(MonthLogins(fa, 3), 4);
    EXPECT_EQ(MonthLogins(fa, 2), 0);
    EXPECT_EQ(app_.SkippedLines(), 0);
}

TEST_F(RecordDates, RecordsWithoutAWeekdayOrMonthAreSkippedWhole) {
    struct Case {
        const char* name;
        std::string bytes;
        int skipped, records;
    };
    // Where a good row follows the bad ones, it shows that reading goes on after a skip. In the
    // last case the rows carry a valid date of their own, yet the header's empty date still costs
    // the file both of them.
    const Case cases[] = {
        {"fixed year 1900", Header7(false, false) + "Login\tanna\t19000105\t081502\tGUI\tMac\n"
                                                    "Login\tbob\t20240304\t081502\tGUI\tMac\n", 1, 1},
        {"fixed year 2041", Header7(false, false) + "Login\tanna\t20410105\t081502\tGUI\tMac\n"
                                                    "Login\tanna\t20410105\t091502\tGUI\tMac\n"
                                                    "Login\tbob\t20240304\t081502\tGUI\tMac\n", 2, 1},
        {"format 8 header without a date", Header8(false, false, "Fixed", "") +
                                               "20240304\t081502\t17\tLogin\tanna\tGUI\tWindows\n"
                                               "20240304\t081502\t17\tLogin\tanna\tGUI\tWindows\n", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_.ClearAnalysisTables();
        ClearAnalysisState(GetAnalysisState(), GetProcessingState());
        // Taken after clearing and compared as a difference, so the check holds whether or not
        // clearing resets the count.
        const int skippedBefore = app_.SkippedLines();
        InputFile& file = Prepare(c.bytes);
        ReadAll(file);
        EXPECT_EQ(app_.SkippedLines() - skippedBefore, c.skipped);
        // Nothing of a skipped record counts: not as a record, an action, a user or a login.
        EXPECT_EQ(Summary("records"), std::to_string(c.records));
        // The skipped rows all name anna and the counted ones bob, so her absence shows that no
        // user was entered before the date was refused.
        EXPECT_EQ(Analysis().UserIdTable.Find(std::string_view("anna")), -1);
        EXPECT_EQ(AllLogins(GetFileAnalyses().back()), c.records);
    }
}

TEST_F(RecordDates, VariableDatesWithImpossibleTimesSkipTheirRecord) {
    const std::string header =
        "StatsFormat\tQNSERV7\t12/30/2024\t12:00:00 AM\tFormat=7\tDelimiter=9\tDates=Variable\tPeriod=D\tIP=N\tOU=N\t\n";
    struct Case {
        const char* time;
        bool counted;
    };
    // Hour, minute and second are each pushed just past their limit, and 24:00:00 has no AM or PM
    // to lean on. The last two are the outermost valid times, 23:59:59 and 00:00:00, and must
    // still count.
    const Case cases[] = {{"25:00:00 PM", false}, {"24:00:00", false}, {"10:60:00 AM", false},
                          {"10:00:60 AM", false}, {"11:59:59 PM", true}, {"12:00:00 AM", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        app_.ClearAnalysisTables();
        ClearAnalysisState(GetAnalysisState(), GetProcessingState());
        const int skippedBefore = app_.SkippedLines();
        // The first record sets the hour a record without a time of its own would take.
        InputFile& file = Prepare(header + "Login\tanna\t12/30/2024\t08:15:02 AM\tGUI\tMac\n" +
                                  "Login\tbob\t12/30/2024\t" + c.time + "\tGUI\tMac\n");
        ReadAll(file);
        const FileAnalysis& fa = GetFileAnalyses().back();
        EXPECT_EQ(app_.SkippedLines() - skippedBefore, c.counted ? 0 : 1);
        EXPECT_EQ(AllLogins(fa), c.counted ? 2 : 1);
        // Hour 8 belongs to anna alone. A bob row that borrowed the previous record's hour would
        // make this 2, while his valid times fall in hours 23 and 0.
        EXPECT_EQ(fa.HourlyLogins[kFbQuillane][8], 1);
        // Never rolled into 31 December, a Tuesday.
        EXPECT_EQ(fa.WeekdayLogins[kFbQuillane][3], 0);
    }
}

TEST_F(RecordDates, Format8VariableDatesWithImpossibleTimesSkipTheirRecord) {
    // Format 8 rows put date and time ahead of the action. Hour 25 and minute 75 each cost one
    // row, which leaves anna's as the single record.
    InputFile& file = Prepare(Header8(false, false, "Variable", "03/04/2024") +
                              "03/04/2024\t08:15:02 AM\t17\tLogin\tanna\tGUI\tWindows\n"
                              "03/04/2024\t25:00:00 PM\t17\tLogin\tbob\tGUI\tWindows\n"
                              "03/04/2024\t09:75:00 AM\t17\tLogin\tcarl\tGUI\tWindows\n");
    ReadAll(file);
    EXPECT_EQ(app_.SkippedLines(), 2);
    EXPECT_EQ(Summary("records"), "1");
}

TEST_F(RecordDates, TheParserRefusesTimesPastTheDay) {
    Preferences& prefs = GetPreferences();
    bool impossible = false;
    EXPECT_EQ(ParseDateTimeText("12/30/2024", "25:00:00 PM", prefs, &impossible), nullptr);
    EXPECT_TRUE(impossible);
    // The same flag is passed again while still true from the refused time, so a successful parse
    // has to reset it.
    ASSERT_NE(ParseDateTimeText("12/30/2024", "11:00:00 PM", prefs, &impossible), nullptr);
    EXPECT_FALSE(impossible);
    EXPECT_EQ(ParseDateTimeText("12/30/2024", "11:00:00 PM", prefs)->hour, 23);
}

TEST_F(RecordDates, Format7FilesKeepFileIndexZero) {
    Write("a.log", Header7(false, false) + "Login\tanna\t20240304\t081502\tGUI\tMac\n");
    Write("b.log", Header7(false, false) + "Login\tbob\t20240304\t081502\tGUI\tMac\n");
    Write("c.log", Header7(false, false) + "Login\tcarl\t20240304\t081502\tGUI\tMac\n");
    // The checks below need all three analyses, so a failed run ends the test here.
    ASSERT_TRUE(RunFolder());
    ASSERT_EQ(GetFileAnalyses().size(), 3u);
    for (const FileAnalysis& fa : GetFileAnalyses()) EXPECT_EQ(fa.FileIndex, 0) << fa.Name;
}
