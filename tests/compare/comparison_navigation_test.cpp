// The Data Comparison navigation: which categories both sides can feed, where their buttons and
// items go, and the files' date lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "compare/comparison_files.h"
#include "compare/comparison_navigation.h"

namespace {

// Checks which navigation categories are offered when both analysis sides can feed them, where the
// buttons and item icons are laid out, and how a file's date line reads. Each navigation test
// starts from two empty sides with all options off, then turns on options and adds data to one or
// both of them. EnableComparisonCategories turns the sides into shown rows and enabled items, and
// LayOutCategories places these for the command of the opened category. The date line test stands
// alone and sets the time zone itself.
class ComparisonNavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetComparisonSets();
        for (AnalysisDataSet* ds : {&Left(), &Right()}) {
            // All options start at 0, so a category can appear only through what the test turns
            // on.
            std::memset(ds->prefs->bytes, 0, kPreferencesSize);
            // With "All Files" a side's column flags come from its own state; with a single file
            // name they come from that file's record.
            std::strcpy(ds->state->SelectedFile, "All Files");
        }
    }
    void TearDown() override { ResetComparisonSets(); }
    static AnalysisDataSet& Left() { return GetComparisonDataSet(kLeftSide).Bundle(); }
    static AnalysisDataSet& Right() { return GetComparisonDataSet(kRightSide).Bundle(); }
    static void Both(size_t option) {
        Left().prefs->SetInt(option, 1);
        Right().prefs->SetInt(option, 1);
    }
    // Adds one more file record carrying the version; earlier records stay, so calling it twice
    // gives the side two.
    static void ServerVersion(AnalysisDataSet& ds, int32_t version) {
        FileAnalysis fa{};
        fa.PerfValue1 = version;
        ds.fileAnalyses->push_back(fa);
    }
};

TEST_F(ComparisonNavigationTest, NothingOnBothSidesShowsNoCategory) {
    Left().prefs->SetInt(pref::Charts, 1);  // one side only
    const ComparisonNavigation nav = EnableComparisonCategories(Left(), Right());
    EXPECT_TRUE(nav.shownRows.empty());
    EXPECT_TRUE(LayOutCategories(nav, 7089).buttonTops.empty());
    // With no row shown the command falls back to 7089.
    EXPECT_EQ(FirstCategoryCommand(nav), 7089);
}

TEST_F(ComparisonNavigationTest, PerformanceAloneIsOneButtonWithItsItemBelow) {
    Both(pref::Performance);
    ServerVersion(Left(), 8);
    ServerVersion(Right(), 0);
    // A version of 0 on the right does not count, so the option alone shows nothing. The second
    // record, with 9, is enough even though the 0 stays.
    EXPECT_TRUE(EnableComparisonCategories(Left(), Right()).shownRows.empty());
    ServerVersion(Right(), 9);
    const ComparisonNavigation nav = EnableComparisonCategories(Left(), Right());
    ASSERT_EQ(nav.shownRows, std::vector<int>{1});
    EXPECT_EQ(FirstCategoryCommand(nav), 7088);
    const NavigationLayout layout = LayOutCategories(nav, 7088);
    EXPECT_EQ(layout.buttonTops, (std::vector<std::pair<int16_t, int32_t>>{{1021, 8}}));
    EXPECT_EQ(layout.iconTops, (std::vector<std::pair<int, int32_t>>{{0, 70}}));
}

TEST_F(ComparisonNavigationTest, ButtonsAfterTheOpenedCategorySitAtTheBottom) {
    Both(pref::Charts);
    Both(pref::UsersDailyActivity);
    // Conference also needs opened containers on both sides. They sit at different first indexes,
    // 0 and 3, and the row still shows.
    Both(pref::Conference);
    (*Left().containerOpens)[0][0] = {{0, 1}};
    (*Right().containerOpens)[3][0] = {{0, 2}};
    const ComparisonNavigation nav = EnableComparisonCategories(Left(), Right());
    ASSERT_EQ(nav.shownRows, (std::vector<int>{0, 2, 3}));
    // Buttons are 25 apart. Up to the opened one they stack from 8 (8, 33), and the rest end at
    // 482. The opened category's item starts 62 below its button: 33 + 62 = 95, and 8 + 62 = 70
    // for the first.
    const NavigationLayout second = LayOutCategories(nav, 7086);
    EXPECT_EQ(second.buttonTops, (std::vector<std::pair<int16_t, int32_t>>{{1079, 8}, {1020, 33}, {1080, 482}}));
    EXPECT_EQ(second.iconTops, (std::vector<std::pair<int, int32_t>>{{0, 95}}));
    const NavigationLayout first = LayOutCategories(nav, 7089);
    EXPECT_EQ(first.buttonTops, (std::vector<std::pair<int16_t, int32_t>>{{1079, 8}, {1020, 457}, {1080, 482}}));
    EXPECT_EQ(first.iconTops, (std::vector<std::pair<int, int32_t>>{{0, 70}}));
    // The HTML report item is never offered.
    Both(pref::LoginDetails);
    const ComparisonNavigation all = EnableComparisonCategories(Left(), Right());
    EXPECT_TRUE(all.enabled[0][1]);
    EXPECT_FALSE(all.enabled[0][2]);
}

TEST_F(ComparisonNavigationTest, StatisticsControlNeedsActionsOnBothSides) {
    // A side without actions would leave one column of the comparison empty.
    Both(pref::Actions);
    // The three states are tried in turn: actions on the right only, on the left only, then on
    // both.
    Right().runActions->AddKey("Login");
    EXPECT_FALSE(EnableComparisonCategories(Left(), Right()).enabled[2][2]);
    Left().runActions->AddKey("Login");
    Right().runActions->Clear();
    EXPECT_FALSE(EnableComparisonCategories(Left(), Right()).enabled[2][2]);
    Right().runActions->AddKey("Login");
    EXPECT_TRUE(EnableComparisonCategories(Left(), Right()).enabled[2][2]);
}

TEST_F(ComparisonNavigationTest, OneFileSideTakesItsFileFlags) {
    Both(pref::ActivityByIp);
    Left().state->HasIpColumn = 1;
    Right().state->HasIpColumn = 1;
    EXPECT_TRUE(EnableComparisonCategories(Left(), Right()).enabled[2][3]);
    // The right side names one file, whose record has no address column.
    std::strcpy(Right().state->SelectedFile, "c.log");
    InputFile file;
    file.record.HasIpColumn = 0;
    (*Right().inputFiles)["c.log"] = std::move(file);
    EXPECT_FALSE(EnableComparisonCategories(Left(), Right()).enabled[2][3]);
    (*Right().inputFiles)["c.log"].record.HasIpColumn = 1;
    EXPECT_TRUE(EnableComparisonCategories(Left(), Right()).enabled[2][3]);
}

TEST(ComparisonDateLine, HoursMinutesAndWeekdays) {
    const char* old = std::getenv("TZ");
    // Copied because setenv may overwrite the text that getenv points to.
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        // Minutes are not padded and midnight is hour 0, so 00:05 reads "0:5 AM". Noon stays 12
        // PM, and 23:59 becomes 11:59 PM.
        int64_t seconds;
        const char* line;
    } cases[] = {
        {1733875500, "12/11/2024 - 0:5 AM   Wednesday"},   // 2024-12-11 00:05
        {1733920200, "12/11/2024 - 12:30 PM   Wednesday"},  // 12:30
        {1733961540, "12/11/2024 - 11:59 PM   Wednesday"},  // 23:59
        {1734138000, "12/14/2024 - 1:0 AM   Saturday"},
    };
    for (const Case& c : cases) EXPECT_EQ(ComparisonDateLine(c.seconds), c.line) << c.seconds;
    // An unset TZ is removed again and not set to an empty text, which the C library treats
    // differently. The tzset call then makes the restored value take effect.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace
