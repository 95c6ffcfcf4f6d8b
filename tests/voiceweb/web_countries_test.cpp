// The web visitor countries: counts by host site through the country ranges, the share lists,
// the list rows and chart bars with their limits, and the statistics' own country tables left as
// they were.
#include "data/data_set.h"
#include "voiceweb/web_countries.h"
#include "voiceweb_fixture.h"

using vwtest::StoreTest;

namespace {

// Requests from made-up address ranges are turned into country counts, then into shares, and last
// into list rows or chart bars. Ranges fills the lookup, Get feeds the web reader, and Count runs
// the counting before the share building that depends on it. FillTopCountryList and
// TopCountryChartBars then read the finished shares for the same host selector, where -1 means the
// whole run. The row and bar limits come from the preferences at that last step, so a test can
// change them without counting again.
class WebCountriesTest : public StoreTest {
protected:
    // 10.0.k.0/24 belongs to the k-th code of the list.
    static void Ranges(const std::vector<const char*>& codes) {
        for (size_t k = 0; k < codes.size(); ++k) {
            IpCountryRange r{};
            r.From = (10u << 24) | (static_cast<uint32_t>(k) << 8);
            r.To = r.From + 255;
            r.Code[0] = codes[k][0];
            r.Code[1] = codes[k][1];
            IpCountryRanges().push_back(r);
        }
    }
    static std::string Address(int k, int host = 1) { return "10.0." + std::to_string(k) + "." + std::to_string(host); }
    static void Count(int32_t host) {
        CountWebCountriesByHost(host, 1);
        BuildWebCountryShares(host);
    }
};

}  // namespace

TEST_F(WebCountriesTest, AddressesOutsideEveryRangeAreOneUnknownRow) {
    Ranges({"FR"});
    for (const char* address : {"192.0.2.1", "192.0.2.2", "198.51.100.7", "192.0.2.1"}) ASSERT_TRUE(Get("s", "/a", "q", address));
    Count(-1);
    const std::vector<WebCountryRow> rows = FillTopCountryList(-1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].code, "UN");
    EXPECT_EQ(rows[0].name, "Unknown");
    EXPECT_EQ(rows[0].flagId, 29393);
    EXPECT_EQ(rows[0].hits, 4);
    EXPECT_EQ(rows[0].shareText, "100 %");
}

// Whole percents of thirds add up to 100: the first of the equal shares takes the point their cut
// fractions leave.
TEST_F(WebCountriesTest, ThirdsAddUpToAHundredPercent) {
    Ranges({"FR", "US", "JP"});
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(Get("s", "/a", "q", Address(k)));
    Count(-1);
    const std::vector<WebCountryRow> rows = FillTopCountryList(-1);
    ASSERT_EQ(rows.size(), 3u);
    for (const WebCountryRow& row : rows) EXPECT_EQ(row.hits, 1);
    EXPECT_EQ(rows[0].shareText, "34 %");
    EXPECT_EQ(rows[1].shareText, "33 %");
    EXPECT_EQ(rows[2].shareText, "33 %");
    EXPECT_EQ(rows[0].code, "FR");
    EXPECT_EQ(rows[0].name, "FRANCE");
    EXPECT_NE(rows[0].flagId, 29393);
}

TEST_F(WebCountriesTest, ListAndChartLimits) {
    GetPreferences().SetInt(pref::ShowNumofCountry, 5);
    Ranges({"FR", "US", "JP"});
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(Get("s", "/a", "q", Address(k)));
    Count(-1);
    EXPECT_EQ(FillTopCountryList(-1).size(), 3u);
    // A new limit works on the shares already built. A limit above the number of countries adds no
    // rows, and a negative one gives an empty list.
    GetPreferences().SetInt(pref::ShowNumofCountry, 2);
    EXPECT_EQ(FillTopCountryList(-1).size(), 2u);
    GetPreferences().SetInt(pref::ShowNumofCountry, -4);
    EXPECT_EQ(FillTopCountryList(-1).size(), 0u);

    // Ranges appends, so the three old ranges must go before the new list reuses their addresses,
    // and a new run drops the requests counted so far.
    IpCountryRanges().clear();
    StartWebRun();
    const std::vector<const char*> codes = {"AD", "AE", "AF", "AG", "AI", "AL", "AM", "AR", "AT", "AU",
                                            "BE", "BR", "CA", "CH", "DE", "DK", "ES", "FI", "FR", "GB"};
    Ranges(codes);
    for (size_t k = 0; k < codes.size(); ++k) {
        // Code k gets k + 1 requests, so AD has 1 and GB, the last of twenty, has 20; the ranking
        // is the list reversed, without ties.
        for (size_t n = 0; n <= k; ++n) ASSERT_TRUE(Get("s", "/a", "q", Address(static_cast<int>(k))));
    }
    Count(-1);
    GetPreferences().SetInt(pref::WebNumDataShow, 40);
    // Forty bars are asked for and twenty countries have hits, yet the chart stops at 15. Below
    // that cap the preference decides, as the limit of 4 shows.
    const WebCountryBars bars = TopCountryChartBars(-1);
    ASSERT_EQ(bars.values.size(), 15u);
    EXPECT_EQ(bars.labels[0], "GB");
    EXPECT_EQ(bars.values[0], 20);
    EXPECT_EQ(bars.flagIds.size(), 15u);
    GetPreferences().SetInt(pref::WebNumDataShow, 4);
    EXPECT_EQ(TopCountryChartBars(-1).values.size(), 4u);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(vwtest::PngSize(Take(ShowTopCountryChart(-1)), &w, &h));
    EXPECT_EQ(w, 625u);
    EXPECT_EQ(h, 450u);
}

TEST_F(WebCountriesTest, OneHostSiteHasItsOwnShares) {
    Ranges({"FR", "US"});
    ASSERT_TRUE(Get("one", "/a", "q", Address(0)));
    ASSERT_TRUE(Get("two", "/a", "q", Address(1)));
    ASSERT_TRUE(Get("two", "/a", "q", Address(1, 2)));
    ASSERT_TRUE(Get("two", "/a", "q", Address(0)));
    const int32_t two = Web().WebSites.Find(std::string_view("two"));
    Count(two);
    const WebCountryTables& t = WebCountries();
    ASSERT_EQ(t.WebCountrySharesAll.size(), 2u);
    EXPECT_EQ(std::string(t.WebCountrySharesAll[0].Country, 2), "US");
    EXPECT_EQ(t.WebCountrySharesAll[0].Count, 2);
    EXPECT_EQ(t.WebCountrySharesAll[1].Count, 1);
    const std::vector<WebCountryRow> rows = FillTopCountryList(two);
    ASSERT_EQ(rows.size(), 2u);
    // US has 2 of the site's 3 hits and FR has 1: 66.67 and 33.33 become 67 and 33, which still
    // add up to 100.
    EXPECT_EQ(rows[0].shareText, "67 %");
    EXPECT_EQ(rows[1].shareText, "33 %");
    // The other host site was not counted.
    EXPECT_TRUE(FillTopCountryList(0).empty());
    // An index past the last site, or a negative one other than -1, gives an empty list and does
    // not fall back to the whole run.
    EXPECT_TRUE(FillTopCountryList(99).empty());
    EXPECT_TRUE(FillTopCountryList(-7).empty());
}

TEST_F(WebCountriesTest, WithoutAddressesThereAreNoCountries) {
    // With addresses off the request still counts, but there is nothing to look up, so not even an
    // unknown row appears.
    GetPreferences().SetInt(pref::WebIP, 0);
    ASSERT_TRUE(Get("s", "/a"));
    Count(-1);
    EXPECT_TRUE(FillTopCountryList(-1).empty());
    EXPECT_TRUE(TopCountryChartBars(-1).values.empty());
}

TEST_F(WebCountriesTest, StatisticsCountryTablesAreLeftAlone) {
    ReportSideTables& side = LiveReportTables();
    // The statistics' tables are seeded with a country and count that the web request cannot
    // produce, so any overwriting by the FR hit would show in the checks below.
    side.RunCountryShares = {CountryShare{{'J', 'P'}, 7, 1.0f}};
    side.FileCountryShares = {{CountryShare{{'J', 'P'}, 7, 1.0f}}};
    side.FileCountryCounts = {{{"JP", 7}}};
    GetAnalysisState().NestedMapsBuilt = 1;
    Ranges({"FR"});
    ASSERT_TRUE(Get("s", "/a", "q", Address(0)));
    Count(-1);
    ASSERT_EQ(side.RunCountryShares.size(), 1u);
    EXPECT_EQ(std::string(side.RunCountryShares[0].Country, 2), "JP");
    EXPECT_EQ(side.RunCountryShares[0].Count, 7);
    ASSERT_EQ(side.FileCountryShares.size(), 1u);
    EXPECT_EQ(side.FileCountryCounts[0].at("JP"), 7);
    EXPECT_EQ(GetAnalysisState().NestedMapsBuilt, 1);
    // The seeded values are taken out here because the fixture's own steps do not name these
    // tables.
    side.Clear();
    GetAnalysisState().NestedMapsBuilt = 0;
}
