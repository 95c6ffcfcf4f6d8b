// The web count tables. Counting uses flat arrays indexed by pool index with a list of the
// indexes touched, so that a table over a million hits costs one pass over them.
#include "voiceweb/web_tables.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <deque>
#include <map>
#include <utility>

#include "core/web_reader.h"
#include "voiceweb/agent_classifier.h"
#include "voiceweb/agent_tables.h"
#include "voiceweb/text_rows.h"

// Turns the collected web hits, visits and per-site counters into count lists and tab-separated
// text tables whose rows end in a carriage return. A host of -1 covers every site and another
// value just that one, and a host without data adds no counts. For hit-based tables the path is
// the same: pick the sites' hit lists, tally pool indexes in a DenseCounter, turn each index into
// its name, then append rows. The results are rebuilt on each call from the shared data behind
// Web(). Agent counting also overwrites the shared record returned by WebCurrentAgentClass().
const char* const WebWeekdayLabels[7] = {"Sun", "Mon", "Tues", "Wed", "Thur", "Fri", "Sat"};
// Indexed by month slot from 0, so the order must match the months array of WebHostStats.
const char* const WebMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
const char* const WebMonthShortNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const WebHourLabels[24] = {"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11",
                                       "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23"};

namespace {

using voiceweb::AppendRow;
using voiceweb::Clamp32;

using SiteHits = WebRequestList;

// The selected host sites in host order: all of them for -1, else the one (none when it has no hits).
std::vector<std::pair<int32_t, const SiteHits*>> SelectedSites(int32_t host) {
    std::vector<std::pair<int32_t, const SiteHits*>> sites;
    const auto& bySite = Web().WebRequestsBySite;
    if (host == -1) {
        // The pointers refer to the hit lists inside the shared map, not to copies, so they hold
        // only while that map keeps its entries.
        for (const auto& [site, hits] : bySite) sites.emplace_back(site, &hits);
    } else {
        auto found = bySite.find(host);
        if (found != bySite.end()) sites.emplace_back(found->first, &found->second);
    }
    return sites;
}

const std::string& SiteName(int32_t site) { return Web().WebSites.KeyAt(site); }

// A share in percent, 0 without a total. The time tables multiply by 100 before they divide, the
// other tables after, and the two orders can differ in the last place.
double ShareTimes100First(int64_t count, int64_t total) {
    // The cast to double comes before the division, which would otherwise drop the fraction: 1 of
    // 8 gives 100.0 / 8 = 12.5.
    return total > 0 ? static_cast<double>(count) * 100.0 / static_cast<double>(total) : 0.0;
}
double ShareDividedFirst(int64_t count, int64_t total) {
    return total > 0 ? static_cast<double>(count) / static_cast<double>(total) * 100.0 : 0.0;
}

void AppendShareRow(std::string& out, const std::string& label, int32_t count, double share) {
    AppendRow(out, "%s\t%d\t%.02f%%\r", label.c_str(), count, share);
}

// Counts by index with the indexes in the order first touched.
class DenseCounter {
public:
    void Add(int32_t index) {
        // Negative indexes mean there is nothing to count, so callers can pass a hit's field
        // unchecked.
        if (index < 0) return;
        const size_t i = static_cast<size_t>(index);
        // Growing to at least double keeps repeated resizing cheap when indexes arrive in rising
        // order. Index 5 on an empty counter gives 6 slots, and index 6 then gives 12.
        if (i >= counts_.size()) counts_.resize(std::max(i + 1, counts_.size() * 2), 0);
        // An index is listed only when its count leaves zero, so the list holds no duplicates
        // however many hits follow.
        if (counts_[i]++ == 0) touched_.push_back(index);
    }
    // The counted indexes in ascending order with their counts; the counter is empty afterwards.
    std::vector<std::pair<int32_t, int64_t>> TakeSorted() {
        std::sort(touched_.begin(), touched_.end());
        std::vector<std::pair<int32_t, int64_t>> out;
        out.reserve(touched_.size());
        for (int32_t index : touched_) {
            out.emplace_back(index, counts_[static_cast<size_t>(index)]);
            // Resetting just the touched slots, together with clearing the list, makes the counter
            // reusable without wiping or reallocating the whole array. Leaving a count here would
            // keep that index off the next list.
            counts_[static_cast<size_t>(index)] = 0;
        }
        touched_.clear();
        return out;
    }

private:
    std::vector<int64_t> counts_;
    std::vector<int32_t> touched_;
};

// The field of a hit and the pool that names it, by item kind.
int32_t ItemOf(const WebRequest& hit, int32_t kind) {
    switch (kind) {
    case 1: return hit.host;
    case 2: return hit.method;
    case 3: return hit.page;
    case 4: return hit.agent;
    case 5: return hit.referrer;
    default: return -1;
    }
}
const CKeyedTable& ItemPool(int32_t kind) {
    const WebData& w = Web();
    switch (kind) {
    // Addresses are named by the analysis-wide table, while the other kinds use pools of the web
    // data.
    case 1: return Analysis().IpAddressTable;
    case 2: return w.WebMethods;
    case 3: return w.WebPages;
    case 4: return w.WebAgents;
    default: return w.WebReferrers;
    }
}

// Agent counts of a kind by index (OS row for kind 2, else the item), in ascending index order.
std::vector<std::pair<int32_t, int64_t>> AgentCounts(int32_t host, int32_t kind) {
    if (!IsWebAgentKind(kind)) return {};
    const CKeyedTable& records = Web().WebAgentRecords;
    const int agents = records.GetCount();
    // This is a reference to a shared record, overwritten for each hit below, so whatever it held
    // before the call is lost.
    WebAgentRecord& current = WebCurrentAgentClass();
    DenseCounter counter;
    for (const auto& [site, hits] : SelectedSites(host)) {
        (void)site;
        for (const WebRequest& hit : *hits) {
            // The range check must come before the copy, because the agent index selects the
            // record to read.
            if (hit.agent < 0 || hit.agent >= agents) continue;
            records.CopyRecordAt(&current, hit.agent);
            // Every bit of the kind must be set in the record's flags; a partial match is not
            // counted.
            if ((current.flags & kind) != kind) continue;
            // Agents that share an OS row or item fall together here, so the result has one entry
            // per row or item rather than per agent.
            counter.Add(kind == kAgentOs ? current.os : current.item);
        }
    }
    return counter.TakeSorted();
}

}  // namespace

void SortCountsDescending(std::vector<WebCountRow>& rows) {
    // The sort is stable, so rows with equal counts keep their incoming order, for example
    // ascending pool index.
    std::stable_sort(rows.begin(), rows.end(), [](const WebCountRow& a, const WebCountRow& b) { return a.count > b.count; });
}

std::vector<WebCountRow> CountWebHostHits(int32_t host) {
    std::vector<std::pair<int32_t, int64_t>> sites;
    for (const auto& [site, hits] : SelectedSites(host)) sites.emplace_back(site, static_cast<int64_t>(hits->size()));
    // Most hits first; among equal hits the higher host index first.
    std::sort(sites.begin(), sites.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first > b.first;
    });
    std::vector<WebCountRow> rows;
    for (const auto& [site, hits] : sites) rows.push_back({SiteName(site), Clamp32(hits)});
    return rows;
}

TextTable BuildWebHostHitsTable(int32_t host) {
    const std::vector<WebCountRow> rows = CountWebHostHits(host);
    int64_t total = 0;
    // The shares are relative to the selected sites only, so a single host that has hits shows
    // 100.00%.
    for (const WebCountRow& row : rows) total += row.count;
    std::string out;
    for (const WebCountRow& row : rows) AppendShareRow(out, row.text, row.count, ShareDividedFirst(row.count, total));
    return out;
}

TextTable BuildWebHostItemTable(int32_t host, int32_t kind, int32_t sortFlag) {
    std::string out;
    if (kind < 1 || kind > 5) return out;
    const CKeyedTable& pool = ItemPool(kind);
    // One counter serves all sites in turn; TakeSorted empties it after each, so counts don't
    // carry over to the next host.
    DenseCounter counter;
    for (const auto& [site, hits] : SelectedSites(host)) {
        for (const WebRequest& hit : *hits) counter.Add(ItemOf(hit, kind));
        std::vector<WebCountRow> rows;
        for (const auto& [item, count] : counter.TakeSorted()) rows.push_back({pool.KeyAt(item), Clamp32(count)});
        // Sorting happens within one site, so rows stay grouped by host whatever the flag. Without
        // it they follow ascending pool index.
        if (sortFlag == 1) SortCountsDescending(rows);
        const std::string& name = SiteName(site);
        for (const WebCountRow& row : rows) AppendRow(out, "%s\t%s\t%d\r", name.c_str(), row.text.c_str(), row.count);
    }
    return out;
}

TextTable BuildWebEntryExitTable(int32_t host, int32_t kind) {
    std::string out;
    if (kind != 0 && kind != 1) return out;
    // The ordered key makes the rows come out by site index, then by page index, not by count.
    std::map<std::pair<int32_t, int32_t>, int64_t> visits;
    for (const auto& [address, visit] : Web().WebVisits) {
        (void)address;
        const int32_t site = kind == 0 ? visit.entrySite : visit.exitSite;
        const int32_t page = kind == 0 ? visit.entryPage : visit.exitPage;
        // A visit that requested only static files has no page to enter or leave by.
        if (page == -1 || site < 0) continue;
        if (host == -1 || site == host) ++visits[{site, page}];
    }
    const CKeyedTable& pages = Web().WebPages;
    for (const auto& [key, count] : visits) {
        AppendRow(out, "%s\t%s\t%d\r", SiteName(key.first).c_str(), pages.KeyAt(key.second).c_str(), Clamp32(count));
    }
    return out;
}

// Fills only the array that the kind selects: 0 hours, 1 weekdays, 2 months. The whole destination
// is overwritten, so the other arrays end up zero, as does everything for an unknown host or kind.
void SumWebTimeCounters(WebHostStats* destination, int32_t host, int32_t kind) {
    WebHostStats sum{};
    const auto& counters = Web().WebSiteHits;
    auto add = [&](const WebHostStats& stats) {
        auto addAll = [](int32_t* to, const int32_t* from, int n) {
            for (int i = 0; i < n; ++i) {
                // Adding in 64 bits and clamping afterwards makes a slot stop at the limit instead
                // of overflowing: 2147483647 + 1 stays 2147483647.
                const int64_t v = static_cast<int64_t>(to[i]) + from[i];
                to[i] = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
            }
        };
        if (kind == 0) addAll(sum.hours, stats.hours, 24);
        if (kind == 1) addAll(sum.weekdays, stats.weekdays, 7);
        if (kind == 2) addAll(sum.months, stats.months, 12);
    };
    if (host == -1) {
        for (const auto& [site, stats] : counters) add(stats);
    } else {
        auto found = counters.find(host);
        if (found != counters.end()) add(found->second);
    }
    *destination = sum;
}

// Every slot gets a row, even with a zero count, so a valid kind gives 24, 7 or 12 rows. With no
// hits at all, each share is 0.00%.
TextTable BuildWebTimeTable(int32_t host, int32_t kind) {
    std::string out;
    if (kind < 0 || kind > 2) return out;
    WebHostStats stats;
    SumWebTimeCounters(&stats, host, kind);
    const int32_t* slots = kind == 0 ? stats.hours : (kind == 1 ? stats.weekdays : stats.months);
    const int count = kind == 0 ? 24 : (kind == 1 ? 7 : 12);
    int64_t total = 0;
    for (int i = 0; i < count; ++i) total += slots[i];
    for (int i = 0; i < count; ++i) {
        if (kind == 0) {
            // The label spans the hour, so slot 9 reads 09:10 and slot 23 reads 23:24. The 37 is
            // the ASCII code of the percent sign, printed through %c.
            AppendRow(out, "%.2d:%.2d\t%d\t%.02f%c\r", i, i + 1, slots[i], ShareTimes100First(slots[i], total), 37);
        } else {
            AppendShareRow(out, kind == 1 ? WebWeekdayLabels[i] : WebMonthNames[i], slots[i],
                           ShareTimes100First(slots[i], total));
        }
    }
    return out;
}

TextTable BuildWebHomeDirTable(int32_t host) {
    struct PairRow {
        int32_t site;
        int32_t dir;
        int32_t count;
    };
    std::vector<PairRow> rows;
    const auto& homes = Web().WebHomePageHits;
    auto add = [&](int32_t site, const std::map<int32_t, int32_t>& dirs) {
        for (const auto& [dir, hits] : dirs) rows.push_back({site, dir, hits});
    };
    if (host == -1) {
        for (const auto& [site, dirs] : homes) add(site, dirs);
    } else {
        auto found = homes.find(host);
        if (found != homes.end()) add(host, found->second);
    }
    // Having no rows gives no table at all, unlike the other builders here, which return an empty
    // text. Callers must test for a value first.
    if (rows.empty()) return std::nullopt;
    // Rows of all sites are ranked together by hits, so one host's directories may be scattered;
    // ties keep the order they were collected in.
    std::stable_sort(rows.begin(), rows.end(), [](const PairRow& a, const PairRow& b) { return a.count > b.count; });
    const CKeyedTable& names = Web().WebHomePageNames;
    std::string out;
    for (const PairRow& row : rows) {
        AppendRow(out, "%s\t%s\t%d\r", SiteName(row.site).c_str(), names.KeyAt(row.dir).c_str(), row.count);
    }
    return out;
}

std::vector<WebCountRow> CountWebAgents(int32_t host, int32_t kind, bool shortOs) {
    std::vector<WebCountRow> rows;
    for (const auto& [index, count] : AgentCounts(host, kind)) {
        std::string label;
        // An index without a label gets no row, so its hits are also missing from the total
        // BuildWebAgentTable divides by.
        if (!WebAgentLabel(kind, index, shortOs, &label)) continue;
        rows.push_back({std::move(label), Clamp32(count)});
    }
    return rows;
}

TextTable BuildWebAgentTable(int32_t host, int32_t kind, int32_t sortFlag) {
    std::vector<WebCountRow> rows = CountWebAgents(host, kind, false);
    // The total covers just the labelled rows, so the shares printed add up to about 100 percent.
    int64_t total = 0;
    for (const WebCountRow& row : rows) total += row.count;
    if (sortFlag == 1) SortCountsDescending(rows);
    std::string out;
    for (const WebCountRow& row : rows) AppendShareRow(out, row.text, row.count, ShareDividedFirst(row.count, total));
    return out;
}

// Gives the number of distinct OS rows or items, not of hits: three hits on one item count as 1.
// An invalid kind gives 0.
int32_t CountWebAgentEntries(int32_t host, int32_t kind) {
    return static_cast<int32_t>(AgentCounts(host, kind).size());
}
