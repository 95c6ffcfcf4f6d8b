// The reader of the web service's access logs: sites, pages, home pages, agents, referrers,
// visits and the list of requests of each site.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/analysis_data.h"
#include "core/input_file.h"
#include "core/keyed_table.h"

class CVozevevaApp;

constexpr int kWebLinesPerStep = 1500;

// One counted request.
struct WebRequest {
    int32_t fileIndex;
    int32_t lineOffset;
    int32_t site;      // WebSites
    int32_t host;      // IpAddressTable, -1 without a host
    int32_t unused4;
    int32_t method;    // WebMethods
    int32_t page;      // WebPages, -1 for a static file
    int32_t agent;     // WebAgents, -1 without an agent
    int32_t referrer;  // WebReferrers
    int32_t unused9;
    int32_t unused10;
};
static_assert(sizeof(WebRequest) == 44);

// Entry and exit of one client host; times in seconds since 1904.
struct WebVisit {
    int32_t entrySite = -1, entryPage = -1, exitSite = -1, exitPage = -1, agent = -1;
    uint32_t firstTime = 0, lastTime = 0;
};
static_assert(sizeof(WebVisit) == 28);

// What the web statistics learn of an agent (filled there).
struct WebAgentRecord {
    int32_t index = -1, flags = 0, item = -1, os = -1;
};
static_assert(sizeof(WebAgentRecord) == 16);

struct WebData {
    CKeyedTable WebMethods;
    std::set<std::string, std::less<>> WebStaticNames;
    CKeyedTable WebSites;
    std::map<int32_t, HitCounts> WebSiteHits;
    CKeyedTable WebPages;
    CKeyedTable WebHomePageNames;  // kept across runs
    std::map<int32_t, std::map<int32_t, int32_t>> WebHomePageHits;
    CKeyedTable WebAgents;  // kept across runs
    CKeyedTable WebAgentRecords{CKeyedTable::KeyKind::Text, sizeof(WebAgentRecord)};  // kept across runs
    CKeyedTable WebReferrers;
    std::map<int32_t, WebVisit> WebVisits;
    // A deque, so that a site's growing list is never copied whole inside one idle step.
    std::map<int32_t, std::deque<WebRequest>> WebRequestsBySite;
    // One entry per input file of the run, for the web statistics' per-file copies.
    std::map<int32_t, std::vector<WebRequest>> WebRequestsByFile;
    std::map<int32_t, std::map<int32_t, HitCounts>> WebSiteHitsByFile;
    std::map<int32_t, std::map<int32_t, WebVisit>> WebVisitsByFile;
    // The match keys of the agent tables (filled by the web statistics through the hook below).
    CKeyedTable WebBrowserKeys, WebRobotKeys, WebPdaBrowserKeys, WebOsKeys;
};

WebData& Web();
// Empties the run's web tables (the agent and home-page names stay).
void ClearWebTables();
// The web statistics add the keys of their agent tables here, once per run.
using WebAgentKeysProc = void (*)(WebData& web);
void SetWebAgentKeysHook(WebAgentKeysProc proc);

// Sets the web tables up for a run's first web log.
void PrepareWebTables();
// One call of the reader: 1 more to read, 2 the file has ended (and is closed).
int ReadWebLogChunk(CVozevevaApp& app, InputFile& file);
// One request line (writable, NUL-terminated); true when the request was counted.
bool HandleWebLine(char* line, size_t length, int64_t offset, int fileIndex, char delimiter);
