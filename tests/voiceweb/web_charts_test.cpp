// The web charts: images of the asked size, the OS chart's short names, the empty picture of an
// agent chart without agents, and the fixed slots of the time charts.
#include "voiceweb/agent_classifier.h"
#include "voiceweb/web_charts.h"
#include "voiceweb_fixture.h"

using vwtest::StoreTest;

namespace {

// Two requests go through the web reader on top of the emptied store, one from a Windows XP
// browser to a.example and one from Googlebot to b.example, and ClassifyUserAgents then sorts
// their agents by kind once both are in. The tests draw charts from these counts, or read the rows
// and slots behind them, with a site index or -1 for the whole run. Time charts take an extra
// step: SumWebTimeCounters has to fill a WebHostStats before it is drawn.
class WebCharts : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_TRUE(Get("a.example", "/p", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)"));
        ASSERT_TRUE(Get("b.example", "/p", "Googlebot/2.1", "192.0.2.9", "12/07/2026 03:00:00 PM"));
        ClassifyUserAgents();
    }
    static int32_t Site(const char* name) { return Web().WebSites.Find(std::string_view(name)); }
};

}  // namespace

TEST_F(WebCharts, ChartsAreImagesOfTheAskedSize) {
    WebChartOptions options;
    options.valueLabels = 1;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(vwtest::PngSize(Take(ShowHostSiteChart(-1, 480, 320, options)), &w, &h));
    EXPECT_EQ(w, 480u);
    EXPECT_EQ(h, 320u);
    for (int32_t kind : {1, 2, 4, 1024}) {
        // Kind 4 counts robots, so it needs the site Googlebot asked for. Kind 1024 counts agents
        // without a class; both agents here have one, so even the whole run gives a picture of no
        // bytes.
        const int32_t host = kind == 4 || kind == 1024 ? Site("b.example") : Site("a.example");
        const std::string png = Take(ShowWebAgentChart(kind == 1024 ? -1 : host, kind, 300, 200, options));
        if (kind == 1024) {
            EXPECT_TRUE(png.empty());
            continue;
        }
        ASSERT_TRUE(vwtest::PngSize(png, &w, &h)) << kind;
        EXPECT_EQ(w, 300u);
    }
    WebHostStats stats;
    SumWebTimeCounters(&stats, -1, 0);
    ASSERT_TRUE(vwtest::PngSize(Take(ShowWebTimeChart(stats, 600, 300, 0, options)), &w, &h));
    EXPECT_EQ(h, 300u);
    ASSERT_TRUE(vwtest::PngSize(Take(ShowWebTimeMiniChart(stats, 200, 100, 0)), &w, &h));
    EXPECT_EQ(w, 200u);
    EXPECT_EQ(ShowWebTimeChart(stats, 600, 300, 3, options), 0u);
    EXPECT_EQ(ShowHostSiteChart(-1, 0, 0, options), 0u);
}

TEST_F(WebCharts, AgentChartWithoutAgentsIsAnEmptyPicture) {
    MemHandle h = ShowWebAgentChart(Site("b.example"), 1, 300, 200, WebChartOptions());
    // Having no rows still gives a real handle, of length 0, which the caller must free; a size of
    // 0 or an unknown time kind gives handle 0 instead.
    ASSERT_NE(h, 0u);
    EXPECT_EQ(GetHandleLength(h), 0u);
    FreeHandle(&h);
    h = ShowWebAgentChart(-1, 7, 300, 200, WebChartOptions());
    EXPECT_EQ(GetHandleLength(h), 0u);
    FreeHandle(&h);
}

TEST_F(WebCharts, OsChartShowsShortNamesTheTableTheDisplayNames) {
    const std::vector<WebCountRow> chart = CountWebAgents(-1, 2, true);
    ASSERT_EQ(chart.size(), 1u);
    EXPECT_EQ(chart[0].text, "WinXP");
    EXPECT_EQ(CountWebAgents(-1, 2, false)[0].text, "Windows XP");
}

TEST_F(WebCharts, TimeChartsHaveFixedSlots) {
    WebHostStats stats;
    SumWebTimeCounters(&stats, -1, 0);
    std::vector<std::string> labels;
    std::vector<int32_t> values;
    WebTimeChartData(stats, 0, &labels, &values);
    ASSERT_EQ(labels.size(), 24u);
    EXPECT_EQ(labels.front(), "0");
    EXPECT_EQ(labels.back(), "23");
    EXPECT_EQ(values[15], 1);
    EXPECT_EQ(values[0], 0);
    // The counters are summed again because a sum keeps a single kind; slot 1 is then Monday, the
    // 7 December request.
    SumWebTimeCounters(&stats, -1, 1);
    WebTimeChartData(stats, 1, &labels, &values);
    EXPECT_EQ(labels, (std::vector<std::string>{"Sun", "Mon", "Tues", "Wed", "Thur", "Fri", "Sat"}));
    EXPECT_EQ(values[1], 1);
    WebTimeChartData(stats, 2, &labels, &values);
    EXPECT_EQ(labels.size(), 12u);
    EXPECT_EQ(labels[0], "Jan");
    // The list still holds twelve months here, so finding it empty shows that an unknown kind
    // clears it.
    WebTimeChartData(stats, 5, &labels, &values);
    EXPECT_TRUE(labels.empty());
}
