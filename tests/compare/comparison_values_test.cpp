// The comparison's protocol rows, per-file choices, name and count tables and server statistics,
// over data sets filled by hand.
#include <gtest/gtest.h>

#include <cstring>

#include "compare/comparison_files.h"
#include "compare/comparison_tables.h"
#include "compare/comparison_values.h"
#include "core/analysis_data.h"
#include "core/ip_country.h"

namespace {

class ComparisonSides : public ::testing::Test {
protected:
    void SetUp() override { ResetComparisonSets(); }
    void TearDown() override { ResetComparisonSets(); }
    AnalysisDataSet& Left() { return GetComparisonDataSet(kLeftSide).Bundle(); }
    AnalysisDataSet& Right() { return GetComparisonDataSet(kRightSide).Bundle(); }
    // One event of a user for an action, in a file; names enter the side's tables.
    static void Event(AnalysisDataSet& ds, int32_t file, const char* action, const char* user, const char* ip,
                      const char* unit, int32_t flags) {
        const int a = ds.runActions->AddKey(action), u = ds.userIds->AddKey(user);
        const int i = ds.ipAddresses->AddKey(ip), o = ds.orgUnits->AddKey(unit);
        ds.userEvents->Append(file, a, u, UserEvent{i, o, 0, flags});
    }
};

using ComparisonRows = ComparisonSides;
using ComparisonTables = ComparisonSides;
using ComparisonPerformance = ComparisonSides;

TEST_F(ComparisonRows, DifferencePercentColourAndIndicator) {
    struct Case {
        int32_t left, right, difference;
        const char* percent;
        bool green;
        int32_t indicator;
    } cases[] = {
        {3, 4, 1, "25%", true, kRightMorePicture},   {4, 3, -1, "-33%", false, kRightFewerPicture},
        {5, 0, -5, "0%", false, kRightFewerPicture}, {7, 7, 0, "0%", false, 0},
        {0, 2, 2, "100%", true, kRightMorePicture},  {2, 1, -1, "-100%", false, kRightFewerPicture},
    };
    for (const Case& c : cases) {
        const ComparisonRowValues v = CompareCounts(c.left, c.right);
        EXPECT_EQ(v.difference, c.difference) << c.left << "," << c.right;
        EXPECT_EQ(v.PercentText(), c.percent) << c.left << "," << c.right;
        EXPECT_EQ(v.green, c.green) << c.left << "," << c.right;
        EXPECT_EQ(v.indicator, c.indicator) << c.left << "," << c.right;
    }
}

TEST_F(ComparisonRows, DetailIconNeedsCountsAndTheOptionOnBothSides) {
    Preferences on{}, off{};
    InitPreferences(on, 0);
    InitPreferences(off, 0);
    on.SetInt(pref::Pop, 1);
    off.SetInt(pref::Pop, 0);
    EXPECT_TRUE(ComparisonRowDetailEnabled(3, 1, 2, on, on));
    EXPECT_FALSE(ComparisonRowDetailEnabled(3, 1, 2, on, off));
    EXPECT_FALSE(ComparisonRowDetailEnabled(3, 0, 2, on, on));
    // A switch holding 2 is not on.
    off.SetInt(pref::Pop, 2);
    EXPECT_FALSE(ComparisonRowDetailEnabled(3, 1, 2, on, off));
}

TEST_F(ComparisonRows, FileCountersComeInRowOrderAndChoicesByPosition) {
    FileAnalysis fa{};
    std::strcpy(fa.Name, "a.log");
    // The record counts main, Voice, HTTP, POP3, IMAP4, SMTP, NNTP, FTP, CIFS, Gateway, LDAP, Finger.
    for (int i = 0; i < 12; ++i) fa.AccessLogins[i] = 100 + i;
    Left().fileAnalyses->push_back(fa);
    (*Left().inputFileNames)[0] = "a.log";
    (*Left().inputFileNames)[1] = "b.log";
    std::array<int32_t, kComparisonRows> counts{};
    ASSERT_TRUE(FileRowCountsByName(Left(), "a.log", &counts));
    EXPECT_EQ(counts, (std::array<int32_t, 12>{100, 102, 101, 103, 104, 105, 106, 107, 108, 111, 110, 109}));
    EXPECT_FALSE(FileRowCountsByName(Left(), "A.log", &counts));
    EXPECT_EQ(BuildPerFileChoiceList(Left()), "All Files =0;a.log=1;b.log=2;");
    EXPECT_EQ(BuildPerFileChoiceList(Right()), "All Files =0;");
}

TEST_F(ComparisonTables, NamesOfBothSidesSortedByteWise) {
    EXPECT_EQ(BuildNamePresenceTable({"alice", "Bob", "carol", "Bob"}, {"Bob", "dave"}),
              "Bob\tBob\ralice\t\rcarol\t\r\tdave\r");
    EXPECT_EQ(BuildNamePresenceTable({}, {}), "");
    // Bytes compare unsigned: a name starting with a byte of 0x80 or more sorts after "z".
    EXPECT_EQ(BuildNamePresenceTable({"z", "\xc3\xa9"}, {"\xc3\xa9", "a", "a"}),
              "\ta\rz\t\r\xc3\xa9\t\xc3\xa9\r");
}

TEST_F(ComparisonTables, CollectorsReadTheSideActivity) {
    Event(Left(), 0, "Login", "anna", "192.0.2.1", "Sales", 0x1);
    Event(Left(), 0, "Login", "bob", "192.0.2.2", "Sales", 0x20000);
    Event(Left(), 1, "Open", "carl", "192.0.2.3", "Ops", 0x1);
    NameList names;
    ASSERT_TRUE(CollectUserNames(Left(), &names, 0, -1));
    EXPECT_EQ(names, (NameList{"anna", "bob", "carl"}));
    // One file: users of its logins whose records carry every bit of the flags.
    ASSERT_TRUE(CollectUserNames(Left(), &names, 0x20000, 0));
    EXPECT_EQ(names, NameList{"bob"});
    ASSERT_TRUE(CollectUserNames(Left(), &names, 0, 1));
    EXPECT_TRUE(names.empty());
    ASSERT_TRUE(CollectAddresses(Left(), &names, 1));
    EXPECT_EQ(names, NameList{"192.0.2.3"});
    ASSERT_TRUE(CollectOrgUnitNames(Left(), &names, -1));
    EXPECT_EQ(names, (NameList{"Sales", "Ops"}));
    // A side without per-file activity gives nothing, even with names in its tables.
    Right().userIds->AddKey("zoe");
    names = {"stale"};
    EXPECT_FALSE(CollectUserNames(Right(), &names, 0, -1));
    EXPECT_TRUE(names.empty());
}

TEST_F(ComparisonTables, CountsOfBothSides) {
    Left().containers[0]->AddKey("General");
    Left().containers[0]->AddKey("Board");
    Right().containers[0]->AddKey("Board");
    Event(Left(), 0, "Login", "anna", "192.0.2.1", "", 0);
    Event(Left(), 1, "Login", "anna", "192.0.2.1", "", 0);
    Event(Right(), 0, "Login", "anna", "192.0.2.1", "", 0);
    (*Left().containerOpens)[0][0] = {{0, 2}, {1, 4}};
    (*Left().containerOpens)[1][0] = {{0, 1}, {7, 9}};  // 7 names nothing
    (*Right().containerOpens)[0][0] = {{0, 5}};
    EXPECT_EQ(BuildComparisonListTable(13501, Left(), Right()), "Board\t4\tBoard\t5\rGeneral\t3\t\t0\r");
    // Actions: every file of each side.
    (*Left().actionCounts)[0] = {{0, 2}};
    (*Left().actionCounts)[1] = {{0, 5}};
    (*Right().actionCounts)[0] = {{0, 1}};
    EXPECT_EQ(BuildComparisonListTable(14209, Left(), Right()), "Login\t7\tLogin\t1\r");
    CountMap all;
    ASSERT_TRUE(SumActionCounts(Left(), &all, -1));
    EXPECT_EQ(all, (CountMap{{0, 7}}));
    EXPECT_EQ(BuildComparisonListTable(99, Left(), Right()), "");
}

TEST_F(ComparisonTables, AddressesTakeTheirCountryFromTheColumnThatHoldsThem) {
    Event(Left(), 0, "Login", "anna", "192.0.2.1", "", 0);
    Event(Right(), 0, "Login", "anna", "198.51.100.9", "", 0);
    IpCountryLoader& loader = CountryLoader();
    const int32_t phase = loader.Phase;
    loader.Phase = 0;
    EXPECT_EQ(BuildComparisonListTable(14212, Left(), Right()), "192.0.2.1\t\t\r\t198.51.100.9\t\r");
    // Loaded country data: the right-only address has its own country, not the empty text's.
    if (Analysis().CountryCodes.GetCount() == 0) FillNameTables(Analysis());
    const std::vector<IpCountryRange> ranges = IpCountryRanges();
    IpCountryRanges() = {{0xC0000200u, 0xC00002FFu, {'F', 'R'}}, {0xC6336400u, 0xC63364FFu, {'J', 'P'}}};
    loader.Phase = 2;
    const std::string table = BuildComparisonListTable(14212, Left(), Right());
    IpCountryRanges() = ranges;
    loader.Phase = phase;
    EXPECT_EQ(table, "192.0.2.1\t\tFRANCE\t\r\t198.51.100.9\tJAPAN\t\r");
}

// Two files of samples; statistic 0 keeps the lowest, 9 (messages delivered) the average.
TEST_F(ComparisonPerformance, LowestAverageAndHighestOfASide) {
    auto sample = [](int16_t hour, int16_t weekday, double v0, double v9) {
        PerfSample s{};
        s.hour = hour;
        s.weekday = weekday;
        s.counters[0] = v0;
        s.counters[9] = v9;
        return s;
    };
    (*Left().perfSamples)[0] = {sample(8, 2, 1.9, 2 * 1048576.0), sample(9, 2, 5, 4 * 1048576.0)};
    (*Left().perfSamples)[1] = {sample(8, 3, -1.9, 6 * 1048576.0), sample(24, 2, -50, 0), sample(8, 8, -50, 0)};
    (*Left().inputFileNames)[0] = "a.log";
    (*Left().inputFileNames)[1] = "b.log";
    PerformanceStats all, one;
    ComputePerformanceStats(Left(), -1, -1, &all);
    EXPECT_EQ(PerformanceValueAt(all, 0).low, -1);  // -1.9 truncated toward zero
    EXPECT_EQ(PerformanceValueAt(all, 0).high, 5);
    EXPECT_EQ(PerformanceValueAt(all, 9).low, 4);   // (2 + 4 + 6) / 3 megabytes
    EXPECT_EQ(PerformanceValueAt(all, 9).high, 6);
    EXPECT_DOUBLE_EQ(all.hourlyMaximum[0][8], 1.9);
    EXPECT_DOUBLE_EQ(all.weekdayMinimum[0][2], -1.9);  // Tuesday
    // A statistic without samples shows 0; so does the unknown third pair of arguments.
    EXPECT_EQ(PerformanceValueAt(all, 3).low, 0);
    EXPECT_EQ(PerformanceValueAt(all, 3).high, 0);
    // One file: its own samples; weekday minima and averages stay at their start.
    const int32_t position = ComparisonFilePosition(Left(), "a.log");
    ASSERT_EQ(position, 0);
    ComputePerformanceStats(Left(), position, -1, &one);
    EXPECT_EQ(PerformanceValueAt(one, 0).low, 1);
    EXPECT_EQ(PerformanceValueAt(one, 9).low, 3);
    EXPECT_DOUBLE_EQ(one.weekdayMaximum[0][1], 5);
    EXPECT_DOUBLE_EQ(one.weekdayMinimum[0][1], 0);
    EXPECT_DOUBLE_EQ(one.weekdayAverage[9][1], 0);
    EXPECT_EQ(ComparisonFilePosition(Left(), "c.log"), -1);
    // All readings negative: the highest stays 0, as the maxima start there.
    (*Right().perfSamples)[0] = {sample(1, 1, -3, 0)};
    PerformanceStats right;
    ComputePerformanceStats(Right(), -1, -1, &right);
    EXPECT_EQ(PerformanceValueAt(right, 0).high, 0);
    EXPECT_EQ(PerformanceDifferenceAt(all, right, 0).low, -1);  // -3 - (-1.9)
    EXPECT_EQ(PerformanceDifferenceAt(all, right, 0).high, -5);
    ComputePerformanceStats(Left(), 0, 3, &one);
    EXPECT_EQ(PerformanceValueAt(one, 0).high, 0);
}

}  // namespace
