// The web count tables over requests read by the web reader: orders, shares, the time tables,
// home directories, entry and exit pages, the agent tables, and selectors that select nothing.
#include "voiceweb/agent_classifier.h"
#include "voiceweb/web_tables.h"
#include "voiceweb_fixture.h"

using vwtest::StoreTest;

namespace {

// Request lines go in through the web reader and the tests compare the exact text the table
// builders return, with tabs between cells and a carriage return after each row. The builders take
// a site index, or -1 for the whole run, and most also a kind and an order. Agent tables depend on
// ClassifyUserAgents having run after the requests, while host, time and item tables can be read
// straight away. A selector that matches nothing gives empty text, except that home directories
// give no value and time tables keep their zero rows.
class WebTables : public StoreTest {
protected:
    static int Site(const char* name) { return Web().WebSites.Find(std::string_view(name)); }
    // The last row ends in a carriage return too, so counting them gives the number of rows
    // without adding one.
    static int Rows(const std::string& table) { return static_cast<int>(std::count(table.begin(), table.end(), '\r')); }
};

}  // namespace

TEST_F(WebTables, HostHitsMostFirstEqualHitsHigherIndexFirst) {
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Get("a.example", "/p"));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Get("b.example", "/p"));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Get("c.example", "/p"));
    EXPECT_EQ(*BuildWebHostHitsTable(-1), "c.example\t10\t50.00%\rb.example\t5\t25.00%\ra.example\t5\t25.00%\r");
    // Shares are taken of the selected rows: the same 5 hits are 25 percent of the run's 20 but
    // 100 percent of the site's own.
    EXPECT_EQ(*BuildWebHostHitsTable(Site("b.example")), "b.example\t5\t100.00%\r");
}

TEST_F(WebTables, WeekdayTableOfOneSite) {
    // 7 December 2026 is a Monday, 11 December a Friday.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Get("s", "/p", "qqq/1.0", "192.0.2.1", "12/07/2026 10:00:00 AM"));
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(Get("s", "/p", "qqq/1.0", "192.0.2.1", "12/11/2026 10:00:00 AM"));
    ASSERT_TRUE(Get("other", "/p", "qqq/1.0", "192.0.2.1", "12/08/2026 10:00:00 AM"));
    // The Tuesday request went to the other site, so it is missing here and the shares are 3 and 7
    // of 10. The month table below covers the whole run and has all 11.
    EXPECT_EQ(*BuildWebTimeTable(Site("s"), 1),
              "Sun\t0\t0.00%\rMon\t3\t30.00%\rTues\t0\t0.00%\rWed\t0\t0.00%\rThur\t0\t0.00%\rFri\t7\t70.00%\rSat\t0\t0.00%\r");
    const std::string months = *BuildWebTimeTable(-1, 2);
    EXPECT_EQ(Rows(months), 12);
    EXPECT_NE(months.find("December\t11\t100.00%\r"), std::string::npos);
    EXPECT_EQ(months.substr(0, 15), "January\t0\t0.00%");
}

TEST_F(WebTables, HourlyTableHasItsTwentyFourRows) {
    ASSERT_TRUE(Get("s", "/p", "qqq/1.0", "192.0.2.1", "12/04/2026 11:59:00 PM"));
    const std::string hours = *BuildWebTimeTable(-1, 0);
    EXPECT_EQ(Rows(hours), 24);
    EXPECT_EQ(hours.substr(0, 16), "00:01\t0\t0.00%\r01");
    // Hour 23 is labelled by its start and end, 23:24, just as hour 0 is 00:01. The leading
    // carriage return ties the match to the start of a row.
    EXPECT_NE(hours.find("\r23:24\t1\t100.00%\r"), std::string::npos);
    // Nothing counted: 24 rows of 0, never a division by 0.
    StartWebRun();
    const std::string empty = *BuildWebTimeTable(-1, 0);
    EXPECT_EQ(Rows(empty), 24);
    EXPECT_EQ(empty.find("nan"), std::string::npos);
    WebHostStats stats;
    SumWebTimeCounters(&stats, -1, 0);
    for (int32_t v : stats.hours) EXPECT_EQ(v, 0);
}

TEST_F(WebTables, SumOfTimeCountersKeepsOnlyTheKind) {
    ASSERT_TRUE(Get("s", "/p", "qqq/1.0", "192.0.2.1", "12/07/2026 10:00:00 AM"));
    ASSERT_TRUE(Get("t", "/p", "qqq/1.0", "192.0.2.1", "12/07/2026 10:30:00 AM"));
    WebHostStats stats;
    SumWebTimeCounters(&stats, -1, 0);
    EXPECT_EQ(stats.hours[10], 2);
    // Both requests fall on a Monday, so the weekday counter stays 0 because kind 0 leaves
    // weekdays out, not for lack of data.
    EXPECT_EQ(stats.weekdays[1], 0);
    SumWebTimeCounters(&stats, Site("t"), 1);
    EXPECT_EQ(stats.weekdays[1], 1);
    // The same struct is used again, so this also shows that a sum clears what the earlier one
    // left.
    EXPECT_EQ(stats.hours[10], 0);
}

TEST_F(WebTables, HomeDirectoriesOrNoTable) {
    ASSERT_TRUE(Get("plain", "/index"));
    ASSERT_TRUE(Get("homes", "/~kurt/index"));
    ASSERT_TRUE(Get("homes", "/~kurt/news"));
    ASSERT_TRUE(Get("homes", "/~anna/index"));
    // A site without home directories and an unknown index both give no value, so callers must
    // test the result before reading it.
    EXPECT_FALSE(BuildWebHomeDirTable(Site("plain")).has_value());
    EXPECT_FALSE(BuildWebHomeDirTable(99).has_value());
    EXPECT_EQ(*BuildWebHomeDirTable(Site("homes")), "homes\tkurt\t2\rhomes\tanna\t1\r");
    EXPECT_EQ(*BuildWebHomeDirTable(-1), "homes\tkurt\t2\rhomes\tanna\t1\r");
}

TEST_F(WebTables, StaticOnlyVisitIsNeitherEntryNorExit) {
    ASSERT_TRUE(Get("s", "/images/a.gif", "qqq/1.0", "192.0.2.1"));
    ASSERT_TRUE(Get("s", "/images/b.png", "qqq/1.0", "192.0.2.1"));
    ASSERT_TRUE(Get("s", "/start", "qqq/1.0", "192.0.2.2"));
    ASSERT_TRUE(Get("t", "/end", "qqq/1.0", "192.0.2.2"));
    // The first address fetched only images and leaves no trace. The second enters at /start on s
    // and leaves from /end on t: one visit can span sites, which is why s has an entry but no exit
    // of its own.
    EXPECT_EQ(*BuildWebEntryExitTable(-1, 0), "s\t/start\t1\r");
    EXPECT_EQ(*BuildWebEntryExitTable(-1, 1), "t\t/end\t1\r");
    EXPECT_EQ(*BuildWebEntryExitTable(Site("s"), 1), "");
    EXPECT_EQ(*BuildWebEntryExitTable(-1, 2), "");
}

TEST_F(WebTables, ItemTablesPerHostAndTheirSkippedItems) {
    ASSERT_TRUE(Get("s", "/a", "qqq/1.0", "192.0.2.1"));
    ASSERT_TRUE(Get("s", "/b", "qqq/1.0", "192.0.2.2"));
    ASSERT_TRUE(Get("s", "/b", "qqq/1.0", "192.0.2.2"));
    ASSERT_TRUE(Get("s", "/logo.gif", "qqq/1.0", "192.0.2.2"));
    ASSERT_TRUE(Get("t", "/logo.gif"));
    // Order 0 puts the smaller count first and order 1 the larger. Kind 3 lists pages, so
    // /logo.gif is left out.
    EXPECT_EQ(*BuildWebHostItemTable(-1, 3, 0), "s\t/a\t1\rs\t/b\t2\r");
    EXPECT_EQ(*BuildWebHostItemTable(-1, 3, 1), "s\t/b\t2\rs\t/a\t1\r");
    // A host site with only images has no page rows.
    EXPECT_EQ(*BuildWebHostItemTable(Site("t"), 3, 0), "");
    EXPECT_EQ(*BuildWebHostItemTable(-1, 1, 1), "s\t192.0.2.2\t3\rs\t192.0.2.1\t1\rt\t192.0.2.1\t1\r");
    EXPECT_EQ(*BuildWebHostItemTable(-1, 2, 0), "s\tGET\t4\rt\tGET\t1\r");
    EXPECT_EQ(*BuildWebHostItemTable(-1, 6, 0), "");
    EXPECT_EQ(*BuildWebHostItemTable(99, 2, 0), "");
}

TEST_F(WebTables, WithoutAddressesNothingCountsUnderAnAddress) {
    GetPreferences().SetInt(pref::WebIP, 0);
    ASSERT_TRUE(Get("s", "/a"));
    EXPECT_EQ(*BuildWebHostItemTable(-1, 1, 0), "");
    EXPECT_EQ(*BuildWebEntryExitTable(-1, 0), "");
    // The host table does not depend on addresses, so the request is still counted here.
    EXPECT_EQ(*BuildWebHostHitsTable(-1), "s\t1\t100.00%\r");
}

TEST_F(WebTables, AgentTablesByKind) {
    const std::string ie = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
    ASSERT_TRUE(Get("s", "/a", ie));
    ASSERT_TRUE(Get("s", "/b", ie));
    ASSERT_TRUE(Get("s", "/c", "Mozilla/5.0 (compatible) Firefox/2.0"));
    ASSERT_TRUE(Get("s", "/d", "Googlebot/2.1"));
    ASSERT_TRUE(Get("s", "/e", "Nokia6230/2.0"));
    ASSERT_TRUE(Get("t", "/f", "qqq/1.0"));
    ClassifyUserAgents();
    // Shares are taken within the kind: three browser hits give 1 of 3 and 2 of 3, and the robot,
    // phone and unknown agents stay out of the total.
    EXPECT_EQ(*BuildWebAgentTable(-1, 1, 0), "Firefox\t1\t33.33%\rIE\t2\t66.67%\r");
    EXPECT_EQ(*BuildWebAgentTable(-1, 1, 1), "IE\t2\t66.67%\rFirefox\t1\t33.33%\r");
    // Only browsers with an OS: the Firefox agent names none, robots and unknown agents never count.
    EXPECT_EQ(*BuildWebAgentTable(-1, 2, 1), "Windows XP\t2\t100.00%\r");
    EXPECT_EQ(*BuildWebAgentTable(-1, 4, 1), "google\t1\t100.00%\r");
    EXPECT_EQ(*BuildWebAgentTable(-1, 8, 1), "Nokia\t1\t100.00%\r");
    EXPECT_EQ(*BuildWebAgentTable(-1, 1024, 1), "qqq/1.0\t1\t100.00%\r");
    EXPECT_EQ(*BuildWebAgentTable(Site("s"), 1024, 1), "");
    // This counts the different names, not their hits: IE and Firefox make 2 although they have
    // three requests.
    EXPECT_EQ(CountWebAgentEntries(-1, 1), 2);
    EXPECT_EQ(CountWebAgentEntries(-1, 2), 1);
    // The last record fetched is kept for the windows.
    EXPECT_EQ(WebCurrentAgentClass().index, Web().WebAgents.Find(std::string_view("qqq/1.0")));
}

TEST_F(WebTables, UnknownHostOrKindGivesNoRows) {
    ASSERT_TRUE(Get("s", "/a", "Googlebot/2.1"));
    ClassifyUserAgents();
    // Kinds are single values and not a mask: 7 includes the bit of kind 4, and the store holds a
    // robot hit, yet it selects no rows.
    for (int32_t kind : {0, 3, 7, 16, -1}) EXPECT_EQ(*BuildWebAgentTable(-1, kind, 1), "") << kind;
    EXPECT_EQ(*BuildWebAgentTable(99, 4, 1), "");
    EXPECT_EQ(*BuildWebHostHitsTable(99), "");
    EXPECT_EQ(*BuildWebTimeTable(-1, 7), "");
    // An unknown site keeps the fixed 24 hour rows, whereas an unknown time kind gives no text at
    // all.
    EXPECT_EQ(Rows(*BuildWebTimeTable(99, 0)), 24);
}

TEST_F(WebTables, SecondRunListsOnlyItsOwnAgents) {
    ASSERT_TRUE(Get("s", "/a", "First/1.0"));
    ASSERT_TRUE(Get("s", "/a", "~homepage agent"));
    // This request puts a home directory into the first run, so the name count of 0 at the end has
    // something to have dropped.
    ASSERT_TRUE(Get("s", "/~old/index", "First/1.0"));
    ClassifyUserAgents();
    StartWebRun();
    ASSERT_TRUE(Get("s", "/a", "Second/2.0"));
    ClassifyUserAgents();
    // Unknown agents are listed in lower case, and the 100 percent shows that no hits of the first
    // run remain in the total.
    EXPECT_EQ(*BuildWebAgentTable(-1, 1024, 1), "second/2.0\t1\t100.00%\r");
    EXPECT_EQ(Web().WebAgents.GetCount(), 1);
    EXPECT_EQ(Web().WebAgentRecords.GetCount(), 1);
    EXPECT_EQ(Web().WebHomePageNames.GetCount(), 0);
}
