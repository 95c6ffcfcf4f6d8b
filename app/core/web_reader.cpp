// The web access log reader and the set-up of its tables.
#include "core/web_reader.h"

#include <cstring>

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

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void LowerInPlace(std::string_view text) {
    char* p = const_cast<char*>(text.data());
    for (size_t i = 0; i < text.size(); ++i) p[i] = Lower(p[i]);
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

void ClearWebTables() {
    WebData& w = Web();
    w.WebRequestsByFile.clear();
    w.WebRequestsBySite.clear();
    w.WebSiteHits.clear();
    w.WebSiteHitsByFile.clear();
    w.WebVisits.clear();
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
    for (const auto& entry : Analysis().InputFileNames) {
        w.WebRequestsByFile[entry.first];
        w.WebSiteHitsByFile[entry.first];
        w.WebVisitsByFile[entry.first];
    }
    if (gAgentKeys) gAgentKeys(w);
    GetAnalysisState().WebTablesReady = 1;
}

bool HandleWebLine(char* line, size_t length, int64_t offset, int fileIndex, char delimiter) {
    WebData& w = Web();
    AnalysisData& d = Analysis();
    if (length == 0) return false;
    SplitLine f;
    SplitFieldsInPlace(line, length, delimiter, &f);
    if (f.count < 7) return false;
    if (IsExcluded(f)) return false;
    // A date refused (a year above 2050) skips the line before anything is counted.
    const DateRecord* parsed = ParseWebLogDateTime(f[0].data());
    if (!parsed) return false;
    const DateRecord date = *parsed;
    const int method = w.WebMethods.Find(f[2]);
    if (method < 0) return false;
    WebRequest request{};
    request.fileIndex = fileIndex;
    request.lineOffset = offset > INT32_MAX ? -1 : static_cast<int32_t>(offset);
    request.host = -1;
    if (GetPreferences().GetInt(pref::WebIP) != 0 && !f[0].empty()) {
        const std::string_view host = HostOf(f[0]);
        if (!host.empty()) request.host = d.IpAddressTable.AddKey(host);
    }
    request.method = method;
    request.site = w.WebSites.AddKey(f[3]);
    Count(w.WebSiteHits[request.site], date);
    request.page = -1;
    const std::string_view url = f[4];
    const size_t dot = url.rfind('.');
    if (dot != std::string_view::npos) {
        LowerInPlace(url.substr(dot));
        if (!w.WebStaticNames.count(url.substr(dot))) request.page = w.WebPages.AddKey(url);
    } else {
        request.page = w.WebPages.AddKey(url);
        const size_t tilde = url.find('~');
        if (tilde != std::string_view::npos) {
            const std::string_view rest = url.substr(tilde + 1);
            const int name = w.WebHomePageNames.AddKey(rest.substr(0, rest.find('/')));
            int32_t& hits = w.WebHomePageHits[request.site][name];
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
        WebVisit& visit = w.WebVisits[request.host];
        uint32_t seconds = 0;
        DateRecord copy = date;
        if (!DateRecordToSeconds(&copy, &seconds)) seconds = 0;
        if (visit.entrySite == -1 || visit.entryPage == -1) {
            visit.entrySite = visit.exitSite = request.site;
            visit.entryPage = visit.exitPage = request.page;
            visit.agent = request.agent;
            // A new visit ends where it starts until a later page is requested.
            visit.firstTime = visit.lastTime = seconds;
        } else {
            visit.exitSite = request.site;
            if (request.page != -1) {
                visit.exitPage = request.page;
                visit.lastTime = seconds;
            }
        }
    }
    w.WebRequestsBySite[request.site].push_back(request);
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
    const int fileIndex = GetFileIndex(file.name.c_str());
    const char delimiter = file.delimiter() ? file.delimiter() : '\t';
    int lines = 0;
    if (!ended) {
        ended = Lines().Read(app, file, kBytesPerStep, [&](char* line, size_t length, int64_t offset) {
            file.record.ReaderStatus = 1;
            ++a.LinesRead;
            if (!line || !HandleWebLine(line, length, offset, fileIndex, delimiter)) app.CountSkippedLine();
            return ++lines < kWebLinesPerStep;
        });
    }
    if (!ended) return ContinueReading(app);
    return FinishInputFile(file);
}
