// The web access log reader and the set-up of its tables.
#include "core/web_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include <sys/mman.h>

#include "core/reader_lines_loop.h"
#include "core/reader_tables.h"
#include "core/vozeveva_app.h"
#include "core/web_date.h"
#include "files/textfile.h"

namespace {

WebAgentKeysProc gAgentKeys = nullptr;

// By agent index: whether the agent's record was made fresh in this run.
std::vector<uint8_t>& AgentsMadeFresh() {
    static std::vector<uint8_t> fresh;
    return fresh;
}

CReaderLines& Lines() {
    static CReaderLines lines;
    return lines;
}

// Lower case of every byte (ASCII letters only), by table.
constexpr struct LowerTable {
    char to[256];
    constexpr LowerTable() : to() {
        for (int c = 0; c < 256; ++c) to[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
} kLower;

// Lower-cases the text in place: eight bytes a step (the bytes from 'A' to 'Z' found by adding to
// each byte's low seven bits, with no carry between bytes), the rest by table.
void LowerInPlace(std::string_view text) {
    char* p = const_cast<char*>(text.data());
    size_t n = text.size();
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        const uint64_t low = word & (0x7F * kOnes);
        const uint64_t aboveZ = low + (0x7F - 'Z') * kOnes;     // high bit set where the byte > 'Z'
        const uint64_t fromA = low + (0x80 - 'A') * kOnes;      // high bit set where the byte >= 'A'
        const uint64_t upper = (fromA ^ aboveZ) & ~word & (0x80 * kOnes);
        if (upper == 0) continue;
        word |= upper >> 2;  // 0x20 on each capital
        std::memcpy(p, &word, 8);
    }
    for (size_t i = 0; i < n; ++i) p[i] = kLower.to[static_cast<uint8_t>(p[i])];
}

// The static-file names of the run as a short list of texts (they are few and short: a compare of
// each beats the ordered set's walk), made again when the run's tables are prepared.
std::vector<std::string>& StaticNames() {
    static std::vector<std::string> names;
    return names;
}

bool IsStaticName(std::string_view suffix) {
    for (const std::string& name : StaticNames()) {
        if (name.size() == suffix.size() && std::memcmp(name.data(), suffix.data(), suffix.size()) == 0) return true;
    }
    return false;
}

// The seconds since 1904 of a request's date: the day's first second is kept from the request
// before, so that the requests of a day, with their times in range, skip the conversion.
struct DayMemo {
    int16_t year = 0, month = 0, day = 0;
    bool valid = false;     // the memo holds a day
    bool converted = false; // the day converts, its first second at `midnight`
    uint32_t midnight = 0;
};

uint32_t RequestSeconds(const DateRecord& date) {
    static DayMemo memo;
    const bool inRange = date.hour >= 0 && date.hour <= 23 && date.minute >= 0 && date.minute <= 59 &&
                         date.second >= 0 && date.second <= 59;
    if (inRange) {
        if (!memo.valid || memo.year != date.year || memo.month != date.month || memo.day != date.day) {
            DateRecord start = date;
            start.hour = start.minute = start.second = 0;
            memo.year = date.year;
            memo.month = date.month;
            memo.day = date.day;
            memo.valid = true;
            memo.converted = DateRecordToSeconds(&start, &memo.midnight);
        }
        if (memo.converted) {
            const uint64_t seconds = uint64_t{memo.midnight} + static_cast<uint64_t>(date.hour) * 3600 +
                                     static_cast<uint64_t>(date.minute) * 60 + static_cast<uint64_t>(date.second);
            if (seconds <= kMaxSeconds1904) return static_cast<uint32_t>(seconds);
        }
    }
    uint32_t seconds = 0;
    DateRecord copy = date;
    if (!DateRecordToSeconds(&copy, &seconds)) seconds = 0;
    return seconds;
}

// The exclusion filter's field of each criterion.
constexpr int kFilterField[8] = {4, 5, 1, 4, 5, 6, 5, 3};

bool IsExcluded(const SplitLine& f) {
    for (const auto& [criterion, texts] : WebFilterPatterns()) {
        if (criterion < 0 || criterion > 7) continue;
        const std::string_view field = f[kFilterField[criterion]];
        for (const std::string& text : texts) {
            if (!text.empty() && field.find(text) != std::string_view::npos) return true;
        }
    }
    return false;
}

// The word after the closing bracket of field 0.
std::string_view HostOf(std::string_view field) {
    const size_t bracket = field.find(']');
    if (bracket == std::string_view::npos) return {};
    size_t i = bracket + 1;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
    size_t j = i;
    while (j < field.size() && field[j] != ' ' && field[j] != '\t') ++j;
    return field.substr(i, j - i);
}

void Count(HitCounts& hits, const DateRecord& date) {
    if (date.hour >= 0 && date.hour < 24) hits.hours[date.hour] = SaturatingAdd(hits.hours[date.hour], 1);
    if (date.dayOfWeek >= 1 && date.dayOfWeek <= 7) {
        hits.weekdays[date.dayOfWeek - 1] = SaturatingAdd(hits.weekdays[date.dayOfWeek - 1], 1);
    }
    if (date.month >= 1 && date.month <= 12) hits.months[date.month - 1] = SaturatingAdd(hits.months[date.month - 1], 1);
}

}  // namespace

WebData& Web() {
    static WebData data;
    return data;
}

namespace {

// The reader's index into the run's maps of sites and hosts, by site and host index: a map's
// entries stay where they are made, so each line finds its site's and its client's entries in a
// vector instead of walking three trees (the hosts' holds some twenty thousand entries). Emptied
// with the maps, by ClearWebTables, the one place that empties them.
struct RunIndex {
    std::vector<HitCounts*> siteHits;
    std::vector<WebRequestList*> siteRequests;
    std::vector<WebVisit*> visits;
    void clear() {
        siteHits = {};
        siteRequests = {};
        visits = {};
    }
};

RunIndex& Index() {
    static RunIndex index;
    return index;
}

// The map's entry of a key, made when missing, found through the index (a negative key, which no
// table gives, through the map alone).
template <class T>
[[gnu::cold]] T& AddIndexed(std::vector<T*>& index, std::map<int32_t, T>& map, int32_t key) {
    if (key < 0) return map[key];
    const size_t k = static_cast<size_t>(key);
    if (k >= index.size()) index.resize(std::max(k + 1, index.size() * 3 / 2), nullptr);
    index[k] = &map[key];
    return *index[k];
}

template <class T>
T& Indexed(std::vector<T*>& index, std::map<int32_t, T>& map, int32_t key) {
    const size_t k = static_cast<size_t>(key);
    if (k < index.size() && index[k]) return *index[k];
    return AddIndexed(index, map, key);
}

}  // namespace

void* AllocateRecordBlock(size_t bytes) {
    if (bytes < kHugeRecordBlock / 2) return std::malloc(bytes);
    const size_t length = (bytes + kHugeRecordBlock - 1) & ~(kHugeRecordBlock - 1);
    void* block = std::aligned_alloc(kHugeRecordBlock, length);
#ifdef MADV_HUGEPAGE
    if (block) madvise(block, length, MADV_HUGEPAGE);
#endif
    return block;
}

void RecordBlockFree::operator()(void* block) const { std::free(block); }

size_t WebRequestBytes() {
    size_t bytes = 0;
    for (const auto& [site, list] : Web().WebRequestsBySite) bytes += list.Bytes();
    return bytes;
}

void ClearWebTables() {
    WebData& w = Web();
    w.WebRequestsByFile.clear();
    w.WebRequestsBySite.clear();
    w.WebSiteHits.clear();
    w.WebSiteHitsByFile.clear();
    w.WebVisits.clear();
    Index().clear();
    w.WebVisitsByFile.clear();
    w.WebSites.Clear();
    w.WebHomePageHits.clear();
    w.WebReferrers.Clear();
    w.WebPages.Clear();
    w.WebStaticNames.clear();
    AgentsMadeFresh().clear();
}

void SetWebAgentKeysHook(WebAgentKeysProc proc) { gAgentKeys = proc; }

void PrepareWebTables() {
    WebData& w = Web();
    for (const char* method : {"GET", "POST", "HEAD", "PUT", "LINK"}) w.WebMethods.AddKey(std::string_view(method));
    ClearWebTables();
    w.WebStaticNames = {".gif", ".jpg", ".png", "Icons", "images", ".ico"};
    StaticNames().assign(w.WebStaticNames.begin(), w.WebStaticNames.end());
    for (const auto& entry : Analysis().InputFileNames) {
        w.WebRequestsByFile[entry.first];
        w.WebSiteHitsByFile[entry.first];
        w.WebVisitsByFile[entry.first];
    }
    if (gAgentKeys) gAgentKeys(w);
    GetAnalysisState().WebTablesReady = 1;
}

bool HandleWebLine(char* line, size_t length, char delimiter, const SplitLine* fields, int32_t fileIndex,
                   int64_t offset) {
    WebData& w = Web();
    AnalysisData& d = Analysis();
    if (length == 0) return false;
    SplitLine split;
    if (!fields) {
        SplitFieldsInPlace(line, length, delimiter, &split);
        fields = &split;
    }
    const SplitLine& f = *fields;
    if (f.count < 7) return false;
    if (IsExcluded(f)) return false;
    // A date refused (a year above 2050) skips the line before anything is counted.
    const DateRecord* parsed = ParseWebLogDateTime(f[0].data());
    if (!parsed) return false;
    const DateRecord date = *parsed;
    WebRequest request{};
    // The client's address is added before the method is checked: a refused method's line still
    // names a client.
    request.host = -1;
    if (GetPreferences().GetInt(pref::WebIP) != 0 && !f[0].empty()) {
        const std::string_view host = HostOf(f[0]);
        if (!host.empty()) request.host = d.IpAddressTable.AddKey(host);
    }
    RunIndex& index = Index();
    // The client's visit is mostly not in the processor's cache: it is asked for now, and arrives
    // while the request's texts are looked up.
    if (const size_t h = static_cast<size_t>(request.host); request.host >= 0 && h < index.visits.size() && index.visits[h])
        __builtin_prefetch(index.visits[h], 1);
    const int method = w.WebMethods.Find(f[2]);
    if (method < 0) return false;
    request.method = method;
    const int site = w.WebSites.AddKey(f[3]);
    Count(Indexed(index.siteHits, w.WebSiteHits, site), date);
    request.page = -1;
    const std::string_view url = f[4];
    const size_t dot = url.rfind('.');
    if (dot != std::string_view::npos) {
        LowerInPlace(url.substr(dot));
        if (!IsStaticName(url.substr(dot))) request.page = w.WebPages.AddKey(url);
    } else {
        request.page = w.WebPages.AddKey(url);
        const size_t tilde = url.find('~');
        if (tilde != std::string_view::npos) {
            const std::string_view rest = url.substr(tilde + 1);
            const int name = w.WebHomePageNames.AddKey(rest.substr(0, rest.find('/')));
            int32_t& hits = w.WebHomePageHits[site][name];
            hits = SaturatingAdd(hits, 1);
        }
    }
    request.agent = -1;
    if (!f[5].empty()) {
        LowerInPlace(f[5]);
        request.agent = w.WebAgents.AddKey(f[5]);
        // Every agent met in a run starts with a fresh record (the web statistics fill it in after
        // the run); once per run is enough, as nothing changes it while the run reads.
        std::vector<uint8_t>& fresh = AgentsMadeFresh();
        if (static_cast<size_t>(request.agent) >= fresh.size()) fresh.resize(static_cast<size_t>(request.agent) + 1, 0);
        if (!fresh[static_cast<size_t>(request.agent)]) {
            fresh[static_cast<size_t>(request.agent)] = 1;
            const WebAgentRecord record;
            w.WebAgentRecords.SetRecord(f[5], &record);
        }
    }
    request.referrer = w.WebReferrers.AddKey(f[6]);
    if (request.host >= 0) {
        WebVisit& visit = Indexed(index.visits, w.WebVisits, request.host);
        const uint32_t seconds = RequestSeconds(date);
        if (visit.entrySite == -1 || visit.entryPage == -1) {
            visit.entrySite = visit.exitSite = site;
            visit.entryPage = visit.exitPage = request.page;
            visit.agent = request.agent;
            // A new visit ends where it starts until a later page is requested.
            visit.firstTime = visit.lastTime = seconds;
        } else {
            visit.exitSite = site;
            if (request.page != -1) {
                visit.exitPage = request.page;
                visit.lastTime = seconds;
            }
        }
    }
    Indexed(index.siteRequests, w.WebRequestsBySite, site).push_back(request, fileIndex, offset);
    return true;
}

int ReadWebLogChunk(CVozevevaApp& app, InputFile& file) {
    AnalysisState& a = GetAnalysisState();
    bool ended = false;
    if (file.record.ReaderStatus == 0) {
        if (a.WebTablesReady == 0) PrepareWebTables();
        ended = !Lines().Start(app, file, true);
    }
    app.ShowProcessingFile(file);
    const char delimiter = file.delimiter() ? file.delimiter() : '\t';
    int lines = 0;
    if (!ended) {
        auto handle = [&](char* line, size_t length, int64_t offset, const SplitLine* fields) {
            file.record.ReaderStatus = 1;
            ++a.LinesRead;
            if (!line || !HandleWebLine(line, length, delimiter, fields, file.record.Index, offset))
                app.CountSkippedLine();
            return ++lines < kWebLinesPerStep;
        };
        if (file.delimiter() == delimiter) {
            // Lines come split at the delimiter, by the splitter of the statistics readers.
            ended = Lines().ReadSplitWith(app, file, kBytesPerStep, handle);
        } else {
            ended = Lines().Read(app, file, kBytesPerStep, [&](char* line, size_t length, int64_t offset) {
                return handle(line, length, offset, nullptr);
            });
        }
    }
    if (!ended) return ContinueReading(app);
    return FinishInputFile(file);
}
