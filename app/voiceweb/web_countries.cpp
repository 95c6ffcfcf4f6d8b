// The web visitor countries, counted from the hits' client addresses through the IP-to-country
// table, each address looked up once per count.
#include "voiceweb/web_countries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/analysis_data.h"
#include "core/code_tables.h"
#include "core/ip_country.h"
#include "core/preferences.h"
#include "core/web_reader.h"
#include "output/chart.h"

namespace {

// Counts web hits per visitor country and derives shares, list rows and chart bars from them. Data
// moves one way through the shared tables behind WebCountries(): CountWebCountriesByHost fills the
// hits per host site, BuildWebCountryShares turns them into totals and sorted share lists, and the
// list and chart functions read those lists through ShareList. The two building steps must run in
// that order, for the same host, before a list or chart is asked for, because the readers rebuild
// nothing.
constexpr int32_t kMostCountryBars = 15;
constexpr int32_t kUnknownFlag = 29393;

// The list of a host (-1: all host sites); empty for a host without one.
const std::vector<CountryShare>& ShareList(int32_t host) {
    // Static because the function returns a reference, which must outlive the call.
    static const std::vector<CountryShare> kNone;
    const WebCountryTables& t = WebCountries();
    if (host == -1) return t.WebCountrySharesAll;
    if (host < 0 || static_cast<size_t>(host) >= t.WebCountrySharesByHost.size()) return kNone;
    return t.WebCountrySharesByHost[static_cast<size_t>(host)];
}

CountryShare MakeShare(const std::string& country, int64_t hits, int64_t total) {
    CountryShare s{};
    // "Unknown" keeps its first two letters, "Un", which no country row has.
    s.Country[0] = country.size() > 0 ? country[0] : ' ';
    s.Country[1] = country.size() > 1 ? country[1] : ' ';
    // The count is capped at INT32_MAX, but the share below is worked out from the uncapped 64-bit
    // numbers. With 30 hits of 40 it is 0.75; a total of 0 gives 0 and avoids the division.
    s.Count = static_cast<int32_t>(std::min<int64_t>(hits, INT32_MAX));
    s.Share = total > 0 ? static_cast<float>(static_cast<double>(hits) / static_cast<double>(total)) : 0.0f;
    return s;
}

void SortByShare(std::vector<CountryShare>& list) {
    // Stable, so countries of equal share keep the code order of the map they came from: "DE" and
    // "FR" with 5 hits each stay in that order.
    std::stable_sort(list.begin(), list.end(), [](const CountryShare& a, const CountryShare& b) { return a.Share > b.Share; });
}

// The country row of a code; a code the table lacks is the unknown country.
CountryRecord CountryOf(const char code[2]) {
    CountryRecord row{};
    const CKeyedTable& table = Analysis().CountryRecords;
    // The key is a view of exactly two characters, so the code needs no terminator.
    if (table.CopyRecordAt(&row, table.Find(std::string_view(code, 2))) && row.code[0]) {
        // Callers turn code and name into strings by their terminator, so both are closed here
        // whatever the stored record holds.
        row.code[2] = '\0';
        row.name[sizeof row.name - 1] = '\0';
        return row;
    }
    std::memcpy(row.code, "UN", 3);
    // Clearing the name first supplies the terminator, since the copy below brings just the seven
    // letters of "Unknown".
    std::memset(row.name, 0, sizeof row.name);
    std::memcpy(row.name, "Unknown", 7);
    row.pictureId = kUnknownFlag;
    return row;
}

int32_t Setting(size_t offset) { return GetPreferences().GetInt(offset); }

}  // namespace

WebCountryTables& WebCountries() {
    static WebCountryTables tables;
    return tables;
}

void CountWebCountriesByHost(int32_t host, int32_t sortFlag) {
    (void)sortFlag;  // the order of the addresses does not change the sums
    WebCountryTables& t = WebCountries();
    const WebData& w = Web();
    // Clearing before the resize gives each host site an empty map. Counting a single host
    // therefore drops the earlier counts of the others.
    t.WebCountryHitsByHost.clear();
    const size_t hosts = static_cast<size_t>(w.WebSites.GetCount());
    t.WebCountryHitsByHost.resize(hosts);
    const CKeyedTable& addresses = Analysis().IpAddressTable;
    // Country of each address index, looked up on first use.
    std::vector<const char*> countryOf(static_cast<size_t>(addresses.GetCount()), nullptr);
    std::vector<int64_t> perAddress;
    std::vector<int32_t> touched;
    for (const auto& [site, hits] : w.WebRequestsBySite) {
        if (host != -1 && site != host) continue;
        if (site < 0 || static_cast<size_t>(site) >= hosts) continue;
        perAddress.assign(countryOf.size(), 0);
        touched.clear();
        for (const WebRequest& hit : hits) {
            // Without "WebIP" a hit has no address and no country.
            if (hit.host < 0 || static_cast<size_t>(hit.host) >= countryOf.size()) continue;
            // The old value is 0 just at the first hit of an address, so an address enters the
            // touched list once. Hits from addresses 4, 4 and 7 give touched {4, 7} with counts 2
            // and 1.
            if (perAddress[static_cast<size_t>(hit.host)]++ == 0) touched.push_back(hit.host);
        }
        std::map<std::string, int32_t>& counts = t.WebCountryHitsByHost[static_cast<size_t>(site)];
        std::map<const char*, int64_t> byCountry;
        for (int32_t address : touched) {
            const char*& country = countryOf[static_cast<size_t>(address)];
            // The found code is kept across host sites, so an address that visited several of them
            // is looked up once.
            if (!country) country = CountryCodeOfAddress(addresses.KeyAt(address));
            byCountry[country] += perAddress[static_cast<size_t>(address)];
        }
        // byCountry is keyed by pointer, so the same code at two pointers makes two entries.
        // Adding them into a map keyed by text brings them together.
        for (const auto& [country, count] : byCountry) {
            int32_t& slot = counts[country];
            // The sum is formed in 64 bits and then capped, so a very large count stops at
            // INT32_MAX instead of overflowing.
            slot = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(slot) + count, INT32_MAX));
        }
    }
}

void BuildWebCountryShares(int32_t host) {
    WebCountryTables& t = WebCountries();
    t.WebCountryHitTotals.clear();
    t.WebCountrySharesAll.clear();
    // One list per host site, also for those not selected, keeps the host index usable in
    // ShareList; the unselected ones stay empty.
    t.WebCountrySharesByHost.assign(t.WebCountryHitsByHost.size(), {});
    int64_t grand = 0;
    for (size_t h = 0; h < t.WebCountryHitsByHost.size(); ++h) {
        if (host != -1 && static_cast<int64_t>(h) != host) continue;
        const std::map<std::string, int32_t>& counts = t.WebCountryHitsByHost[h];
        int64_t hostTotal = 0;
        for (const auto& [country, hits] : counts) {
            t.WebCountryHitTotals[country] += hits;
            grand += hits;
            hostTotal += hits;
        }
        std::vector<CountryShare>& list = t.WebCountrySharesByHost[h];
        // A second pass, because a share needs the finished host total: counts of 30 and 10 give a
        // total of 40 and shares of 0.75 and 0.25.
        for (const auto& [country, hits] : counts) list.push_back(MakeShare(country, hits, hostTotal));
        SortByShare(list);
    }
    for (const auto& [country, hits] : t.WebCountryHitTotals) t.WebCountrySharesAll.push_back(MakeShare(country, hits, grand));
    SortByShare(t.WebCountrySharesAll);
}

std::vector<WebCountryRow> FillTopCountryList(int32_t host) {
    const std::vector<CountryShare>& list = ShareList(host);
    // A negative setting counts as 0, and the list length is the other limit: a setting of 10 with
    // 4 countries shows 4 rows.
    const size_t shown = std::min(static_cast<size_t>(std::max(Setting(pref::ShowNumofCountry), 0)), list.size());
    std::vector<WebCountryRow> rows;
    // The percent texts are made from the whole list, not from the rows shown, and share its
    // index.
    const std::vector<std::string> percents = SharePercentTexts(list);
    for (size_t i = 0; i < shown; ++i) {
        const CountryShare& share = list[i];
        const CountryRecord country = CountryOf(share.Country);
        rows.push_back({country.code, country.pictureId, country.name, share.Count, percents[i]});
    }
    return rows;
}

WebCountryBars TopCountryChartBars(int32_t host) {
    const std::vector<CountryShare>& list = ShareList(host);
    const int32_t setting = std::clamp(Setting(pref::WebNumDataShow), 0, kMostCountryBars);
    const size_t bars = std::min(static_cast<size_t>(setting), list.size());
    WebCountryBars out;
    for (size_t i = 0; i < bars; ++i) {
        const CountryRecord country = CountryOf(list[i].Country);
        out.labels.emplace_back(country.code);
        out.flagIds.push_back(country.pictureId);
        out.values.push_back(list[i].Count);
    }
    return out;
}

MemHandle ShowTopCountryChart(int32_t host) {
    const WebCountryBars bars = TopCountryChartBars(host);
    CChart chart;
    if (!chart.CreateImage(kTopCountryChartWidth, kTopCountryChartHeight, false)) return 0;
    MemHandle png = chart.DrawTopCountryChart("Top Country", bars.values, bars.labels, bars.flagIds);
    chart.FreeImage();
    return png;
}
