// The web windows' openers, their summary counts and strips, the saved view state and the raw
// log lines of a client address.
#include "voiceweb/web_windows.h"

#include "voiceweb/held_paints.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "core/analysis_data.h"
#include "core/analysis_records.h"
#include "core/preferences.h"
#include "core/web_reader.h"
#include "files/resources/resource_chain.h"
#include "files/resources/resource_file.h"
#include "runtime/debuglog.h"
#include "viewer/report_table_window.h"
#include "viewer/report_windows.h"
#include "voiceweb/web_charts.h"
#include "voiceweb/web_ip_details_window.h"
#include "voiceweb/web_stats_window.h"
#include "voiceweb/web_views.h"
#include "fields/button.h"
#include "windows/box.h"
#include "windows/view.h"

namespace {

// The resource type under which the view state is stored. SaveWebViewState and LoadWebViewState
// must both use it, and records already stored are found only under this value.
constexpr FourCC kWebViewType = MakeFourCC('Q', 'N', 'w', 'l');
// The longest raw log line shown, its "\r" included: the report side's lines are shorter.
constexpr size_t kLogLineBytes = 400;
// The added 1 is the "\r", so the build stops if kLineMaximum grows beyond 399.
static_assert(ReportLogFile::kLineMaximum + 1 <= kLogLineBytes);

// A plain pointer that ForgetWebStatsWindow resets. It has to be cleared before the window's
// memory goes, or GetWebStatsWindow would hand out a dead window.
CWebStatsWindow* gWebStatsWindow = nullptr;
CWebStatsWindow* gLastHostWindow = nullptr;
// The details window opened last. Opening another one does not dispose of the earlier one, which
// merely stops being tracked here.
CWebIpDetailsWindow* gWebIpDetailsWindow = nullptr;

int32_t Setting(size_t key) { return GetPreferences().GetInt(key); }

// Any negative host selects every site, not just -1.
bool Selected(int32_t site, int32_t host) { return host < 0 || site == host; }

// Each table row ends with "\r", so the count of those is the count of rows: "a\tb\t3\rc\td\t1\r"
// gives 2. A missing table counts as 0 rows.
int32_t CountRows(const TextTable& table) {
    if (!table) return 0;
    return static_cast<int32_t>(std::count(table->begin(), table->end(), '\r'));
}

// Distinct values of a request field per selected site, summed over the sites.
template <typename Field>
int32_t DistinctPerSite(int32_t host, Field field) {
    int32_t total = 0;
    std::unordered_set<int32_t> seen;
    for (const auto& [site, list] : Web().WebRequestsBySite) {
        if (!Selected(site, host)) continue;
        // Emptied for each site, so a value is distinct only within its site: page 7 requested on
        // sites 0 and 1 adds 2 to the total, not 1.
        seen.clear();
        for (const WebRequest& r : list) {
            const int32_t v = field(r);
            // Negative values are left out, so they never count as a distinct entry.
            if (v >= 0) seen.insert(v);
        }
        total += static_cast<int32_t>(seen.size());
    }
    return total;
}

// Opens a web window from its template with its bars, icon, shown in front; false when no form.
bool OpenWebWindow(CFormWind* window, int32_t form, bool toolBar) {
    // On false the window object still exists, and the opener that created it has to dispose of
    // it.
    if (window->OpenForm(form, -1, toolBar ? 11108 : 0, 758, -1, 0, 0, nullptr) != 0 || !window->GetForm()) return false;
    window->GetForm()->SetSizing(0, 0);
    if (toolBar) CReportWindows::SetupToolBar(window, 11108);
    CReportWindows::SetWindowIcon(window, 11002);
    window->Show();
    window->BringToFront();
    return true;
}

void SetTitle(CFormWind* window, const std::string& text) {
    // A length byte and up to 255 characters fill the 256 bytes exactly. Longer text is cut: 300
    // bytes become 255.
    unsigned char title[256];
    BytesToPStrMax(title, text.data(), static_cast<int>(std::min<size_t>(text.size(), 255)), 255);
    window->SetTitle(title);
}

// What the filling changed is drawn at once.
void Redraw(CFormWind* window) {
    if (window && window->GetHWND()) InvalidateWindowTree(window->GetHWND());
}

void DisposeWindow(CFormWind* window) {
    if (window) window->Dispose();
}

}  // namespace

// ---- Summary

WebStatsSummary ComputeWebStatsSummary(int32_t host) {
    WebStatsSummary s{};
    WebData& w = Web();
    // Stays 0 for a single host. FillWebStatsSummary shows this count only in the Web Stats
    // window, which asks for every site.
    if (host < 0) s[kSumHostSites] = w.WebSites.GetCount();
    s[kSumOs] = CountWebAgentEntries(host, 2);
    s[kSumBrowsers] = CountWebAgentEntries(host, 1);
    s[kSumPda] = CountWebAgentEntries(host, 8);
    s[kSumRobots] = CountWebAgentEntries(host, 4);
    s[kSumReferrers] = DistinctPerSite(host, [](const WebRequest& r) { return r.referrer; });
    s[kSumPages] = DistinctPerSite(host, [](const WebRequest& r) { return r.page; });
    // The rows of the entry and exit page tables: what the views they open show.
    s[kSumEntries] = CountRows(BuildWebEntryExitTable(host, 0));
    s[kSumExits] = CountRows(BuildWebEntryExitTable(host, 1));
    // The `host` field of a request is the client's address index, while the `host` parameter is a
    // host site index. The two must not be mixed up.
    s[kSumAddresses] = DistinctPerSite(host, [](const WebRequest& r) { return r.host; });
    s[kSumAgents] = DistinctPerSite(host, [](const WebRequest& r) { return r.agent; });
    int32_t homes = 0;
    // Home directories are added up site by site like the distinct counts above, so the same name
    // under two sites counts twice.
    for (const auto& [site, names] : w.WebHomePageHits)
        if (Selected(site, host)) homes += static_cast<int32_t>(names.size());
    s[kSumHomeDirs] = homes;
    return s;
}

// Recomputes the whole summary from the web store on each call, then writes the count boxes, sets
// which view buttons can be used and draws the three small charts. The form must already be open;
// without one the call does nothing.
void FillWebStatsSummary(CFormWind* window, int32_t host) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return;
    const WebStatsSummary s = ComputeWebStatsSummary(host);
    form->EnableBoxByID(1500, false);
    auto* view = dynamic_cast<CWebStatsWindow*>(window);
    // The counts are shown as text.
    auto number = [form](int16_t id, int32_t value) {
        const std::string text = std::to_string(value);
        // A form that lacks the box is skipped, so the same list of ids can serve forms with
        // different boxes.
        if (CBox* box = form->FindBox(id)) form->SetBoxText(box, text.data(), static_cast<int32_t>(text.size()));
    };
    if (view && view->IsStatsWindow()) {
        number(1005, s[kSumHostSites]);
        form->EnableBoxByID(1094, Setting(pref::WebHostSites) == 1 && s[kSumHostSites] != 0);
    }
    // Ties together the box that shows a count, the count's place in the summary, the button that
    // opens its view and the setting that allows that view.
    struct Pair {
        int16_t box;
        int count;
        int16_t button;
        size_t setting;
    };
    static const Pair kPairs[] = {
        {1019, kSumOs, 2023, pref::WebOS},           {1023, kSumAddresses, 1112, pref::WebIP},
        {1021, kSumBrowsers, 1103, pref::WebBrowserInfo}, {1011, kSumPda, 1104, pref::WebPdaBrowsers},
        {1013, kSumRobots, 1107, pref::WebRobots},     {1002, kSumPages, 1109, pref::WebURLs},
        {1015, kSumReferrers, 1108, pref::WebLinkRef},  {1007, kSumEntries, 1110, pref::WebEntryPages},
        {1017, kSumExits, 1111, pref::WebExitPages},    {1027, kSumHomeDirs, 1113, pref::WebHomePages},
    };
    for (const Pair& p : kPairs) {
        number(p.box, s[static_cast<size_t>(p.count)]);
        // The button needs both its setting at 1 and a count above 0. With 12 robots and the
        // robots setting at 0, the box still shows 12 but the button is disabled.
        form->EnableBoxByID(p.button, Setting(p.setting) == 1 && s[static_cast<size_t>(p.count)] != 0);
    }
    // The small charts show every host site, in a Host Details window too.
    for (auto [kind, box] : {std::pair<int32_t, int16_t>{0, 1090}, {1, 1092}, {2, 1093}}) {
        CBox* target = form->FindBox(box);
        if (!target) continue;
        WebHostStats stats{};
        SumWebTimeCounters(&stats, -1, kind);
        // The chart is made to the box's current size, so the bounds are read before it is drawn.
        const RECT b = target->Bounds();
        MemHandle png = ShowWebTimeMiniChart(stats, b.right - b.left, b.bottom - b.top, kind);
        form->SetBoxTextFromHandle(box, png);
        // The image handle belongs to this function and is freed once the box has been given it.
        // When no chart was made the box still receives the null handle, but there is nothing to
        // free.
        if (png) FreeHandle(&png);
    }
}

// Fills a selector strip with the views whose setting is 1, closing the gaps left by the others.
// In the Web Stats window with Host Sites switched off, the Summary strip puts the OS picture in
// the second position (box 6002) and the address picture in the third (box 6014).
void ShowWebViewChoices(CFormWind* window, int32_t command) {
    CForm* form = window ? window->GetForm() : nullptr;
    const WebViewStripRow* row = FindWebViewStrip(command);
    if (!form || !row) return;
    auto* view = dynamic_cast<CWebStatsWindow*>(window);
    const bool stats = view && view->IsStatsWindow();
    // Windows other than Web Stats have no Host Sites selector: their Summary strip offers the
    // summary, OS, address and location views.
    static const size_t kOtherSummary[5] = {pref::WebSummary, pref::WebOS, pref::WebIP, pref::WebByLocation, 0};
    // The next position to fill. It falls behind i as soon as a view is passed over.
    int k = 0;
    for (int i = 0; i < row->used; ++i) {
        const WebStripSlot& slot = row->slots[i];
        // A setting of -1 cannot become an index, so 0 stands in for it. `known` is then false,
        // and the test below stops before that 0 is looked up.
        size_t setting = slot.setting < 0 ? 0 : static_cast<size_t>(slot.setting);
        bool known = slot.setting >= 0;
        if (command == 7082 && !stats) {
            // Replaces the slot's own setting, because position i means another view in these
            // windows. The fifth entry is only a filler: `known` is false for i = 4.
            setting = kOtherSummary[i];
            known = i < 4;
        }
        if (!known || Setting(setting) != 1) continue;
        // The slot's own view in the k-th position: its picture and caption.
        const WebStripSlot& at = row->slots[k];
        // Outside Web Stats the Summary strip skips slot 1, Host Sites: i = 0, 1, 2, 3 take slots
        // 0, 2, 3, 4. This has to match the order of kOtherSummary, so that i = 1 tests the OS
        // setting and also shows the OS slot.
        const WebStripSlot& own = command == 7082 && !stats ? row->slots[i < 1 ? 0 : i + 1 > 4 ? 4 : (i == 0 ? 0 : i + 1)] : slot;
        form->SetValueByID(at.iconBox, own.picture);
        // The selector shows the view's picture; its value names the view.
        if (auto* button = dynamic_cast<CButton*>(form->FindBox(at.iconBox))) {
            // Set even when it is 0, because the box may have held the Location view in an earlier
            // fill and would otherwise keep that picture.
            button->SetDrawnPicture(static_cast<int16_t>(own.drawnPicture));
            button->Invalidate(1);
        }
        std::string caption;
        // The caption belongs to the view being shown (`own`), while the box it goes into belongs
        // to the position (`at`).
        GetListText(row->captionList, own.captionItem, &caption);
        if (CBox* box = form->FindBox(at.captionBox)) {
            form->SetBoxText(box, caption.data(), static_cast<int32_t>(caption.size()));
            box->Invalidate(1);
        }
        ++k;
    }
}

// ---- Openers

CWebStatsWindow* GetWebStatsWindow() { return gWebStatsWindow; }

// Keyed by host site index, with at most one window for each site. Entries are added once a window
// has opened and removed by ForgetWebStatsWindow; the map does not own the windows.
std::map<int32_t, CWebStatsWindow*>& WebHostDetailsWindows() {
    static std::map<int32_t, CWebStatsWindow*> windows;
    return windows;
}

CWebIpDetailsWindow* GetWebIpDetailsWindow() { return gWebIpDetailsWindow; }

// Drops every reference to the window kept here. Matching is by pointer, so a window that was
// never registered, such as one whose form failed to open, does no harm.
void ForgetWebStatsWindow(CWebStatsWindow* window) {
    if (gWebStatsWindow == window) gWebStatsWindow = nullptr;
    if (gLastHostWindow == window) gLastHostWindow = nullptr;
    auto& hosts = WebHostDetailsWindows();
    for (auto it = hosts.begin(); it != hosts.end();) {
        // erase returns the next valid iterator; advancing the erased one would be undefined.
        if (it->second == window) it = hosts.erase(it);
        else ++it;
    }
}

void ForgetWebIpDetailsWindow(CWebIpDetailsWindow* window) {
    // When an older details window closes, the pointer to the newer one is kept.
    if (gWebIpDetailsWindow == window) gWebIpDetailsWindow = nullptr;
}

// Replaces any open Web Stats window with a new one covering every host site. The result is 1 on
// failure as well, so it does not tell whether a window opened.
int OpenWebStatsWindow() {
    if (gWebStatsWindow) DisposeWindow(gWebStatsWindow);
    gWebStatsWindow = nullptr;
    auto* window = new CWebStatsWindow(-1);
    gWebStatsWindow = window;
    if (!OpenWebWindow(window, 1035, true)) {
        DebugPrintLine("OpenWebStatsWindow: form 1035 could not be opened");
        DisposeWindow(window);
        return 1;
    }
    // Filled with its paints held back: drawn once, whole.
    HeldPaints held(window->GetHWND());
    window->ShowSummary();
    FillWebStatsSummary(window, -1);
    ShowWebViewChoices(window, 7082);
    // Invalidated while `held` is still in scope. It is destroyed at the return, after all the
    // boxes have been filled.
    Redraw(window);
    return 1;
}

int OpenWebHostDetailsWindow(int32_t host) {
    // Only a real site index is accepted. The negative value for every site belongs to
    // OpenWebStatsWindow and is turned away here.
    if (host < 0 || host >= Web().WebSites.GetCount()) return 1;
    auto& hosts = WebHostDetailsWindows();
    // Disposal can lead to ForgetWebStatsWindow, which erases this entry, so `it` must not be used
    // afterwards.
    if (auto it = hosts.find(host); it != hosts.end()) DisposeWindow(it->second);
    auto* window = new CWebStatsWindow(host);
    gLastHostWindow = window;
    if (!OpenWebWindow(window, 1036, true)) {
        DisposeWindow(window);
        return 1;
    }
    HeldPaints held(window->GetHWND());
    const std::string name = Web().WebSites.KeyAt(host);
    CForm* form = window->GetForm();
    // The form carries the site's index in this box, while box 1190 shows its name.
    form->SetValueByID(1088, host);
    if (CBox* box = form->FindBox(1190)) form->SetBoxText(box, name.data(), static_cast<int32_t>(name.size()));
    SetTitle(window, "HostName: " + name);
    // Registered only after the form has opened, so a failed attempt never enters the map.
    hosts[host] = window;
    window->ShowSummary();
    FillWebStatsSummary(window, host);
    ShowWebViewChoices(window, 7082);
    Redraw(window);
    return 1;
}

// Each call opens a further window and leaves earlier ones alone. The new window is tracked only
// once its form has opened.
int OpenWebIpDetailsWindow(int32_t host, int32_t address, int32_t hits) {
    auto* window = new CWebIpDetailsWindow();
    if (!OpenWebWindow(window, 1037, false)) {
        DisposeWindow(window);
        return 1;
    }
    gWebIpDetailsWindow = window;
    HeldPaints held(window->GetHWND());
    window->ShowVisit(host, address, hits);
    Redraw(window);
    return 1;
}

// True means that the analysis kind is a web one and was handled here, not that the window opened.
bool OpenWebReportsOfKind(int analysisKind) {
    if (analysisKind != kKindWebBeforeRetag && analysisKind != kKindWebLog) return false;
    OpenWebStatsWindow();
    return true;
}

// ---- View state

WebViewState& CurrentWebViewState() {
    // One state shared by the whole program. It is neither loaded nor saved by itself; that takes
    // LoadWebViewState and SaveWebViewState.
    static WebViewState state;
    return state;
}

bool SaveWebViewState(const WebViewState& state) {
    CResourceFile* store = GetResourceChainHead();
    if (!store) return false;
    uint8_t bytes[8];
    // The record is 8 bytes, the id first and the value from byte 4, both in the machine's own
    // byte order. LoadWebViewState accepts this length only, so the layout must change in both
    // places.
    std::memcpy(bytes, &state.id, 4);
    std::memcpy(bytes + 4, &state.value, 4);
    bool ok = false;
    // An existing record is overwritten in place and marked as changed; otherwise a new one is
    // added under the state's id.
    MemHandle h = store->GetResource(kWebViewType, state.id);
    if (h) {
        ok = SetHandleBytes(bytes, h, sizeof bytes) == kNoErr && store->ChangedResource(kWebViewType, state.id) == kNoErr;
    } else {
        MemHandle fresh = 0;
        if (HandleFromBytes(bytes, &fresh, sizeof bytes) == kNoErr) {
            ok = store->AddResource(fresh, kWebViewType, state.id, nullptr) == kNoErr;
            // If the store did not take the handle it is still ours and must be freed. After a
            // successful add it is left to the store.
            if (!ok) FreeHandle(&fresh);
        }
    }
    // The file is written only when the record was changed or added, so true means that both steps
    // succeeded.
    return ok && store->UpdateFile() == kNoErr;
}

bool LoadWebViewState(WebViewState* state) {
    CResourceFile* store = GetResourceChainHead();
    if (!store || !state) return false;
    MemHandle h = store->GetResource(kWebViewType, 0);
    if (!h) return false;
    uint8_t bytes[8] = {};
    uint32_t count = sizeof bytes;
    // A record of another length is not ours to read.
    const bool ok = GetHandleLength(h) == sizeof bytes && CopyHandleBytes(h, bytes, &count) == kNoErr;
    // Released before the result is tested, so the failure path lets go of it too. The bytes have
    // already been copied out.
    store->ReleaseResource(&h);
    if (!ok) return false;
    // The caller's state is touched only from here on, so a missing or unsuitable record leaves it
    // as it was.
    std::memcpy(&state->id, bytes, 4);
    std::memcpy(&state->value, bytes + 4, 4);
    return true;
}

// ---- Raw log lines

namespace {
// The web log analysed as `file`, read-only and only while it is still a regular file. Web logs
// keep no statistics record, so the look-up goes by the run's own input file of that index.
std::unique_ptr<ReportLogFile> OpenWebLog(const AnalysisDataSet& ds, int32_t file) {
    const auto name = Analysis().InputFileNames.find(static_cast<int16_t>(file));
    if (name == Analysis().InputFileNames.end() || !ds.inputFiles) return nullptr;
    const auto input = ds.inputFiles->find(name->second);
    // The index leads to a name and the name to an input, whose own index must lead back: file 3
    // is accepted only if the input found still has index 3. Otherwise the name now stands for
    // another input and its lines would be the wrong ones.
    if (input == ds.inputFiles->end() || input->second.record.Index != file) return nullptr;
    return ReportLogFile::Open(input->second.path);
}
}  // namespace

// Collects the offsets of the client's lines by file, then reads each log once. Files come in
// index order and lines in offset order within them. A log that cannot be opened is left out
// without notice, so the text may be incomplete or empty.
std::string BuildWebIpLogLines(int32_t host, int32_t address, std::string* lastFile) {
    std::map<int32_t, std::vector<int64_t>> offsets;
    ForEachWebClientLine([&](const WebLineRef& ref) {
        if (ref.client == address && Selected(ref.site, host)) offsets[ref.file].push_back(ref.offset);
    });
    std::string out;
    AnalysisDataSet ds = LiveDataSet();
    for (auto& [file, list] : offsets) {
        // Opened read-only for this call only, and only when it is still a regular file.
        std::unique_ptr<ReportLogFile> log = OpenWebLog(ds, file);
        if (!log) continue;
        auto name = Analysis().InputFileNames.find(static_cast<int16_t>(file));
        // Overwritten for each log that opens, so the highest file index wins: with files 2 and 5
        // it is the name of 5, or of 2 if 5 cannot be opened. It is left unchanged if none opens.
        if (lastFile && name != Analysis().InputFileNames.end()) *lastFile = name->second;
        // Each line once, in file order, read a span at a time.
        std::sort(list.begin(), list.end());
        // unique removes only neighbouring duplicates, so it relies on the sort: 40, 10, 40
        // becomes 10, 40, 40 and then 10, 40.
        list.erase(std::unique(list.begin(), list.end()), list.end());
        log->AppendLines(list, out);
    }
    return out;
}

void ShowWebIpLogLines(int32_t host, int32_t address) {
    const CKeyedTable& addresses = Analysis().IpAddressTable;
    // KeyAt below needs an index within the table, so any other address shows nothing.
    if (address < 0 || address >= addresses.GetCount()) return;
    std::string lastFile;
    const std::string text = BuildWebIpLogLines(host, address, &lastFile);
    const std::string title = addresses.KeyAt(address);
    // The table is shown even if no log could be read; the text and the file name are then empty.
    ShowReportTable(title.c_str(), text, 1598, lastFile.c_str());
}
