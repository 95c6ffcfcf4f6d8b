// Where the clients of the host sites come from: hits per country and host site, the share lists,
// the rows of the top-country list and the top-country chart. These tables are the web
// statistics' own, so the country shares of the statistics runs and saved analyses stay as they are.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/qnl_format.h"
#include "runtime/memhandle.h"

struct WebCountryTables {
    // Per host index: country code (or "Unknown") to hits.
    std::vector<std::map<std::string, int32_t>> WebCountryHitsByHost;
    std::map<std::string, int64_t> WebCountryHitTotals;
    // Highest share first.
    std::vector<CountryShare> WebCountrySharesAll;
    std::vector<std::vector<CountryShare>> WebCountrySharesByHost;
};
WebCountryTables& WebCountries();

// Rebuilds the hits per country of the selected host sites (-1 all) from their clients' addresses;
// hits without an address are left out. The sort flag changes nothing in the result.
void CountWebCountriesByHost(int32_t host, int32_t sortFlag);
// Rebuilds the totals and share lists of the selected host sites.
void BuildWebCountryShares(int32_t host);

// One row of the top-country list.
struct WebCountryRow {
    std::string code;
    int32_t flagId;
    std::string name;
    int32_t hits;
    std::string shareText;  // "%d %s": the share in whole percent and "%"
};
// At most "ShowNumofCountry" rows of the host's share list (-1: all host sites).
std::vector<WebCountryRow> FillTopCountryList(int32_t host);

// The bars of the top-country chart: at most "WebNumDataShow" and at most 15.
struct WebCountryBars {
    std::vector<std::string> labels;
    std::vector<int32_t> values;
    std::vector<int32_t> flagIds;
};
WebCountryBars TopCountryChartBars(int32_t host);
constexpr int32_t kTopCountryChartWidth = 625;
constexpr int32_t kTopCountryChartHeight = 450;
// The "Top Country" chart, 625 x 450.
MemHandle ShowTopCountryChart(int32_t host);
