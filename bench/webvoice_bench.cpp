// The web and voice statistics on a generated store: every web builder over all host sites, the
// country builders, the voice builders, and the classification of 100,000 distinct agents.
// The store: 1,000,000 hits on 100 sites from 100,000 addresses with 20,000 agents. On the voice
// store, the voice windows opened for "All Files" against their builders, and a line scroll of the
// In/Out User Details pane; on the web store, the Web Stats window and its host-site and address
// views against their builders, and a line scroll of the 100,000-row address pane.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_run.h"
#include "program_windows_bench.h"
#include "core/analysis_data.h"
#include "core/ip_country.h"
#include "core/preferences.h"
#include "core/voice_reader.h"
#include "core/web_reader.h"
#include "fields/mem_data_source.h"
#include "fields/table_row_map.h"
#include "fields/zwt_pane.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "runtime/memhandle.h"
#include "viewer/report_registry.h"
#include "viewer/report_table_window.h"
#include "viewer/report_window.h"
#include "viewer/report_windows.h"
#include "voiceweb/voice_channel_windows.h"
#include "voiceweb/voice_openers.h"
#include "voiceweb/voice_user_windows.h"
#include "voiceweb/web_stats_window.h"
#include "voiceweb/web_windows.h"
#include "voiceweb/voiceweb_hooks.h"
#include "windows/application.h"
#include "windows/command_handler.h"
#include "windows/window_table.h"
#include "voiceweb/agent_classifier.h"
#include "voiceweb/agent_tables.h"
#include "voiceweb/voice_tables.h"
#include "voiceweb/web_charts.h"
#include "voiceweb/web_countries.h"
#include "voiceweb/web_tables.h"

namespace {

// Fills the program's shared web and voice data with generated records, then times the table,
// chart and country builders on them and the windows that show the same data. BuildWebStore and
// BuildVoiceStore each work once per process, and Run and RunVoice call them before the timed
// loop. Mix derives the records from plain counters, so each run of the bench sees the same data.
// The window benchmarks time their steps themselves with SecondsOf and its median helpers and
// report through counters. Settle must follow each window command inside the timed step, or the
// work the command left queued would be missed.
constexpr int kHits = 1000000;
constexpr int kSites = 100;
constexpr int kAgents = 20000;
constexpr int kAddresses = 100000;
constexpr int kPages = 5000;
constexpr int kReferrers = 2000;

// Scrambles a 32-bit number by xor-shifts and odd multiplications. Each of these steps can be
// undone, so different inputs give different outputs; 0 stays 0. Nothing random goes in, which
// makes the stores repeatable.
uint32_t Mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Agent texts of the kinds a log holds: browsers on systems, phones, robots and unknown tools.
std::string AgentText(uint32_t i) {
    static const char* const kBrowsers[] = {"msie 6.0", "firefox/2.0", "opera/9.80", "safari/412", "konqueror/3.5",
                                            "netscape/7.1", "seamonkey/1.1", "camino/1.0"};
    static const char* const kSystems[] = {"windows nt 5.1", "windows nt 6.0", "ppc mac os x mach-o", "linux i686",
                                           "sunos sun4u", "win98", "freebsd i386", "x11"};
    static const char* const kOthers[] = {"nokia6230/2.0 (03.15)", "blackberry8100/4.2.0", "googlebot/2.1",
                                          "msnbot/1.0", "yandex/1.01.001", "qqq-agent/1.0", "zz-checker/3.2"};
    const uint32_t h = Mix(i);
    char text[200];
    // Seven in ten texts are browsers, the rest come from kOthers. The number i goes into both
    // forms, so two different i never give the same text. For i = 0, Mix gives 0 and the text is
    // "mozilla/5.0 (compatible; msie 6.0; windows nt 5.1; build 0)".
    if (h % 10 < 7) {
        std::snprintf(text, sizeof text, "mozilla/5.0 (compatible; %s; %s; build %u)", kBrowsers[h % 8],
                      kSystems[(h >> 8) % 8], i);
    } else {
        std::snprintf(text, sizeof text, "%s (variant %u)", kOthers[(h >> 4) % 7], i);
    }
    return text;
}

void AddCountryRanges() {
    static const char* const kCodes[] = {"FR", "US", "JP", "DE", "GB", "IT", "ES", "NL", "SE", "CH",
                                         "CA", "AU", "BR", "IN", "CN", "KR", "MX", "PL", "NO", "FI"};
    std::vector<IpCountryRange>& ranges = IpCountryRanges();
    // The list belongs to the whole process, so it is emptied first and holds just the generated
    // ranges afterwards.
    ranges.clear();
    // 10.0.0.0/8 in 400 ranges, one in five of them missing (unknown addresses).
    for (uint32_t k = 0; k < 400; ++k) {
        if (k % 5 == 4) continue;
        IpCountryRange r{};
        r.From = (10u << 24) + k * 41943u;
        r.To = r.From + 41942u;
        // Copies the two letters alone, without the terminating zero.
        std::memcpy(r.Code, kCodes[Mix(k) % 20], 2);
        ranges.push_back(r);
    }
}

// The generated web store (built once).
void BuildWebStore() {
    static bool built = false;
    if (built) return;
    // Set before the filling, since the data lives in the shared Analysis() and Web() objects: a
    // second filling would add each hit again and double the counts.
    built = true;
    AnalysisData& d = Analysis();
    FillNameTables(d);
    Preferences& p = GetPreferences();
    p.SetInt(pref::ShowNumofCountry, 10);
    p.SetInt(pref::WebNumDataShow, 10);
    // The hook is set before PrepareWebTables is called and stays set for the classification at
    // the end.
    SetWebAgentKeysHook(&LoadWebAgentKeys);
    PrepareWebTables();
    WebData& w = Web();
    char text[64];
    for (int s = 0; s < kSites; ++s) {
        std::snprintf(text, sizeof text, "site%02d.example.org", s);
        w.WebSites.AddKey(std::string_view(text));
    }
    for (int a = 0; a < kAddresses; ++a) {
        // The low 24 bits of the mixed number go under a first byte of 10, so all addresses fall
        // in the block that AddCountryRanges divides up. Address 0 is 10.0.0.0.
        const uint32_t v = (10u << 24) + Mix(static_cast<uint32_t>(a)) % (1u << 24);
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", v >> 24, (v >> 16) & 255, (v >> 8) & 255, v & 255);
        d.IpAddressTable.AddKey(std::string_view(text));
    }
    for (int i = 0; i < kPages; ++i) {
        // Each tenth page is a user's home page: page 120 is "/~user120/index" and page 121 is
        // "/section/page-121". The hit loop relies on the same rule of ten when it counts home
        // page hits.
        std::snprintf(text, sizeof text, i % 10 == 0 ? "/~user%d/index" : "/section/page-%d", i);
        w.WebPages.AddKey(std::string_view(text));
    }
    for (int i = 0; i < kReferrers; ++i) {
        std::snprintf(text, sizeof text, "http://ref%d.example.net/", i);
        w.WebReferrers.AddKey(std::string_view(text));
    }
    for (int i = 0; i < 500; ++i) {
        std::snprintf(text, sizeof text, "user%d", i);
        w.WebHomePageNames.AddKey(std::string_view(text));
    }
    for (int i = 0; i < kAgents; ++i) {
        const std::string agent = AgentText(static_cast<uint32_t>(i));
        w.WebAgents.AddKey(agent);
        // Each agent also gets a blank record under its text. ClassifyUserAgents works on these
        // records, so they must be there before it is called below.
        const WebAgentRecord fresh;
        w.WebAgentRecords.SetRecord(agent, &fresh);
    }
    for (int i = 0; i < kHits; ++i) {
        // One mixed number per hit supplies most fields through different shifts. The added 7
        // keeps hit 0 away from Mix(0), which is 0.
        const uint32_t h = Mix(static_cast<uint32_t>(i) + 7u);
        WebRequest r{};
        const int32_t site = static_cast<int32_t>(h % kSites);
        // Mixed a second time to separate the address from the site. kAddresses is a multiple of
        // kSites, so h % kAddresses would tie each address to one site: an address number ending
        // in 42 would visit site 42 and no other.
        r.host = static_cast<int32_t>(Mix(h) % kAddresses);
        r.method = static_cast<int32_t>((h >> 7) % 3);
        // One hit in four or so has no page and carries -1, which the home page count and the
        // visit code below have to check for.
        r.page = (h >> 9) % 4 == 0 ? -1 : static_cast<int32_t>((h >> 11) % kPages);
        r.agent = static_cast<int32_t>((h >> 3) % kAgents);
        r.referrer = static_cast<int32_t>((h >> 13) % kReferrers);
        w.WebRequestsBySite[site].push_back(r);
        HitCounts& c = w.WebSiteHits[site];
        // Each hit adds one to an hour, a weekday and a month, so the three groups of a site sum
        // to the same number of hits.
        c.hours[(h >> 5) % 24]++;
        c.weekdays[(h >> 6) % 7]++;
        c.months[(h >> 8) % 12]++;
        // Page 120 counts for home page 12. With 5,000 pages the largest result is 499, which fits
        // the 500 names added above.
        if (r.page >= 0 && r.page % 10 == 0) w.WebHomePageHits[site][r.page / 10 % 500]++;
        WebVisit& v = w.WebVisits[r.host];
        // A visit counts as not yet entered while its entry site or entry page is -1. A first hit
        // without a page therefore leaves the visit open, and the next hit enters it again. Pages
        // -1, 12, -1, 40 from one address give entry page 12 and exit page 40.
        if (v.entrySite == -1 || v.entryPage == -1) {
            v.entrySite = v.exitSite = site;
            v.entryPage = v.exitPage = r.page;
            v.agent = r.agent;
        } else {
            v.exitSite = site;
            // The exit site follows each later hit, but a hit without a page must not wipe out the
            // last known exit page.
            if (r.page != -1) v.exitPage = r.page;
        }
    }
    AddCountryRanges();
    // Comes last, as it needs the agent records filled in above.
    ClassifyUserAgents();
}

// Builds the store before the loop, so the first benchmark to run does not have it in its time.
// The size that build returns is kept as a counter, which gives the result a use and shows whether
// two runs produced the same amount; with several passes it is the last one's.
void Run(benchmark::State& state, const std::function<size_t()>& build) {
    BuildWebStore();
    size_t bytes = 0;
    for (auto _ : state) bytes = build();
    state.counters["hits"] = kHits;
    state.counters["out_bytes"] = static_cast<double>(bytes);
}

// A builder may return no table; that counts as 0 bytes.
size_t Size(const TextTable& table) { return table ? table->size() : 0; }
// Takes over the chart's handle: it reads the length and then frees the handle, so repeated passes
// do not pile up images. The length has to be read before the handle goes.
size_t Png(MemHandle h) {
    const size_t n = GetHandleLength(h);
    if (h) FreeHandle(&h);
    return n;
}

void BM_WebHostHitsTable(benchmark::State& s) { Run(s, [] { return Size(BuildWebHostHitsTable(-1)); }); }
void BM_WebHostItemTable(benchmark::State& s) {
    const int32_t kind = static_cast<int32_t>(s.range(0));
    // The kind is captured by value from the benchmark's argument, and -1 stands for all host
    // sites, here as in the other web builders.
    Run(s, [kind] { return Size(BuildWebHostItemTable(-1, kind, 1)); });
}
void BM_WebEntryExitTable(benchmark::State& s) {
    const int32_t kind = static_cast<int32_t>(s.range(0));
    Run(s, [kind] { return Size(BuildWebEntryExitTable(-1, kind)); });
}
void BM_WebTimeTable(benchmark::State& s) {
    const int32_t kind = static_cast<int32_t>(s.range(0));
    Run(s, [kind] { return Size(BuildWebTimeTable(-1, kind)); });
}
void BM_WebHomeDirTable(benchmark::State& s) { Run(s, [] { return Size(BuildWebHomeDirTable(-1)); }); }
void BM_WebAgentTable(benchmark::State& s) {
    const int32_t kind = static_cast<int32_t>(s.range(0));
    Run(s, [kind] { return Size(BuildWebAgentTable(-1, kind, 1)); });
}
void BM_WebHostSiteChart(benchmark::State& s) {
    Run(s, [] { return Png(ShowHostSiteChart(-1, 620, 290, WebChartOptions())); });
}
void BM_WebAgentChart(benchmark::State& s) {
    const int32_t kind = static_cast<int32_t>(s.range(0));
    Run(s, [kind] { return Png(ShowWebAgentChart(-1, kind, 620, 290, WebChartOptions())); });
}
void BM_WebCountriesByHost(benchmark::State& s) {
    Run(s, [] {
        // The counts go into the shared WebCountries() object rather than a return value, so the
        // size of that table is what gets reported.
        CountWebCountriesByHost(-1, 1);
        return WebCountries().WebCountryHitsByHost.size();
    });
}
void BM_WebCountryShares(benchmark::State& s) {
    // Called here although Run calls it too, because the counting on the next line already needs
    // the store. Counting stays outside the timed part, which leaves the step from counts to
    // shares alone in the loop.
    BuildWebStore();
    CountWebCountriesByHost(-1, 1);
    Run(s, [] {
        BuildWebCountryShares(-1);
        return WebCountries().WebCountrySharesAll.size();
    });
}
void BM_WebTopCountries(benchmark::State& s) {
    Run(s, [] {
        // The whole chain in the order its parts depend on each other: hits per country, the
        // shares made from them, then the list and the chart.
        CountWebCountriesByHost(-1, 1);
        BuildWebCountryShares(-1);
        return FillTopCountryList(-1).size() + Png(ShowTopCountryChart(-1));
    });
}

BENCHMARK(BM_WebHostHitsTable)->Unit(benchmark::kMillisecond);
// DenseRange includes both ends, so this runs kinds 1, 2, 3, 4 and 5 as separate benchmarks.
BENCHMARK(BM_WebHostItemTable)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebEntryExitTable)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebTimeTable)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebHomeDirTable)->Unit(benchmark::kMillisecond);
// The kinds are single bits with a gap before 1024, not a run of numbers, so they are listed one
// by one.
BENCHMARK(BM_WebAgentTable)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebHostSiteChart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebAgentChart)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebCountriesByHost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebCountryShares)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebTopCountries)->Unit(benchmark::kMillisecond);

// 100,000 distinct agents, classified from scratch each time.
void BM_ClassifyUserAgents(benchmark::State& state) {
    BuildWebStore();
    WebData& w = Web();
    // A full copy of the agent records. The benchmarks share one store, so the 20,000 records must
    // be put back after the loop, or later web benchmarks would see other agents.
    const CKeyedTable saved = w.WebAgentRecords;
    w.WebAgentRecords.Clear();
    constexpr int kDistinct = 100000;
    for (int i = 0; i < kDistinct; ++i) {
        const WebAgentRecord fresh;
        // Numbers from 1,000,000 up give texts that differ from the store's own agents, which use
        // 0 to 19,999.
        w.WebAgentRecords.SetRecord(AgentText(static_cast<uint32_t>(i) + 1000000u), &fresh);
    }
    for (auto _ : state) ClassifyUserAgents();
    // The library multiplies the count by the number of passes and divides by the time, so the
    // counter reads as agents per second over the whole loop.
    state.counters["agents/s"] = benchmark::Counter(kDistinct, benchmark::Counter::kIsIterationInvariantRate);
    w.WebAgentRecords = saved;
}
BENCHMARK(BM_ClassifyUserAgents)->Unit(benchmark::kMillisecond);

// The voice store: 100 files, 60 ports each, 20,000 users, 1,000,000 calls.
void BuildVoiceStore() {
    static bool built = false;
    if (built) return;
    built = true;
    AnalysisData& d = Analysis();
    FillNameTables(d);
    char text[64];
    for (int u = 0; u < 20000; ++u) {
        std::snprintf(text, sizeof text, "user.%05d", u);
        d.VoiceUserTable.AddKey(std::string_view(text));
        CallRecord record;
        std::snprintf(record.name, sizeof record.name, "User %d", u);
        std::snprintf(record.dn, sizeof record.dn, "%d", 4000 + u);
        d.CallTable.SetRecord(std::string_view(text), &record);
        // Makes the file's table on its first user and finds it again afterwards. Users are dealt
        // out by u % 100, so each file gets 200: user 123 has key "user.00123", number 4123 and
        // goes to file 23, as well as into the common CallTable.
        auto table = d.FileCallTables.try_emplace(u % 100, CKeyedTable::KeyKind::Text, sizeof(CallRecord)).first;
        table->second.SetRecord(std::string_view(text), &record);
    }
    for (int n = 0; n < 50000; ++n) {
        std::snprintf(text, sizeof text, "03%08d", n);
        d.VoiceNumbers.AddKey(std::string_view(text));
    }
    VoiceData& v = Voice();
    for (int c = 0; c < 1000000; ++c) {
        // File, direction, user and port come from one mixed number, so a user's calls can fall in
        // any file, not just the one whose table lists the user.
        const uint32_t h = Mix(static_cast<uint32_t>(c));
        const int32_t file = static_cast<int32_t>(h % 100);
        const int32_t direction = static_cast<int32_t>((h >> 7) & 1);
        const int32_t user = static_cast<int32_t>((h >> 8) % 20000);
        CallSeries& series = v.CallSeriesByUser[file][direction][user];
        series.count++;
        // Call times go up by 90 per call and end at 89,999,910, which fits 32 bits. Both number
        // fields stay below 50,000, the count of VoiceNumbers keys. The last field has one of bits
        // 2 to 7 set, and bit 0 for direction 1: a remainder of 3 with direction 1 gives 32 | 1 =
        // 33.
        series.calls.push_back({c * 90, static_cast<int32_t>(h % 600), static_cast<int32_t>(h % 50000),
                                static_cast<int32_t>((h >> 3) % 50000), (1 << (2 + (h >> 20) % 6)) | (direction ? 1 : 0)});
        auto [slot, added] = v.VoiceChannelsByFile[file].try_emplace(static_cast<int32_t>((h >> 12) % 60));
        // Cleared when the port is new to the file and not again, since a later clearing would
        // lose the hours already counted.
        if (added) std::memset(&slot->second, 0, sizeof slot->second);
        // Bit 1 marks direction 0 and bit 2 direction 1, so a port that carried calls both ways
        // ends with 3.
        slot->second.mask |= direction == 0 ? 1 : 2;
        (direction == 0 ? slot->second.inbound : slot->second.outbound)[(h >> 16) % 24]++;
    }
}

// The voice counterpart of Run: the store is filled before the loop, and the last result's size
// becomes a counter.
void RunVoice(benchmark::State& state, const std::function<size_t()>& build) {
    BuildVoiceStore();
    size_t bytes = 0;
    for (auto _ : state) bytes = build();
    state.counters["out_bytes"] = static_cast<double>(bytes);
}
void BM_VoicePortTable(benchmark::State& s) { RunVoice(s, [] { return Size(BuildVoicePortTable(-1, -1, 1)); }); }
void BM_VoicePortHourlyTable(benchmark::State& s) {
    RunVoice(s, [] { return Size(BuildVoicePortHourlyTable(-1, -1, 2)); });
}
void BM_VoiceCallTable(benchmark::State& s) {
    const int32_t direction = static_cast<int32_t>(s.range(0));
    RunVoice(s, [direction] { return Size(BuildVoiceCallTable(direction, -1)); });
}
void BM_VoiceUserDnTable(benchmark::State& s) { RunVoice(s, [] { return Size(BuildVoiceUserDnTable(-1)); }); }
// The User DN pane's ranking of its 20,000 rows by name (column 1), as its sort makes it.
void BM_VoiceUserDnRank(benchmark::State& state) {
    BuildVoiceStore();
    CMemDataSource source;
    // Building and loading the table happen once, outside the loop, so the ranking is timed alone.
    // A missing table is loaded as empty text.
    source.LoadText(BuildVoiceUserDnTable(-1).value_or(std::string()), '\t');
    size_t ranks = 0;
    for (auto _ : state) ranks = CTableRowMap::RankColumn(&source, 1).size();
    state.counters["rows"] = static_cast<double>(ranks);
}
BENCHMARK(BM_VoiceUserDnRank)->Unit(benchmark::kMillisecond);
// The In/Out User Details pane's ranking of its inbound calls by user id (column 0): 500,000 rows
// of 20,000 distinct values.
void BM_VoiceDetailsRank(benchmark::State& state) {
    BuildVoiceStore();
    CMemDataSource source;
    // Direction 0 holds the inbound calls, about half of the 1,000,000.
    source.LoadText(BuildVoiceCallTable(0, -1).value_or(std::string()), '\t');
    size_t ranks = 0;
    for (auto _ : state) ranks = CTableRowMap::RankColumn(&source, 0).size();
    state.counters["rows"] = static_cast<double>(ranks);
}
BENCHMARK(BM_VoiceDetailsRank)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoicePortTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoicePortHourlyTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoiceCallTable)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoiceUserDnTable)->Unit(benchmark::kMillisecond);

// The seconds a step takes: wall-clock time, or with QN_BENCH_CPU=1 the thread's processor time
// (user and system), which a machine loaded by other work disturbs much less.
double SecondsOf(const std::function<void()>& step) {
    // Read once and kept, so all steps of a process are measured by the same clock. Any value
    // other than exactly "1" leaves wall-clock time.
    static const bool cpu = [] {
        const char* v = std::getenv("QN_BENCH_CPU");
        return v && std::strcmp(v, "1") == 0;
    }();
    if (cpu) {
        timespec a{}, b{};
        // This clock counts the calling thread alone: time spent waiting, or work done on other
        // threads, does not show in it.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        step();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        // The nanosecond difference may be negative, and the sum corrects it: from 1.9 s to 2.1 s
        // gives 1 - 0.8 = 0.2 s.
        return static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) * 1e-9;
    }
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// How often a step of a few milliseconds is repeated (QN_BENCH_REPEAT, 7 unless set): one
// opening on a shared machine says little.
int Repeats() {
    static const int n = [] {
        const char* v = std::getenv("QN_BENCH_REPEAT");
        const int r = v ? std::atoi(v) : 7;
        // atoi gives 0 for text that is no number, so such values, 0 and negative ones fall back
        // to 7. The result is at least 1, which the medians need to have a value to pick.
        return r > 0 ? r : 7;
    }();
    return n;
}

// The median seconds of a step repeated.
double MedianSecondsOf(const std::function<void()>& step) {
    std::vector<double> times;
    for (int i = 0; i < Repeats(); ++i) times.push_back(SecondsOf(step));
    std::sort(times.begin(), times.end());
    // With 7 runs this is the fourth smallest; with an even count it is the upper of the two
    // middle ones.
    return times[times.size() / 2];
}

// A window and its builders, each the median of its runs, taken in turns: a load on the machine
// that comes and goes during the bench weighs on both alike, and the builders run in the memory
// that the windows left, as the window's own builds do.
struct Paired {
    double window = 0, builders = 0;
};
Paired PairedMedians(const std::function<void()>& window, const std::function<void()>& builders) {
    std::vector<double> shown, built;
    for (int i = 0; i < Repeats(); ++i) {
        shown.push_back(SecondsOf(window));
        built.push_back(SecondsOf(builders));
    }
    // Each list is sorted by itself, so the two medians may come from different rounds.
    std::sort(shown.begin(), shown.end());
    std::sort(built.begin(), built.end());
    return {shown[shown.size() / 2], built[built.size() / 2]};
}

// What the program's idle loop does after a command: the window messages, the commands they
// posted and the messages those caused. The bench's frame is a plain application: the parked
// windows that the program's command 8000 deletes are deleted here.
void Settle() {
    qnui::PumpMessages();
    DrainEventQueue();
    // Deleted before the second pumping, so that messages caused by the deletion are handled
    // within the same step.
    DeleteParkedReportWindows();
    qnui::PumpMessages();
}

// The program's windows with the voice and web reports hooked in; null when the application could
// not start.
CFrameApplication* StartWindows() {
    CFrameApplication* frame = benchwin::StartProgramWindows();
    // The hooks go in after the start and before a window is opened; without a frame there is
    // nothing to hook into.
    if (frame) InstallVoiceWebHooks();
    return frame;
}

void BM_VoiceWindows(benchmark::State& state) {
    BuildVoiceStore();
    const std::string all = "All Files";
    for (auto _ : state) {
        // The inbound table is timed by itself and then added to the outbound one, because the
        // results are compared with the inbound builder alone as well as with both.
        const double inboundBuilder = SecondsOf([] { BuildVoiceCallTable(0, -1); });
        const double detailsBuilders = inboundBuilder + SecondsOf([] { BuildVoiceCallTable(1, -1); });
        const double portsBuilder = MedianSecondsOf([] { BuildVoicePortTable(-1, -1, 1); });

        CFrameApplication* frame = StartWindows();
        if (!frame) {
            state.SkipWithError("the application did not start");
            break;
        }
        CReportWindows::SetSelectedFile(all);

        // The fixed cost of a window: User DN over a file that selects no row, the first in the
        // process and then again.
        const auto openEmpty = [] {
            OpenVsUserDnWindow("no such file");
            Settle();
        };
        const double firstEmptyWindow = SecondsOf(openEmpty);
        // The first opening was timed on its own just above, so these repeats show the cost once
        // the process has opened such a window.
        const double emptyWindow = MedianSecondsOf(openEmpty);
        // Opened and timed once, as its two builders were, so this ratio varies more between runs
        // than those made from medians.
        const double details = SecondsOf([&] {
            OpenVsUserDetailsWindow(all);
            Settle();
        });
        CVsUserDetailsWindow* window = GetVsUserDetailsWindow();
        // Stays null when the window or its pane is missing; the scroll and repaint times then
        // remain 0 and the row count is reported as -1.
        CZwtPane* pane = window ? window->InboundPane() : nullptr;
        double scroll = 0, repaint = 0;
        if (pane && pane->GetHWND()) {
            for (int i = 0; i < 10; ++i) {
                // Keeps the slowest of ten line scrolls, since one slow line is what a user
                // notices. SendMessageW returns after the scroll is handled, and Settle adds the
                // painting it caused.
                scroll = std::max(scroll, SecondsOf([&] {
                    SendMessageW(pane->GetHWND(), WM_VSCROLL, SB_LINEDOWN, 0);
                    Settle();
                }));
                repaint = std::max(repaint, SecondsOf([&] {
                    pane->Invalidate();
                    Settle();
                }));
            }
        }
        // The first chart of the process loads the chart library: the window opened a second
        // time shows its own cost.
        const double portsFirst = SecondsOf([&] {
            OpenVsInboundChannelsWindow(all);
            Settle();
        });
        // The window's builders: the port table and the all-ports chart at its box's size.
        int32_t chartWidth = 0, chartHeight = 0;
        // Reads the chart box's size from the window opened just before, so this has to come after
        // that opening. The builders below then draw at the size the window uses.
        VoiceBoxSize(GetVsChannelsWindow(1), 1050, &chartWidth, &chartHeight);
        // Shares its rounds between opening the window and running its two builders, the port
        // table and the chart.
        const Paired channels = PairedMedians(
            [&] {
                OpenVsInboundChannelsWindow(all);
                Settle();
            },
            [&] {
                BuildVoicePortTable(-1, -1, 1);
                // Takes the legend setting from the current view state, so the builder draws the
                // chart with the same legend as the window.
                const VoiceChartOptions options{1, 4, GetVoiceViewState().legend};
                Png(ShowVoiceHourlyChart(chartWidth, chartHeight, "All Ports Inbound Hourly Chart",
                                         SumVoicePortHours(-1, -1, 1), options));
            });
        const double ports = channels.window, portsBuilders = channels.builders;
        const Paired userDn = PairedMedians(
            [&] {
                OpenVsUserDnWindow(all);
                Settle();
            },
            [] { BuildVoiceUserDnTable(-1); });
        const double dn = userDn.window, dnBuilder = userDn.builders;
        // QN_BENCH_ROUNDS openings of each window in a row for a profiler (QN_PERF_PART
        // "channels_loop", "user_dn_loop" or "empty_loop"); none by default.
        if (const char* wanted = std::getenv("QN_BENCH_ROUNDS"); wanted && std::atoi(wanted) > 0) {
            const int rounds = std::atoi(wanted);
            const auto loop = [rounds](const char* part, const std::function<void()>& open) {
                // Sampling is switched on around the loop alone, so building the store and
                // starting the program stay out of the profile.
                benchrun::ProfileSampling(part, true);
                for (int i = 0; i < rounds; ++i) {
                    open();
                    Settle();
                }
                benchrun::ProfileSampling(part, false);
            };
            loop("channels_loop", [&] { OpenVsInboundChannelsWindow(all); });
            loop("user_dn_loop", [&] { OpenVsUserDnWindow(all); });
            loop("empty_loop", [] { OpenVsUserDnWindow("no such file"); });
        }
        state.counters["details_builders_s"] = detailsBuilders;
        state.counters["details_window_s"] = details;
        // Window time over builder time: 1.5 would mean that showing the window costs half as much
        // again as building its tables.
        state.counters["details_per_builders"] = details / detailsBuilders;
        state.counters["details_per_inbound_builder"] = details / inboundBuilder;
        state.counters["empty_window_s"] = emptyWindow;
        state.counters["first_empty_window_s"] = firstEmptyWindow;
        state.counters["channels_first_window_s"] = portsFirst;
        state.counters["details_rows"] = pane ? pane->RowCount() : -1;
        state.counters["details_scroll_ms"] = scroll * 1000;
        state.counters["details_repaint_ms"] = repaint * 1000;
        // This builder makes the port table alone, while channels_builders_s includes the chart;
        // both ratios are kept.
        state.counters["channels_builder_s"] = portsBuilder;
        state.counters["channels_window_s"] = ports;
        state.counters["channels_per_builder"] = ports / portsBuilder;
        state.counters["channels_builders_s"] = portsBuilders;
        state.counters["channels_per_builders"] = ports / portsBuilders;
        state.counters["user_dn_builder_s"] = dnBuilder;
        state.counters["user_dn_window_s"] = dn;
        state.counters["user_dn_per_builder"] = dn / dnBuilder;
        // Stops the program last, because the pane read for the row count belongs to one of its
        // windows.
        benchwin::StopProgramWindows(frame);
    }
}
BENCHMARK(BM_VoiceWindows)->Unit(benchmark::kSecond)->Iterations(1);

// The size and settings a web view draws its chart with: its box's size in the window, the View
// Chart and Show Legend boxes' values; by default a chart's usual size with plain settings.
struct ChartSize {
    int32_t width = 620, height = 290;
    int32_t yScaleKind = 1, valueLabels = 0;
    // While this is true Options ignores the other settings and returns the defaults, so a default
    // ChartSize means the usual chart.
    bool plain = true;
    WebChartOptions Options(int32_t xAxisKind) const {
        if (plain) return WebChartOptions();
        return WebChartOptions{yScaleKind, xAxisKind, valueLabels, 0};
    }
};

ChartSize ViewChartSize(CWebStatsWindow* window, int16_t boxId) {
    ChartSize size;
    CForm* form = window ? window->GetForm() : nullptr;
    RECT r{};
    // Without a window, a form or the box, the result keeps the usual size and plain settings, so
    // the caller always gets a size it can draw with.
    if (!form || !form->GetBoxBounds(boxId, &r)) return size;
    size.width = r.right - r.left;
    size.height = r.bottom - r.top;
    // Each box is looked up before its value is read. The scale becomes 0 when box 1500 exists and
    // holds 2, and is 1 otherwise; a missing box 1029 means no value labels.
    size.yScaleKind = form->FindBox(1500) && form->GetValueByID(1500) == 2 ? 0 : 1;
    size.valueLabels = form->FindBox(1029) ? form->GetValueByID(1029) : 0;
    size.plain = false;
    return size;
}

void BM_WebWindows(benchmark::State& state) {
    BuildWebStore();
    for (auto _ : state) {
        const double hostsBuilder = MedianSecondsOf([] { BuildWebHostHitsTable(-1); });
        const double addressBuilder = SecondsOf([] { BuildWebHostItemTable(-1, 1, 1); });
        // The summary's builders: its counts and its three small time charts.
        const auto summary = [](int32_t host) {
            // Returns a function that keeps its own copy of host, so it can be timed later and
            // repeated. The sums start from zero for each of the three kinds.
            return [host] {
                ComputeWebStatsSummary(host);
                for (int32_t kind = 0; kind < 3; ++kind) {
                    WebHostStats sums{};
                    SumWebTimeCounters(&sums, -1, kind);
                    Png(ShowWebTimeMiniChart(sums, 200, 120, kind));
                }
            };
        };
        // Run once, like the opening of the Web Stats window it is compared with.
        const double statsBuilders = SecondsOf(summary(-1));
        CFrameApplication* frame = StartWindows();
        if (!frame) {
            state.SkipWithError("the application did not start");
            break;
        }
        const double stats = SecondsOf([] {
            OpenWebStatsWindow();
            Settle();
        });
        CWebStatsWindow* window = GetWebStatsWindow();
        if (!window) {
            state.SkipWithError("no Web Stats window");
            // The program is already running here, so it has to be stopped before the loop is
            // left.
            benchwin::StopProgramWindows(frame);
            break;
        }
        const double hosts = MedianSecondsOf([&] {
            window->ViewCommand(7091);
            Settle();
        });
        const double addresses = SecondsOf([&] {
            // Switches the window to the address view, timed once over 100,000 generated
            // addresses.
            window->ViewCommand(7093);
            Settle();
        });
        CZwtPane* pane = window->TablePane();
        // Read while the address view is showing, because the view commands further down change
        // what the window holds.
        const int32_t addressRows = pane ? pane->RowCount() : -1;
        double scroll = 0, repaint = 0;
        if (pane && pane->GetHWND()) {
            for (int i = 0; i < 10; ++i) {
                scroll = std::max(scroll, SecondsOf([&] {
                    SendMessageW(pane->GetHWND(), WM_VSCROLL, SB_LINEDOWN, 0);
                    Settle();
                }));
                // Invalidate marks the whole pane for drawing and Settle carries it out, so this
                // is a full repaint without a scroll.
                repaint = std::max(repaint, SecondsOf([&] {
                    pane->Invalidate();
                    Settle();
                }));
            }
        }
        // Every other view against what it builds: tables, counts and charts. A view draws its
        // chart at its box's size with the window's chart settings, and so do its builders; the
        // ratio against the charts at a chart's usual size (620 x 290, plain settings) is kept
        // beside it as "_per_usual_builders".
        const auto agent = [](int32_t kind, ChartSize size) {
            // Both values are captured by copy: the function is stored in a list and runs long
            // after this call has returned.
            return [kind, size] {
                CountWebAgentEntries(-1, kind);
                BuildWebAgentTable(-1, kind, 1);
                Png(ShowWebAgentChart(-1, kind, size.width, size.height, size.Options(0)));
            };
        };
        const auto time = [](int32_t kind, ChartSize size) {
            return [kind, size] {
                WebHostStats sums{};
                SumWebTimeCounters(&sums, -1, kind);
                Png(ShowWebTimeChart(sums, size.width, size.height, kind, size.Options(4)));
                BuildWebTimeTable(-1, kind);
            };
        };
        const ChartSize usual;
        // The box's size and settings are read once from the open window and then used for all the
        // views below.
        const ChartSize box = ViewChartSize(window, 1150);
        const auto views = [&](const ChartSize& size) {
            // Pairs each view command with the builders behind it. Commands 7091 and 7093 are
            // absent because they were timed above. Both lists come from this one function, so the
            // same index means the same view in each.
            return std::vector<std::pair<int32_t, std::function<void()>>>{
                {7092, agent(2, size)},
                {7094,
                 [] {
                     CountWebCountriesByHost(-1, 0);
                     BuildWebCountryShares(-1);
                     FillTopCountryList(-1);
                     Png(ShowTopCountryChart(-1));
                 }},
                {7095, agent(8, size)},
                {7096, agent(4, size)},
                {7097, [] { BuildWebHostItemTable(-1, 5, 0); }},
                {7098, [] { BuildWebEntryExitTable(-1, 0); }},
                {7099, [] { BuildWebEntryExitTable(-1, 1); }},
                {7100, time(1, size)},
                {7101, time(2, size)},
            };
        };
        const auto atUsualSize = views(usual);
        const auto atBoxSize = views(box);
        for (size_t i = 0; i < atBoxSize.size(); ++i) {
            const int32_t command = atBoxSize[i].first;
            const double built = MedianSecondsOf(atBoxSize[i].second);
            // These four views draw no chart that takes a size, so their builders are the same in
            // both lists and the first result is reused. The chart views, such as 7092 and 7100,
            // are timed again at 620 x 290.
            const double builtUsual = command == 7094 || (command >= 7097 && command <= 7099)
                                          ? built
                                          : MedianSecondsOf(atUsualSize[i].second);
            const double shown = MedianSecondsOf([&] {
                window->ViewCommand(command);
                Settle();
            });
            // The command number becomes part of the counter's name, as in "view_7092_ms", so each
            // view keeps its own four figures.
            const std::string name = "view_" + std::to_string(command);
            state.counters[name + "_ms"] = shown * 1000;
            state.counters[name + "_builders_ms"] = built * 1000;
            state.counters[name + "_per_builders"] = shown / built;
            state.counters[name + "_per_usual_builders"] = shown / builtUsual;
        }
        // Host 0 is the first generated site, and the same one is opened in the window below.
        const double hostBuilders = MedianSecondsOf(summary(0));
        const double host = MedianSecondsOf([] {
            OpenWebHostDetailsWindow(0);
            Settle();
        });
        state.counters["host_details_window_s"] = host;
        state.counters["host_details_per_summary"] = host / hostBuilders;
        state.counters["stats_window_s"] = stats;
        // Compares the first opening of the window with its summary builders, so one-time costs of
        // that opening are included.
        state.counters["stats_per_summary"] = stats / statsBuilders;
        state.counters["hosts_builder_s"] = hostsBuilder;
        state.counters["hosts_view_s"] = hosts;
        state.counters["hosts_per_builder"] = hosts / hostsBuilder;
        state.counters["addresses_builder_s"] = addressBuilder;
        state.counters["addresses_view_s"] = addresses;
        state.counters["addresses_per_builder"] = addresses / addressBuilder;
        state.counters["address_rows"] = addressRows;
        state.counters["address_scroll_ms"] = scroll * 1000;
        state.counters["address_repaint_ms"] = repaint * 1000;
        benchwin::StopProgramWindows(frame);
    }
}
BENCHMARK(BM_WebWindows)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
