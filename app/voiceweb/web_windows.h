// The web windows' openers and what they share: the summary counts with their view buttons and
// small time charts, the selector strips of the view groups, the saved view state and the raw log
// lines of one client address. None of these windows enters the report window registry.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "data/report_controller.h"

class CFormWind;
class CWebStatsWindow;
class CWebIpDetailsWindow;

// The 17 counts of a host selection (-1 all host sites), in the summary's order.
enum WebSummaryCount : int {
    kSumHostSites, kSumOs, kSumBrowsers, kSumPda, kSumRobots, kSumReferrers, kSumPages, kSumEntries, kSumExits,
    kSumAddresses, kSumAgents, kSumHomeDirs = 16, kSumCount = 17
};
using WebStatsSummary = std::array<int32_t, kSumCount>;
WebStatsSummary ComputeWebStatsSummary(int32_t host);

// Each answers 1.
int OpenWebStatsWindow();
int OpenWebHostDetailsWindow(int32_t host);
int OpenWebIpDetailsWindow(int32_t host, int32_t address, int32_t hits);

CWebStatsWindow* GetWebStatsWindow();
// The open Host Details windows by host index.
std::map<int32_t, CWebStatsWindow*>& WebHostDetailsWindows();
CWebIpDetailsWindow* GetWebIpDetailsWindow();
// How the windows forget themselves when they go.
void ForgetWebStatsWindow(CWebStatsWindow* window);
void ForgetWebIpDetailsWindow(CWebIpDetailsWindow* window);

void FillWebStatsSummary(CFormWind* window, int32_t host);
// Fills the strip of a view group (7082, 7083, 7084, 7085, 7090) with the enabled views.
void ShowWebViewChoices(CFormWind* window, int32_t command);

// {resource id, value}: the value is the Show Legend setting. 'QNwl' in the first file of the
// resource chain.
struct WebViewState {
    int32_t id = 0;
    int32_t value = 0;
};
WebViewState& CurrentWebViewState();
bool SaveWebViewState(const WebViewState& state);
bool LoadWebViewState(WebViewState* state);

// The raw log lines of an address (of the host site, or -1 every one), each ended by "\r", and
// the name of the last file read.
std::string BuildWebIpLogLines(int32_t host, int32_t address, std::string* lastFile);
// Opens them in a table window titled with the address.
void ShowWebIpLogLines(int32_t host, int32_t address);

// Opens Web Stats for the web run kinds (2 and 8); true when it did.
bool OpenWebReportsOfKind(int analysisKind);
