// The comparison's hourly, weekday and month tables of each side and of their differences, over
// analysis blocks filled by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compare/comparison_hourly_tables.h"
#include "core/analysis_records.h"
#include "support/test_support.h"

namespace {

// Splits a table at its carriage returns. Text after the last one isn't returned as a row; it
// makes the check at the end fail, so a missing row end can't go unnoticed.
std::vector<std::string> Rows(const std::string& table) {
    std::vector<std::string> rows;
    size_t start = 0;
    for (size_t end; (end = table.find('\r', start)) != std::string::npos; start = end + 1)
        rows.push_back(table.substr(start, end - start));
    EXPECT_EQ(start, table.size()) << "every row ends with \\r";
    return rows;
}

std::vector<std::string> Cells(const std::string& row) { return qntest::TabCells(row); }

class ComparisonHourlyTables : public ::testing::Test {
protected:
    // The data sets only point at the fixture's blocks, so a count a test writes into a block is
    // seen by the builders at once.
    void SetUp() override {
        left_.state = &leftState_;
        right_.state = &rightState_;
    }
    // Value-initialised to zero. The test framework makes a new fixture for each test, so counts
    // written by one test don't reach the next.
    AnalysisState leftState_{}, rightState_{};
    AnalysisDataSet left_, right_;
};

TEST_F(ComparisonHourlyTables, HourRowsRunFromMidnightWithBothNumbersTheHour) {
    // The first index is the protocol block and the second the hour, so this 4 belongs in row 7,
    // in the first cell after the label.
    leftState_.HourlyLogins[0][7] = 4;
    const std::vector<std::string> rows = Rows(BuildHourlyProtocolTable(left_));
    ASSERT_EQ(rows.size(), 24u);
    // The label has 13 characters, and the 14th compared is the tab that ends it.
    EXPECT_EQ(rows[0].substr(0, 14), "00:00 - 00:59\t");
    EXPECT_EQ(rows[7], "07:00 - 07:59\t4\t\t\t\t\t\t\t\t\t\t\t");
    EXPECT_EQ(rows[23].substr(0, 14), "23:00 - 23:59\t");
    // One label and twelve protocol cells, also in rows whose cells are all empty.
    for (const std::string& row : rows) EXPECT_EQ(Cells(row).size(), 13u) << row;
}

TEST_F(ComparisonHourlyTables, SideCellsAreEmptyBelowOneAndDifferencesAreRightMinusLeft) {
    // The differences come from the stored counts and not from the cells shown: -2 on the left
    // shows as empty, yet 1 - (-2) gives 3. The last case needs more than 32 bits: -2147483648 -
    // 2147483647 = -4294967295. The smallest value is written as a subtraction because 2147483648
    // doesn't fit an int.
    struct Case {
        int32_t left, right;
        const char *leftCell, *rightCell, *difference;
    } cases[] = {
        {0, 0, "", "", "0"}, {12, 7, "12", "7", "-5"}, {0, 3, "", "3", "3"}, {-2, 1, "", "1", "3"},
        {2147483647, -2147483647 - 1, "2147483647", "", "-4294967295"},
    };
    for (int c = 0; c < 5; ++c) {
        // Each case in its own protocol column of hour 9.
        leftState_.HourlyLogins[c][9] = cases[c].left;
        rightState_.HourlyLogins[c][9] = cases[c].right;
    }
    const std::vector<std::string> l = Cells(Rows(BuildHourlyProtocolTable(left_))[9]);
    const std::vector<std::string> r = Cells(Rows(BuildHourlyProtocolTable(right_))[9]);
    const std::vector<std::string> d = Cells(Rows(BuildHourlyDifferenceTable(left_, right_))[9]);
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(c);
        // Cell 0 is the row's label, so protocol column c is at c + 1.
        EXPECT_EQ(l[size_t(c) + 1], cases[c].leftCell);
        EXPECT_EQ(r[size_t(c) + 1], cases[c].rightCell);
        EXPECT_EQ(d[size_t(c) + 1], cases[c].difference);
    }
    // Every other cell of the difference table is written as 0.
    EXPECT_EQ(Rows(BuildHourlyDifferenceTable(left_, right_))[0], "00:00 - 00:59\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0");
}

TEST_F(ComparisonHourlyTables, WeekdayAndMonthTablesNameTheirRowsAndEndWithBlocksElevenTwelveTen) {
    // Each block gets a number of its own, so a cell tells which block it came from: index 9 holds
    // 110 for Sunday, and 110 turns up in the last cell, after 111 and 112 from indexes 10 and 11.
    for (int block = 0; block < 12; ++block) {
        leftState_.WeekdayLogins[block][1] = 100 + block + 1;  // Sunday
        leftState_.MonthlyLogins[block][12] = 200 + block + 1; // December
        rightState_.WeekdayLogins[block][7] = 1;               // Saturday
    }
    // Weekdays and months count from 1. If entry 0 were taken as the first row, Sunday would begin
    // with 99 instead of 101, and January would not be empty.
    leftState_.WeekdayLogins[0][0] = 99;  // entry 0 is never read
    leftState_.MonthlyLogins[0][0] = 99;
    const std::vector<std::string> days = Rows(BuildWeekdayProtocolTable(left_));
    const std::vector<std::string> months = Rows(BuildMonthProtocolTable(left_));
    ASSERT_EQ(days.size(), 7u);
    ASSERT_EQ(months.size(), 12u);
    const char* const dayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(Cells(days[i])[0], dayNames[i]);
    EXPECT_EQ(Cells(months[0])[0], "January");
    EXPECT_EQ(Cells(months[11])[0], "December");
    EXPECT_EQ(days[0], "Sunday\t101\t102\t103\t104\t105\t106\t107\t108\t109\t111\t112\t110");
    EXPECT_EQ(months[11], "December\t201\t202\t203\t204\t205\t206\t207\t208\t209\t211\t212\t210");
    EXPECT_EQ(months[0], "January\t\t\t\t\t\t\t\t\t\t\t\t");
    const std::vector<std::string> dayDiff = Rows(BuildWeekdayDifferenceTable(left_, right_));
    ASSERT_EQ(dayDiff.size(), 7u);
    // Only the left side has Sunday counts, so each cell is 0 minus the left number, in the same
    // column order as the side's own table.
    EXPECT_EQ(dayDiff[0], "Sunday\t-101\t-102\t-103\t-104\t-105\t-106\t-107\t-108\t-109\t-111\t-112\t-110");
    EXPECT_EQ(dayDiff[6], "Saturday\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1");
    const std::vector<std::string> monthDiff = Rows(BuildMonthDifferenceTable(left_, right_));
    ASSERT_EQ(monthDiff.size(), 12u);
    // Unlike a side's table, which leaves a zero count empty, a difference of zero is written out.
    EXPECT_EQ(monthDiff[0], "January\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0");
}

TEST_F(ComparisonHourlyTables, ASideWithoutAnAnalysisBlockCountsNothing) {
    // This data set is never given a block. Its own table must still have its rows, with empty
    // cells, and in a difference it counts as zero, so the 6 on the right comes through as 6 - 0.
    AnalysisDataSet none;
    rightState_.HourlyLogins[2][0] = 6;
    EXPECT_EQ(Rows(BuildHourlyProtocolTable(none))[0], "00:00 - 00:59\t\t\t\t\t\t\t\t\t\t\t\t");
    EXPECT_EQ(Rows(BuildHourlyDifferenceTable(none, right_))[0], "00:00 - 00:59\t0\t0\t6\t0\t0\t0\t0\t0\t0\t0\t0\t0");
}

}  // namespace
